/*
 * Draws a sketch into a planar face of a body so that the face is divided along the strokes. The
 * sketch is first checked against the plane and extent of the face, then up to three methods are
 * tried: a general fuse of the whole body, regions built from the face's edges and the strokes,
 * and a local face splitter. The fuse result is remembered, because several branches can fall back
 * on it. The entity version moves the stroke into the object's own frame, finds the face again if
 * needed and stores the result.
 */
#include "geometry/topology/sketch_imprint.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/planar_regions.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/records/entity.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"

#include <BOPAlgo_Builder.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepFeat_SplitShape.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <Message_ProgressRange.hxx>
#include <Message_Report.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

const char* kInvalidResult = "Operation could not produce valid B-Rep geometry";
const char* kNoRegion = "Profile did not split the face into a distinct region";

// Geometry is duplicated but the mesh is not, so work on the copy cannot reach the source shape.
// Subshapes keep their order, which lets a face index of the original be used on the copy.
TopoDS_Shape copied(const TopoDS_Shape& shape)
{
    return BRepBuilderAPI_Copy(shape, Standard_True, Standard_False).Shape();
}

double lengthOf(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::LinearProperties(shape, props);
    return props.Mass();
}

// The margin is relative to the first value but never below 1e-6. For 1,000,000 it is 0.001; for
// 100 the relative part would be 1e-7, so 1e-6 applies.
bool withinMeasure(double a, double b)
{
    return std::abs(a - b) <= std::max(1e-9 * std::abs(a), 1e-6);
}

// Samples at first + i·(last − first)/k, both ends included.
std::vector<gp_Pnt> samples(const TopoDS_Edge& edge, int k)
{
    BRepAdaptor_Curve curve(edge);
    const double first = curve.FirstParameter();
    const double last = curve.LastParameter();
    std::vector<gp_Pnt> points;
    points.reserve(static_cast<size_t>(k) + 1);
    for (int i = 0; i <= k; ++i)
        points.push_back(curve.Value(first + i * (last - first) / k));
    return points;
}

// Points on the border count as on the face, so a stroke that runs along or ends at an edge is not
// treated as outside.
bool onFace(const TopoDS_Face& face, const gp_Pnt& p)
{
    BRepClass_FaceClassifier classifier(face, p, 1e-7, Standard_False, 0.1);
    const TopAbs_State state = classifier.State();
    return state == TopAbs_IN || state == TopAbs_ON;
}

// The normal must have length 1, otherwise the distance comes out scaled.
struct Plane {
    gp_XYZ origin;
    gp_XYZ normal;
    double distance(const gp_Pnt& p) const { return std::abs((p.XYZ() - origin).Dot(normal)); }
};

Plane planeOf(const FaceFrame& frame)
{
    return Plane{gp_XYZ(frame.origin.x, frame.origin.y, frame.origin.z),
                 gp_XYZ(frame.normal.x, frame.normal.y, frame.normal.z)};
}

// An edge shared by two faces is added once, so lengths measured on the result are not doubled.
// Faces of the input are left out and only their edges remain.
TopoDS_Compound edgeCompound(const TopoDS_Shape& shape)
{
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i)
        builder.Add(compound, edges(i));
    return compound;
}

// True when the cut of the sketch edges by the tool leaves at most 1e-7 of length.
bool sketchCoveredBy(const TopoDS_Shape& sketchEdges, const TopoDS_Shape& tool)
{
    BRepAlgoAPI_Cut cut;
    TopTools_ListOfShape arguments;
    arguments.Append(sketchEdges);
    TopTools_ListOfShape tools;
    tools.Append(tool);
    cut.SetArguments(arguments);
    cut.SetTools(tools);
    cut.SetFuzzyValue(1e-7);
    cut.SetNonDestructive(Standard_True);
    cut.Build(Message_ProgressRange());
    // An operation that fails counts as not covered, so the caller takes the strict branch.
    if (!cut.IsDone() || cut.HasErrors())
        return false;
    return lengthOf(cut.Shape()) <= 1e-7;
}

