#pragma once

#include "model/document/project_document.h"
#include "model/records/entity.h"
#include "model/records/project_data.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

namespace ruvo {

// One undoable change: the whole project before it, sharing its implicitly
// shared payloads with the current project. The project after it is the next
// step's `before`, or for the newest step the document's own, so a commit
// keeps one copy.
struct UndoStep {
    QString label;
    ProjectData before;
    // Both sides list the same ids in the same order; then `changed` holds the
    // positions whose entities differ between them, by their revisions.
    bool sameOrder = false;
    std::vector<std::size_t> changed;
};

// Reads performance/undoSteps (default 100), clamped to 10..1000.
int undoStepLimit();

// The open project: the only road by which an edit enters the model. Every
// change is one labelled, validated, undoable step; a failed step leaves
// the document exactly as it was. GUI thread only.
class Document {
public:
    Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const ProjectData& data() const { return current_; }
    std::size_t revision() const { return revision_; }
    bool canUndo() const { return undoIndex_ > 0; }
    bool canRedo() const { return undoIndex_ < steps_.size(); }
    std::size_t undoIndex() const { return undoIndex_; }
    const std::vector<UndoStep>& steps() const { return steps_; }
    const Entity* find(const QString& id) const;
    // The step that the last change made, redid or undid; null after a reset.
    const UndoStep* lastStep() const { return lastStep_ < steps_.size() ? &steps_[lastStep_] : nullptr; }

    void notify();
    void setListener(const void* owner, std::function<void()> callback);

    void commit(const QString& label, const std::function<void(ProjectData&)>& edit);
    void transact(const QString& label, const std::function<void(std::vector<Entity>&)>& edit);
    void add(Entity entity);
    void edit(const QString& id, const std::function<void(Entity&)>& change, const QString& label);
    QString duplicate(const QString& id);
    void erase(const QString& id);

    void undo();
    void redo();

    void reset(ProjectData project);
    void reset(std::vector<Entity> entities);
    void markSaved();
    bool isModified() const;

private:
    void recordStep(const QString& label, ProjectData&& next);
    // As the lists' lengths, ids and revisions tell, without the full comparison.
    bool plainlyDifferentFromSaved() const;

    std::map<const void*, std::function<void()>> listeners_;
    bool notifying_ = false;
    ProjectData current_;
    ProjectData saved_;
    std::vector<UndoStep> steps_;
    // The project after the newest step while that step is undone.
    ProjectData newestAfter_;
    std::size_t undoIndex_ = 0;
    std::size_t revision_ = 0;
    std::size_t savedRevision_ = 0;
    std::size_t lastStep_ = static_cast<std::size_t>(-1);
    // The last answer of isModified and the revision it was for.
    mutable std::size_t modifiedRevision_ = static_cast<std::size_t>(-1);
    mutable bool modified_ = false;
    // The position where the project last differed plainly from the saved one.
    mutable std::size_t modifiedWitness_ = static_cast<std::size_t>(-1);
};

} // namespace ruvo
