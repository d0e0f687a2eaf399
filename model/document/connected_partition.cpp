/*
 * Finds which faces and edges of an object hang together, and splits a selected piece off when the
 * unselected geometry does not touch it. Both methods number the sub-shapes of the object's world
 * shape through ShapeMaps, so face, edge and vertex indices mean the same in either.
 * connectedItems grows one picked item into its neighbours, while connectedPartition reads the
 * stored selection, checks that it is detached, and returns the piece and the remainder as shapes.
 * Neither changes the entities it is given.
 */
#include "model/document/connected_partition.h"

#include "model/records/scene_hierarchy.h"

#include <BRepCheck_Analyzer.hxx>
#include <BRepTools_ReShape.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>

#include <QSet>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace ruvo {
namespace {

// Indices run from 1 to Extent(), and FindIndex gives 0 for a shape that is not in the map.
// Lookups ignore orientation, so an edge shared by two faces has one index although each face may
// hold it in its own direction.
struct ShapeMaps {
    TopTools_IndexedMapOfShape edges;
    TopTools_IndexedMapOfShape faces;
    TopTools_IndexedMapOfShape vertices;

    explicit ShapeMaps(const TopoDS_Shape& shape)
    {
        TopExp::MapShapes(shape, TopAbs_EDGE, edges);
        TopExp::MapShapes(shape, TopAbs_FACE, faces);
        TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
    }
};

// Indices in `map` of the sub-shapes of one type met when exploring `shape`.
std::vector<int> subIndices(const TopoDS_Shape& shape, TopAbs_ShapeEnum type, const TopTools_IndexedMapOfShape& map)
{
    std::vector<int> result;
    for (TopExp_Explorer explorer(shape, type); explorer.More(); explorer.Next())
        result.push_back(map.FindIndex(explorer.Current()));
    return result;
}

// QSet has no fixed order, so the indices are sorted to give the same list for the same sets:
// faces (kind 1) ascending, then edges (kind 2) ascending.
std::vector<SelectionItem> itemsOf(const QString& id, const QSet<int>& faces, const QSet<int>& edges)
{
    std::vector<int> sortedFaces(faces.begin(), faces.end());
    std::vector<int> sortedEdges(edges.begin(), edges.end());
    std::sort(sortedFaces.begin(), sortedFaces.end());
    std::sort(sortedEdges.begin(), sortedEdges.end());
    std::vector<SelectionItem> result;
    for (int face : sortedFaces)
        result.push_back({id, 1, face});
    for (int edge : sortedEdges)
        result.push_back({id, 2, edge});
    return result;
}

bool valid(const TopoDS_Shape& shape)
{
    // Geometric checks are switched on, so curves and surfaces are tested as well as the topology.
    return BRepCheck_Analyzer(shape, Standard_True, Standard_False).IsValid();
}

} // namespace

