// Profile tools: the press that anchors a stroke and the live preview of
// lines, rectangles, circles, polygons and boards on the drawing frame.
#include "viewport/widget/viewport.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/tools/profile_geometry.h"
#include "viewport/tools/tool_kind.h"

#include <QUuid>

#include <cmath>
#include <stdexcept>

namespace ruvo {

void Viewport::profilePress(const QPointF& at)
{
    if (!firstPoint) {
        const std::optional<Vec3> point = inferPoint(at, true);
        if (!point)
            return;
        FaceFrame frame = workPlaneFrame();
        frame.origin = *point;
        pickFrame = frame;
        pickedElement = ViewportPick{};
        firstPoint = point;
        currentPoint = point;
        takeSelectedObjects();
        interactionMarker = interactionPointPicked;
        update();
        return;
    }
    updatePreview(at, std::nullopt);
    if (tool == int(ruvo::Tool::Line))
        placeChainPoint();
    else
        commitPreview();
}

void Viewport::buildProfilePreview(const Vec3& point, const std::optional<std::vector<double>>& typed)
{
    ScopedTimer timer("profile_preview");
    typedValues = typed && !typed->empty() ? typed : std::nullopt;
    if (!firstPoint)
        return;
    const Vec3 start = *firstPoint;
    FaceFrame frame = pickFrame ? *pickFrame : workPlaneFrame();
    if (free3dDrawing)
        frame = tiltedProfileFrame(tool, frame, start, point);
    const Vec3 end = profileEndPoint(tool, frame, start, point, typedValues);
    currentPoint = end;
    previewHighlights.clear();
    selectHighlightsOnCommit = false;
    const QString parent = selection.editContext;

    if (tool == int(ruvo::Tool::Board)) {
        const Vec3 a = frame.toLocal(start);
        const Vec3 b = frame.toLocal(end);
        const double w = std::abs(b.x - a.x);
        const double d = std::abs(b.y - a.y);
        const double t = typedValues && typedValues->size() == 3 ? (*typedValues)[2] : boardThickness;
        transaction.previewValid = false;
        if (!std::isfinite(w) || !std::isfinite(d) || w <= 1e-7 || d <= 1e-7) {
            if (typedValues)
                throw std::runtime_error("Choose the opposite board corner, or enter width,depth");
            return;
        }
        if (!std::isfinite(t) || t < 0.1 || t > 1000.0)
            throw std::runtime_error("Board thickness must be 0.1–1000 mm");
        QString id;
        if (previewResultIds.size() == 1 && !findEntity(transaction.baseEntities, previewResultIds.front()))
            id = previewResultIds.front();
        Entity board = freeRectangleEntity(frame, start, end);
        board.id = id.isEmpty() ? board.id : id;
        board.name = QStringLiteral("Board");
        board.height = t;
        board.parentId = parent;
        transaction.preview([&](std::vector<Entity>& entities) { entities.push_back(board); });
        previewResultIds = {board.id};
        exactPreviewPending = false;
        previewLabel = profileLabel(tool);
        dragDistance = length(end - start);
        return;
    }

    const bool rectangle = tool == int(ruvo::Tool::Rectangle);
    Entity stroke;
    if (rectangle && parent.isEmpty()) {
        stroke = freeRectangleEntity(frame, start, end);
    } else {
        const TopoDS_Shape shape = profileShape(tool, frame, start, end, polygonSideCount);
        stroke = makeBrepEntity(shape, profileLabel(tool), parent, transaction.baseEntities);
    }
    if (previewResultIds.size() == 1 && !findEntity(transaction.baseEntities, previewResultIds.front()))
        stroke.id = previewResultIds.front(); // one id from preview to preview
    stroke.parentId = parent;
    transaction.preview([&](std::vector<Entity>& entities) { entities.push_back(stroke); });
    previewResultIds = {stroke.id};
    exactPreviewPending = false;
    previewLabel = profileLabel(tool);
    dragDistance = length(end - start);
}

} // namespace ruvo
