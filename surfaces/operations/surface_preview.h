#pragma once

#include "model/records/entity.h"
#include "model/records/project_data.h"
#include "surfaces/operations/surface_operation.h"
#include "surfaces/operations/surface_sewing.h"
#include "surfaces/operations/workbench_geometry.h"
#include "viewport/display/display_object.h"

#include <QList>
#include <QString>
#include <gp_Trsf.hxx>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ruvo {

// What the surface workbench hands its background worker: copies only.
struct SurfacePreviewRequest {
    std::vector<SurfaceSource> sources; // pick order; sweep path pieces first
    SurfaceOptions options;
    SurfaceOperation operation = SurfaceOperation::Inspect;
    std::uint64_t railCount = 0;
    bool followPickOrder = false;
    std::optional<PreciseCut> preciseCut;
    gp_Trsf cutFrame;
    QString contextGroupId;
    QString title;
    std::vector<Entity> objects;
    std::shared_ptr<std::atomic<bool>> cancelFlag = std::make_shared<std::atomic<bool>>(false);
};

// One ready result: the entity in the edit context and its world display.
struct SurfacePreviewItem {
    Entity entity;
    DisplayObject display;
};

// The worker's answer.
struct SurfacePreviewComputed {
    std::optional<SurfacePreviewItem> preview;
    std::vector<SurfacePreviewItem> pieces;
    ShapeStatistics statistics;
};

// The worker (CAD pool): shapes of the picks, prepared options, the surface
// operation, and ready entities with display objects. "Cancelled" once the
// flag is set.
SurfacePreviewComputed computeSurfacePreview(const SurfacePreviewRequest& request);

// The result line for a single result or for Inspect.
QString surfaceSummaryText(const ShapeStatistics& statistics, SurfaceOperation operation, bool english);

// Picked whole objects that the preview and the commit hide: only with the
// hide option or when the result comes in pieces; Split and Trim consider
// their target alone.
QList<QString> surfaceInputsToHide(const std::vector<SurfaceSource>& picks, SurfaceOperation operation,
                                   bool hideInputs, bool hasPieces, const std::vector<Entity>& objects);

// The commit's edit. Trim puts the first piece in the picked object's place
// and appends the rest; every other operation hides the inputs as one batch
// and appends its entities.
void applySurfaceWorkbenchEdit(ProjectData& project, SurfaceOperation operation, const QString& firstPickId,
                               std::vector<Entity> entities, const QList<QString>& hideIds);

} // namespace ruvo
