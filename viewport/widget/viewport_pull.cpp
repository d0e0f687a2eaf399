// The Pull tool: a picked profile is dragged along its own normal, an axis
// lock or the work plane's normal; the preview is plain vector arithmetic on
// the highlight, the exact extrusion comes from the direct surface job.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_surface_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/subshape_lookup.h"
#include "model/records/numeric_input.h"
#include "model/records/performance_log.h"
#include "surfaces/operations/surface_operation.h"
#include "viewport/tools/tool_kind.h"

#include <BRepBuilderAPI_FindPlane.hxx>
#include <Geom_Plane.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

// Narrows a point to the float layout of the display mesh. The default normal serves line
// vertices, for which callers here pass none.
MeshVertex pullVertex(const Vec3& p, const Vec3& n = {0.0, 0.0, 1.0})
{
    return MeshVertex{{float(p.x), float(p.y), float(p.z)}, {float(n.x), float(n.y), float(n.z)}};
}

Vec3 pullPoint(const MeshVertex& v)
{
    return {v.position[0], v.position[1], v.position[2]};
}

// Parameter along the unit axis of the axis point nearest to the ray.
double axisParameter(const PickRay& ray, const Vec3& origin, Vec3 direction)
{
    // Normalizing makes the returned parameter a distance in world units, whatever length the
    // caller's direction had.
    direction = direction / length(direction);
    const Vec3 w = ray.origin - origin;
    const double u = dot(direction, ray.direction);
    // For a unit ray, u is the cosine of the angle to the axis and 1 - u² the squared sine. Near
    // zero the two are almost parallel, the nearest point is undefined and the division below
    // would blow up.
    if (1.0 - u * u < 1e-6)
        throw std::runtime_error("Orbit the view to see this axis");
    // Take the X axis through the origin and a ray from (0,0,10) along (0.6,0,-0.8). Then u is 0.6
    // and the dot products are 0 and -8, giving 4.8 / 0.64 = 7.5, exactly where the ray meets the
    // axis.
    return (dot(w, direction) - u * dot(w, ray.direction)) / (1.0 - u * u);
}

} // namespace

// The pull direction in order of priority: a world axis lock, the direction found for the profile,
// then the work plane's normal. Distance, preview and typed input all read it here, so they agree
// on the axis.
Vec3 Viewport::lockedAxisDirection() const
{
    switch (snapState->axisLock) {
    case 1: return {1.0, 0.0, 0.0};
    case 2: return {0.0, 1.0, 0.0};
    case 3: return {0.0, 0.0, 1.0};
    default: break;
    }
    return surfaceState->directSurface.pullDirection ? *surfaceState->directSurface.pullDirection
                                                     : workPlaneFrame().normal;
}

// Choosing the active lock again releases it: 2 while 2 is set gives 0, while 1 replaces it. The
// hover is then run again at the last cursor position, so no mouse move is needed.
void Viewport::setPullAxisLock(int lock)
{
    snapState->axisLock = snapState->axisLock == lock ? 0 : lock;
    directSurfaceHover(QPointF(inputState->cursorPosition));
}

