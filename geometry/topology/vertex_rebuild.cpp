/*
 * Rebuilds a shape after some of its vertices move or some of its edges are replaced. The
 * vertices, edges and faces of the input are numbered once, and those 1-based numbers index the
 * tables that pass through welding, edge rebuilding and face rebuilding in that order. The pieces
 * are then reassembled as solids, loose faces, loose edges and lone vertices, and checked together
 * as one compound. The input shape is handed back as it is when no vertex moves and no edge is
 * replaced.
 */
#include "geometry/topology/vertex_rebuild.h"

#include "geometry/topology/edge_rebuild.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/topology/face_rebuild.h"
#include "geometry/exact/planar_regions.h"
#include "geometry/topology/topology_sewing.h"
#include "model/records/scoped_timer.h"

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <cmath>
#include <stdexcept>
#include <unordered_set>

namespace ruvo {

namespace {

constexpr const char* kEditRefusal = "幾何編輯無效：面相交、邊界未閉合或退化；原模型保持不變。";
constexpr double kMoveTolerance = 1e-7;

// NaN would slip through the distance test that detects a move, because comparisons with it are
// false, so coordinates are checked beforehand.
bool finite(const gp_Pnt& p)
{
    return std::isfinite(p.X()) && std::isfinite(p.Y()) && std::isfinite(p.Z());
}

gp_Pnt pointOf(const TopoDS_Vertex& vertex)
{
    return BRep_Tool::Pnt(vertex);
}

// Later moved vertices weld onto unmoved or earlier moved ones within the
// tolerance, never the reverse; the lowest index wins.
void weld(VertexRebuildTables& tables)
{
    const int count = tables.vertexMap.Extent();
    for (int k = 1; k <= count; ++k) {
        if (!tables.isMoved(k))
            continue;
        const gp_Pnt target = pointOf(tables.rebuiltVertices[static_cast<size_t>(k)]);
        for (int m = 1; m <= count; ++m) {
            // Skipping later moved vertices fixes the direction of welding. If 2 and 5 move to the
            // same spot, 2 ignores 5, and 5 then takes over the vertex of 2. If unmoved 7 is there
            // too, 2 takes 7's vertex first, and 5 receives that same vertex through entry 2.
            if (m == k || (m > k && tables.isMoved(m)))
                continue;
            const TopoDS_Vertex& other = tables.rebuiltVertices[static_cast<size_t>(m)];
            if (pointOf(other).Distance(target) <= kMoveTolerance) {
                // The vertex object itself is shared, not just its position, because topology
                // treats two coincident but separate vertices as unconnected.
                tables.rebuiltVertices[static_cast<size_t>(k)] = other;
                break;
            }
        }
    }
}

} // namespace

TopoDS_Shape rebuildVertices(const TopoDS_Shape& shape, const std::map<int, gp_Pnt>& vertexTargets,
                             const std::map<int, TopoDS_Edge>& edgeReplacements,
                             const std::map<int, TopoDS_Face>& faceReplacements)
{
    ScopedTimer timer("topology_vertex_rebuild");
    VertexRebuildTables tables;
    // The keys of vertexTargets must come from this same mapping of this same shape, since the
    // numbers have no meaning for another shape.
    TopExp::MapShapes(shape, TopAbs_VERTEX, tables.vertexMap);
    TopExp::MapShapes(shape, TopAbs_EDGE, tables.edgeMap);
    TopExp::MapShapes(shape, TopAbs_FACE, tables.faceMap);
    const int vertexCount = tables.vertexMap.Extent();

    // All targets are checked before any table is filled, so a bad index or coordinate fails
    // early.
    for (const auto& [index, target] : vertexTargets) {
        if (index < 1 || index > vertexCount || !finite(target))
            throw std::runtime_error("Invalid vertex reference / coordinates");
    }

    // Slot 0 stays null, so the map's 1-based indices can be used directly.
    tables.rebuiltVertices.assign(static_cast<size_t>(vertexCount) + 1, TopoDS_Vertex());
    for (int k = 1; k <= vertexCount; ++k) {
        const TopoDS_Vertex old = TopoDS::Vertex(tables.vertexMap(k));
        const auto target = vertexTargets.find(k);
        // A target within 1e-7 of the old position is no move: the old vertex is kept and not
        // marked as moved.
        if (target != vertexTargets.end() && pointOf(old).Distance(target->second) > kMoveTolerance) {
            tables.rebuiltVertices[static_cast<size_t>(k)] = BRepBuilderAPI_MakeVertex(target->second).Vertex();
            tables.moved.insert(k);
        } else {
            tables.rebuiltVertices[static_cast<size_t>(k)] = old;
        }
    }
    // Face replacements on their own do not start a rebuild.
    if (tables.moved.empty() && edgeReplacements.empty())
        return shape;

    // Welding comes first, so the edge and face steps receive tables in which coincident vertices
    // are already merged.
    weld(tables);
    rebuildEdges(tables, edgeReplacements);
    rebuildFaces(tables, faceReplacements);

    std::vector<TopoDS_Shape> pieces;
    TopTools_IndexedMapOfShape solids;
    TopExp::MapShapes(shape, TopAbs_SOLID, solids);
    std::unordered_set<int> facesInSolids;
    for (int s = 1; s <= solids.Extent(); ++s) {
        TopTools_IndexedMapOfShape solidFaces;
        TopExp::MapShapes(solids(s), TopAbs_FACE, solidFaces);
        std::vector<TopoDS_Shape> faces;
        bool changed = false;
        for (int f = 1; f <= solidFaces.Extent(); ++f) {
            // The lookup ignores orientation, so a face shared by two solids resolves to one index
            // and both solids receive the same rebuilt output.
            const int index = tables.faceMap.FindIndex(solidFaces(f));
            facesInSolids.insert(index);
            changed = changed || tables.changedFaces.count(index) != 0;
            const auto& output = tables.faceOutputs[static_cast<size_t>(index)];
            faces.insert(faces.end(), output.begin(), output.end());
        }
        // One changed face is enough to sew the whole solid again from its current faces. A solid
        // with none keeps its original shape.
        if (changed)
            sewTopology(pieces, faces, true);
        else
            pieces.push_back(solids(s));
    }

    std::vector<TopoDS_Shape> looseFaces;
    for (int f = 1; f <= tables.faceMap.Extent(); ++f) {
        if (facesInSolids.count(f) != 0)
            continue;
        const auto& output = tables.faceOutputs[static_cast<size_t>(f)];
        looseFaces.insert(looseFaces.end(), output.begin(), output.end());
    }
    // With makeSolids off, loose faces that happen to close up stay a shell and do not turn into a
    // solid.
    sewTopology(pieces, looseFaces, false);

    for (int e = 1; e <= tables.edgeMap.Extent(); ++e) {
        if (tables.faceEdges.Contains(tables.edgeMap(e)))
            continue;
        const TopoDS_Edge& rebuilt = tables.rebuiltEdges[static_cast<size_t>(e)];
        if (!rebuilt.IsNull()) {
            pieces.push_back(rebuilt);
            continue;
        }
        // An edge without a rebuilt counterpart leaves its first vertex behind as a piece. If the
        // edge has no first vertex, index is 0 and nothing is added.
        TopoDS_Vertex first;
        TopoDS_Vertex last;
        TopExp::Vertices(TopoDS::Edge(tables.edgeMap(e)), first, last);
        const int index = first.IsNull() ? 0 : tables.vertexMap.FindIndex(first);
        if (index > 0)
            pieces.push_back(tables.rebuiltVertices[static_cast<size_t>(index)]);
    }

    // Vertices on no edge are in none of the pieces gathered so far and would be lost without this
    // pass.
    TopTools_IndexedMapOfShape edgeVertices;
    for (int e = 1; e <= tables.edgeMap.Extent(); ++e)
        TopExp::MapShapes(tables.edgeMap(e), TopAbs_VERTEX, edgeVertices);
    for (int v = 1; v <= vertexCount; ++v) {
        if (!edgeVertices.Contains(tables.vertexMap(v)))
            pieces.push_back(tables.rebuiltVertices[static_cast<size_t>(v)]);
    }

    const TopoDS_Compound compound = makeCompound(pieces);
    if (compound.IsNull() || !checkExactShape(compound))
        throw std::runtime_error(kEditRefusal);

    // A shape of pure linework goes through the region search again, because moved edges may now
    // enclose different areas. Shapes that had faces skip this.
    if (tables.edgeMap.Extent() > 0 && tables.faceMap.Extent() == 0)
        return rebuildFaceRegions(compound);
    return compound;
}

TopoDS_Shape moveVertices(const TopoDS_Shape& shape, const std::map<int, gp_Pnt>& vertexTargets)
{
    return rebuildVertices(shape, vertexTargets, {}, {});
}

} // namespace ruvo
