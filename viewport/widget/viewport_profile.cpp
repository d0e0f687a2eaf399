// Profile tools: the presses that anchor a stroke (on a picked face or the
// work plane) and the live preview of lines, rectangles, circles, arcs,
// polygons, boards and ellipses in the drawing frame, with typed sizes.
#include "viewport/widget/viewport_profile_edit.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_drawing_job_state.h"
#include "viewport/widget/viewport_surface_state.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/planar_primitives.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/tools/heavy_payload.h"
#include "viewport/tools/profile_frame.h"
#include "viewport/tools/profile_geometry.h"
#include "viewport/tools/tool_kind.h"

#include <QUuid>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Ax3.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {

namespace {

// Turns presses and cursor positions into profile strokes and their preview. The first press
// stores an anchor and a drawing frame, taken from a planar face, a picked surface or the work
// plane; Arc and Ellipse store a second point before they can finish. buildProfilePreview reads
// these from the shared preview state, applies free 3D tilt and typed sizes, and builds the shape.
// The result goes either to a surface projection or into the scene transaction. Typed sizes that a
// tool rejects are thrown as runtime_error.
constexpr double kTiny = 1e-7;

gp_Pnt pnt(const Vec3& v)
{
    return gp_Pnt(v.x, v.y, v.z);
}

// Needs a vector of non-zero length, since it divides without a check.
Vec3 unit(const Vec3& v)
{
    return v / length(v);
}

bool is(int tool, ruvo::Tool kind)
{
    return tool == int(kind);
}

bool planarFace(const TopoDS_Face& face)
{
    // Standard_False skips restricting the surface to the face's bounds, which the surface type
    // does not depend on.
    return BRepAdaptor_Surface(face, Standard_False).GetType() == GeomAbs_Plane;
}

bool insideFace(const TopoDS_Face& face, const Vec3& point)
{
    BRepClass_FaceClassifier classifier(face, pnt(point), kTiny);
    // A point on the boundary counts as inside, so a stroke may run along the edge of a face.
    return classifier.State() == TopAbs_IN || classifier.State() == TopAbs_ON;
}

// All nine samples of the segment lie in the face's plane and on the face.
bool faceContainsSegment(const TopoDS_Face& face, const Vec3& a, const Vec3& b)
{
    if (!planarFace(face))
        return false;
    const FaceFrame frame = planarFaceFrame(face, Vec3{});
    for (int j = 0; j <= 8; ++j) {
        // j / 8.0 runs from 0 to 1, so both ends are among the samples; a segment 80 long is
        // tested every 10.
        const Vec3 sample = a + (b - a) * (j / 8.0);
        if (std::abs(frame.toLocal(sample).z) > kTiny || !insideFace(face, sample))
            return false;
    }
    return true;
}

// Every edge of the stroke, sampled nine times, lies in the frame's plane.
bool strokeInPlane(const TopoDS_Shape& stroke, const FaceFrame& frame)
{
    for (TopExp_Explorer it(stroke, TopAbs_EDGE); it.More(); it.Next()) {
        const BRepAdaptor_Curve curve(TopoDS::Edge(it.Current()));
        const double first = curve.FirstParameter();
        const double last = curve.LastParameter();
        for (int i = 0; i <= 8; ++i) {
            // Samples along the curve are needed because an arc can have both ends in the plane
            // and still bulge out of it.
            const gp_Pnt p = curve.Value(first + i * (last - first) / 8.0);
            if (std::abs(frame.toLocal({p.X(), p.Y(), p.Z()}).z) > kTiny)
                return false;
        }
    }
    return true;
}

// Every face of the shape is planar and lies in the frame's plane.
bool flatInPlane(const TopoDS_Shape& shape, const FaceFrame& frame)
{
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
        const TopoDS_Face& face = TopoDS::Face(it.Current());
        if (!planarFace(face))
            return false;
        const FaceFrame own = planarFaceFrame(face, Vec3{});
        // The absolute value lets faces that look the opposite way count as coplanar. The limit
        // 0.9999999 allows a tilt of about 0.026 degrees.
        if (std::abs(frame.toLocal(own.origin).z) > kTiny || std::abs(dot(own.normal, frame.normal)) < 0.9999999)
            return false;
    }
    return true;
}