// Starts a pull from the picked curves. It refreshes the hover first, tries to find a plane normal
// for the profile, then stores the anchor that pullDistanceAtCursor measures from and that
// pullNumbers requires. With nothing picked, a shared edge or no hit, no pull starts.
void Viewport::pullClick(const QPointF& cursor)
{
    directSurfaceHover(cursor);
    DirectSurfaceState& s = surfaceState->directSurface;
    if (s.pickedCurves.isEmpty() || s.ambiguousEdge) {
        if (s.ambiguousEdge)
            directSurfaceMessage(
                QStringLiteral("呢條係共用邊，請點想拉出嘅外圍 / Pick an outer edge of the desired profile"));
        return;
    }
    const ViewportPick hit = pick(cursor, true, false);
    if (hit.id.isEmpty())
        return;
    bool planar = s.closedOutline;
    if (!planar && s.hoverMesh.lines.size() >= 3) {
        const Vec3 a = pullPoint(s.hoverMesh.lines[0]);
        Vec3 along = pullPoint(s.hoverMesh.lines[1]) - a;
        const double l = length(along);
        for (std::size_t i = 2; i < s.hoverMesh.lines.size() && !planar && l > 0.0; ++i) {
            const Vec3 d = pullPoint(s.hoverMesh.lines[i]) - a;
            // Distance of a point from the line through the first two. For (0,0,0), (10,0,0) and
            // (10,2,0) it is 2, so the curve spans a plane. A straight line stays at 0 and is not
            // given a normal, since countless planes contain it.
            planar = length(cross(d, along / l)) > 1e-7;
        }
    }
    if (!s.existingFace && planar) {
        std::vector<TopoDS_Shape> shapes;
        for (const SelectionItem& item : s.pickedCurves)
            for (const DisplayObject& object : pickScene().objects)
                if (object.id == item.objectId && !object.shape.IsNull()) {
                    // Kind 0 is a whole object and its shape is used as it is; other kinds are
                    // looked up as an edge by index.
                    shapes.push_back(item.kind != 0 ? subShape(object.shape, TopAbs_EDGE, item.index) : object.shape);
                    break;
                }
        const TopoDS_Shape profile = shapeOrCompound(shapes);
        if (!profile.IsNull()) {
            BRepBuilderAPI_FindPlane plane(profile, 0.01);
            if (plane.Found()) {
                const gp_Dir n = plane.Plane()->Axis().Direction();
                Vec3 normal{n.X(), n.Y(), n.Z()};
                // A plane's normal can come out with either sign. Turning it to the work plane's
                // side keeps positive distances on that side: (0,0,-1) against (0,0,1) has dot -1
                // and is flipped.
                if (dot(normal, workPlaneFrame().normal) < 0.0)
                    normal = -normal;
                s.pullDirection = normal;
            }
        }
    }
    previewState->firstPoint = hit.point;
    previewState->currentPoint = hit.point;
    previewState->dragDistance = 0.0;
    toolState->toolStage = 2;
    directSurfaceMessage(QStringLiteral("移動鼠標 · 點一下，或者輸入長度再按 Enter / Move to pull, click or type a length"));
}

// Gives the signed distance along the pull axis and needs firstPoint to be set. A usable snap
// wins, then the axis point nearest the cursor ray, and when the view runs almost along the axis,
// vertical mouse movement.
double Viewport::pullDistanceAtCursor(const QPointF& cursor)
{
    const Vec3 d = lockedAxisDirection();
    const Vec3 anchor = *previewState->firstPoint;
    clearSnapState(*snapState);
    if (snapState->snapSettings.active) {
        if (const std::optional<SnapResult> snap = exactSnap(cursor, std::nullopt, false)) {
            const Vec3 s = snap->point;
            const double h = dot(s - anchor, d);
            // A snap level with the anchor would hold the pull at zero, so it is ignored and the
            // cursor decides. Otherwise the snap is projected: from anchor (0,0,0) along Z, a snap
            // at (3,4,7) gives 7 and the axis point (0,0,7), with the real point kept as
            // reference.
            if (std::abs(h) > 1e-7) {
                SnapResult onAxis = *snap;
                onAxis.point = anchor + d * h;
                if (length(s - onAxis.point) > 1e-7)
                    onAxis.unprojectedPoint = s;
                setCurrentSnap(onAxis);
                if (length(s - onAxis.point) > 1e-7)
                    snapState->snapReferencePoint = s;
                previewState->currentPoint = onAxis.point;
                return h;
            }
        }
    }
    const QPointF screen = projectToScreen(anchor);
    const PickRay ray = pickRay(screen);
    // 0.985 is the cosine of about 10 degrees. Closer to the axis than that, tiny mouse moves
    // would make huge jumps in the axis parameter.
    if (std::abs(dot(d, ray.direction)) < 0.985)
        return axisParameter(pickRay(cursor), anchor, d);
    // Looking nearly along the pull: moving the mouse up pulls forward.
    FaceFrame plane;
    plane.origin = anchor;
    plane.normal = ray.direction;
    // The helper must not be nearly parallel to the view direction, or the cross product would
    // shrink towards zero and could not be normalized.
    const Vec3 helper = std::abs(ray.direction.z) < 0.9 ? Vec3{0.0, 0.0, 1.0} : Vec3{1.0, 0.0, 0.0};
    plane.xAxis = cross(helper, plane.normal);
    plane.xAxis = plane.xAxis / length(plane.xAxis);
    plane.yAxis = cross(plane.normal, plane.xAxis);
    const std::optional<Vec3> above = pointOnPlane(screen - QPointF(0.0, 1.0), plane);
    if (!above)
        return 0.0;
    // The point one pixel above the anchor gives the world size of a pixel at that depth. At 0.2
    // per pixel, a cursor 30 pixels above the anchor pulls 6; screen y grows downward, hence the
    // subtraction order.
    return length(*above - anchor) * (screen.y() - cursor.y());
}