// Warnings are ignored here; only alerts of the fail level reject a result.
bool hasFailAlert(const BOPAlgo_Builder& builder)
{
    return builder.GetReport()->GetAlerts(Message_Fail).Extent() > 0;
}

// Handles one imprint. It keeps references to the shape and the sketch, so both must outlive it,
// and it works on copies, which leaves the originals as the baseline for face counts, area and
// volume.
class Imprinter {
public:
    Imprinter(const TopoDS_Shape& shape, int faceIndex, const TopoDS_Shape& sketch, bool keepOpenEdges)
        : shape_(shape), faceIndex_(faceIndex), sketch_(sketch), keepOpenEdges_(keepOpenEdges)
    {
    }

    TopoDS_Shape run();

private:
    TopoDS_Shape partition();
    TopoDS_Shape computePartition();
    std::optional<TopoDS_Shape> regionPath(const TopoDS_Shape& shapeCopy, const TopoDS_Face& face,
                                           const TopoDS_Shape& sketchCopy, const Plane& plane);
    TopoDS_Shape splitPath(const TopoDS_Shape& shapeCopy, const TopoDS_Face& face, const TopoDS_Shape& sketchCopy);
    TopoDS_Shape fallback();

    const TopoDS_Shape& shape_;
    int faceIndex_;
    const TopoDS_Shape& sketch_;
    bool keepOpenEdges_;
    // Empty means that the fuse has not been tried; a null shape inside means that it was tried
    // and gave nothing usable. A failed attempt is therefore not repeated either.
    std::optional<TopoDS_Shape> memo_;
};

// Kernel failures and runtime errors become a null shape, so each caller decides whether to try
// another method or to report an error, and with which message.
TopoDS_Shape Imprinter::partition()
{
    if (memo_) {
        PerformanceLog::instance().add(QStringLiteral("imprint_partition_reused"), 1.0);
        return *memo_;
    }
    ScopedTimer timer("imprint_repartition");
    TopoDS_Shape outcome;
    try {
        outcome = computePartition();
    } catch (const Standard_Failure&) {
        outcome.Nullify();
    } catch (const std::runtime_error&) {
        outcome.Nullify();
    }
    memo_ = outcome;
    return outcome;
}

// Fuses the body with the bare sketch edges and accepts the outcome only if it passes every check
// below. A null shape stands for a refusal.
TopoDS_Shape Imprinter::computePartition()
{
    const TopoDS_Compound sketchEdges = edgeCompound(copied(sketch_));
    if (subShapeCount(sketchEdges, TopAbs_EDGE) == 0)
        return {};

    BOPAlgo_Builder fuse;
    fuse.SetNonDestructive(Standard_True);
    fuse.SetFuzzyValue(1e-7);
    fuse.AddArgument(copied(shape_));
    fuse.AddArgument(sketchEdges);
    {
        ScopedTimer kernel("imprint_partition_kernel");
        fuse.Perform(Message_ProgressRange());
    }
    if (hasFailAlert(fuse) || fuse.Shape().IsNull())
        return {};
    {
        ScopedTimer validation("imprint_partition_validation");
        if (!checkExactShape(fuse.Shape()))
            return {};
    }
    const TopoDS_Compound result = distinctPieces(fuse.Shape());
    {
        // The reduced compound is a new shape, so the earlier check of the fuse result does not
        // cover it.
        ScopedTimer validation("imprint_clean_validation");
        if (!checkExactShape(result))
            return {};
    }
    const int f0 = subShapeCount(shape_, TopAbs_FACE);
    const int f1 = subShapeCount(result, TopAbs_FACE);
    // A sketch that adds no face must run along edges the shape already has.
    if (!keepOpenEdges_ && f1 == f0 && !sketchCoveredBy(sketchEdges, edgeCompound(shape_)))
        return {};
    // Splitting can only keep or raise the number of faces, so fewer means that part of the body
    // was lost.
    if (f1 < f0)
        return {};
    // Dividing faces must not change the totals: a face of 100 cut into 40 and 60 still sums to
    // 100. Sketch faces cannot disturb this, since only the sketch's edges took part.
    if (!withinMeasure(surfaceArea(shape_), surfaceArea(result)) || !withinMeasure(solidVolume(shape_), solidVolume(result)))
        return {};
    return result;
}