ViewportPick noPick()
{
    // The empty id is what marks this as no pick; buildProfilePreview tests target.id for it.
    return ViewportPick{QString(), 1, 0, Vec3{}, 1e100};
}

// Lays the face frame's X along the work plane's X where it can, so typed
// widths on a level face run the way they do on the work plane.
FaceFrame alignedFaceFrame(const FaceFrame& face, const FaceFrame& work, const Vec3& origin)
{
    FaceFrame frame = face;
    frame.origin = origin;
    for (const Vec3& axis : {work.xAxis, work.yAxis}) {
        // Removes the part of the axis along the normal. If almost nothing is left, as for work X
        // on a face whose normal is also X, the loop goes on to work Y. The two axes are
        // perpendicular, so at least one leaves a usable direction.
        const Vec3 along = axis - dot(axis, face.normal) * face.normal;
        if (length(along) > 1e-3) {
            setFrameAxes(frame, origin, along, cross(face.normal, along));
            break;
        }
    }
    return frame;
}

} // namespace

// The widget's arcMode property, when set, wins over the stored mode; an unset property gives an
// invalid QVariant.
int Viewport::currentArcMode() const
{
    const QVariant mode = property("arcMode");
    return mode.isValid() ? mode.toInt() : drawState->arcMode;
}

// Acts by the points already stored. With none, the press sets the anchor and frame; with only the
// first, Arc and Ellipse take their second point; otherwise the stroke is finished. The first two
// branches return, so one press moves on by one stage at most.
void Viewport::profilePress(const QPointF& at)
{
    const bool twoStage = is(toolState->tool, ruvo::Tool::Arc) || is(toolState->tool, ruvo::Tool::Ellipse);
    if (!previewState->firstPoint) {
        std::optional<Vec3> point = inferPoint(at, true);
        if (!point)
            return; // a press that finds no point starts nothing and keeps the plane
        // Later points are inferred on the plane of the face pressed on, or on the picked surface.
        pickDrawingPlane(at);
        // On a picked surface the anchor becomes the surface pick's own point in place of the
        // inferred one, and the frame below is then centred on it.
        if (surfaceDrawingPicked())
            point = surfaceState->drawingSurface.point;
        if (snapState->drawingFaceFrame)
            snapState->drawingFaceFrame->origin = *point;
        takeSelectedObjects();
        FaceFrame frame = surfaceDrawingPicked() ? *surfaceState->drawingSurfaceFrame : workPlaneFrame();
        frame.origin = *point;
        // This frame is the fallback. It is replaced below only when the press hits a planar face
        // that contains the point.
        previewState->pickFrame = frame;
        previewState->pickedElement = ViewportPick{};
        // A press on a planar face draws in that face's plane; on a picked surface, in its tangent plane.
        const ViewportPick hit = surfaceDrawingPicked() ? ViewportPick{} : pick(at, false, false);
        const Entity* owner = hit.id.isEmpty() ? nullptr : findEntity(transaction.baseEntities, hit.id);
        if (owner && owner->kind != EntityKind::Group && hit.kind == 1 && hit.index >= 1) {
            const TopoDS_Shape host = drawingHostShape(*owner);
            TopTools_IndexedMapOfShape faces;
            TopExp::MapShapes(host, TopAbs_FACE, faces);
            // Face indices start at 1, as the keys of TopTools_IndexedMapOfShape do, and one
            // beyond Extent would not be found in the map.
            if (hit.index <= faces.Extent() && planarFace(TopoDS::Face(faces(hit.index)))) {
                const FaceFrame face = planarFaceFrame(TopoDS::Face(faces(hit.index)), *point);
                // The inferred point can lie off the face under the cursor. The face is then not
                // taken, and the stroke keeps the fallback frame without an owner.
                if (std::abs(face.toLocal(*point).z) <= 1e-6) {
                    previewState->pickFrame = alignedFaceFrame(face, workPlaneFrame(), *point);
                    // buildProfilePreview starts from this element when it decides which face the
                    // stroke belongs to.
                    previewState->pickedElement = hit;
                    previewState->pickedElement.point = *point;
                }
            }
        }
        previewState->firstPoint = point;
        previewState->currentPoint = point;
        inputState->interactionMarker = interactionPointPicked;
        // Arc and Ellipse need a second click before their shape exists.
        inputState->dragToDrawArmed = !twoStage;
        update();
        return;
    }
    if (twoStage && !previewState->secondPoint) {
        const std::optional<Vec3> point = inferPoint(at, false);
        // A second press on top of the first gives no axis or chord, so it is ignored and the tool
        // goes on waiting.
        if (!point || length(*point - *previewState->firstPoint) <= kTiny)
            return;
        previewState->secondPoint = point;
        updatePreview(at, std::nullopt);
        return;
    }
    // The preview is refreshed at the press position before the stroke is placed or committed.
    updatePreview(at, std::nullopt);
    if (is(toolState->tool, ruvo::Tool::Line))
        placeChainPoint();
    else
        commitPreview();
}

