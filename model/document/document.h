#pragma once

#include "model/document/project_document.h"
#include "model/records/entity.h"
#include "model/records/project_data.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

namespace ruvo {

// One undoable change, holding the other side of what it changed: the state
// before it while the step is done, after it while it is undone. Undo and redo
// swap the two sides, so no step copies the project.
struct UndoStep {
    QString label;
    // The other side's project. When `partial`, its `objects` stay empty and
    // `entities` holds the other side of the entities at `positions` instead,
    // so a one-object edit keeps one entity and shares the rest.
    ProjectData before;
    // Both sides list the same ids in the same order; then `changed` holds the
    // positions whose entities differ between them, by their revisions.
    bool sameOrder = false;
    std::vector<std::size_t> changed;
    bool partial = false;
    // `changed` and the positions whose entities differ in memory alone.
    std::vector<std::size_t> positions;
    std::vector<Entity> entities;
};

// Reads performance/undoSteps (default 100), clamped to 10..1000, as the
// settings store holds it now, so a value written there by any program or by
// hand counts from the next call.
int undoStepLimit();
// Makes the next call read the setting even where its file looks unchanged:
// whoever writes it in this program calls this, as a write the disk refused
// leaves the new value in this program's settings alone.
void refreshUndoStepLimit();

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
    // The commit's work after the edit itself: component sync, revisions,
    // validation and the step.
    void finishCommit(const QString& label, ProjectData&& next);
    // `quiet` lists the positions whose entities changed without a new revision.
    void recordStep(const QString& label, ProjectData&& next, const std::vector<std::size_t>& quiet);
    void pushStep(UndoStep&& step);
    // The first entity of the id, from an index that steps keeping every id
    // in its place leave standing.
    const Entity* findIndexed(const QString& id) const;
    bool lockedUpTheChain(const QString& id) const;
    // Swaps the current project with the step's other side.
    void swapSides(UndoStep& step);
    // As the lists' lengths, ids and revisions tell, without the full comparison.
    bool plainlyDifferentFromSaved() const;

    std::map<const void*, std::function<void()>> listeners_;
    bool notifying_ = false;
    ProjectData current_;
    ProjectData saved_;
    std::vector<UndoStep> steps_;
    mutable QHash<QString, std::size_t> positions_;
    mutable bool positionsValid_ = false;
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