// Checks the sketch, then chooses the method. The fuse comes first when strokes leave the picked
// face or the body has loose edges; in all other cases the local splitter starts directly.
TopoDS_Shape Imprinter::run()
{
    TopoDS_Shape shapeCopy = copied(shape_);
    TopoDS_Shape sketchCopy = copied(sketch_);
    TopoDS_Face face = TopoDS::Face(subShape(shapeCopy, TopAbs_FACE, faceIndex_));
    const Plane plane = planeOf(planarFaceFrame(face, Vec3{}));

    bool outside = false;
    for (TopExp_Explorer it(sketchCopy, TopAbs_EDGE); it.More(); it.Next()) {
        // Each edge is tested at 17 points. A point off the plane ends the imprint at once, while
        // a point beyond the face is only noted, since neighbouring coplanar faces may still carry
        // it.
        for (const gp_Pnt& p : samples(TopoDS::Edge(it.Current()), 16)) {
            if (plane.distance(p) > 1e-6)
                throw std::runtime_error("Sketch is not on the picked surface plane");
            if (!outside && !onFace(face, p))
                outside = true;
        }
    }

    if (outside) {
        BRep_Builder builder;
        TopoDS_Compound coplanar;
        builder.MakeCompound(coplanar);
        for (TopExp_Explorer it(shapeCopy, TopAbs_FACE); it.More(); it.Next()) {
            const TopoDS_Face& candidate = TopoDS::Face(it.Current());
            if (BRepAdaptor_Surface(candidate).GetType() != GeomAbs_Plane)
                continue;
            const FaceFrame other = planarFaceFrame(candidate, Vec3{});
            const gp_XYZ n(other.normal.x, other.normal.y, other.normal.z);
            const gp_XYZ o(other.origin.x, other.origin.y, other.origin.z);
            // Either direction of the normal is accepted. The limit allows a tilt of about 0.00014
            // radians, and the offset test rejects parallel faces at another height.
            if (std::abs(n.Dot(plane.normal)) > 0.99999999 && std::abs((o - plane.origin).Dot(plane.normal)) <= 1e-7)
                builder.Add(coplanar, candidate);
        }
        bool supported = false;
        try {
            supported = sketchCoveredBy(edgeCompound(sketchCopy), coplanar);
        } catch (const Standard_Failure&) {
            supported = false;
        }
        // Strokes may leave the picked face only where other faces of the same plane carry them.
        if (!supported)
            throw std::runtime_error("Sketch extends outside the supporting surface");
    }

    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(shapeCopy, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    bool looseEdges = false;
    // An edge is loose if no face uses it or if it lies inside a face without bounding it. Such
    // edges can close a region together with the new strokes.
    for (int i = 1; i <= edgeFaces.Extent() && !looseEdges; ++i)
        looseEdges = edgeFaces(i).IsEmpty() || edgeFaces.FindKey(i).Orientation() == TopAbs_INTERNAL;

    if (outside || looseEdges) {
        const TopoDS_Shape first = partition();
        if (!first.IsNull()) {
            // Strokes that span several faces need the whole-body fuse, as the splitter is given
            // just the picked face.
            if (outside)
                return first;
            // Without an added face the strokes may still close a region with the loose edges, so
            // the region method gets its turn before this result is used.
            if (subShapeCount(first, TopAbs_FACE) > subShapeCount(shape_, TopAbs_FACE) || subShapeCount(sketchCopy, TopAbs_FACE) > 0)
                return first;
        }
    }

    if (looseEdges) {
        if (const auto regions = regionPath(shapeCopy, face, sketchCopy, plane))
            return *regions;
        // The fuse has already run for a body with loose edges, so this only fetches the
        // remembered outcome.
        const TopoDS_Shape memo = partition();
        if (!memo.IsNull())
            return memo;
        shapeCopy = copied(shape_);
        sketchCopy = copied(sketch_);
        // The splitter needs a face that belongs to the shape it is given, so the face is looked
        // up again in the new copy.
        face = TopoDS::Face(subShape(shapeCopy, TopAbs_FACE, faceIndex_));
    }
    return splitPath(shapeCopy, face, sketchCopy);
}

// Collects the body edges that lie on the face, adds the sketch, and lets the enclosed regions
// divide the body in a fuse. An empty return means that this method brought nothing and the next
// one should be tried.
std::optional<TopoDS_Shape> Imprinter::regionPath(const TopoDS_Shape& shapeCopy, const TopoDS_Face& face,
                                                  const TopoDS_Shape& sketchCopy, const Plane& plane)
{
    BRep_Builder builder;
    TopoDS_Compound network;
    builder.MakeCompound(network);
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shapeCopy, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i) {
        bool lies = true;
        for (const gp_Pnt& p : samples(TopoDS::Edge(edges(i)), 16)) {
            // One sample off the plane or off the face rules the edge out, so an edge that merely
            // starts on the face is not part of the network.
            if (plane.distance(p) > 1e-7 || !onFace(face, p)) {
                lies = false;
                break;
            }
        }
        if (lies)
            builder.Add(network, edges(i));
    }
    builder.Add(network, sketchCopy);
    const TopoDS_Shape regions = rebuildFaceRegions(network);

    TopoDS_Compound pieces;
    builder.MakeCompound(pieces);
    // The strokes go into the fuse themselves, since an open stroke encloses no region and would
    // otherwise be missing.
    builder.Add(pieces, sketchCopy);
    const double faceArea = surfaceArea(face);
    for (TopExp_Explorer it(regions, TopAbs_FACE); it.More(); it.Next()) {
        // A region as large as the face divides nothing. On a face of 100, regions of 30 and 70
        // are used, while one of 100 is skipped.
        if (surfaceArea(it.Current()) < faceArea - 1e-7)
            builder.Add(pieces, it.Current());
    }

    BOPAlgo_Builder fuse;
    fuse.SetNonDestructive(Standard_True);
    fuse.AddArgument(shapeCopy);
    fuse.AddArgument(pieces);
    fuse.Perform(Message_ProgressRange());
    const TopoDS_Shape fused = fuse.Shape();
    if (hasFailAlert(fuse) || fused.IsNull() || !checkExactShape(fused))
        return std::nullopt;

    // The fused shape is reassembled from solids, then faces outside the solids, then edges
    // outside the faces, so nothing is listed twice. Vertices that belong to none of these are not
    // carried over.
    TopoDS_Compound result;
    builder.MakeCompound(result);
    TopTools_IndexedMapOfShape solids;
    TopExp::MapShapes(fused, TopAbs_SOLID, solids);
    TopTools_IndexedMapOfShape solidFaces;
    for (int i = 1; i <= solids.Extent(); ++i) {
        builder.Add(result, solids(i));
        TopExp::MapShapes(solids(i), TopAbs_FACE, solidFaces);
    }
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(fused, TopAbs_FACE, faces);
    TopTools_IndexedMapOfShape faceEdges;
    for (int i = 1; i <= faces.Extent(); ++i) {
        if (!solidFaces.Contains(faces(i)))
            builder.Add(result, faces(i));
        // Edges of all faces are recorded, including those inside solids, and the set must be
        // complete before the loose edges are picked below.
        TopExp::MapShapes(faces(i), TopAbs_EDGE, faceEdges);
    }
    TopTools_IndexedMapOfShape fusedEdges;
    TopExp::MapShapes(fused, TopAbs_EDGE, fusedEdges);
    for (int i = 1; i <= fusedEdges.Extent(); ++i) {
        if (!faceEdges.Contains(fusedEdges(i)))
            builder.Add(result, fusedEdges(i));
    }
    if (!checkExactShape(result))
        throw std::runtime_error(kInvalidResult);
    // Without a new face the result is useful only if open strokes are to be kept.
    if (subShapeCount(result, TopAbs_FACE) > subShapeCount(shapeCopy, TopAbs_FACE) || keepOpenEdges_)
        return TopoDS_Shape(result);
    return std::nullopt;
}