// Works in stages that feed each other: settle the frame, move the end point to fit typed sizes,
// build the shape in that frame, find the face it stays on, decide whether to join it now, then
// hand it to the transaction. Board leaves after its own transaction, and strokes on a picked
// surface leave before the face search.
void Viewport::buildProfilePreview(const Vec3& point, const std::optional<std::vector<double>>& typed)
{
    ScopedTimer timer("profile_preview");
    drawingJobState->pendingDrawingWork.reset();
    // An empty list is stored as no value, so code below may read q[0] once typedValues is set.
    toolState->typedValues = typed && !typed->empty() ? typed : std::nullopt;
    if (!previewState->firstPoint)
        return;

    // A copy, so that this stroke can move to another face or drop its target while the next
    // preview still starts from the face that was pressed.
    ViewportPick target = previewState->pickedElement;
    const Vec3 p0 = *previewState->firstPoint;
    Vec3 p = point;
    FaceFrame frame = previewState->pickFrame ? *previewState->pickFrame : workPlaneFrame();
    const int mode = currentArcMode();

    // Free 3D: the frame turns so that the cursor point lies in it.
    const bool tilts = is(toolState->tool, ruvo::Tool::Rectangle) || is(toolState->tool, ruvo::Tool::Circle)
        || is(toolState->tool, ruvo::Tool::Arc) || is(toolState->tool, ruvo::Tool::Polygon)
        || is(toolState->tool, ruvo::Tool::Board);
    if (drawState->free3dDrawing && tilts && !surfaceDrawingPicked()) {
        const Vec3 d = p - p0;
        // With both arc points known, the plane is spanned by e and d. For e = (1,0,0) and d =
        // (0,0,1), n is (0,-1,0) and the new Y axis is (0,0,1), towards the cursor. If the three
        // points are in line they define no plane, and the frame stays as it was.
        if (is(toolState->tool, ruvo::Tool::Arc) && previewState->secondPoint) {
            const Vec3 e = *previewState->secondPoint - p0;
            const Vec3 n = cross(e, d);
            if (length(n) > kTiny)
                setFrameAxes(frame, p0, e, cross(n, e));
        } else {
            // An arc that has only its first point tilts the way a circle does.
            frame = tiltedProfileFrame(is(toolState->tool, ruvo::Tool::Arc) ? int(ruvo::Tool::Circle) : toolState->tool,
                                       frame, p0, p);
        }
    }
    // Must follow the tilt, because the local coordinates below are measured in the final frame.
    const Vec3 l0 = frame.toLocal(p0);

    if (toolState->typedValues) {
        const std::vector<double>& q = *toolState->typedValues;
        const Vec3 toward = p - p0;
        // Typed lengths run towards the cursor, or along the frame's X axis while the cursor is
        // still on the anchor.
        const Vec3 u = length(toward) < kTiny ? frame.xAxis : unit(toward);
        if (is(toolState->tool, ruvo::Tool::Line)) {
            // One value is a length towards the cursor; two or three are offsets along the frame's
            // axes. Typing 30 and 40 therefore puts the end 50 away from the start.
            if (q.size() == 1)
                p = p0 + q[0] * u;
            else if (q.size() == 2 || q.size() == 3)
                p = frame.toWorld({l0.x + q[0], l0.y + q[1], l0.z + (q.size() == 3 ? q[2] : 0.0)});
        } else if (is(toolState->tool, ruvo::Tool::Rectangle)) {
            if (q.size() != 2)
                throw std::runtime_error("Rectangle needs width, depth");
            // The signs are kept, so a negative width or depth draws to the other side of the
            // anchor.
            p = frame.toWorld({l0.x + q[0], l0.y + q[1], 0.0});
        } else if (is(toolState->tool, ruvo::Tool::Circle) || is(toolState->tool, ruvo::Tool::Polygon)) {
            if (q.size() != 1)
                throw std::runtime_error("Enter radius");
            p = p0 + q[0] * u;
        } else if (is(toolState->tool, ruvo::Tool::Arc) && mode == 2) {
            if (!previewState->secondPoint)
                throw std::runtime_error("Choose the radius point first");
            const Vec3 l2 = frame.toLocal(*previewState->secondPoint);
            const double rho = std::hypot(l2.x - l0.x, l2.y - l0.y);
            // The typed angle is added to the direction of the second point, whose distance from
            // the anchor gives the radius. With that point at (10, 0) from the anchor, 90 degrees
            // puts the end at (0, 10).
            const double alpha = std::atan2(l2.y - l0.y, l2.x - l0.x) + q[0] * std::numbers::pi / 180.0;
            p = frame.toWorld({l0.x + rho * std::cos(alpha), l0.y + rho * std::sin(alpha), 0.0});
        } else if (is(toolState->tool, ruvo::Tool::Arc) && previewState->secondPoint) {
            const double r = q[0];
            const Vec3 c = *previewState->secondPoint - p0;
            const double hc = 0.5 * length(c);
            // Beyond this limit the square root below would be taken of a negative number.
            if (hc > r)
                throw std::runtime_error("Arc radius must be at least half the chord");
            const Vec3 side = cross(frame.normal, c);
            // Moves from the middle of the chord by the arc's height, r - sqrt(r² - hc²). A chord
            // of 8 with radius 5 gives hc = 4 and a height of 5 - 3 = 2. Taking the smaller of the
            // two possible heights selects the shorter arc.
            p = (p0 + *previewState->secondPoint) * 0.5 + (r - std::sqrt(r * r - hc * hc)) * unit(side);
        } else if (is(toolState->tool, ruvo::Tool::Board)) {
            if (q.size() != 2 && q.size() != 3)
                throw std::runtime_error("Board needs width, depth, and optional thickness");
            p = frame.toWorld({l0.x + q[0], l0.y + q[1], 0.0});
        }
    }

    previewState->currentPoint = p;
    previewState->previewHighlights.clear();
    previewState->selectHighlightsOnCommit = false;
    // Cleared before the shape is built, so an early return or a throw leaves no stroke from an
    // earlier cursor position.
    drawState->strokeShape.Nullify();
    const Vec3 l1 = frame.toLocal(p);
    const QString context = selection.editContext;

    if (is(toolState->tool, ruvo::Tool::Board)) {
        const double w = std::abs(l1.x - l0.x);
        const double d = std::abs(l1.y - l0.y);
        // A third typed value sets the thickness for this board; otherwise the stored thickness
        // applies.
        const double t = toolState->typedValues && toolState->typedValues->size() == 3 ? (*toolState->typedValues)[2]
                                                                                       : drawState->boardThickness;
        transaction.previewValid = false;
        // While dragging, a board without area is simply not shown; once sizes have been typed it
        // is an error.
        if (!std::isfinite(w) || !std::isfinite(d) || w <= kTiny || d <= kTiny) {
            if (toolState->typedValues)
                throw std::runtime_error("Choose the opposite board corner, or enter width,depth");
            return;
        }
        if (!std::isfinite(t) || t < 0.1 || t > 1000.0)
            throw std::runtime_error("Board thickness must be 0.1–1000 mm");
        // The smaller coordinates give the corner, so dragging in any direction works: from (50,
        // 10) to (20, 40) the corner is (20, 10) and the board 30 by 30.
        const Vec3 corner = frame.toWorld({std::min(l0.x, l1.x), std::min(l0.y, l1.y), 0.0});
        QString id;
        // The id of the previous preview is kept, so the board remains the same entity as the
        // cursor moves. An id found among the base entities belongs to an existing object and is
        // not reused.
        if (previewState->previewResultIds.size() == 1
            && !findEntity(transaction.baseEntities, previewState->previewResultIds.front()))
            id = previewState->previewResultIds.front();
        Entity board(EntityKind::Rectangle);
        board.id = id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : id;
        board.name = QStringLiteral("木板");
        board.width = w;
        board.depth = d;
        board.height = t;
        board.layer = QStringLiteral("FURNITURE_PANEL");
        PanelMetadata panel;
        panel.role = QStringLiteral("Board");
        board.panel = panel;
        transaction.preview([&](std::vector<Entity>& entities) {
            // Placement comes before push_back, because the list takes a copy of the board.
            placeInFrame(board, entities, frame, corner, context);
            entities.push_back(board);
        });
        previewState->previewResultIds = {board.id};
        previewState->exactPreviewPending = false;
        previewState->previewLabel = QStringLiteral("Draw board");
        previewState->dragDistance = length(p - p0);
        return;
    }

    TopoDS_Shape shape;
    bool closed = false;
    if (is(toolState->tool, ruvo::Tool::Rectangle)) {
        shape = makeRectangleFace(frame, pnt(p0), pnt(p));
    } else if (is(toolState->tool, ruvo::Tool::Circle)) {
        shape = makeCircleFace(frame, pnt(p0), length(p - p0));
    } else if (is(toolState->tool, ruvo::Tool::Ellipse)) {
        double a = 0.0;
        double b = 0.0;
        FaceFrame axes = frame;
        if (previewState->secondPoint) {
            const Vec3 w = *previewState->secondPoint - p0;
            // The second click may lie off the frame's plane. The first axis still follows it, and
            // the double cross product gives the frame's normal without its part along x, so the
            // plane tilts no more than needed. A click straight along the normal has no such part
            // left, and the frame's Y axis is used instead.
            const Vec3 inPlane = w - dot(w, frame.normal) * frame.normal;
            if (length(w) > kTiny) {
                const Vec3 x = unit(w);
                const Vec3 candidate =
                    length(inPlane) > kTiny ? cross(x, cross(frame.normal, x)) : cross(x, frame.yAxis);
                if (length(candidate) > kTiny) {
                    const Vec3 n = unit(candidate);
                    axes.xAxis = x;
                    axes.normal = n;
                    axes.yAxis = cross(n, x);
                    a = length(w);
                    // The second semi-axis is the cursor's offset across the first one. With the
                    // second point at (30, 0) from the centre and the cursor at (12, -8), a is 30
                    // and b is 8.
                    b = std::abs(dot(p - p0, axes.yAxis));
                }
            }
        }
        if (toolState->typedValues) {
            const std::vector<double>& q = *toolState->typedValues;
            // One typed value replaces only the second semi-axis and needs the first one clicked.
            // Two values set both, and work before the second click along the frame's own axes.
            if (q.size() == 1 && previewState->secondPoint) {
                b = q[0];
            } else if (q.size() == 2) {
                a = q[0];
                b = q[1];
            } else {
                throw std::runtime_error("輸入兩個半軸，或先點第一個半軸 / Enter two semi-axes or click the first axis");
            }
        } else if (a <= kTiny || b <= kTiny) {
            transaction.previewValid = false;
            return;
        }
        axes.origin = p0;
        shape = makeEllipseFace(axes, p0, a, b);
    } else if (is(toolState->tool, ruvo::Tool::Polygon)) {
        double angle = std::atan2(l1.y - l0.y, l1.x - l0.x);
        const QVariant aligned = property("polygonEdgeAligned");
        const QVariant clockwise = property("polygonClockwise");
        const int sides = drawState->polygonSideCount;
        // Edge alignment adds half the angle between neighbouring corners, which is 30 degrees for
        // six sides. The widget's property, when set, wins over the stored choice.
        if (aligned.isValid() ? aligned.toBool() : drawState->polygonEdgeAligned)
            angle += std::numbers::pi / sides;
        shape = makePolygonFace(frame, pnt(p0), length(p - p0), sides, angle,
                                clockwise.isValid() ? clockwise.toBool() : drawState->polygonClockwise);
    } else if (is(toolState->tool, ruvo::Tool::Arc)) {
        if (!previewState->secondPoint)
            return;
        // The order of the points depends on what p means. In mode 1, or with a typed radius, p is
        // a point on the way and the second point is the end; in the untyped default the arc
        // passes through the second point and ends at the cursor.
        if (mode == 1)
            shape = makeThreePointArc(pnt(p0), pnt(p), pnt(*previewState->secondPoint));
        else if (mode == 2)
            shape = makeRadiusArc(frame, pnt(p0), pnt(*previewState->secondPoint), pnt(p));
        else if (toolState->typedValues)
            shape = makeThreePointArc(pnt(p0), pnt(p), pnt(*previewState->secondPoint));
        else
            shape = makeThreePointArc(pnt(p0), pnt(*previewState->secondPoint), pnt(p));
    } else if (is(toolState->tool, ruvo::Tool::Line)) {
        if (length(p - p0) < kTiny)
            throw std::runtime_error("Line is too short");
        // A chain closes when the end returns to its first corner with at least three points
        // placed; with two it would only run back over the same segment. Taking the stored corner
        // as p removes the remaining gap of up to kTiny.
        if (drawState->lineChainPoints.size() >= 3 && length(p - drawState->lineChainPoints.front()) <= kTiny) {
            p = drawState->lineChainPoints.front();
            closed = true;
            previewState->currentPoint = p;
        }
        shape = BRepBuilderAPI_MakeEdge(pnt(p0), pnt(p)).Edge();
    } else {
        return;
    }
    drawState->strokeShape = shape;
    if (surfaceDrawingPicked()) {
        // On a picked surface the stroke is projected onto the face instead; a
        // chain that closes goes as its whole outline, so the face is split at once.
        if (closed) {
            BRepBuilderAPI_MakePolygon outline;
            for (const Vec3& corner : drawState->lineChainPoints)
                outline.Add(pnt(corner));
            // Close adds the edge from the last corner to the first, so p, which equals the first
            // corner, is not added again. strokeShape keeps just the last edge.
            outline.Close();
            if (!outline.IsDone())
                throw std::runtime_error("未能閉合輪廓 / Could not close the outline");
            shape = outline.Wire();
        }
        previewState->dragDistance = length(p - p0);
        previewState->currentPoint = p;
        prepareSurfaceStroke(shape, previewState->committing || toolState->typedValues.has_value());
        return;
    }
    // Which face of the owner, if any, the stroke stays on.
    const Entity* owner = target.id.isEmpty() ? nullptr : findEntity(transaction.baseEntities, target.id);
    if (!target.id.isEmpty()) {
        ScopedTimer containment("profile_containment");
        // The picked owner is no longer among the base entities, so the stroke is drawn free.
        if (!owner) {
            target = noPick();
        } else if (is(toolState->tool, ruvo::Tool::Line)) {
            const TopoDS_Shape host = drawingHostShape(*owner);
            TopTools_IndexedMapOfShape faces;
            TopExp::MapShapes(host, TopAbs_FACE, faces);
            const int n = faces.Extent();
            int found = 0;
            if (n > 0) {
                // The face from the pick is tried first, so a line along an edge shared by two
                // faces stays on the one pressed. The other faces follow, which lets a line
                // continue on a neighbouring face. The clamp keeps the index within the host's
                // face count.
                const int k0 = std::clamp(target.index, 1, n);
                if (faceContainsSegment(TopoDS::Face(faces(k0)), p0, p))
                    found = k0;
                for (int k = 1; k <= n && !found; ++k)
                    if (k != k0 && faceContainsSegment(TopoDS::Face(faces(k)), p0, p))
                        found = k;
            }
            if (found)
                target.index = found;
            else
                target = noPick();
        } else {
            const TopoDS_Shape host = drawingHostShape(*owner);
            const TopoDS_Face face = TopoDS::Face(subShape(host, TopAbs_FACE, target.index));
            const FaceFrame ft = planarFaceFrame(face, Vec3{});
            // Only the plane is compared here, not the outline, so a closed shape may reach past
            // the edge of the face and still keep it as its target.
            if (!strokeInPlane(shape, ft)) {
                target = noPick();
            } else if (!TopExp_Explorer(host, TopAbs_SOLID).More() && flatInPlane(host, ft)
                       && TopExp_Explorer(shape, TopAbs_FACE).More()) {
                target = noPick(); // closed shapes on a flat sheet are drawn free
            }
        }
    }

    previewState->dragDistance = length(p - p0);
    previewState->previewLabel = !target.id.isEmpty() ? QStringLiteral("Draw on face") : profileLabel(toolState->tool);

    const bool heavy = heavyDrawingPreview(transaction.baseEntities, target.id, context);

    bool touching = false;
    // Only a free line in a light scene is searched for wires to connect to; the other cases skip
    // the search.
    if (!heavy && is(toolState->tool, ruvo::Tool::Line) && target.id.isEmpty()) {
        ensureDisplayScene();
        const QPointF at = projectToScreen(p);
        for (std::int32_t index :
             groupEditRenderer.spatialCandidates(at, 3.0, cameraState->viewProjectionMatrix, logicalSize())) {
            const DisplayObject& object = groupEditRenderer.objects[std::size_t(index)];
            // Objects with faces are passed over, so a line can touch only objects made of edges
            // alone.
            if (!object.topology || object.topology->faces.Extent() > 0)
                continue;
            for (const DisplayEdge& edge : object.topology->displayEdges)
                if (length(edge.start - p) < kTiny || length(edge.end - p) < kTiny) {
                    touching = true;
                    break;
                }
            if (touching)
                break;
        }
    }

    bool join = false;
    // Nothing is joined while drawing jobs are queued. With none queued, committing or typed sizes
    // always join; a plain cursor move joins only in a light scene, when the outline closes or the
    // end touches a wire.
    if (drawingJobState->drawingJobs.empty()) {
        if (previewState->committing || toolState->typedValues)
            join = true;
        else if (!heavy)
            join = closed || touching;
    }
    // Records that the stroke is shown without being joined yet.
    previewState->exactPreviewPending = !join;

    ProfileStroke stroke;
    stroke.target = target;
    stroke.heavy = heavy;
    stroke.join = join;
    stroke.backgroundJoin = join && heavy;
    stroke.closed = closed;
    stroke.start = p0;
    stroke.end = p;
    stroke.frame = frame;
    stroke.shape = shape;
    // stroke is a local captured by reference, so the callback has to run before this function
    // returns.
    transaction.preview([this, &stroke](std::vector<Entity>& entities) { profileEdit(entities, stroke); });
}

} // namespace ruvo
