// Push/Pull: the press on a face, the fast drag preview of the moved display
// mesh and the exact result, computed on the CAD worker before a commit.
#include "viewport/widget/viewport.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/tools/push_pull_edit.h"
#include "viewport/tools/push_pull_preview.h"
#include "viewport/tools/tool_kind.h"

#include <TopoDS.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {

void Viewport::pushPullPress(const QPointF& at)
{
    if (firstPoint) {
        updatePreview(at, std::nullopt);
        commitPreview();
        return;
    }
    const ViewportPick hit = pick(at, false, false);
    if (hit.id.isEmpty() || hit.kind != 1 || hit.index < 1)
        return;
    const Entity* entity = findEntity(document->data().objects, hit.id);
    if (!entity || entity->kind == EntityKind::Group)
        throw std::runtime_error("Select a face first");
    const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(document->data().objects, *entity));
    pickFrame = faceFrame(TopoDS::Face(subShape(shape, TopAbs_FACE, hit.index)));
    pickedElement = hit;
    firstPoint = hit.point;
    currentPoint = hit.point;
    takeSelectedObjects();
    operandIds = {hit.id};
    previewResultIds = operandIds;
    lastPushPullPoint = at;
    interactionMarker = interactionPointPicked;
    update();
}

void Viewport::buildGeometryPreview(const QPointF& cursor, const std::optional<std::vector<double>>& typed)
{
    if (pickedElement.id.isEmpty() || !firstPoint)
        return;
    if (tool == int(ruvo::Tool::Fillet)) {
        filletPreview(cursor, typed);
        return;
    }
    if (tool == int(ruvo::Tool::Offset)) {
        offsetPreview(cursor, typed);
        return;
    }
    selectHighlightsOnCommit = false;
    previewHighlights.clear();
    const FaceFrame frame = pickFrame ? *pickFrame : workPlaneFrame();
    const Vec3 n = frame.normal;
    const Vec3 anchor = *firstPoint;
    const bool exact = (typed && !typed->empty()) || committing;
    const double distance =
        typed && !typed->empty() ? typed->front() : distanceAlongAxis(cursor, anchor, n);
    if (!(typed && !typed->empty()) && !committing && std::abs(distance) > 1e-4)
        positiveBasis = distance >= 0.0 ? 1 : -1;
    currentPoint = anchor + n * distance;
    if (messageCallback) {
        const auto side = [](bool inward) { return inward ? QStringLiteral("向內 / Inward") : QStringLiteral("向外 / Outward"); };
        messageCallback(QStringLiteral("Push/Pull · 結果 / Result: %1 %2 mm · 正數基準 / Positive basis: %3；- 向內，+ "
                                       "向外 / - inward, + outward")
                            .arg(side(distance < 0.0), QString::number(std::abs(distance), 'f', 3),
                                 side(positiveBasis < 0))
                        + (keepSeam ? QStringLiteral(" · 保留分件線 / Keep seam · Ctrl 切換")
                                    : QStringLiteral(" · 無新增分件線 / Merge seam · Ctrl 切換")));
    }
    previewLabel = QStringLiteral("Push/Pull");

    if (!exact) {
        if (std::abs(distance) < 1e-7)
            throw std::runtime_error("Push/Pull distance is zero");
        if (PerformanceLog::instance().isEnabled())
            PerformanceLog::instance().add(QStringLiteral("pushpull_preview_frames"));
        dragDistance = distance;
        exactPreviewPending = true;
        transaction.previewValid = true; // the entities stay as they were; only the mesh moves
        for (const DisplayObject& object : sceneRenderer.objects) {
            if (object.id != pickedElement.id || !object.topology)
                continue;
            const auto edges = object.topology->faceEdges.value(pickedElement.index);
            previewMesh.emplace(object.id, pushPullPreviewMesh(object.mesh, edges, pickedElement.index, n, distance));
            break;
        }
        return;
    }

    // The exact solid, on the CAD worker; the model is copied, never shared.
    const QString id = pickedElement.id;
    const int face = pickedElement.index;
    const bool seams = keepSeam;
    std::vector<Entity> base = transaction.baseEntities;
    std::vector<Entity> result = cadTask(this, QStringLiteral("計算精確 Push/Pull…"),
                                         [base = std::move(base), id, face, distance, seams]() mutable {
                                             ScopedTimer timer("pushpull_commit");
                                             if (PerformanceLog::instance().isEnabled())
                                                 PerformanceLog::instance().add(QStringLiteral("exact_pushpull_commits"));
                                             pushPullEdit(base, id, face, distance, seams);
                                             return base;
                                         });
    if (document->revision() != transaction.documentRevision)
        throw std::runtime_error("Document changed during Push/Pull");
    exactPreviewPending = false;
    previewMesh.reset();
    transaction.preview([&result](std::vector<Entity>& entities) { entities = std::move(result); });
    previewResultIds = {id};
    dragDistance = distance;
}

void Viewport::applyPreviewMesh()
{
    if (!previewMesh)
        return;
    for (DisplayObject& object : sceneRenderer.objects) {
        if (object.id != previewMesh->first)
            continue;
        liveEditOriginal = object;
        object.mesh = previewMesh->second;
        MeshBufferSet& set = meshBuffers[object.id];
        set.uploadedRevision = 0;
        set.paintedRevision = 0;
        break;
    }
}

} // namespace ruvo