// Splits the one face locally and judges the outcome by face count and validity. If that does not
// settle it, the remembered fuse or the fallback decides.
TopoDS_Shape Imprinter::splitPath(const TopoDS_Shape& shapeCopy, const TopoDS_Face& face,
                                  const TopoDS_Shape& sketchCopy)
{
    BRepFeat_SplitShape split(shapeCopy);
    bool anyWire = false;
    for (TopExp_Explorer it(sketchCopy, TopAbs_WIRE); it.More(); it.Next()) {
        split.Add(TopoDS::Wire(it.Current()), face);
        anyWire = true;
    }
    // Edges are added singly only when the sketch has no wire, because the search would also find
    // the edges inside wires and hand them over twice.
    if (!anyWire) {
        bool anyEdge = false;
        for (TopExp_Explorer it(sketchCopy, TopAbs_EDGE); it.More(); it.Next()) {
            split.Add(TopoDS::Edge(it.Current()), face);
            anyEdge = true;
        }
        if (!anyEdge)
            throw std::runtime_error("No imprint edges");
    }
    TopoDS_Shape result;
    try {
        split.Build();
        if (!split.IsDone())
            return fallback();
        result = split.Shape();
    } catch (const Standard_Failure&) {
        // The splitter gives up on some sketches; the general-fuse route still may not.
        return fallback();
    }

    // A higher face count shows that the strokes really divided the face, for instance 7 faces
    // after 6. A split can finish without error and still divide nothing.
    const bool moreFaces = subShapeCount(result, TopAbs_FACE) > subShapeCount(shapeCopy, TopAbs_FACE);
    const bool valid = !result.IsNull() && checkExactShape(result);
    if (moreFaces) {
        if (valid)
            return result;
        // The split produced new faces but an invalid body, so the fuse is the last chance for a
        // proper division.
        const TopoDS_Shape p = partition();
        if (p.IsNull())
            throw std::runtime_error(kInvalidResult);
        return p;
    }
    if (keepOpenEdges_) {
        // The body is sound but undivided, so the open strokes are kept beside it instead.
        if (valid)
            return fallback();
        const TopoDS_Shape p = partition();
        if (p.IsNull())
            throw std::runtime_error(kInvalidResult);
        return p;
    }
    const TopoDS_Shape p = partition();
    if (p.IsNull())
        throw std::runtime_error(kNoRegion);
    return p;
}

