/*
 * Replaces selected edges along one of three paths. A shape without faces is edited by
 * substitution alone. With faces, isSketchEdge decides whether the selection is drawn on the
 * surface or belongs to the body. A single body edge sends the whole selection to moveVertices,
 * which needs straight edges paired one to one. Otherwise the old lines are merged away first, and
 * holdsReplacement then looks for a flat face of the merged shape that can carry the new ones.
 */
#include "geometry/solids/sketch_boundary.h"

#include "geometry/exact/straight_edge.h"
#include "geometry/topology/dissolve_merge.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/face_frame.h"
#include "geometry/topology/sketch_imprint.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/topology/vertex_rebuild.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepTools_ReShape.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>

#include <cmath>
#include <map>
#include <stdexcept>

namespace ruvo {
namespace {

const char* kInvalid = "Operation could not produce valid B-Rep geometry";

TopoDS_Shape checked(const TopoDS_Shape& shape)
{
    if (shape.IsNull() || !checkExactShape(shape))
        throw std::runtime_error(kInvalid);
    return shape;
}

// A line drawn on the geometry rather than a boundary or fold of the body.
bool isSketchEdge(const TopoDS_Shape& edge, const TopTools_IndexedDataMapOfShapeListOfShape& edgeFaces,
                  bool& stop)
{
    if (edge.Orientation() == TopAbs_INTERNAL)
        return true;
    const int row = edgeFaces.FindIndex(edge);
    if (row == 0)
        return true;
    // The map drops repeats, so an edge listed twice for the same face, as a seam is, counts as
    // having one face.
    TopTools_IndexedMapOfShape faces;
    for (const TopoDS_Shape& face : edgeFaces(row))
        faces.Add(face);
    if (faces.Extent() == 0)
        return true;
    // One face means an open border and three or more a branching joint. Both make the selection a
    // body edit, so the caller needs to look no further.
    if (faces.Extent() != 2) {
        stop = true;
        return false;
    }
    try {
        const Vec3 a = planarFaceFrame(TopoDS::Face(faces(1)), Vec3{}).normal;
        const Vec3 b = planarFaceFrame(TopoDS::Face(faces(2)), Vec3{}).normal;
        // Normals may point the same or opposite ways, hence the inner absolute value. The limit
        // of 1e-7 on the cosine admits a fold of about 0.00045 radians, or 0.026 degrees, as flat.
        return std::abs(std::abs(dot(a, b)) - 1.0) <= 1e-7;
    } catch (const std::runtime_error&) {
        // A face for which planarFaceFrame throws cannot carry a flat sketch line, so the edge is
        // treated as part of the body.
        return false;
    }
}

// Tests the start, middle and end of each replacement edge: a parameter range of 0 to 10 is
// sampled at 0, 5 and 10. A sample must lie within 1e-6 of the plane and then inside the face or
// on its border. The plane test comes first because it is much cheaper than the classifier.
bool holdsReplacement(const TopoDS_Face& face, const TopTools_IndexedMapOfShape& replacementEdges)
{
    FaceFrame frame;
    try {
        frame = planarFaceFrame(face, Vec3{});
    } catch (const std::runtime_error&) {
        return false;
    }
    for (int i = 1; i <= replacementEdges.Extent(); ++i) {
        BRepAdaptor_Curve curve(TopoDS::Edge(replacementEdges(i)));
        const double first = curve.FirstParameter();
        const double last = curve.LastParameter();
        for (double t : {first, 0.5 * (first + last), last}) {
            const gp_Pnt p = curve.Value(t);
            if (std::abs(dot(Vec3{p.X(), p.Y(), p.Z()} - frame.origin, frame.normal)) > 1e-6)
                return false;
            BRepClass_FaceClassifier classifier;
            classifier.Perform(face, p, 1e-7, Standard_False, 0.1);
            if (classifier.State() != TopAbs_IN && classifier.State() != TopAbs_ON)
                return false;
        }
    }
    return true;
}

} // namespace

TopoDS_Shape editSketchBoundary(const TopoDS_Shape& shape, const std::vector<int>& edgeIndexes,
                                const TopoDS_Shape& replacement)
{
    if (edgeIndexes.empty())
        throw std::runtime_error("Select sketch edges");
    std::vector<TopoDS_Shape> selected;
    for (int index : edgeIndexes)
        selected.push_back(subShape(shape, TopAbs_EDGE, index));

    if (!TopExp_Explorer(shape, TopAbs_FACE).More()) {
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(shape, TopAbs_EDGE, edges);
        // With the entire sketch selected nothing of the old shape remains, so the replacement
        // stands in for it directly.
        if (static_cast<int>(edgeIndexes.size()) == edges.Extent())
            return checked(replacement);
        Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
        // The whole replacement takes the place of the first selected edge and the others are
        // removed. For three selected edges, the first is substituted and the second and third
        // disappear, so the new geometry is inserted once.
        reshape->Replace(selected.front(), replacement);
        for (size_t i = 1; i < selected.size(); ++i)
            reshape->Remove(selected[i]);
        return checked(reshape->Apply(shape, TopAbs_SHAPE));
    }

    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    bool bodyEdge = false;
    for (const TopoDS_Shape& edge : selected) {
        bool stop = false;
        if (!isSketchEdge(edge, edgeFaces, stop))
            bodyEdge = true;
        if (stop)
            break;
    }

    TopTools_IndexedMapOfShape replacementEdges;
    TopExp::MapShapes(replacement, TopAbs_EDGE, replacementEdges);

    if (bodyEdge) {
        if (replacementEdges.Extent() != static_cast<int>(selected.size()))
            throw std::runtime_error("Boundary edit requires one replacement for each selected edge");
        TopTools_IndexedMapOfShape vertices;
        TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
        std::map<int, gp_Pnt> moves;
        for (size_t i = 0; i < selected.size(); ++i) {
            const TopoDS_Edge& oldEdge = TopoDS::Edge(selected[i]);
            // Selection positions start at 0 and map indexes at 1, so selected[0] pairs with
            // replacement edge 1.
            const TopoDS_Edge& newEdge = TopoDS::Edge(replacementEdges(static_cast<int>(i) + 1));
            BRepAdaptor_Curve oldCurve(oldEdge);
            BRepAdaptor_Curve newCurve(newEdge);
            if (!isStraightCurve(oldCurve) || !isStraightCurve(newCurve))
                throw std::runtime_error("Curved boundaries require a dedicated curve/surface edit");
            TopoDS_Vertex first;
            TopoDS_Vertex last;
            // Orientation is ignored here, so first and last follow the curve's own parameter
            // direction. They then match FirstParameter and LastParameter below; with a reversed
            // edge the two ends would otherwise swap.
            TopExp::Vertices(oldEdge, first, last, Standard_False);
            // A later edge's placement of a shared vertex wins.
            moves[vertices.FindIndex(first)] = newCurve.Value(newCurve.FirstParameter());
            moves[vertices.FindIndex(last)] = newCurve.Value(newCurve.LastParameter());
        }
        return moveVertices(shape, moves);
    }

    // Merging changes the face numbering, so the faces are mapped again from the merged shape, and
    // the index given to imprint refers to that shape.
    const TopoDS_Shape merged = mergeAcrossEdges(shape, edgeIndexes);
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(merged, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
        if (holdsReplacement(TopoDS::Face(faces(i)), replacementEdges))
            return imprint(merged, i, replacement, true);
    }
    throw std::runtime_error("Edited sketch edge must remain on its supporting face and inside the boundary");
}

} // namespace ruvo
