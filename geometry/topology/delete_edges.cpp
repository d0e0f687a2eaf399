/*
 * Removes edges or vertices from a shape along with the faces that depend on them, working on new
 * shapes and leaving the input as it was. Edge deletion first sorts the selection into faces to
 * drop and dividing lines to merge across, merges, drops the faces, then removes the remaining
 * selected edges. Vertex deletion needs no merging and takes touching faces, edges and vertices in
 * that order. Both then take broken wires apart, run the exact check and confirm that the selected
 * items are gone; a result with nothing left is answered as an empty compound.
 */
#include "geometry/topology/delete_edges.h"

#include "geometry/topology/dissolve_merge.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/topology/face_removal.h"

#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>

#include <set>
#include <stdexcept>

namespace ruvo {
TopoDS_Shape deleteEdges(const TopoDS_Shape& shape, const std::vector<int>& edgeIndexes)
{
    if (edgeIndexes.empty())
        throw std::runtime_error("請選取要刪除的線條。");
    const EdgeFaceIndex index(shape);

    std::set<int> selected;
    std::set<int> doomed;
    std::vector<std::pair<int, EdgeDissolveCheck>> dividers;
    for (int edgeIndex : edgeIndexes) {
        const EdgeDissolveCheck check = index.classifyEdge(edgeIndex);
        if (!selected.insert(edgeIndex).second)
            continue;
        // Kinds listed first doom the faces they bound. Mergeable edges are put aside, since
        // whether they are merged depends on the fate of their faces. Other kinds affect no face
        // and are simply removed at the end.
        switch (check.kind) {
        case FaceBoundary:
        case SolidCrease:
        case NonManifold:
        case LooseCrease:
            doomed.insert(check.faceIndexes.begin(), check.faceIndexes.end());
            break;
        case Mergeable:
            dividers.emplace_back(edgeIndex, check);
            break;
        default:
            break;
        }
    }

    // A region merged across selected dividing lines goes whole when any part of it goes.
    for (bool grew = true; grew;) {
        // Repeats until a pass changes nothing, because doom can travel against the list order.
        // With dividers 1-2 and 2-3 and face 3 doomed, the first pass takes face 2 and the second
        // takes face 1. The insert stands left of the || so that it runs even when grew is already
        // true.
        grew = false;
        for (const auto& [edgeIndex, check] : dividers) {
            const int a = check.faceIndexes[0];
            const int b = check.faceIndexes[1];
            if (doomed.count(a) && !doomed.count(b))
                grew = doomed.insert(b).second || grew;
            if (doomed.count(b) && !doomed.count(a))
                grew = doomed.insert(a).second || grew;
        }
    }

    // Union-find over face numbers, which start at 1, so slot 0 is unused. A face that is its own
    // parent is the root of its region.
    std::vector<int> parent(static_cast<size_t>(index.faces.Extent()) + 1);
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = static_cast<int>(i);
    auto root = [&](int i) {
        while (parent[static_cast<size_t>(i)] != i)
            i = parent[static_cast<size_t>(i)];
        return i;
    };
    std::vector<int> mergeList;
    std::set<int> merged;
    for (const auto& [edgeIndex, check] : dividers) {
        // Testing one side is enough: after the loop above, both faces of a selected divider are
        // doomed or neither is.
        if (doomed.count(check.faceIndexes[0]))
            continue;
        mergeList.push_back(edgeIndex);
        merged.insert(edgeIndex);
        // Hangs the second face's region under the first's. Dividers 1-2 and 2-3 give parent[2] =
        // 1 and parent[3] = 1, so the three faces share root 1.
        parent[static_cast<size_t>(root(check.faceIndexes[1]))] = root(check.faceIndexes[0]);
    }

    TopoDS_Shape working = shape;
    std::vector<TopoDS_Shape> extraLines;
    if (!mergeList.empty()) {
        // Unselected dividing lines inside a merged region vanish with it; keep them as lines.
        for (int i = 1; i <= index.edges.Extent(); ++i) {
            if (selected.count(i))
                continue;
            // Equal roots mean both sides end up in one region. With 1-2 and 2-3 selected, an
            // unselected line between 1 and 3 is caught here.
            const EdgeDissolveCheck check = index.classifyEdge(i);
            if (check.kind == Mergeable && root(check.faceIndexes[0]) == root(check.faceIndexes[1])) {
                mergeList.push_back(i);
                merged.insert(i);
                extraLines.push_back(index.edges(i));
            }
        }
        working = mergeAcrossEdges(shape, mergeList);
    }
    if (!extraLines.empty()) {
        BRep_Builder builder;
        TopoDS_Compound compound;
        builder.MakeCompound(compound);
        // The kept lines are no longer part of the merged face, so they travel beside it in a
        // compound through the steps below.
        builder.Add(compound, working);
        for (const TopoDS_Shape& line : extraLines)
            builder.Add(compound, line);
        working = compound;
    }

    if (!doomed.empty()) {
        // Doomed numbers refer to the input shape, and merging can renumber faces. They are looked
        // up again by identity in the working shape; index 0 means the face is no longer there,
        // and the operation is abandoned.
        TopTools_IndexedMapOfShape workingFaces;
        TopExp::MapShapes(working, TopAbs_FACE, workingFaces);
        std::vector<int> found;
        for (int faceNumber : doomed) {
            const int at = workingFaces.FindIndex(index.faces(faceNumber));
            if (at == 0)
                throw std::runtime_error("相鄰面參照已改變，操作已取消；請重新選取。");
            found.push_back(at);
        }
        if (!found.empty())
            working = removeFaces(working, found);
    }

    Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
    // Dividers inside doomed regions were never merged, so they are removed here along with the
    // boundary and loose edges.
    for (int edgeIndex : selected) {
        if (!merged.count(edgeIndex))
            reshape->Remove(index.edges(edgeIndex));
    }
    TopoDS_Shape result = splitInvalidWires(reshape->Apply(working, TopAbs_SHAPE));
    if (result.IsNull())
        return emptyCompound();
    if (!checkExactShape(result))
        throw std::runtime_error("Operation could not produce valid B-Rep geometry");
    TopTools_IndexedMapOfShape resultEdges;
    TopExp::MapShapes(result, TopAbs_EDGE, resultEdges);
    // Last guard: a selected edge that survived merging or removal turns the whole operation into
    // a refusal instead of a partial result.
    for (int edgeIndex : selected) {
        if (resultEdges.Contains(index.edges(edgeIndex)))
            throw std::runtime_error("選取的線仍在拓撲內；刪除已取消。");
    }
    return result;
}

TopoDS_Shape deleteVertex(const TopoDS_Shape& shape, const std::vector<int>& vertexIndexes)
{
    TopTools_IndexedMapOfShape vertices;
    TopTools_IndexedMapOfShape edges;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    TopTools_IndexedMapOfShape selected;
    // Indexes are checked and resolved to vertices before anything is changed. The map drops
    // duplicates.
    for (int vertexIndex : vertexIndexes) {
        if (vertexIndex < 1 || vertexIndex > vertices.Extent())
            throw std::runtime_error("頂點參照已改變，請重新選取。");
        selected.Add(vertices(vertexIndex));
    }

    // These numbers can go straight to removeFaces, since they were counted on the same shape that
    // it receives.
    std::vector<int> touchedFaces;
    for (int i = 1; i <= faces.Extent(); ++i) {
        if (touchesVertices(selected, faces(i)))
            touchedFaces.push_back(i);
    }
    TopoDS_Shape working = touchedFaces.empty() ? shape : removeFaces(shape, touchedFaces);

    Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
    for (int i = 1; i <= edges.Extent(); ++i) {
        if (touchesVertices(selected, edges(i)))
            reshape->Remove(edges(i));
    }
    // Also catches selected vertices that stand alone in the shape without an edge.
    for (int i = 1; i <= selected.Extent(); ++i)
        reshape->Remove(selected(i));
    TopoDS_Shape result = splitInvalidWires(reshape->Apply(working, TopAbs_SHAPE));
    if (result.IsNull())
        return emptyCompound();
    if (!checkExactShape(result))
        throw std::runtime_error("Operation could not produce valid B-Rep geometry");
    TopTools_IndexedMapOfShape resultVertices;
    TopExp::MapShapes(result, TopAbs_VERTEX, resultVertices);
    for (int i = 1; i <= selected.Extent(); ++i) {
        if (resultVertices.Contains(selected(i)))
            throw std::runtime_error("頂點仍在拓撲內，刪除已取消。");
    }
    return result;
}

TopoDS_Shape splitInvalidWires(const TopoDS_Shape& shape)
{
    if (shape.IsNull())
        return shape;
    if (shape.ShapeType() == TopAbs_WIRE) {
        if (checkExactShape(shape))
            return shape;
        BRep_Builder builder;
        TopoDS_Compound compound;
        builder.MakeCompound(compound);
        // Orientation and location are accumulated into the children, because the new compound
        // carries neither from the wire.
        for (TopoDS_Iterator it(shape, Standard_True, Standard_True); it.More(); it.Next())
            builder.Add(compound, it.Value());
        return compound;
    }
    // Recursion goes through compounds only. Solids, shells and faces come back unchanged, so a
    // wire bounding a face is not taken apart.
    if (shape.ShapeType() == TopAbs_COMPOUND) {
        BRep_Builder builder;
        TopoDS_Compound compound;
        builder.MakeCompound(compound);
        for (TopoDS_Iterator it(shape, Standard_True, Standard_True); it.More(); it.Next()) {
            const TopoDS_Shape child = splitInvalidWires(it.Value());
            if (!child.IsNull())
                builder.Add(compound, child);
        }
        return compound;
    }
    return shape;
}

bool touchesVertices(const TopTools_IndexedMapOfShape& vertices, const TopoDS_Shape& shape)
{
    // Map lookup ignores orientation, which is needed because a shared vertex is usually forward
    // in one edge and reversed in its neighbour. A vertex passed as the shape is found as well.
    TopTools_IndexedMapOfShape own;
    TopExp::MapShapes(shape, TopAbs_VERTEX, own);
    for (int i = 1; i <= own.Extent(); ++i) {
        if (vertices.Contains(own(i)))
            return true;
    }
    return false;
}

} // namespace ruvo
