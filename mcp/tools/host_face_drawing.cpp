/*
 * Draws a stroke on a face of a host shape, or joins existing strokes into a loop there, and
 * splits the face when the result is closed. drawOnHostFace steers the work: it finds the face,
 * sets up a sketch frame at the given point, and gets a stroke from a curve definition, ordered
 * segments or a second target. Strokes are laid out in the plane of that frame where numbers
 * define them, then projected onto the face. An open result is returned as a sketch, while a
 * closed one goes to the face split and replaces the host.
 */
#include "mcp/tools/host_face_drawing.h"

#include "geometry/exact/curve_shape.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/planar_primitives.h"
#include "geometry/solids/profile_wire.h"
#include "geometry/solids/sweep.h"
#include "mcp/tools/curve_arguments.h"
#include "mcp/tools/tool_arguments.h"
#include "model/records/argument_readers.h"
#include "viewport/snapping/face_split.h"
#include "viewport/snapping/surface_stroke.h"

#include <BRepClass_FaceClassifier.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <QJsonArray>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>

#include <stdexcept>

namespace ruvo {

namespace {

gp_Pnt toPnt(const Vec3& v)
{
    return {v.x, v.y, v.z};
}

// A point moved onto the sketch plane along its normal.
Vec3 onPlane(const FaceFrame& frame, const Vec3& point)
{
    const Vec3 local = frame.toLocal(point);
    return frame.toWorld({local.x, local.y, 0.0});
}

// Chains the strokes after the host into one closed wire on the face. The end points alone decide
// order and direction, so the strokes may be given in any sequence; the first one is the fixed
// start of the chain.
TopoDS_Wire closeStrokes(const std::vector<SurfaceTarget>& targets, const TopoDS_Face& face)
{
    requireTrue(targets.size() >= 3, "Provide the host face and at least two open strokes on it.");
    std::vector<TopoDS_Wire> wires;
    std::vector<StrokeSegment> ends;
    // Target 0 is the host face, so the strokes begin at index 1.
    for (std::size_t i = 1; i < targets.size(); ++i) {
        const TopoDS_Shape shape = targets[i].shape();
        requireTrue(subShapeCount(shape, TopAbs_FACE) == 0, "Closure inputs must be open curves or edges without faces.");
        const TopoDS_Wire wire = profileWire(shape);
        const auto points = wireEndPoints(wire);
        // A stroke without two free ends cannot be linked to others, so it stops the work here.
        requireTrue(points.has_value(), "All the closure inputs must be open strokes.");
        wires.push_back(wire);
        ends.push_back(*points);
    }
    // The path search gets the strokes without the first, so its indices are one lower than those
    // of wires: index 0 in a step means wires[1].
    const std::vector<StrokeSegment> others(ends.begin() + 1, ends.end());
    const std::vector<PathStep> order = segmentPath(ends[0].first, ends[0].second, others);
    // Each stroke besides the first must appear as a step. Three strokes need two steps; a shorter
    // path would leave one out of the loop.
    requireTrue(order.size() + 1 == wires.size(), "The strokes must form a single closed loop with no ambiguous path.");
    std::vector<TopoDS_Wire> chain;
    for (const auto& [index, reversed] : order) {
        TopoDS_Wire wire = wires[static_cast<std::size_t>(index) + 1];
        // A step taken backwards turns its wire, so that the chain runs in one direction from end
        // to start.
        chain.push_back(reversed ? TopoDS::Wire(wire.Reversed()) : wire);
    }
    const TopoDS_Wire loop = rebuildStrokeWire(wires[0], chain, face, true);
    // The rebuilt wire is tested again because matching ends do not prove that the strokes lie on
    // the face.
    requireTrue(!loop.IsNull() && BRep_Tool::IsClosed(loop),
                "The stroke endpoints must match and every stroke must lie on the host face.");
    return loop;
}

} // namespace

// The kind is tested first because the index counts among sub-shapes of one kind; the number of an
// edge would otherwise pick an unrelated face.
TopoDS_Face hostFace(const SurfaceTarget& target, const TopoDS_Shape& hostShape)
{
    requireTrue(target.kind == TopAbs_FACE, "Specify a numbered host face.");
    return TopoDS::Face(subShape(hostShape, TopAbs_FACE, target.index));
}

FaceFrame sketchFrame(const TopoDS_Face& face, const Vec3& at)
{
    // The projection uses the untrimmed surface beneath the face. A point over a hole in a plate
    // is therefore at distance 0 and passes this test; the classifier below is what turns it away.
    GeomAPI_ProjectPointOnSurf projection(toPnt(at), BRep_Tool::Surface(face));
    requireTrue(projection.NbPoints() > 0 && projection.LowerDistance() <= 1e-5,
                "The sketch origin (at) must lie on the host face.");
    const gp_Pnt nearest = projection.NearestPoint();
    BRepClass_FaceClassifier classifier(face, nearest, 1e-5);
    // A point on the boundary counts as on the face, not just one inside it.
    requireTrue(classifier.State() == TopAbs_IN || classifier.State() == TopAbs_ON,
                "The sketch origin is outside the host face.");
    // The frame starts from the projected point, not from the given one, which may be up to 1e-5
    // off the surface.
    return surfacePointFrame(face, {nearest.X(), nearest.Y(), nearest.Z()});
}

// Each segment starts where the one before ended, so the input gives end points alone and cannot
// leave gaps. From start (0, 0), a line to (10, 0) and then an arc to (10, 10) give an arc that
// begins at (10, 0).
TopoDS_Shape segmentsWire(const QJsonObject& parameters, const FaceFrame& frame)
{
    const QJsonArray segments = parameters.value("segments").toArray();
    requireTrue(!segments.isEmpty() && segments.size() <= 64, "Provide 1 to 64 ordered arc or line segments.");
    // Without a start, the path begins at the origin of the sketch. This point and those of the
    // segments are dropped onto the sketch plane, so the whole path is flat.
    Vec3 current = onPlane(frame, parameters.contains("start") ? mcpWorldPoint(parameters, "start") : frame.origin);
    std::vector<TopoDS_Shape> edges;
    for (const QJsonValue& each : segments) {
        const QJsonObject segment = each.toObject();
        const Vec3 end = onPlane(frame, mcpWorldPoint(segment, "end"));
        if (segment.value("type") == QJsonValue("line")) {
            // The keys are checked by type, so a "mid" given with a line is refused instead of
            // ignored.
            rejectUnknownParameters(segment, {"type", "end"});
            edges.push_back(lineEdge(current, end));
        } else if (segment.value("type") == QJsonValue("arc")) {
            rejectUnknownParameters(segment, {"type", "mid", "end"});
            const Vec3 mid = onPlane(frame, mcpWorldPoint(segment, "mid"));
            edges.push_back(makeThreePointArc(toPnt(current), toPnt(mid), toPnt(end)));
        } else {
            throw std::runtime_error("Each segment must have type line or arc.");
        }
        // The flattened end is carried over, not the raw one, so neighbouring edges meet exactly.
        current = end;
    }
    const TopoDS_Shape wire = buildPathWire(edges, false);
    requireTrue(wire.ShapeType() == TopAbs_WIRE, "Provide 1 to 64 ordered arc or line segments.");
    return wire;
}

SurfaceOutcome drawOnHostFace(bool close, const QJsonObject& parameters, const std::vector<SurfaceTarget>& targets)
{
    // When closing, the strokes come from the targets, so "at" is the one parameter accepted.
    if (close)
        rejectUnknownParameters(parameters, {"at"});
    else
        rejectUnknownParameters(parameters, {"at", "start", "segments", "curve"});
    requireTrue(!targets.empty(), "Specify the host face as the first target.");
    const TopoDS_Shape& host = targets[0].worldShape();
    const TopoDS_Face face = hostFace(targets[0], host);
    // The point is needed for closing as well, because the split at the end takes this frame.
    const FaceFrame frame = sketchFrame(face, mcpWorldPoint(parameters, "at"));

    TopoDS_Wire loop;
    SurfaceOutcome outcome;
    if (close) {
        loop = closeStrokes(targets, face);
    } else {
        const bool segments = parameters.contains("segments");
        const bool curve = parameters.contains("curve");
        requireTrue(!(segments && curve), "Use either a curve definition or ordered segments.");
        // A stroke defined by numbers leaves the host as the sole target; without one, a second
        // target has to supply the profile.
        requireTrue(targets.size() == (segments || curve ? 1u : 2u),
                    "Provide a curve definition, ordered segments or one profile after the host.");
        requireTrue(segments || !parameters.contains("start"), "start applies to ordered segments; use at with a profile.");
        TopoDS_Shape stroke;
        if (curve) {
            CurveDefinition definition = readCurveDefinition(parameters.value("curve").toObject());
            // The points are flattened before the curve is built, so the curve is shaped in the
            // sketch plane and bent to the face just once, by the projection below.
            for (Vec3& point : definition.points)
                point = onPlane(frame, point);
            stroke = curveShape(definition);
        } else if (segments) {
            stroke = segmentsWire(parameters, frame);
        } else {
            stroke = targets[1].shape();
        }
        const TopoDS_Shape projected = projectStrokeOntoFace(stroke, face, frame);
        requireTrue(!projected.IsNull() && projected.ShapeType() == TopAbs_WIRE,
                    "The stroke endpoints must match and every stroke must lie on the host face.");
        // An open stroke encloses no area and cannot cut out a patch, so it is returned here as a
        // sketch and replaceTarget is left untouched.
        if (!BRep_Tool::IsClosed(projected)) {
            outcome.shape = projected;
            outcome.sketch = true;
            return outcome;
        }
        loop = TopoDS::Wire(projected);
    }
    // Both ways arrive here with a closed wire: closeStrokes has checked its own, and an open
    // projection has already returned. The index must be that of the same host shape from which
    // the face was taken.
    const FaceSplitResult split = splitFaceByStroke(host, targets[0].index, loop, frame);
    outcome.shape = split.shape;
    // The outcome carries the whole split host together with the number of the new patch, so the
    // caller can find the patch in the shape that takes the host's place.
    outcome.patchFace = static_cast<std::uint32_t>(split.patchIndex);
    outcome.replaceTarget = true;
    return outcome;
}

} // namespace ruvo