// Used when the splitter gives up or leaves the face undivided. If open strokes are not wanted,
// only a division by the fuse counts as success.
TopoDS_Shape Imprinter::fallback()
{
    if (!keepOpenEdges_) {
        const TopoDS_Shape p = partition();
        if (p.IsNull())
            throw std::runtime_error(kNoRegion);
        return p;
    }
    // The strokes stay as loose edges beside the body.
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    builder.Add(compound, copied(shape_));
    builder.Add(compound, copied(sketch_));
    if (!checkExactShape(compound))
        throw std::runtime_error(kInvalidResult);
    return compound;
}

} // namespace

TopoDS_Shape imprint(const TopoDS_Shape& shape, int faceIndex, const TopoDS_Shape& sketch, bool keepOpenEdges)
{
    ScopedTimer timer("imprint");
    const TopLoc_Location location = shape.Location();
    // Only a placement without scaling is taken off and put back; with any other scale factor the
    // imprint runs on the shape as placed.
    if (!location.IsIdentity() && location.Transformation().ScaleFactor() == 1.0) {
        // Work in the shape's own frame and put the location back on the result.
        const TopoDS_Shape unlocated = shape.Located(TopLoc_Location());
        // The sketch has to follow the body into its frame. For a body moved by 10 along X, a
        // stroke at x = 12 is worked on at x = 2 and returns to 12 with the result.
        const TopoDS_Shape localSketch =
            BRepBuilderAPI_Transform(sketch, location.Transformation().Inverted(), Standard_True).Shape();
        const TopoDS_Shape result = Imprinter(unlocated, faceIndex, localSketch, keepOpenEdges).run();
        // The result may carry a location of its own, which has to apply first, with the body's
        // placement on top.
        return result.Located(location * result.Location());
    }
    return Imprinter(shape, faceIndex, sketch, keepOpenEdges).run();
}

