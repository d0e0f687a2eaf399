// The straight edge that a click takes as the revolve axis: an edge under the
// cursor, straight, and pressed on its middle part rather than near an end,
// where the click is meant as an axis point instead.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_preview_state.h"

#include "geometry/exact/straight_edge.h"

#include <BRepAdaptor_Curve.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>

namespace ruvo {

// Resolves a screen position to an exact straight edge in stages. The pick gives an object id and
// a one-based edge index, the spatial candidates are searched for the object that holds them, and
// the ends of its exact curve are projected back to the screen to be measured against the click.
// Each failed test returns no hit.
std::optional<Viewport::StraightEdgeHit> Viewport::straightEdgeAt(const QPointF& pos)
{
    if (!previewState->pickFrame)
        return std::nullopt;
    const ViewportPick hit = pick(pos, true, false);
    if (hit.id.isEmpty() || hit.kind != 2 || hit.index < 1)
        return std::nullopt;
    PreviewRenderer& scene = pickScene();
    const DisplayObject* owner = nullptr;
    for (const std::int32_t index : scene.spatialCandidates(pos, 4.0, cameraState->viewProjectionMatrix, size())) {
        const DisplayObject& object = scene.objects[static_cast<std::size_t>(index)];
        // The range test comes before the edge lookup because FindKey takes only indexes from 1 to
        // Extent().
        if (object.id == hit.id && object.topology && hit.index <= object.topology->edges.Extent()) {
            owner = &object;
            break;
        }
    }
    if (!owner)
        return std::nullopt;
    const BRepAdaptor_Curve curve(TopoDS::Edge(owner->topology->edges.FindKey(hit.index)));
    if (!isStraightCurve(curve))
        return std::nullopt;
    const gp_Pnt pa = curve.Value(curve.FirstParameter());
    const gp_Pnt pb = curve.Value(curve.LastParameter());
    const Vec3 a{pa.X(), pa.Y(), pa.Z()};
    const Vec3 b{pb.X(), pb.Y(), pb.Z()};
    // Written as a negated comparison so that a NaN length is rejected too.
    if (!(length(b - a) > 1e-7))
        return std::nullopt;
    const QPointF sa = projectToScreen(a);
    const QPointF sb = projectToScreen(b);
    const double screenLength = std::hypot(sb.x() - sa.x(), sb.y() - sa.y());
    if (screenLength < 2.0)
        return std::nullopt;
    // The end zones shrink with the edge: 20 pixels long gives 4.8 at each end and leaves 10.4 in
    // the middle, while from about 33.3 pixels on the cap of 8 holds.
    const double margin = std::min(0.24 * screenLength, 8.0);
    const auto away = [&](const QPointF& end) { return std::hypot(pos.x() - end.x(), pos.y() - end.y()) > margin; };
    if (!away(sa) || !away(sb))
        return std::nullopt;
    StraightEdgeHit result;
    result.pick = hit;
    result.start = a;
    result.end = b;
    // A straight edge lies in the plane when both of its ends do. An edge off the plane is still
    // returned, with this flag false.
    result.inProfilePlane = std::abs(previewState->pickFrame->toLocal(a).z) <= 1e-7
        && std::abs(previewState->pickFrame->toLocal(b).z) <= 1e-7;
    return result;
}

} // namespace ruvo