std::vector<SelectionItem> SelectionManager::connectedItems(const std::vector<Entity>& entities, SelectionItem item,
                                                            bool expand) const
{
    // An object outside the current edit context gives an empty result, as do groups and unknown
    // ids.
    const Entity* entity = findEntity(entities, item.objectId);
    if (!entity || entity->kind == EntityKind::Group || entity->parentId != editContext)
        return {};
    const ShapeMaps maps(selectionWorldShape(entities, *entity));

    // Edge and vertex indices of every face and edge, explored once.
    std::vector<std::vector<int>> faceEdges(static_cast<std::size_t>(maps.faces.Extent()) + 1);
    for (int f = 1; f <= maps.faces.Extent(); ++f)
        faceEdges[static_cast<std::size_t>(f)] = subIndices(maps.faces.FindKey(f), TopAbs_EDGE, maps.edges);
    // Both tables have one slot more than their map so that 1-based indices fit directly. Slot 0
    // stays empty, so an edge index of 0 brings in no vertices.
    std::vector<std::vector<int>> edgeVertices(static_cast<std::size_t>(maps.edges.Extent()) + 1);
    for (int e = 1; e <= maps.edges.Extent(); ++e)
        edgeVertices[static_cast<std::size_t>(e)] = subIndices(maps.edges.FindKey(e), TopAbs_VERTEX, maps.vertices);

    QSet<int> faceSet;
    QSet<int> edgeSet;
    auto addFacesTouchingEdges = [&] {
        for (int f = 1; f <= maps.faces.Extent(); ++f)
            for (int e : faceEdges[static_cast<std::size_t>(f)])
                if (edgeSet.contains(e)) {
                    faceSet.insert(f);
                    break;
                }
    };
    switch (item.kind) {
    case 3: {
        if (item.index < 1 || item.index > maps.vertices.Extent())
            return {};
        for (int e = 1; e <= maps.edges.Extent(); ++e) {
            const auto& vertices = edgeVertices[static_cast<std::size_t>(e)];
            if (std::find(vertices.begin(), vertices.end(), item.index) != vertices.end())
                edgeSet.insert(e);
        }
        // A vertex without edges has nothing to spread to, so the picked item itself is the
        // answer.
        if (edgeSet.isEmpty())
            return {item};
        addFacesTouchingEdges();
        break;
    }
    case 2:
        if (item.index < 1 || item.index > maps.edges.Extent())
            return {};
        edgeSet.insert(item.index);
        addFacesTouchingEdges();
        break;
    case 1:
        if (item.index < 1 || item.index > maps.faces.Extent())
            return {};
        faceSet.insert(item.index);
        for (int e : faceEdges[static_cast<std::size_t>(item.index)])
            edgeSet.insert(e);
        break;
    default:
        return {};
    }

    if (expand) {
        QSet<int> vertexSet;
        // Spreads from faces to edges, vertices, further edges and faces until a pass adds
        // nothing. From one face of a box, the sets start at 1 face and 4 edges (5); the first
        // pass reaches 8 edges and 5 faces (13), the second 12 edges and 6 faces (18), and the
        // third stays at 18 and stops. The sets only grow here, so an equal sum means no change.
        for (;;) {
            const qsizetype before = edgeSet.size() + faceSet.size();
            for (int f : QSet<int>(faceSet))
                for (int e : faceEdges[static_cast<std::size_t>(f)])
                    edgeSet.insert(e);
            for (int e : edgeSet)
                for (int v : edgeVertices[static_cast<std::size_t>(e)])
                    vertexSet.insert(v);
            // One shared vertex is enough to connect, so parts that meet at a single corner count
            // as one piece.
            for (int e = 1; e <= maps.edges.Extent(); ++e)
                for (int v : edgeVertices[static_cast<std::size_t>(e)])
                    if (vertexSet.contains(v)) {
                        edgeSet.insert(e);
                        break;
                    }
            addFacesTouchingEdges();
            if (edgeSet.size() + faceSet.size() == before)
                break;
        }
    }
    // A zero index (a sub-shape missing from the map) never names anything.
    faceSet.remove(0);
    edgeSet.remove(0);
    return itemsOf(item.objectId, faceSet, edgeSet);
}