// The id must name an existing entity. If a supporting frame is given, the face is searched for by
// plane and stroke position, and the index serves only as the first guess; without a frame the
// index is used as it is.
void imprintEntityLocal(std::vector<Entity>& entities, const QString& objectId, int faceIndex,
                        const TopoDS_Shape& stroke, bool keepOpenEdges,
                        const std::optional<FaceFrame>& supportingFrame)
{
    ScopedTimer timer("imprint_entity_local");
    if (isEffectivelyLocked(entities, objectId))
        throw std::runtime_error("Object is locked");
    const Entity* entity = findEntity(entities, objectId);
    const gp_Trsf toLocal = localTransform(worldPlacedEntity(entities, *entity)).Inverted();
    const TopoDS_Shape localStroke = BRepBuilderAPI_Transform(stroke, toLocal, Standard_True).Shape();
    const TopoDS_Shape localShape = entityShape(*entity);

    int chosen = faceIndex;
    if (supportingFrame) {
        gp_Pnt origin(supportingFrame->origin.x, supportingFrame->origin.y, supportingFrame->origin.z);
        gp_Vec normal(supportingFrame->normal.x, supportingFrame->normal.y, supportingFrame->normal.z);
        origin.Transform(toLocal);
        normal.Transform(toLocal);
        // The transform may scale the vector, and the comparison with the plane's axis needs unit
        // length.
        normal.Normalize();

        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(localShape, TopAbs_FACE, faces);
        const int count = faces.Extent();
        std::vector<int> candidates;
        if (count > 0) {
            // The guess is forced into the valid range and tried first. With 6 faces and index 9,
            // face 6 is tested before faces 1 to 5.
            const int first = std::clamp(faceIndex, 1, count);
            candidates.push_back(first);
            for (int i = 1; i <= count; ++i) {
                if (i != first)
                    candidates.push_back(i);
            }
        }
        // Zero means none, as face indexes start at 1.
        int remembered = 0;
        int covering = 0;
        for (int index : candidates) {
            const TopoDS_Face& face = TopoDS::Face(faces(index));
            BRepAdaptor_Surface surface(face, Standard_False);
            if (surface.GetType() != GeomAbs_Plane)
                continue;
            const gp_Pln plane = surface.Plane();
            if (std::abs(gp_Vec(plane.Axis().Direction()).Dot(normal)) < 0.99999999 || plane.Distance(origin) > 1e-7)
                continue;
            bool all = true;
            bool any = false;
            for (TopExp_Explorer it(localStroke, TopAbs_EDGE); it.More(); it.Next()) {
                for (const gp_Pnt& p : samples(TopoDS::Edge(it.Current()), 8)) {
                    if (onFace(face, p))
                        any = true;
                    else
                        all = false;
                }
            }
            // A face that holds every sample point ends the search, even if an earlier face held
            // some of them.
            if (all) {
                covering = index;
                break;
            }
            // The first face that holds part of the stroke is kept as second choice; the imprint
            // then checks whether coplanar neighbours carry the rest.
            if (any && remembered == 0)
                remembered = index;
        }
        chosen = covering != 0 ? covering : remembered;
        if (chosen == 0)
            throw std::runtime_error("The supporting surface changed before this stroke could be committed");
    }

    // The imprint finishes before the entity is written, so an exception leaves the object as it
    // was.
    setLocalShape(entities, objectId, imprint(localShape, chosen, localStroke, keepOpenEdges));
}

} // namespace ruvo
