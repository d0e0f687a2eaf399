// Overlay layers of hover and selection: hovered edge and vertex, loose
// points, the pick label, lasso and box selection, group boxes and gizmo.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_overlay_layers.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/snapping/screen_hit_list.h"
#include "viewport/widget/overlay_pens.h"
#include "viewport/widget/overlay_texts.h"
#include "viewport/widget/screen_projection.h"

#include <QPainter>
#include <QPolygonF>
#include <QVector4D>

#include <Standard_Failure.hxx>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Signed distance of a point from the section plane on the kept side.
double sectionDistance(const SectionSettings& section, const gp_Trsf& inverse, const Vec3& world)
{
    // Transforms() rewrites local in place, from world into the section's own frame, and Coord()
    // counts from 1 while section.axis counts from 0, hence the + 1 below. With axis 0, offset 10
    // and flipped off, a local x of 4 gives (4 - 10) * -1 = 6, on the kept side, and x = 12 gives
    // -2, on the removed side.
    gp_XYZ local(world.x, world.y, world.z);
    inverse.Transforms(local);
    // Axis 1 keeps the side of larger coordinates and the other axes the side of smaller ones;
    // flipped swaps whichever was chosen.
    double sign = section.axis == 1 ? 1.0 : -1.0;
    if (section.flipped)
        sign = -sign;
    return (local.Coord(section.axis + 1) - section.offset) * sign;
}

// Works on a hit list built from the gizmo in its present state. An empty active is passed on as
// nullopt, so no handle is named as the active one.
void paintGizmo(QPainter& painter, const SelectionGizmo& gizmo, const std::optional<GizmoHandle>& active)
{
    screenHitList(gizmo).paint(painter, active ? std::optional(screenHitItem(*active)) : std::nullopt);
}

} // namespace