// Returns the selected piece first and what is left second; the second is a null shape when
// nothing is left. An empty optional means that there is no separable piece, for example because
// the object is selected as a whole (kind 0) or the selection still touches unselected geometry.
// Face or vertex indices out of range and invalid results throw once the checks reach them.
std::optional<std::pair<TopoDS_Shape, TopoDS_Shape>>
SelectionManager::connectedPartition(const std::vector<Entity>& entities, const QString& objectId) const
{
    if (items.empty())
        return std::nullopt;
    QSet<int> selectedFaces;
    QSet<int> selectedEdges;
    QSet<int> selectedVertices;
    for (const SelectionItem& item : items) {
        if (item.objectId != objectId)
            continue;
        switch (item.kind) {
        case 0:
            return std::nullopt;
        case 1:
            selectedFaces.insert(item.index);
            break;
        case 2:
            selectedEdges.insert(item.index);
            break;
        case 3:
            selectedVertices.insert(item.index);
            break;
        default:
            break;
        }
    }
    const Entity* entity = findEntity(entities, objectId);
    if (selectedEdges.isEmpty() || !entity)
        return std::nullopt;

    const TopoDS_Shape shape = selectionWorldShape(entities, *entity);
    const ShapeMaps maps(shape);
    // The ends of a selected edge count as selected, so the user need not pick them one by one.
    TopTools_IndexedMapOfShape edgeVertices; // T
    for (int e : selectedEdges)
        TopExp::MapShapes(maps.edges.FindKey(e), TopAbs_VERTEX, edgeVertices);

    // A part is covered when it has an edge, its edges and faces are all selected, and each vertex
    // is selected or ends a selected edge. The edge requirement keeps empty containers and lone
    // vertices from passing just because there is nothing to refuse.
    auto covered = [&](const TopoDS_Shape& part) {
        bool anyEdge = false;
        for (TopExp_Explorer explorer(part, TopAbs_EDGE); explorer.More(); explorer.Next()) {
            anyEdge = true;
            if (!selectedEdges.contains(maps.edges.FindIndex(explorer.Current())))
                return false;
        }
        if (!anyEdge)
            return false;
        for (TopExp_Explorer explorer(part, TopAbs_FACE); explorer.More(); explorer.Next())
            if (!selectedFaces.contains(maps.faces.FindIndex(explorer.Current())))
                return false;
        for (TopExp_Explorer explorer(part, TopAbs_VERTEX); explorer.More(); explorer.Next())
            if (!edgeVertices.Contains(explorer.Current())
                && !selectedVertices.contains(maps.vertices.FindIndex(explorer.Current())))
                return false;
        return true;
    };
    if (covered(shape))
        return std::make_pair(shape, TopoDS_Shape());

    // This has to be a copy: covered() goes on reading edgeVertices during the walk below, and
    // adding the vertices of selected faces there would loosen its test.
    TopTools_IndexedMapOfShape touching = edgeVertices; // U
    for (int v : selectedVertices) {
        if (v < 1 || v > maps.vertices.Extent())
            throw std::runtime_error("Invalid selected vertex");
        touching.Add(maps.vertices.FindKey(v));
    }
    for (int f : selectedFaces) {
        if (f < 1 || f > maps.faces.Extent())
            throw std::runtime_error("Invalid selected face");
        TopExp::MapShapes(maps.faces.FindKey(f), TopAbs_VERTEX, touching);
    }

    // An unselected edge that ends on a vertex of the selection still ties it to the rest. One
    // face of a box picked with its 4 edges fails here, because the edges leading away share its
    // corners.
    for (int e = 1; e <= maps.edges.Extent(); ++e) {
        if (selectedEdges.contains(e))
            continue;
        for (TopExp_Explorer explorer(maps.edges.FindKey(e), TopAbs_VERTEX); explorer.More(); explorer.Next())
            if (touching.Contains(explorer.Current()))
                return std::nullopt;
    }
    for (int f = 1; f <= maps.faces.Extent(); ++f) {
        if (selectedFaces.contains(f))
            continue;
        for (TopExp_Explorer explorer(maps.faces.FindKey(f), TopAbs_EDGE); explorer.More(); explorer.Next())
            if (selectedEdges.contains(maps.edges.FindIndex(explorer.Current())))
                return std::nullopt;
    }

    TopoDS_Builder builder;
    TopoDS_Compound pieces;
    builder.MakeCompound(pieces);
    Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape();
    int taken = 0;
    // Takes the largest covered parts: a covered child is moved whole and not entered, and another
    // child is searched further down. The iterator passes on the parent's orientation and
    // location, without which children of a moved compound would not match the map keys.
    std::function<void(const TopoDS_Shape&)> visit = [&](const TopoDS_Shape& parent) {
        for (TopoDS_Iterator it(parent, Standard_True, Standard_True); it.More(); it.Next()) {
            const TopoDS_Shape& child = it.Value();
            if (covered(child)) {
                builder.Add(pieces, child);
                reshape->Remove(child);
                ++taken;
            } else {
                visit(child);
            }
        }
    };
    visit(shape);
    if (taken == 0)
        return std::nullopt;
    // The removals were only recorded so far; Apply builds the remainder from them in one go. It
    // may be null, which is why that is tested before the validity check.
    const TopoDS_Shape remainder = reshape->Apply(shape, TopAbs_SHAPE);
    if (!valid(pieces) || (!remainder.IsNull() && !valid(remainder)))
        throw std::runtime_error("相連幾何未能安全分離；原模型保留。");
    return std::make_pair(TopoDS_Shape(pieces), remainder);
}

} // namespace ruvo
