/*
 * Turns an operation name, its JSON parameters and a list of targets into exact geometry, and gets
 * the result ready for storing. computeSurfaceRequest picks a handler by name; the handlers check
 * their parameters, take the targets' shapes and fill a SurfaceOutcome, whose flags tell whether
 * the result replaces the first target or falls into pieces. prepareSurfaceResult then measures
 * that outcome and, unless the request is an inspection or a dry run, writes it in the frame of
 * the object or group that will hold it. Targets build their shapes on first use and keep them, so
 * the handlers and the reports share one copy.
 */
#include "mcp/tools/surface_request.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/curve_shape.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/face_frame.h"
#include "geometry/exact/straight_edge.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/exact/written_shape.h"
#include "geometry/solids/divide_weld.h"
#include "geometry/solids/planar_primitives.h"
#include "geometry/solids/profile_offset.h"
#include "geometry/solids/profile_wire.h"
#include "geometry/solids/sketch_boundary.h"
#include "geometry/solids/solid_boolean.h"
#include "geometry/solids/solid_fillet.h"
#include "geometry/solids/sweep.h"
#include "geometry/solids/trim_extend.h"
#include "mcp/tools/curve_arguments.h"
#include "mcp/tools/host_face_drawing.h"
#include "mcp/tools/tool_arguments.h"
#include "model/records/argument_readers.h"
#include "model/records/reply_numbers.h"
#include "model/records/scene_hierarchy.h"
#include "surfaces/operations/revolve_profile.h"
#include "surfaces/operations/solid_union.h"
#include "surfaces/operations/surface_cutting.h"
#include "surfaces/operations/surface_operation.h"
#include "surfaces/operations/surface_sewing.h"
#include "surfaces/operations/turn_profile.h"
#include "surfaces/operations/workbench_geometry.h"
#include "viewport/snapping/subshape_matching.h"
#include "viewport/tools/profile_frame.h"
#include "viewport/tools/sphere_geometry.h"

#include <BRepAdaptor_Curve.hxx>
#include <QJsonArray>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <stdexcept>
#include <string_view>