// Redraws the line segments of the hovered edge in a wider pen, cutting them at the section plane
// by hand because QPainter knows nothing of the GL section. Nothing is drawn when the edge already
// shows as selected.
void drawHoveredEdge(Viewport& viewport, QPainter& painter)
{
    // The raw hover pick is first resolved to what a click would select, which may be of another
    // kind; kind 2 is an edge.
    const ViewportPick target = viewport.selectionTarget(viewport.inputState->hoverPick);
    if (target.id.isEmpty() || target.kind != 2)
        return;
    painter.save();
    // ReplaceClip discards the clip the painter came with, so the save() above and the restore()
    // at the end must stay paired. The loops in between leave by continue and never by return for
    // that reason.
    painter.setClipRect(viewport.rect(), Qt::ReplaceClip);
    painter.setBrush(Qt::NoBrush);
    for (const DisplayObject& object : viewport.sceneRenderer.objects) {
        if (object.id != target.id || object.infiniteGuide)
            continue;
        bool alreadySelected = false;
        for (const SelectionItem& item : viewport.selection.items) {
            if (item.objectId != object.id)
                continue;
            // A selected whole object (kind 0) already covers its edges, as does a selection of
            // this same edge.
            if (item.kind == 0 || (item.kind == 2 && item.index == target.index))
                alreadySelected = true;
            // A selected face covers its boundary edges too. faceEdges holds positions in
            // edgeRanges, not edge numbers, so each position is range-checked and then translated
            // through edgeRanges before it is compared with the target.
            if (item.kind == 1 && object.topology) {
                const auto edges = object.topology->faceEdges.value(item.index);
                for (const std::int32_t position : edges) {
                    if (position >= 0 && position < static_cast<std::int32_t>(object.mesh.edgeRanges.size())
                        && object.mesh.edgeRanges[position].index == target.index)
                        alreadySelected = true;
                }
            }
        }
        if (alreadySelected)
            continue;
        painter.setPen(overlayPen("#35D7E8", 3.0, Qt::SolidLine, true));
        // The comma expression rebuilds the section frame before isSectioned() and before
        // sectionInverse is read below. With the section switched off, neither call is made.
        const bool clipped = viewport.sectionState->section.enabled
            && (viewport.rebuildSectionFrame(), viewport.isSectioned(object.id));
        const std::vector<MeshVertex>& points = object.mesh.lineVertices;
        for (const MeshRange& range : object.mesh.edgeRanges) {
            if (range.index != target.index)
                continue;
            // Vertices come in pairs, one pair to a segment. Both bounds test i + 1, so an odd
            // count or a short vertex list drops the unpaired end: first 10 and count 5 draw the
            // pairs 10-11 and 12-13 and leave out 14.
            for (std::uint64_t i = range.first; i + 1 < range.first + range.count && i + 1 < points.size(); i += 2) {
                auto vec = [&](std::uint64_t k) {
                    const auto& p = points[k].position;
                    return Vec3{p[0], p[1], p[2]};
                };
                // The ends are moved to where the object is shown now before the cut, since the
                // section plane is tested against world points.
                Vec3 a = liveTransformed(viewport, object.id, vec(i));
                Vec3 b = liveTransformed(viewport, object.id, vec(i + 1));
                if (clipped) {
                    const double da
                        = sectionDistance(viewport.sectionState->section, viewport.sectionState->sectionInverse, a);
                    const double db
                        = sectionDistance(viewport.sectionState->section, viewport.sectionState->sectionInverse, b);
                    // Past this test at most one end is negative, so the divisors below cannot be
                    // zero. With da = -2 and db = 6 the factor is -2 / -8 = 0.25, which moves a a
                    // quarter of the way towards b, where the distance is 0.
                    if (da < 0.0 && db < 0.0)
                        continue;
                    // Replace the removed end by the segment's point on the plane.
                    if (da < 0.0)
                        a = a + (b - a) * (da / (da - db));
                    else if (db < 0.0)
                        b = b + (a - b) * (db / (db - da));
                }
                // A point with w at or below zero lies level with or behind the eye, and its
                // perspective division would put it at a false place on screen. The whole segment
                // is dropped, not shortened.
                if (clipW(viewport.cameraState->viewProjectionMatrix, a) <= 0.0f
                    || clipW(viewport.cameraState->viewProjectionMatrix, b) <= 0.0f)
                    continue;
                painter.drawLine(viewport.projectToScreen(a), viewport.projectToScreen(b));
            }
        }
    }
    painter.restore();
}

// Marks the vertices of objects that have topology but not a single edge, as nothing else would
// make such points visible in the line drawing. Selected vertices are left out here.
void drawLoosePoints(Viewport& viewport, QPainter& painter, const QHash<QString, QSet<int>>& selectedVertices)
{
    for (const DisplayObject& object : viewport.sceneRenderer.objects) {
        if (!object.topology || object.topology->edges.Extent() > 0)
            continue;
        const QSet<int> selected = selectedVertices.value(object.id);
        const std::vector<Vec3>& vertices = object.topology->vertexPoints;
        // Vertex numbers in the selection start at 1 while vertexPoints starts at 0, hence the j -
        // 1.
        for (int j = 1; j <= static_cast<int>(vertices.size()); ++j) {
            if (selected.contains(j) || !viewport.isPointVisible(vertices[j - 1], object))
                continue;
            painter.setPen(overlayPen("#DCE6EF", 2.0));
            painter.setBrush(QColor(QStringLiteral("#DCE6EF")));
            painter.drawEllipse(viewport.projectToScreen(vertices[j - 1]), 3.0, 3.0);
            // The painter is not saved here, so the brush is cleared by hand; otherwise the shapes
            // of later layers would come out filled.
            painter.setBrush(Qt::NoBrush);
        }
    }
}

