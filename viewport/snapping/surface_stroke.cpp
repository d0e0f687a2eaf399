// Strokes drawn in a face's tangent plane brought onto the face: the exact
// projection, the join with earlier open sketches and the split of the face.
#include "viewport/snapping/surface_stroke.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/profile_wire.h"
#include "viewport/snapping/face_split.h"

#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepProj_Projection.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Dir.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

Vec3 pointOf(const TopoDS_Vertex& v)
{
    const gp_Pnt p = BRep_Tool::Pnt(v);
    return {p.X(), p.Y(), p.Z()};
}

// Leaves newFace at 0 and consumed empty, so the caller can tell that nothing was split and no
// earlier sketch was used up.
SurfaceStrokeResult openResult(const TopoDS_Wire& wire)
{
    SurfaceStrokeResult result;
    result.shape = writeBrep(wire);
    return result;
}

} // namespace

std::optional<std::pair<Vec3, Vec3>> wireEndPoints(const TopoDS_Wire& wire)
{
    TopoDS_Vertex first;
    TopoDS_Vertex last;
    TopExp::Vertices(wire, first, last);
    // IsSame compares the vertices themselves and not their positions: a closed wire yields one
    // shared vertex, while two separate vertices at the same point still count as ends.
    if (first.IsNull() || last.IsNull() || first.IsSame(last))
        return std::nullopt;
    return std::make_pair(pointOf(first), pointOf(last));
}

TopoDS_Shape projectStrokeOntoFace(const TopoDS_Shape& stroke, const TopoDS_Face& face, const FaceFrame& frame)
{
    const TopoDS_Wire wire = profileWire(stroke);
    const gp_Dir direction(frame.normal.x, frame.normal.y, frame.normal.z);
    BRepProj_Projection projection(wire, face, direction);
    if (!projection.IsDone())
        throw std::runtime_error("未能將線畫到曲面 / Could not place the stroke on the surface");

    // Closedness decides which projected wires are accepted below; end vertices are read for an
    // open stroke only, as a closed one has none to compare.
    const bool closed = BRep_Tool::IsClosed(wire);
    TopoDS_Vertex strokeFirst;
    TopoDS_Vertex strokeLast;
    if (!closed)
        TopExp::Vertices(wire, strokeFirst, strokeLast);

    TopoDS_Wire kept;
    double keptDistance = 0.0;
    for (; projection.More(); projection.Next()) {
        const TopoDS_Wire candidate = projection.Current();
        // A closed stroke that runs over the face boundary can come back as open pieces; they are
        // skipped here, and with no other wire left the function throws.
        if (BRep_Tool::IsClosed(candidate) != closed)
            continue;
        if (!closed) {
            TopoDS_Vertex a;
            TopoDS_Vertex b;
            TopExp::Vertices(candidate, a, b);
            // The projected wire may run either way along the stroke, so both pairings of the ends
            // are accepted. An open piece cut short by the face boundary matches neither and is
            // dropped.
            const bool straight =
                verticesCoincideInFrame(frame, a, strokeFirst) && verticesCoincideInFrame(frame, b, strokeLast);
            const bool crossed =
                verticesCoincideInFrame(frame, a, strokeLast) && verticesCoincideInFrame(frame, b, strokeFirst);
            if (!straight && !crossed)
                continue;
        }
        GProp_GProps props;
        BRepGProp::LinearProperties(candidate, props);
        // The mass of linear properties is the wire's length. Writing the test as a negated
        // comparison also rejects a NaN length.
        if (!(props.Mass() > 1e-7))
            continue;
        const gp_Pnt centre = props.CentreOfMass();
        // A face the direction crosses twice gives a wire on each side: keep the one under the stroke.
        const double distance = std::abs(frame.toLocal({centre.X(), centre.Y(), centre.Z()}).z);
        // With centres at local z 0.2 and -9.8 the distances are 0.2 and 9.8, so the first wire is
        // kept; on a tie the earlier one stays.
        if (kept.IsNull() || distance < keptDistance) {
            kept = candidate;
            keptDistance = distance;
        }
    }
    if (kept.IsNull())
        throw std::runtime_error(
            "圖形超出所選曲面，請縮細或重新揀起點 / The stroke leaves the selected surface; resize or choose another start");
    // Adds 3D curves to edges that carry only a curve on the surface, before the wire is validated
    // and handed on.
    BRepLib::BuildCurves3d(kept);
    if (!checkExactShape(kept))
        throw std::runtime_error("曲面線條未能通過幾何驗證 / Surface stroke failed geometry validation");
    return kept;
}

SurfaceStrokeResult runSurfaceStrokeTask(const SurfaceStrokeInput& input)
{
    const TopoDS_Shape world = entityWorldShape(input.target);
    const TopoDS_Face face = TopoDS::Face(subShape(world, TopAbs_FACE, input.faceIndex));
    const TopoDS_Shape stroke = readBrepPayload(input.stroke);
    const TopoDS_Wire projected = TopoDS::Wire(projectStrokeOntoFace(stroke, face, input.frame));

    // Declared outside the try block so that the handler can tell whether earlier sketches had
    // been taken into the outline.
    QList<QString> consumed;
    try {
        TopoDS_Wire outline = projected;
        if (!BRep_Tool::IsClosed(projected)) {
            const auto ends = wireEndPoints(projected);
            if (!ends)
                return openResult(projected);
            // Each step's index is used on input.sketches below, so sketchEnds and sketches must
            // stay parallel. A reversed step means that sketch is walked from its last end to its
            // first.
            const std::vector<PathStep> path = segmentPath(ends->first, ends->second, input.sketchEnds);
            if (path.empty())
                return openResult(projected);
            std::vector<TopoDS_Wire> chain;
            for (const auto& [index, reversed] : path) {
                const Entity& sketch = input.sketches[static_cast<std::size_t>(index)];
                TopoDS_Shape shape = entityWorldShape(sketch);
                if (reversed)
                    shape.Reverse();
                chain.push_back(TopoDS::Wire(shape));
                consumed.append(sketch.id);
            }
            outline = rebuildStrokeWire(projected, chain, face, false);
            // Falling back to the open wire also discards the ids gathered in consumed, so the
            // earlier sketches are not reported as used.
            if (outline.IsNull())
                return openResult(projected);
        }
        const FaceSplitResult split = splitFaceByStroke(world, input.faceIndex, outline, input.frame);
        SurfaceStrokeResult result;
        result.shape = writeBrep(split.shape);
        result.newFace = split.patchIndex;
        result.consumed = consumed;
        return result;
    } catch (const Standard_Failure&) {
        // A kernel failure gets the readable message only when sketches were joined; otherwise it
        // is rethrown with its own type. The std::runtime_error exceptions thrown by the
        // projection never reach this handler.
        if (!consumed.isEmpty())
            throw std::runtime_error("曲面輪廓未能分面；如果輪廓經過球極，請稍微移開再試 / Could not split this "
                                     "surface outline. Move it slightly if it touches a sphere pole.");
        throw;
    }
}

} // namespace ruvo