// Rebuilds the swept preview from the hover mesh on each call and leaves that mesh unchanged, so
// distances don't add up from frame to frame.
void Viewport::pullPreview(const QPointF& cursor)
{
    DirectSurfaceState& s = surfaceState->directSurface;
    const double distance = pullDistanceAtCursor(cursor);
    previewState->dragDistance = distance;
    const Vec3 d = lockedAxisDirection();
    s.previewMesh.triangles.clear();
    s.previewMesh.lines.clear();
    if (std::abs(distance) > 1e-7) {
        const Vec3 g = d * distance;
        const std::vector<MeshVertex>& lines = s.hoverMesh.lines;
        // Line vertices come in pairs, one segment each. A segment parallel to the pull sweeps no
        // area, so it gets no wall below but still keeps its lines.
        for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
            const Vec3 a = pullPoint(lines[i]);
            const Vec3 b = pullPoint(lines[i + 1]);
            const Vec3 n = cross(b - a, g);
            const double l = length(n);
            if (l > 1e-7) {
                const Vec3 unit = n / l;
                for (const Vec3& p : {a, b, b + g, a, b + g, a + g})
                    s.previewMesh.triangles.push_back(pullVertex(p, unit));
            }
            for (const Vec3& p : {a, b, a + g, b + g})
                s.previewMesh.lines.push_back(pullVertex(p));
        }
        for (const Vec3& p : s.hoverMesh.endPoints) {
            s.previewMesh.lines.push_back(pullVertex(p));
            s.previewMesh.lines.push_back(pullVertex(p + g));
        }
        // The far cap is the profile's own fill, shifted. A pure translation leaves the normals
        // valid, so only positions change.
        if (s.closedOutline && s.pullDirection)
            for (MeshVertex v : s.hoverMesh.triangles) {
                v.position = {float(v.position[0] + g.x), float(v.position[1] + g.y), float(v.position[2] + g.z)};
                s.previewMesh.triangles.push_back(v);
            }
    } else {
        s.previewMesh.lines = s.hoverMesh.lines;
    }
    toolState->toolStage = 4;
    PerformanceLog::instance().add(QStringLiteral("direct_pull_preview_frames"));
    directSurfaceMessage(QStringLiteral("拉出 %1 mm · 點一下或輸入尺寸再按 Enter / Click or type a length")
                             .arg(QString::number(distance, 'f', 3)));
}

// Commits a pull from typed text, or from the dragged distance when the text is empty. It does
// nothing while a commit is already pending.
void Viewport::pullNumbers(const QString& text)
{
    DirectSurfaceState& s = surfaceState->directSurface;
    if (s.commitPending)
        return;
    if (!previewState->firstPoint)
        throw std::runtime_error("先點要拉出嘅曲線或面 / Pick a profile before entering a length");
    double amount = previewState->dragDistance;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        const std::vector<double> values = parseLengthInput(trimmed, false);
        if (values.size() != 1)
            throw std::runtime_error("請輸入一個長度 / Enter one length");
        // After a drag to -3, typing 5 gives -5, while +5 gives 5 and -5 stays -5.
        amount = values.front();
        // A plain number pulls to the side the mouse is on; an explicit sign decides by itself.
        if (previewState->dragDistance < 0.0 && !trimmed.startsWith(QLatin1Char('+'))
            && !trimmed.startsWith(QLatin1Char('-')))
            amount = -amount;
    }
    if (std::abs(amount) <= 1e-7) {
        directSurfaceMessage(QStringLiteral("移動鼠標揀距離，或打入長度 / Move to set a distance or enter a length"));
        return;
    }
    const Vec3 vector = lockedAxisDirection() * amount;
    // A closed profile dragged within its own plane encloses no volume. With normal Z and the lock
    // on X, a length of 10 has dot product 0 and is refused.
    if (s.closedOutline && s.pullDirection && std::abs(dot(*s.pullDirection, vector)) <= 1e-7)
        throw std::runtime_error("揀離開輪廓平面嘅方向 / Pull out of the profile plane");
    requestDirectSurface(vector, true);
}

} // namespace ruvo