// Draws a filled dot on the hovered vertex after ruling out a selected vertex, a number out of
// range, a point cut away by the section and a point outside the depth range of the view.
void drawHoveredVertex(Viewport& viewport, QPainter& painter, const QHash<QString, QSet<int>>& selectedVertices)
{
    // Both the raw pick and its resolved target must be a vertex (kind 3). A vertex pick that
    // resolves to a larger target gets no dot.
    if (viewport.inputState->hoverPick.id.isEmpty() || viewport.inputState->hoverPick.kind != 3
        || viewport.selectionTarget(viewport.inputState->hoverPick).kind != 3)
        return;
    if (selectedVertices.value(viewport.inputState->hoverPick.id).contains(viewport.inputState->hoverPick.index))
        return;
    for (const DisplayObject& object : viewport.sceneRenderer.objects) {
        if (object.id != viewport.inputState->hoverPick.id)
            continue;
        // Vertex numbers run from 1 to the size of vertexPoints; the check keeps a pick that no
        // longer fits the object from reading outside the list.
        if (!object.topology || viewport.inputState->hoverPick.index < 1
            || viewport.inputState->hoverPick.index > static_cast<int>(object.topology->vertexPoints.size()))
            return;
        const Vec3 point = liveTransformed(viewport, object.id,
                                           object.topology->vertexPoints[viewport.inputState->hoverPick.index - 1]);
        // The small tolerance keeps a vertex that lies on the cut plane itself, where rounding may
        // give a distance just below zero.
        if (viewport.isSectioned(object.id)
            && sectionDistance(viewport.sectionState->section, viewport.sectionState->sectionInverse, point) < -1e-6)
            return;
        const QVector4D clip = viewport.cameraState->viewProjectionMatrix
            * QVector4D(static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z), 1.0f);
        // This is OpenGL's depth range in clip space, -w <= z <= w. Writing it as a negated
        // condition also rejects NaN, which fails each comparison.
        if (!(clip.w() > 0.0f && -clip.w() <= clip.z() && clip.z() <= clip.w()))
            return;
        painter.setPen(overlayPen("#35D7E8", 2.0));
        painter.setBrush(QColor(QStringLiteral("#35D7E8")));
        painter.drawEllipse(viewport.projectToScreen(point), 5.0, 5.0);
        painter.setBrush(Qt::NoBrush);
        return;
    }
}

// Names the kind of thing a click would select, beside the cursor. It needs tool 0 and a hover
// pick that resolves to a target; the suffix is made from the position among the stacked
// candidates and their number.
void drawPickLabel(Viewport& viewport, QPainter& painter)
{
    if (viewport.toolState->tool != 0 || viewport.inputState->hoverPick.id.isEmpty())
        return;
    const ViewportPick target = viewport.selectionTarget(viewport.inputState->hoverPick);
    if (target.id.isEmpty())
        return;
    painter.setPen(QColor(QStringLiteral("#8ED8FF")));
    painter.drawText(
        QPointF(viewport.inputState->cursorPosition.x() + 12, viewport.inputState->cursorPosition.y() - 14),
        pickKindName(target.kind)
            + tabCycleSuffix(viewport.inputState->pickCycleIndex, viewport.inputState->pickCandidateCount));
}

// Paints either the freehand lasso or the dragged box, both from the positions held in the input
// state.
void drawRegionSelection(Viewport& viewport, QPainter& painter, bool lasso)
{
    if (lasso) {
        painter.setPen(overlayPen("#36A3FF", 1.5, Qt::DashLine));
        painter.setBrush(QColor(54, 163, 255, 30));
        // With the odd-even rule, a part the lasso encloses twice by crossing itself is left
        // unfilled.
        painter.drawPolygon(QPolygonF(viewport.inputState->lassoPolygon), Qt::OddEvenFill);
        painter.setBrush(Qt::NoBrush);
        return;
    }
    // Dragged leftwards: crossing selection, shown green and dashed.
    const bool crossing = viewport.inputState->pressPosition.x() > viewport.inputState->boxSelectionCorner.x();
    QColor colour(crossing ? QStringLiteral("#64D993") : QStringLiteral("#36A3FF"));
    painter.setPen(QPen(QBrush(colour), 1.5, crossing ? Qt::DashLine : Qt::SolidLine));
    // The pen has already copied the opaque colour, so the lower alpha affects the fill and not
    // the outline.
    colour.setAlpha(35);
    painter.setBrush(colour);
    // A drag to the left or upwards gives a negative width or height; normalized() swaps the
    // corners to make both positive.
    const QRectF box
        = QRectF(QPointF(viewport.inputState->pressPosition), viewport.inputState->boxSelectionCorner).normalized();
    painter.drawRects(&box, 1);
    painter.setBrush(Qt::NoBrush);
}

