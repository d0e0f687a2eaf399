#pragma once

#include "model/document/selection_manager.h"
#include "model/records/entity.h"
#include "model/records/project_data.h"
#include "model/records/vec3.h"
#include "surfaces/operations/turn_profile.h"
#include "viewport/display/display_object.h"

#include <QList>
#include <QString>
#include <Message_ProgressIndicator.hxx>

#include <atomic>
#include <memory>
#include <vector>

namespace ruvo {

class Document;

// What a background surface job hands back to the GUI thread.
struct DirectSurfaceResult {
    Entity entity;               // the new entity, or the updated source
    DisplayObject display;       // prepared for the entity in world placement
    QList<QString> hiddenIds;    // sources the commit hides as one batch
    bool replacesObject = false; // overwrite the object with entity's id
    bool pull = false;
    QString undoLabel;           // empty: "Pull profile" or "Make surface"
};

// Lets the kernel's long builders stop once the job's cancel flag is set.
class DirectSurfaceProgress : public Message_ProgressIndicator {
public:
    explicit DirectSurfaceProgress(std::shared_ptr<std::atomic<bool>> cancelFlag);
    ~DirectSurfaceProgress() override;

    Standard_Boolean UserBreak() override;
    void Show(const Message_ProgressScope& scope, const Standard_Boolean force) override;
    void Reset() override;

private:
    std::shared_ptr<std::atomic<bool>> cancelFlag_;
};

// The job's inputs, captured by value on the GUI thread.
struct DirectSurfaceRequest {
    std::vector<Entity> entities;
    QString editContext;
    QList<SelectionItem> curves;   // kind 0 whole object, 1 face, other edge
    std::vector<Vec3> corners;
    bool pull = false;
    bool solid = false;
    bool join = false;             // the first curve is a profile joined to the second
    Vec3 pullVector;
    std::shared_ptr<std::atomic<bool>> cancelFlag = std::make_shared<std::atomic<bool>>(false);
};

// The job body (CAD worker): inputs, the surface operation, the consumed
// sources, the entity and its display object. "Cancelled" once the flag is set.
DirectSurfaceResult computeDirectSurface(const DirectSurfaceRequest& request);

// The inputs of a Turn Profile job, captured by value on the GUI thread.
struct TurnProfileRequest {
    std::vector<Entity> entities;
    QString editContext;
    FaceFrame axisFrame;
    std::vector<TurnStation> stations;
    int result = static_cast<int>(TurnResult::RevolvedSolid);
    std::shared_ptr<std::atomic<bool>> cancelFlag = std::make_shared<std::atomic<bool>>(false);
};

// The Turn Profile job body (CAD worker): the turned shape as a new entity
// in the edit context, labelled by its kind.
DirectSurfaceResult computeTurnProfile(const TurnProfileRequest& request);

// "Pull profile", "Make surface", or the result's own label.
QString directSurfaceUndoLabel(const DirectSurfaceResult& result);

// The commit's edit: hide the consumed sources as one batch, then replace or append.
void applyDirectSurfaceEdit(ProjectData& project, const DirectSurfaceResult& result);

// The result as one undo step on the document.
void commitDirectSurface(Document& document, const DirectSurfaceResult& result);

} // namespace ruvo
