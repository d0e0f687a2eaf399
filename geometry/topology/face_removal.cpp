/*
 * Deletes chosen faces and gathers what is left in one compound: solids first, then free shells,
 * free faces, edges and vertices. The order matters, because later stages skip what earlier ones
 * recorded in the shared maps. Lines and points that lost their faces are added back on their own,
 * apart from degenerated edges. Face numbers are positions in the face map of the given shape, and
 * one out of range throws before anything is built.
 */
#include "geometry/topology/face_removal.h"

#include "geometry/exact/exact_validation.h"
#include "geometry/topology/shell_split.h"

#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>

#include <set>
#include <stdexcept>

namespace ruvo {
namespace {

bool holdsFace(const TopoDS_Shape& shape)
{
    return TopExp_Explorer(shape, TopAbs_FACE).More();
}

} // namespace

TopoDS_Shape removeFaces(const TopoDS_Shape& shape, const std::vector<int>& faceIndexes)
{
    // With nothing selected the caller gets the same shape back, not a compound.
    if (faceIndexes.empty())
        return shape;

    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    std::set<int> removed;
    Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
    for (int index : faceIndexes) {
        if (index < 1 || index > faces.Extent())
            throw std::runtime_error("Stale face selection");
        // A face selected twice is recorded for removal once.
        if (removed.insert(index).second)
            reshape->Remove(faces(index));
    }

    BRep_Builder builder;
    TopoDS_Compound result;
    builder.MakeCompound(result);
    TopTools_IndexedMapOfShape facesInBodies;
    TopTools_IndexedMapOfShape shellsOfSolids;
    TopTools_IndexedMapOfShape keptEdges;

    auto addPiece = [&](const TopoDS_Shape& piece) {
        builder.Add(result, piece);
        // Edges of each kept piece are noted here so that the loose-edge stage does not add them
        // again.
        TopExp::MapShapes(piece, TopAbs_EDGE, keptEdges);
    };
    auto addRebuiltShell = [&](const TopoDS_Shape& shell) {
        const TopoDS_Shape rebuilt = reshape->Apply(shell, TopAbs_SHAPE);
        if (rebuilt.IsNull())
            return;
        const TopoDS_Shape pieces = splitShellComponents(rebuilt);
        // A shell that lost all its faces adds nothing here; its edges come back in the loose-edge
        // stage.
        if (!pieces.IsNull() && holdsFace(pieces))
            addPiece(pieces);
    };

    for (TopExp_Explorer solids(shape, TopAbs_SOLID); solids.More(); solids.Next()) {
        const TopoDS_Shape& solid = solids.Current();
        bool touched = false;
        bool anyFace = false;
        for (TopExp_Explorer it(solid, TopAbs_FACE); it.More(); it.Next()) {
            anyFace = true;
            facesInBodies.Add(it.Current());
            if (removed.count(faces.FindIndex(it.Current())))
                touched = true;
        }
        // The later search for shells also enters solids, so these are noted to be skipped there.
        for (TopExp_Explorer it(solid, TopAbs_SHELL); it.More(); it.Next())
            shellsOfSolids.Add(it.Current());
        if (touched) {
            // No solid is rebuilt: a body that lost a face is an open surface.
            for (TopExp_Explorer it(solid, TopAbs_SHELL); it.More(); it.Next())
                addRebuiltShell(it.Current());
        } else if (anyFace) {
            // An untouched solid goes in as the same object; one without faces is left to the edge
            // and vertex stages.
            addPiece(solid);
        }
    }

    for (TopExp_Explorer shells(shape, TopAbs_SHELL); shells.More(); shells.Next()) {
        const TopoDS_Shape& shell = shells.Current();
        if (shellsOfSolids.Contains(shell))
            continue;
        for (TopExp_Explorer it(shell, TopAbs_FACE); it.More(); it.Next())
            facesInBodies.Add(it.Current());
        addRebuiltShell(shell);
    }

    for (int i = 1; i <= faces.Extent(); ++i) {
        if (removed.count(i) || facesInBodies.Contains(faces(i)))
            continue;
        addPiece(faces(i));
    }

    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    TopTools_IndexedMapOfShape degeneratedVertices;
    // A cube that loses one face adds no line, since the other five faces still hold all 12 edges;
    // a lone square that is deleted leaves its four.
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopoDS_Edge& edge = TopoDS::Edge(edges(i));
        if (keptEdges.Contains(edge))
            continue;
        // Without a 3D curve such an edge cannot stand as a line, so only its vertices are
        // remembered for the last stage.
        if (BRep_Tool::Degenerated(edge)) {
            TopExp::MapShapes(edge, TopAbs_VERTEX, degeneratedVertices);
            continue;
        }
        builder.Add(result, edge);
    }

    TopTools_IndexedMapOfShape presentVertices;
    // Read after the edges are in, so that points at their ends count as present.
    TopExp::MapShapes(result, TopAbs_VERTEX, presentVertices);
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
    for (int i = 1; i <= vertices.Extent(); ++i) {
        if (!presentVertices.Contains(vertices(i)) || degeneratedVertices.Contains(vertices(i)))
            builder.Add(result, vertices(i));
    }

    if (!checkExactShape(result))
        throw std::runtime_error("Operation could not produce valid B-Rep geometry");
    return result;
}

} // namespace ruvo
