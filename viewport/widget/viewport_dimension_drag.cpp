// Grabbing a model dimension by its text or line, sliding it in its own
// plane, and restyling it; each change one undo step.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"

#include "model/document/dimension_anchors.h"
#include "model/document/document.h"

#include <QFont>
#include <QFontMetricsF>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

// Finds a dimension under the cursor, moves a working copy of it and writes the copy back when the
// drag finishes. beginDimensionDrag has to run first, as it stores the id, the plane and the grab
// point that dragDimension measures from. A grab on the text changes only the text offset, while a
// grab on the line changes the placement. Hit tests work in screen pixels and the movement itself
// in model space. Restyling acts on the same selected id but needs no drag.
double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    // Clamping keeps the nearest point on the segment, and zero length falls back to a instead of
    // dividing by zero. For a (0,0), b (10,0) and p (13,4), t is 1.3 clamped to 1, giving a
    // distance of 5.
    const double t = len2 > 0.0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
    const QPointF q = a + t * d - p;
    return std::hypot(q.x(), q.y());
}

} // namespace

bool Viewport::dimensionTextHit(const ModelDimension& dimension, const QPointF& point) const
{
    QFont font;
    // A height below 1 would truncate to 0, which QFont does not accept as a pixel size.
    font.setPixelSize(std::max(1, static_cast<int>(dimension.textHeight)));
    const QString label = dimensionLabel(document->data().objects, dimension);
    const QPointF origin = projectToScreen(dimension.placement + dimension.textOffset) + QPointF(5, -5);
    const QRectF box = QFontMetricsF(font).boundingRect(label).translated(origin).adjusted(-5, -5, 5, 5);
    return box.contains(point);
}

bool Viewport::beginDimensionDrag(const QPointF& point)
{
    // Cleared before the search, so a press that hits nothing also deselects.
    dimensionState->selectedDimensionId.clear();
    const auto& dimensions = document->data().dimensions;
    // Searched from the back, so the dimension added last to the list wins where several overlap.
    for (auto it = dimensions.rbegin(); it != dimensions.rend(); ++it) {
        const ModelDimension& d = *it;
        bool label = dimensionTextHit(d, point);
        bool hit = label;
        if (!hit) {
            if (const auto line = linearDimensionGeometry(document->data().objects, d)) {
                const QPointF a = projectToScreen(line->lineStart);
                const QPointF b = projectToScreen(line->lineEnd);
                const QPointF ab = b - a;
                // A line that projects to one pixel or less cannot be grabbed by its line, for
                // instance when seen end on; otherwise the cursor must be closer than 7 pixels.
                hit = QPointF::dotProduct(ab, ab) > 1.0 && segmentDistance(point, a, b) < 7.0;
            }
        }
        if (!hit)
            continue;
        dimensionState->selectedDimensionId = d.id;
        dimensionState->draggedDimension = d;
        dimensionState->dimensionDragging = true;
        dimensionState->dimensionLabelHit = label;
        // The drag draws on the dimension's plane from where it was grabbed,
        // as a drawing tool does, so inference and axis locks apply to it.
        FaceFrame plane;
        plane.origin = d.placement;
        plane.xAxis = d.axisU;
        plane.yAxis = d.axisV;
        plane.normal = cross(d.axisU, d.axisV);
        snapState->drawingFaceFrame = plane;
        previewState->firstPoint = pointOnPlane(point, plane);
        selection.items.clear();
        update();
        return true;
    }
    return false;
}

void Viewport::dragDimension(const QPointF& cursor)
{
    if (!dimensionState->dimensionDragging || !previewState->firstPoint || !snapState->drawingFaceFrame)
        return;
    const std::optional<Vec3> p = inferPoint(cursor, false);
    if (!p)
        return;
    const Vec3 r = *previewState->firstPoint;
    for (const ModelDimension& stored : document->data().dimensions) {
        if (stored.id != dimensionState->selectedDimensionId)
            continue;
        // Every move starts again from the stored dimension, so offsets do not add up: a cursor at
        // 3 and then at 5 from the grab point gives 5, not 8.
        dimensionState->draggedDimension = stored;
        if (dimensionState->dimensionLabelHit) {
            dimensionState->draggedDimension.textOffset = stored.textOffset + (*p - r);
        } else {
            Vec3 delta = *p - r;
            // Only the part along the offset direction is kept. With direction (0,1,0), a movement
            // of (4,3,0) becomes (0,3,0), so the line slides away from or towards what it
            // measures.
            if (const auto line = linearDimensionGeometry(document->data().objects, stored))
                delta = line->offsetDirection * dot(delta, line->offsetDirection);
            // When that projection leaves the snapped point, the real snap is remembered
            // separately and the current point moves to where the line actually goes.
            if (snapState->snapped && length(r + delta - *p) > 1e-7) {
                if (!snapState->currentSnapUnprojected)
                    snapState->currentSnapUnprojected = *p;
                previewState->currentPoint = r + delta;
                snapState->snapLabel += QStringLiteral(" · 沿標註方向");
            }
            dimensionState->draggedDimension.placement = stored.placement + delta;
        }
        break;
    }
    update();
}

void Viewport::finishDimensionDrag()
{
    if (!dimensionState->dimensionDragging)
        return;
    const ModelDimension copy = dimensionState->draggedDimension;
    document->commit(QStringLiteral("Move dimension"), [&](ProjectData& project) {
        for (ModelDimension& d : project.dimensions)
            if (d.id == copy.id)
                d = copy;
    });
    resetToolState();
    if (modelEditedCallback)
        modelEditedCallback();
}

void Viewport::styleDimension(double textHeight, const QColor& colour, DimensionKind kind)
{
    const QString id = dimensionState->selectedDimensionId;
    document->commit(QStringLiteral("Dimension style"), [&](ProjectData& project) {
        bool matched = false;
        for (ModelDimension& d : project.dimensions) {
            // An empty id matches nothing, so a call without a selection ends in the error below.
            if (id.isEmpty() || d.id != id)
                continue;
            // Linear kinds may change among themselves, but crossing to or from angular is refused
            // before any field is written.
            if ((kind == DimensionKind::Angular) != (d.kind == DimensionKind::Angular))
                throw std::runtime_error("Changing between angular and linear dimensions requires new references");
            d.textHeight = textHeight;
            d.color = colour;
            d.kind = kind;
            matched = true;
        }
        if (!matched)
            throw std::runtime_error("Select a dimension first");
    });
    update();
    if (modelEditedCallback)
        modelEditedCallback();
}

} // namespace ruvo