namespace ruvo {

namespace {

gp_Pnt toPnt(const Vec3& v)
{
    return {v.x, v.y, v.z};
}

bool holds(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    return subShapeCount(shape, type) > 0;
}

// The fifteen workbench names in the order of their codes.
const std::optional<SurfaceOperation> workbenchCode(const QString& operation)
{
    static const QStringList names{"join",   "fill", "loft",   "sweep", "two_rail", "project", "split",   "trim",
                                   "extend", "sew",  "offset", "thicken", "cap",    "inspect", "to_nurbs"};
    // Names outside the list return no code, which lets computeSurfaceRequest go on to its other
    // handlers instead of failing here.
    if (!names.contains(operation))
        return std::nullopt;
    return surfaceOperationFromName(operation);
}

const QStringList directions{"x", "y", "z", "normal", "auto"};

// The first four words map to their index, 0 to 3; "auto" (index 4) becomes -1, which
// workbenchRequest later tries to replace with a direction worked out from the shapes. Without the
// parameter the fallback index 2 means "z".
int readDirection(const QJsonObject& parameters)
{
    const int chosen = mcpChoice(parameters, "direction", directions, 2);
    return chosen == 4 ? -1 : chosen;
}

// Each case names the keys its operation accepts, so a misplaced key is refused rather than
// ignored. Some accepted keys are not read here: auto_order, rail_count, cut_plane and precise_cut
// are picked up by workbenchRequest once the shapes are known. A new key therefore has to be
// listed here even if another function reads it.
SurfaceOptions readSurfaceOptions(SurfaceOperation code, const QJsonObject& p)
{
    SurfaceOptions options;
    options.region = 1;
    switch (code) {
    case SurfaceOperation::Join:
        rejectUnknownParameters(p, {"tangent"});
        options.tangent = optionalBool(p, "tangent", false);
        break;
    case SurfaceOperation::Loft:
        rejectUnknownParameters(p, {"solid", "ruled", "auto_order"});
        options.solid = optionalBool(p, "solid", false);
        options.ruled = optionalBool(p, "ruled", false);
        break;
    case SurfaceOperation::Sweep:
        rejectUnknownParameters(p, {"solid", "align_profile", "auto_order", "rail_count"});
        options.solid = optionalBool(p, "solid", false);
        options.alignProfile = optionalBool(p, "align_profile", false);
        break;
    case SurfaceOperation::Project:
        rejectUnknownParameters(p, {"direction"});
        options.direction = readDirection(p);
        break;
    case SurfaceOperation::Split:
        rejectUnknownParameters(p, {"direction", "cut_plane", "precise_cut"});
        options.direction = readDirection(p);
        break;
    case SurfaceOperation::Trim:
        rejectUnknownParameters(p, {"direction", "region", "cut_plane", "precise_cut"});
        // Without a region the value is 0, which workbenchRequest treats as a wish for all the
        // pieces as separate objects. An explicit 0 means the same, while "region": 3 passes 3 on
        // and yields a single outcome.
        options.region = p.contains("region") ? mcpWholeNumber(p, "region", 0, 10000) : 0;
        options.direction = readDirection(p);
        break;
    case SurfaceOperation::Extend:
        rejectUnknownParameters(p, {"distance", "side"});
        options.side = mcpChoice(p, "side", {"+u", "-u", "+v", "-v"}, 0);
        options.distance = requiredNumber(p, "distance", -1e6, 1e6);
        break;
    case SurfaceOperation::Offset:
    case SurfaceOperation::Thicken:
        rejectUnknownParameters(p, {"distance"});
        options.distance = requiredNumber(p, "distance", -1e6, 1e6);
        break;
    default:
        // Fill, two_rail, sew, cap, inspect and to_nurbs end up here; they take no parameters, so
        // any key at all is refused.
        rejectUnknownParameters(p, {});
        break;
    }
    return options;
}

// The numeric cutting plane of a split or trim: origin and unit normal.
CuttingPlane readCutPlane(const QJsonObject& parameters, const SurfaceTarget& target, const TopoDS_Shape& shape)
{
    // The caller comes here only when at least one of the two keys is present. Once both together
    // are ruled out, a missing cut_plane means that precise_cut is the one given.
    requireTrue(!(parameters.contains("cut_plane") && parameters.contains("precise_cut")),
                "Use either cut_plane or precise_cut.");
    const QString key = parameters.contains("cut_plane") ? "cut_plane" : "precise_cut";
    requireTrue(parameters.value(key).isObject(), "The cutting plane parameters must be an object.");
    const QJsonObject plane = parameters.value(key).toObject();
    if (key == "cut_plane") {
        rejectUnknownParameters(plane, {"origin", "normal"});
        const Vec3 normal = mcpWorldPoint(plane, "normal");
        // Scaling to length 1 lets callers give any length: (0, 3, 4) has length 5 and becomes (0,
        // 0.6, 0.8). The check that follows keeps a near-zero vector from being divided by its own
        // length.
        const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        requireTrue(length > 1e-7, "The cutting plane normal needs a direction.");
        const Vec3 origin = mcpWorldPoint(plane, "origin");
        return {origin, Vec3{normal.x / length, normal.y / length, normal.z / length}};
    }
    rejectUnknownParameters(plane, {"axis", "axes", "reference", "point", "offset", "turn", "tilt"});
    PreciseCut cut;
    cut.reference = mcpChoice(plane, "reference", {"centre", "start", "end", "point"}, 0);
    // The equality works both ways: a point given with another reference is refused, and so is the
    // reference "point" without a point.
    requireTrue(plane.contains("point") == (cut.reference == 3),
                "Specify a world point only when the precise cut reference is point.");
    const int axes = mcpChoice(plane, "axes", {"object", "world"}, 0);
    // With "object", the fallback, the cut axes turn with the target because its local transform
    // is the frame; with "world" the identity transform leaves them along the world axes.
    const gp_Trsf frame = axes == 0 ? localTransform(target.entity) : gp_Trsf();
    cut.axis = mcpChoice(plane, "axis", {"x", "y", "z"}, 0);
    if (plane.contains("offset"))
        cut.offset = requiredNumber(plane, "offset", -1e8, 1e8);
    if (plane.contains("turn"))
        cut.turn = requiredNumber(plane, "turn", -360.0, 360.0);
    if (plane.contains("tilt"))
        cut.tilt = requiredNumber(plane, "tilt", -90.0, 90.0);
    if (cut.reference == 3)
        cut.referencePoint = mcpWorldPoint(plane, "point");
    return surfaceCutPlane(shape, frame, cut);
}

// The steps build on each other and their order matters. Shapes are collected first, a numeric
// plane is measured on them, rail segments are joined into one entry, profiles are sorted, and
// only then is an automatic direction derived, since it reads the final first and second shapes.
SurfaceOutcome workbenchRequest(SurfaceOperation code, const QString& operation, const QJsonObject& parameters,
                                const std::vector<SurfaceTarget>& targets)
{
    SurfaceOptions options = readSurfaceOptions(code, parameters);
    const bool trimIntoPieces = code == SurfaceOperation::Trim && options.region == 0;
    const bool numericPlane = parameters.contains("cut_plane") || parameters.contains("precise_cut");
    std::vector<TopoDS_Shape> shapes;
    for (const SurfaceTarget& target : targets) {
        // A trim into pieces cuts the whole first object even when only one of its faces was
        // picked. The empty list identifies that first target; those after it go in as the picked
        // part.
        if (trimIntoPieces && shapes.empty()) {
            requireTrue(target.kind != TopAbs_EDGE, "Select a surface or object as the first trim target.");
            target.shape();
            shapes.push_back(target.worldShape());
        } else {
            shapes.push_back(target.shape());
        }
    }
    if (numericPlane) {
        requireTrue(targets.size() == 1, "A numeric cutting plane uses exactly one target.");
        // A face picked on a solid stands for the solid here, so the plane divides the body and
        // not just that face. A face of an object without solids stays as picked. The swap comes
        // before readCutPlane because a precise cut takes its reference from the shape it is
        // given.
        if (code == SurfaceOperation::Split && targets[0].kind == TopAbs_FACE) {
            const TopoDS_Shape& whole = targets[0].worldShape();
            if (holds(whole, TopAbs_SOLID))
                shapes[0] = whole;
        }
        options.cutPlane = readCutPlane(parameters, targets[0], shapes[0]);
    }
    if (code == SurfaceOperation::Sweep && parameters.contains("rail_count")) {
        const int rails = mcpWholeNumber(parameters, "rail_count", 1, 63);
        // More shapes than rails means that at least one profile is left over. With rail_count 3
        // and five targets, the first three become one wire and the list shrinks to three entries:
        // rail, profile, profile. A rail_count of 1 needs no joining and leaves the list alone.
        requireTrue(static_cast<int>(shapes.size()) > rails, "Supply rail segments first, then at least one profile.");
        if (rails >= 2) {
            std::vector<TopoDS_Shape> joined{buildPathWire({shapes.begin(), shapes.begin() + rails}, false)};
            joined.insert(joined.end(), shapes.begin() + rails, shapes.end());
            shapes = std::move(joined);
        }
    }
    if ((code == SurfaceOperation::Loft || code == SurfaceOperation::Sweep) && optionalBool(parameters, "auto_order", false)) {
        if (code == SurfaceOperation::Loft)
            sortProfilesAlongSpread(shapes);
        else
            sortProfilesAlongRail(shapes);
    }
    // Only -1 is replaced, and only when there is a second shape to work from, so a numeric plane
    // with its single target never gets here. Project passes its second shape first; split and
    // trim pass their first shape first, and only if it is a lone face outside any solid. In the
    // remaining cases -1 goes on to computeSurfaceOperation unchanged.
    if (options.direction == -1 && shapes.size() >= 2) {
        if (code == SurfaceOperation::Project)
            options.direction = automaticSurfaceDirection(shapes[1], std::nullopt, shapes[0]);
        else if ((code == SurfaceOperation::Split || code == SurfaceOperation::Trim) && !holds(shapes[0], TopAbs_SOLID)
                 && subShapeCount(shapes[0], TopAbs_FACE) == 1)
            options.direction = automaticSurfaceDirection(shapes[0], std::nullopt, shapes[1]);
    }
    SurfaceOutcome outcome;
    int regions = 0;
    outcome.shape = computeSurfaceOperation(code, shapes, options, &regions, Message_ProgressRange());
    // Clamped before the cast, since a count of -1 would otherwise turn into 4294967295.
    outcome.regionCount = static_cast<std::uint32_t>(std::max(regions, 0));
    // Pieces of a trim become objects of their own, while those of a split are stored as plain
    // shapes. A split lists its solids; if there are none and a numeric plane made the cut, it
    // lists the faces instead. A sheet split by another shape therefore keeps an empty list and
    // goes on as one result.
    if (trimIntoPieces) {
        outcome.pieces = cutPieces(outcome.shape);
        outcome.piecesAsObjects = true;
    } else if (operation == "split") {
        outcome.pieces = solidsOf(outcome.shape);
        if (outcome.pieces.empty() && numericPlane)
            outcome.pieces = subShapeList(outcome.shape, TopAbs_FACE);
    }
    return outcome;
}

// The result takes the place of the first target, so the order of the targets matters for all
// three operations. Uniting accepts two or more solids and tests each for its lock, component and
// group; subtracting and intersecting take exactly two and test only the target's lock, not the
// tool's.
SurfaceOutcome solidBooleanRequest(const QString& operation, const QJsonObject& parameters,
                                   const std::vector<SurfaceTarget>& targets)
{
    rejectUnknownParameters(parameters, {});
    SurfaceOutcome outcome;
    outcome.replaceTarget = true;
    if (operation == "unite_solids") {
        requireTrue(targets.size() >= 2, "Supply at least two complete solids.");
        std::vector<TopoDS_Shape> solids;
        for (const SurfaceTarget& target : targets) {
            requireTrue(target.index == 0 && !target.entity.locked && target.entity.componentId.isEmpty()
                            && target.entity.parentId == targets[0].entity.parentId,
                        "Use unlocked complete solids from the same group.");
            solids.push_back(target.shape());
        }
        outcome.shape = uniteSolids(solids);
        return outcome;
    }
    requireTrue(targets.size() == 2 && targets[0].index == 0 && targets[1].index == 0,
                "Use two whole CAD solids ordered as target, then tool.");
    requireTrue(!targets[0].entity.locked, "Unlock the target solid before applying a Boolean.");
    // Only the subtract and intersect names are left at this point, so a false flag means
    // subtract.
    outcome.shape = solidBoolean(targets[0].shape(), targets[1].shape(), operation == "intersect_solids");
    return outcome;
}

SurfaceOutcome sphereRequest(const QJsonObject& parameters, const std::vector<SurfaceTarget>& targets)
{
    rejectUnknownParameters(parameters, {"at", "radius", "form"});
    const int form = mcpChoice(parameters, "form", {"full", "upper", "lower", "along_face", "into_face"}, 0);
    // Forms 3 and 4, along_face and into_face, are hemispheres placed on a host face and need
    // exactly that one target; forms 0 to 2 stand free and accept none.
    const bool onFace = form >= 3;
    requireTrue(targets.size() == (onFace ? 1u : 0u),
                "A face-aligned hemisphere requires one host face; a free sphere needs no target.");
    const Vec3 at = mcpWorldPoint(parameters, "at");
    const double radius = requiredNumber(parameters, "radius", 1e-5, 1e6);
    // The index is cast straight to SphereForm, so the order of the words above has to stay in
    // step with that enum.
    Entity sphere = makeSphereEntity(radius, static_cast<SphereForm>(form));
    sphere.position = at;
    SurfaceOutcome outcome;
    if (!onFace) {
        outcome.shape = entityWorldShape(sphere);
        return outcome;
    }
    const SurfaceTarget& host = targets[0];
    const TopoDS_Shape& hostShape = host.worldShape();
    const TopoDS_Face face = hostFace(host, hostShape);
    const FaceFrame frame = planarFaceFrame(face, at);
    // Two tests are needed to place the centre on the face: the gap finds a point that lies off
    // the plane, and the classifier one that lies in the plane but beyond the face's boundary. A
    // point on the boundary itself (TopAbs_ON) is accepted.
    const Vec3 gap = frame.origin - at;
    BRepClass_FaceClassifier classifier;
    classifier.Perform(face, toPnt(at), 1e-5, Standard_False, 0.1);
    requireTrue(std::sqrt(gap.x * gap.x + gap.y * gap.y + gap.z * gap.z) <= 1e-5
                    && (classifier.State() == TopAbs_IN || classifier.State() == TopAbs_ON),
                "Pick the centre on the planar face.");
    // For a recess the hemisphere has to point into the host. Y is negated together with the
    // normal, which amounts to half a turn about X; negating the normal alone would give a
    // mirrored frame.
    const bool inward = form == 4;
    const Vec3 y = inward ? -frame.yAxis : frame.yAxis;
    const Vec3 n = inward ? -frame.normal : frame.normal;
    gp_Trsf placement;
    // SetValues takes the matrix row by row, so the columns are X, Y, the normal and the origin:
    // the sphere's local Z ends up along the normal and its centre at the frame's origin.
    placement.SetValues(frame.xAxis.x, y.x, n.x, frame.origin.x, frame.xAxis.y, y.y, n.y, frame.origin.y,
                        frame.xAxis.z, y.z, n.z, frame.origin.z);
    setLocalTransform(sphere, placement);
    // A recess changes the host, so the outcome replaces it, and the cut is given the face's own
    // normal rather than the flipped one. The hemisphere along the face stays a separate shape and
    // leaves the host as it was.
    if (inward) {
        outcome.shape = cutSphereRecess(hostShape, host.index, sphere, frame.normal);
        outcome.replaceTarget = true;
    } else {
        outcome.shape = entityWorldShape(sphere);
    }
    return outcome;
}

SurfaceOutcome revolveRequest(const QJsonObject& parameters, const std::vector<SurfaceTarget>& targets)
{
    rejectUnknownParameters(parameters, {"axis_start", "axis_end", "degrees"});
    requireTrue(targets.size() == 1 || targets.size() == 2,
                "Revolve requires a profile and either axis points or a straight edge.");
    const TopoDS_Shape profile = targets[0].shape();
    // Counting faces would not be enough to keep solids out, because a full sphere is a solid with
    // a single face.
    requireTrue(!holds(profile, TopAbs_SOLID), "Select the profile face, not the whole solid.");
    const int faces = subShapeCount(profile, TopAbs_FACE);
    requireTrue(faces <= 1, "Select a single profile face.");
    // A target without faces, such as a closed curve, is made into one by buildPathWire with its
    // flag set; TopoDS::Face would throw if anything but a face came back.
    TopoDS_Face face;
    if (faces == 1)
        face = TopoDS::Face(subShape(profile, TopAbs_FACE, 1));
    else
        face = TopoDS::Face(buildPathWire({profile}, true));
    Vec3 start;
    Vec3 end;
    if (targets.size() == 2) {
        requireTrue(!parameters.contains("axis_start") && !parameters.contains("axis_end"),
                    "Use one straight edge or two axis points.");
        const TopoDS_Shape axis = targets[1].shape();
        requireTrue(subShapeCount(axis, TopAbs_EDGE) == 1, "The rotation axis must be a single straight edge.");
        const BRepAdaptor_Curve curve(TopoDS::Edge(subShape(axis, TopAbs_EDGE, 1)));
        requireTrue(isStraightCurve(curve), "The rotation axis must be straight.");
        // The ends are taken at the curve's first and last parameter, not by the edge's
        // orientation, so reversing the edge does not swap start and end.
        const gp_Pnt a = curve.Value(curve.FirstParameter());
        const gp_Pnt b = curve.Value(curve.LastParameter());
        start = {a.X(), a.Y(), a.Z()};
        end = {b.X(), b.Y(), b.Z()};
    } else {
        start = mcpWorldPoint(parameters, "axis_start");
        end = mcpWorldPoint(parameters, "axis_end");
    }
    const double degrees = boundedNumber(parameters, "degrees", 360.0, -360.0, 360.0);
    SurfaceOutcome outcome;
    outcome.shape = revolveProfile(face, start, end, degrees);
    return outcome;
}

// Works in two ways. Trim and extend edit one edge in world space against a boundary edge that may
// belong to another object, then put it back into the owner's outline. Divide, weld and fillet
// take their edges by number from a single owner. Either way the outcome replaces the first
// target.
SurfaceOutcome edgeEditRequest(const QString& operation, const QJsonObject& parameters,
                               const std::vector<SurfaceTarget>& targets)
{
    requireTrue(!targets.empty(), "Specify the curve or edges to edit.");
    SurfaceOutcome outcome;
    outcome.replaceTarget = true;
    if (operation == "curve_trim" || operation == "curve_extend") {
        const TopoDS_Shape& owner = targets[0].worldShape();
        rejectUnknownParameters(parameters, {"at"});
        requireTrue(targets.size() == 2 && targets[0].kind == TopAbs_EDGE && targets[1].kind == TopAbs_EDGE,
                    "Supply the edge to edit first, then the boundary edge.");
        const Vec3 at = mcpWorldPoint(parameters, "at");
        const TopoDS_Shape boundary = targets[1].shape();
        const TopoDS_Shape edited = trimOrExtendEdge(targets[0].shape(), boundary, toPnt(at), operation == "curve_extend");
        // The index of the first target tells which edge of the owner the edited one takes the
        // place of, so the owner and the edge must both be in world space.
        outcome.shape = editSketchBoundary(owner, {targets[0].index}, edited);
        return outcome;
    }
    // Divide, weld and fillet take nothing from the world: they work on the
    // object in its own frame, where their result is stored as it comes.
    const TopoDS_Shape& owner = targets[0].ownShape();
    std::vector<int> edges;
    std::vector<int> faces;
    // A single unnumbered target means the whole object. Fillet then passes two empty lists along
    // with the owner, and divide lists the edges itself. Weld never counts as whole, so its
    // targets always go through the loop below and must be edges.
    const bool whole = targets.size() == 1 && targets[0].index == 0 && operation != "weld";
    if (whole && operation == "divide") {
        requireTrue(!holds(owner, TopAbs_FACE), "Specify numbered edge targets on a face or solid.");
        // Edge numbers start at 1: an outline of four edges gives 1, 2, 3, 4. An owner with faces
        // was refused just before, so its edges are divided only when named one by one.
        for (int i = 1; i <= subShapeCount(owner, TopAbs_EDGE); ++i)
            edges.push_back(i);
    } else if (!whole) {
        for (const SurfaceTarget& target : targets) {
            // Edge and face numbers mean something only within one owner's shape, so a target of
            // another object is refused instead of having its number applied to the first.
            const bool sameOwner = target.entity.id == targets[0].entity.id;
            if (sameOwner && target.kind == TopAbs_EDGE)
                edges.push_back(target.index);
            else if (sameOwner && target.kind == TopAbs_FACE && operation == "fillet")
                faces.push_back(target.index);
            else
                throw std::runtime_error("Select numbered edges of one owner, or a planar face for Fillet.");
        }
    }
    if (operation == "divide") {
        rejectUnknownParameters(parameters, {"count"});
        const int count = mcpWholeNumber(parameters, "count", 2, 1000);
        outcome.ownResult = divideEdges(owner, edges, count);
    } else if (operation == "weld") {
        rejectUnknownParameters(parameters, {});
        outcome.ownResult = weldEdges(owner, edges);
    } else {
        rejectUnknownParameters(parameters, {"radius"});
        const double radius = requiredNumber(parameters, "radius", 0.00001, 1000000.0);
        outcome.ownResult = filletGeometry(owner, radius, edges, faces);
    }
    // Reports need the result in world space, while storing needs it in the object's frame, so
    // both are kept. For an object merely shifted by 100 along X, a vertex at x = 5 in ownResult
    // lies at x = 105 in shape.
    outcome.shape = outcome.ownResult.Moved(TopLoc_Location(localTransform(targets[0].entity)));
    return outcome;
}

// The order of the targets gives them their roles: the first is the profile, the rest form the
// path. The profile must be one face that is not part of a selected solid, and no path piece may
// contain a face.
SurfaceOutcome followMeRequest(const QJsonObject& parameters, const std::vector<SurfaceTarget>& targets)
{
    rejectUnknownParameters(parameters, {});
    requireTrue(targets.size() >= 2, "Use a closed planar profile followed by connected path edges.");
    const TopoDS_Shape profile = targets[0].shape();
    requireTrue(subShapeCount(profile, TopAbs_FACE) == 1 && !holds(profile, TopAbs_SOLID),
                "Follow Me requires exactly one profile face.");
    std::vector<TopoDS_Shape> path;
    for (std::size_t i = 1; i < targets.size(); ++i) {
        const TopoDS_Shape piece = targets[i].shape();
        requireTrue(!holds(piece, TopAbs_FACE), "A Follow Me path consists of wires or edges.");
        path.push_back(piece);
    }
    SurfaceOutcome outcome;
    outcome.shape = sweepAlongPath(profile, path);
    // A profile given as a whole object is used up by the sweep and replaced. If it is just a
    // numbered face of some object, that object stays and the sweep becomes a new one.
    outcome.replaceTarget = targets[0].index == 0;
    return outcome;
}

SurfaceOutcome curveOffsetRequest(const QJsonObject& parameters, const std::vector<SurfaceTarget>& targets)
{
    rejectUnknownParameters(parameters, {"distance"});
    requireTrue(targets.size() == 1, "Select one planar curve, profile or face to offset.");
    const TopoDS_Shape shape = targets[0].shape();
    const double distance = requiredNumber(parameters, "distance", -1e6, 1e6);
    SurfaceOutcome outcome;
    outcome.shape = offsetProfile(shape, 1, distance);
    return outcome;
}

SurfaceOutcome lineRequest(const QJsonObject& parameters)
{
    rejectUnknownParameters(parameters, {"start", "end"});
    const Vec3 end = mcpWorldPoint(parameters, "end");
    const Vec3 start = mcpWorldPoint(parameters, "start");
    SurfaceOutcome outcome;
    outcome.shape = lineEdge(start, end);
    return outcome;
}

// A curve from its definition; the result keeps the definition so that it stays editable.
SurfaceOutcome curveRequest(const QJsonObject& parameters, bool replaceTarget)
{
    SurfaceOutcome outcome;
    outcome.curve = readCurveDefinition(parameters);
    outcome.shape = curveShape(*outcome.curve);
    outcome.replaceTarget = replaceTarget;
    return outcome;
}

// The target only has to be a whole object with a curve definition. The new definition is read
// entirely from the parameters, so nothing is carried over from the old one and a caller has to
// send the full curve.
SurfaceOutcome curveEditRequest(const QJsonObject& parameters, const std::vector<SurfaceTarget>& targets)
{
    requireTrue(targets.size() == 1 && targets[0].index == 0 && targets[0].entity.curve,
                "Select an editable curve object rather than an edge or a face.");
    return curveRequest(parameters, true);
}

SurfaceOutcome ellipseRequest(const QString& operation, const QJsonObject& parameters)
{
    const bool circle = operation == "circle";
    if (circle)
        rejectUnknownParameters(parameters, {"at", "normal", "x_axis", "radius", "filled"});
    else
        rejectUnknownParameters(parameters, {"at", "normal", "x_axis", "radius_u", "radius_v", "filled"});
    const Vec3 centre = mcpWorldPoint(parameters, "at");
    const FaceFrame frame = readPlaneFrame(parameters, centre);
    TopoDS_Shape face;
    if (circle) {
        const double radius = requiredNumber(parameters, "radius", 1e-5, 1e6);
        face = makeCircleFace(frame, toPnt(centre), radius);
    } else {
        const double radiusV = requiredNumber(parameters, "radius_v", 1e-5, 1e6);
        const double radiusU = requiredNumber(parameters, "radius_u", 1e-5, 1e6);
        face = makeEllipseFace(frame, centre, radiusU, radiusV);
    }
    SurfaceOutcome outcome;
    // The face is built in either case; for an outline its boundary wire is then taken from it, so
    // filled and unfilled results share the same geometry.
    outcome.shape = optionalBool(parameters, "filled", true) ? face : TopoDS_Shape(profileWire(face));
    return outcome;
}

// A turned part from stations measured along its axis.
TopoDS_Shape readTurnProfileRequest(const QJsonObject& parameters)
{
    rejectUnknownParameters(parameters, {"at", "axis", "axis_end", "radial_direction", "stations", "result", "mirror"});
    const Vec3 at = mcpWorldPoint(parameters, "at");
    requireTrue(!(parameters.contains("axis") && parameters.contains("axis_end")),
                "Use either a world axis or an axis_end point.");
    static const Vec3 worldAxes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // An axis_end is a point, so subtracting the start gives the direction: from (10, 0, 0) to
    // (10, 0, 50) it is (0, 0, 50), which scales to (0, 0, 1). Its distance does not affect the
    // length of the part, which comes from the stations.
    const Vec3 d = parameters.contains("axis_end") ? mcpWorldPoint(parameters, "axis_end") - at
                                                   : worldAxes[mcpChoice(parameters, "axis", {"x", "y", "z"}, 0)];
    requireTrue(length(d) > 1e-7, "The rotation axis needs a direction.");
    const Vec3 axis = d * (1.0 / length(d));
    // Without a given radial direction world Y is used, unless the axis itself runs close to Y,
    // where Z takes over. An axis along X gets Y, an axis along Y gets Z; the 0.9 limit keeps the
    // default from being parallel to the axis.
    const Vec3 r = parameters.contains("radial_direction") ? mcpWorldPoint(parameters, "radial_direction")
                   : std::abs(axis.y) < 0.9                ? Vec3{0, 1, 0}
                                                           : Vec3{0, 0, 1};
    FaceFrame frame;
    frame.origin = at;
    frame.xAxis = axis;
    frame.yAxis = unitAcross(r, axis, "The radial direction cannot be parallel to the rotation axis.");
    // The profile plane has the rotation axis as X and the radius as Y, and the cross product
    // completes a right-handed frame: axis (1, 0, 0) with radial (0, 1, 0) gives normal (0, 0, 1).
    frame.normal = cross(frame.xAxis, frame.yAxis);
    const QJsonArray listed = parameters.value("stations").toArray();
    requireTrue(listed.size() >= 2 && listed.size() <= 200, "Provide 2 to 200 measured profile stations.");
    std::vector<TurnStation> stations;
    for (const QJsonValue& each : listed) {
        const QJsonObject station = each.toObject();
        rejectUnknownParameters(station, {"axial", "diameter", "segment", "radius"});
        TurnStation read;
        read.segment = mcpChoice(station, "segment", {"line", "smooth", "arc_out", "arc_in"}, 0);
        const bool arc = read.segment >= 2;
        // Segments 2 and 3 are the arcs. Comparing the two conditions refuses both an arc without
        // a radius and a line or smooth segment that has one.
        requireTrue(station.contains("radius") == arc, "Specify a radius for an arc station only.");
        // A segment describes how the profile arrives from the station before it; the first has
        // none before it, so only the neutral "line" is allowed there.
        requireTrue(!stations.empty() || read.segment == 0, "The first station sets the start and must use line.");
        read.position = requiredNumber(station, "axial", -100000000.0, 100000000.0);
        read.diameter = requiredNumber(station, "diameter", 0.0, 100000000.0);
        read.radius = arc ? requiredNumber(station, "radius", 0.0000001, 100000000.0) : 0.0;
        stations.push_back(read);
    }
    if (optionalBool(parameters, "mirror", false))
        stations = mirrorTurnProfile(std::move(stations));
    const int result = mcpChoice(parameters, "result", {"solid", "surface", "section"}, 0);
    return turnProfileShape(stations, result, frame);
}

SurfaceOutcome arcRequest(const QJsonObject& parameters)
{
    SurfaceOutcome outcome;
    outcome.shape = readArc(parameters);
    return outcome;
}


} // namespace

// Index 0 stands for the whole object; any other index is the number, from 1, of a face, edge or
// other part of the given kind. Either way the shape is in world space.
TopoDS_Shape SurfaceTarget::shape() const
{
    return index == 0 ? worldShape() : subShape(worldShape(), kind, index);
}

// A null shape means not built yet. The first call places the object's own shape in the world and
// keeps it, and later calls return the kept one. The reference points into this target, so it must
// not outlive it.
const TopoDS_Shape& SurfaceTarget::worldShape() const
{
    if (whole.IsNull())
        whole = entityWorldShape(entity, ownShape());
    return whole;
}

const TopoDS_Shape& SurfaceTarget::ownShape() const
{
    if (own.IsNull())
        own = entityShape(entity);
    return own;
}

// The order of the tests is part of the behaviour: names that may come with targets are handled
// first, and what remains must have none. Sphere belongs to the first group because two of its
// forms need a host face.
SurfaceOutcome computeSurfaceRequest(const QString& operation, const QJsonObject& parameters,
                                     const std::vector<SurfaceTarget>& targets)
{
    if (const auto code = workbenchCode(operation))
        return workbenchRequest(*code, operation, parameters, targets);
    if (operation == "sphere")
        return sphereRequest(parameters, targets);
    if (operation == "revolve")
        return revolveRequest(parameters, targets);
    if (operation == "unite_solids" || operation == "subtract_solids" || operation == "intersect_solids")
        return solidBooleanRequest(operation, parameters, targets);
    if (operation == "draw_on_surface" || operation == "close_surface")
        return drawOnHostFace(operation == "close_surface", parameters, targets);
    if (operation == "divide" || operation == "weld" || operation == "fillet" || operation == "curve_trim"
        || operation == "curve_extend")
        return edgeEditRequest(operation, parameters, targets);
    if (operation == "follow_me")
        return followMeRequest(parameters, targets);
    if (operation == "curve_offset")
        return curveOffsetRequest(parameters, targets);
    if (operation == "curve_edit")
        return curveEditRequest(parameters, targets);
    // This comes before the name is fully known, so an unknown operation sent with targets fails
    // here and not with the "Unknown" message at the end.
    requireTrue(targets.empty(), "This geometry is created from coordinates and takes no targets.");
    if (operation == "line")
        return lineRequest(parameters);
    if (operation == "turn_profile") {
        SurfaceOutcome outcome;
        outcome.shape = readTurnProfileRequest(parameters);
        return outcome;
    }
    if (operation == "arc")
        return arcRequest(parameters);
    if (operation == "curve")
        return curveRequest(parameters, false);
    if (operation == "ellipse" || operation == "circle")
        return ellipseRequest(operation, parameters);
    throw std::runtime_error("Unknown curve or surface operation.");
}

QJsonObject exactShapeReport(const TopoDS_Shape& shape)
{
    // A shape that fails the exact check (the statistics' last step) is
    // reported, not refused: its counts without measures. Any other failure
    // is the caller's to report.
    ShapeStatistics s;
    try {
        s = shapeStatistics(shape);
    } catch (const std::runtime_error& error) {
        // The failed exact check is recognised by its message alone. The string_view compares the
        // characters, where two plain char pointers would compare addresses.
        if (std::string_view(error.what()) != kInvalidExactGeometry)
            throw;
        s = {};
    }
    // Reached with an invalid record, including the one just reset. Counting parts needs no valid
    // geometry, so the counts are taken directly from the shape, while length, area and volume
    // keep what the record holds.
    if (!s.valid) {
        s.vertices = subShapeCount(shape, TopAbs_VERTEX);
        s.edges = subShapeCount(shape, TopAbs_EDGE);
        s.faces = subShapeCount(shape, TopAbs_FACE);
        s.shells = subShapeCount(shape, TopAbs_SHELL);
        s.solids = subShapeCount(shape, TopAbs_SOLID);
    }
    const Bounds box = shapeBounds(shape);
    // The map holds a face once even if several parts of the shape share it, whereas an explorer
    // would visit it each time. Its indices start at 1. Only B-spline surfaces are counted;
    // planes, cylinders and even Bezier surfaces have types of their own.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    int nurbsFaces = 0;
    for (int i = 1; i <= faces.Extent(); ++i) {
        if (BRepAdaptor_Surface(TopoDS::Face(faces(i))).GetType() == GeomAbs_BSplineSurface)
            ++nurbsFaces;
    }
    return QJsonObject{
        {"valid", s.valid},
        {"vertices", s.vertices},
        {"edges", s.edges},
        {"faces", s.faces},
        {"nurbs_faces", nurbsFaces},
        {"shells", s.shells},
        {"solids", s.solids},
        {"free_edges", s.freeEdges},
        {"non_manifold_edges", s.nonManifoldEdges},
        {"length_mm", s.edgeLength},
        {"area_mm2", s.surfaceArea},
        {"volume_mm3", s.volume},
        {"min_mm", toJsonArray(box.min)},
        {"max_mm", toJsonArray(box.max)},
        {"size_mm", toJsonArray(box.max - box.min)},
    };
}

// Runs the operation, reports on it and then writes it in one of four ways: as separate objects,
// as stored pieces, as one new shape or as a replacement of the first target. The request's
// firstEntity must be set for the first and last of these, as it is dereferenced there.
SurfacePrepared prepareSurfaceResult(const SurfaceRequest& request)
{
    SurfaceOutcome outcome = computeSurfaceRequest(request.operation, request.parameters, request.targets);
    requireTrue(!outcome.shape.IsNull(), "The geometry operation returned no result.");
    SurfacePrepared prepared;
    prepared.geometry = exactShapeReport(outcome.shape);
    // An inspection skips the validity check, so it can report on a shape that fails it. A dry run
    // does not: it is refused just as the real run would be, and returns only after the reports
    // are filled in.
    if (!request.inspect) {
        for (const SurfaceTarget& target : request.targets) {
            // This reports the picked part, not the whole object: for a numbered face the figures
            // are those of that face.
            QJsonObject before = exactShapeReport(target.shape());
            before.insert("object_id", target.entity.id);
            prepared.geometryBefore.append(before);
        }
        requireTrue(prepared.geometry.value("valid") == QJsonValue(true),
                    "The result did not pass exact CAD validation.");
    }
    prepared.regionCount = outcome.regionCount;
    prepared.patchFace = outcome.patchFace;
    prepared.replaceTarget = outcome.replaceTarget;
    prepared.sketch = outcome.sketch;
    prepared.curve = std::move(outcome.curve);
    for (const TopoDS_Shape& piece : outcome.pieces)
        prepared.pieces.append(exactShapeReport(piece));
    // Everything a reply can show has been copied by now, including the region count and the
    // reports of the pieces, so leaving here only skips the conversion to stored form.
    if (request.inspect || request.dryRun)
        return prepared;
    if (outcome.piecesAsObjects) {
        for (const TopoDS_Shape& piece : outcome.pieces) {
            const int n = static_cast<int>(prepared.pieceObjects.size());
            SurfaceSource source;
            source.entity = request.targets.front().entity;
            source.objectId = source.entity.id;
            // The count so far numbers the pieces from 0, and the name follows from it: a request
            // named "Lid" with three pieces gives "Lid", "Lid · 2" and "Lid · 3". Without a
            // requested name the one from cutPieceEntity stays.
            Entity object = cutPieceEntity(piece, source, *request.firstEntity, n);
            if (!request.name.isEmpty())
                object.name = n == 0 ? request.name : request.name + QStringLiteral(" · %1").arg(n + 1);
            prepared.pieceObjects.push_back(std::move(object));
        }
    } else if (!outcome.pieces.empty()) {
        for (const TopoDS_Shape& piece : outcome.pieces) {
            // Results are in world space, but a new object is stored relative to its group, so
            // each piece is first carried into the group's frame. The same local shape must go to
            // both calls, so that the kept shape matches the written text.
            const TopoDS_Shape local = shapeInFrame(piece, request.groupFrame);
            prepared.storedPieces.push_back(storedNewShape(local));
            keepWrittenShape(prepared.storedPieces.back().geometry, local);
        }
    } else if (!outcome.replaceTarget) {
        const TopoDS_Shape local = shapeInFrame(outcome.shape, request.groupFrame);
        prepared.stored = storedNewShape(local);
        keepWrittenShape(prepared.stored.geometry, local);
    } else {
        // Carried into the target's own frame and written here, so that the
        // commit on the GUI thread only stores the text; the view takes the
        // shape itself.
        const gp_Trsf& frame = request.firstFrame;
        // Divide, weld and fillet already supply the result in the target's frame; using it
        // directly spares a trip to world space and back. Other outcomes exist in world space only
        // and are converted with firstFrame.
        const TopoDS_Shape own = outcome.ownResult.IsNull() ? shapeInFrame(outcome.shape, frame) : outcome.ownResult;
        prepared.stored = storedLocalShape(*request.firstEntity, own);
        keepWrittenShape(prepared.stored.geometry, own);
        if (outcome.patchFace != 0) {
            // Face numbers of the stored object follow its text, not the computed shape.
            const TopoDS_Shape written = readBrepPayload(prepared.stored.geometry).Moved(TopLoc_Location(frame));
            const TopoDS_Shape face = subShape(outcome.shape, TopAbs_FACE, static_cast<int>(outcome.patchFace));
            // The shape read back is moved by the target's frame first, because the patch face
            // comes from the world-space result and the two can only be matched in the same space.
            // Numbers start at 1, so anything lower means that no face matched.
            prepared.storedPatchFace = matchingSubshapeIndex(written, face, TopAbs_FACE);
            requireTrue(prepared.storedPatchFace >= 1, "Could not resolve the new patch face after writing the result.");
        }
    }
    return prepared;
}

} // namespace ruvo