// Outlines the bounds of the selection as a dashed box, for tool 11 or as soon as one selected
// object is a group.
void drawSelectionBox(Viewport& viewport, QPainter& painter)
{
    if (viewport.selection.items.empty())
        return;
    bool wanted = viewport.toolState->tool == 11;
    for (const SelectionItem& item : viewport.selection.items) {
        if (item.kind != 0)
            continue;
        const Entity* entity = findEntity(viewport.document->data().objects, item.objectId);
        if (entity && entity->kind == EntityKind::Group)
            wanted = true;
    }
    if (!wanted)
        return;
    // Must come before the bounds and frame are read, since they belong to the state this call
    // updates.
    viewport.updateGizmo();
    if (!viewport.transformState->selectionBoundsValid)
        return;
    SelectionGizmo box;
    box.enabled = viewport.transformState->gizmo.enabled;
    // A general transform is used because the preview may stretch axes unequally. The product
    // applies the selection frame first and the preview after it, so the box follows the drag.
    gp_GTrsf placement{gp_Trsf(viewport.transformState->selectionFrame)};
    if (viewport.transformState->transformPreview.active)
        placement = viewport.transformState->transformPreview.transform.Multiplied(placement);
    try {
        // The corners are built in a local gizmo, which leaves the shared one with its handles
        // untouched.
        box.rebuild(
            viewport.transformState->selectionBounds, placement, 1.0,
            [&viewport](const Vec3& p) { return viewport.projectToScreen(p); }, false);
    } catch (const Standard_Failure&) {
        return; // a placement whose axes have no length gives no box
    }
    // The loop below indexes corners 0 to 7 without a check of its own.
    if (box.boxCorners.size() != 8)
        return;
    painter.setPen(viewport.toolState->tool == 11 ? overlayPen("#FFD789", 1.0, Qt::DashLine)
                                                  : overlayPen("#36A3FF", 1.0, Qt::DashLine));
    // Each bit of a corner number picks one of two ends along one direction, so setting a clear
    // bit leads to a neighbouring corner. Corner 1 joins 3 and 5, and corner 7 starts no line.
    // Each bit is clear in four corners, which gives 3 * 4 = 12 edges, each drawn once.
    for (int j = 0; j < 8; ++j)
        for (const int bit : {1, 2, 4})
            if ((j & bit) == 0)
                painter.drawLine(viewport.projectToScreen(box.boxCorners[j]),
                                 viewport.projectToScreen(box.boxCorners[j | bit]));
}

void drawGizmoHandles(Viewport& viewport, QPainter& painter)
{
    // Runs even during a box selection, so the gizmo state is kept up to date while its handles
    // are not painted.
    viewport.updateGizmo();
    if (viewport.inputState->boxSelecting)
        return;
    // Tools 0, 9 and 10 mark just the active handle. Tool 11 falls back to the second handle when
    // none is active.
    if (viewport.toolState->tool == 0 || viewport.toolState->tool == 9 || viewport.toolState->tool == 10)
        paintGizmo(painter, viewport.transformState->gizmo, viewport.transformState->activeGizmoHandle);
    else if (viewport.toolState->tool == 11)
        paintGizmo(painter, viewport.transformState->gizmo,
                   viewport.transformState->activeGizmoHandle ? viewport.transformState->activeGizmoHandle
                                                              : viewport.transformState->secondGizmoHandle);
}

} // namespace ruvo
