/*
 * Turns the boundary of an old face into new geometry after its vertices have moved. Old wires are
 * translated edge by edge into rebuilt edges, the outer ones are turned into regions, and the
 * regions of the holes are cut out of them. The result may be several faces, loose edges or only
 * vertices, so it is passed on as a general shape and not as a face.
 */
#include "geometry/topology/rebuild_pieces.h"

#include "geometry/exact/face_frame.h"
#include "geometry/exact/general_fuse.h"
#include "geometry/exact/planar_regions.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <stdexcept>

namespace ruvo {

namespace {

bool hasFace(const TopoDS_Shape& shape)
{
    return TopExp_Explorer(shape, TopAbs_FACE).More();
}

// Only the sign matters to the caller: positive when both planar faces look to the same side,
// negative when they look opposite ways.
double normalDot(const TopoDS_Face& a, const TopoDS_Face& b)
{
    const Vec3 origin{0.0, 0.0, 0.0};
    const Vec3 na = planarFaceFrame(a, origin).normal;
    const Vec3 nb = planarFaceFrame(b, origin).normal;
    return na.x * nb.x + na.y * nb.y + na.z * nb.z;
}

} // namespace

std::vector<TopoDS_Shape> EdgeRemap::orderedEdges(const TopoDS_Wire& wire) const
{
    std::vector<TopoDS_Shape> edges;
    for (BRepTools_WireExplorer it(wire, face); it.More(); it.Next()) {
        const TopoDS_Edge& current = it.Current();
        // Map indexes start at 1, so the table must have a slot 0 and reach up to the map's last
        // index; a shorter table makes the access throw.
        const int index = edgeMap.FindIndex(current);
        const TopoDS_Edge& rebuilt = rebuiltEdges.at(static_cast<size_t>(index));
        if (!rebuilt.IsNull())
            edges.push_back(rebuilt.Oriented(current.Orientation()));
    }
    return edges;
}

TopoDS_Wire EdgeRemap::rebuildWire(const TopoDS_Wire& wire) const
{
    const std::vector<TopoDS_Shape> edges = orderedEdges(wire);
    // When every edge has vanished there is nothing to join, and the null wire tells the caller
    // so.
    if (edges.empty())
        return TopoDS_Wire();
    BRepBuilderAPI_MakeWire maker;
    for (const TopoDS_Shape& edge : edges)
        maker.Add(TopoDS::Edge(edge));
    return maker.IsDone() ? maker.Wire() : TopoDS_Wire();
}

void rebuildFaceFromRegions(const EdgeRemap& remap, const TopoDS_Wire& outerWire,
                            const std::vector<TopoDS_Vertex>& rebuiltVertices,
                            const TopTools_IndexedMapOfShape& vertexMap, const TopoDS_Face& oldFace,
                            std::vector<TopoDS_Shape>& output)
{
    std::vector<TopoDS_Shape> outer = remap.orderedEdges(outerWire);
    if (outer.empty()) {
        // The whole boundary collapsed: only the moved corners are left.
        for (TopExp_Explorer it(outerWire, TopAbs_VERTEX); it.More(); it.Next()) {
            const int index = vertexMap.FindIndex(it.Current());
            if (index > 0 && static_cast<size_t>(index) < rebuiltVertices.size())
                outer.push_back(rebuiltVertices[static_cast<size_t>(index)]);
        }
    }
    TopoDS_Shape regions = rebuildFaceRegions(makeCompound(outer));

    std::vector<TopoDS_Shape> holeEdges;
    for (TopExp_Explorer it(oldFace, TopAbs_WIRE); it.More(); it.Next()) {
        // The outer wire is recognised by identity, so it must be a wire of the old face itself;
        // an equal copy would be treated as a hole.
        if (it.Current().IsSame(outerWire))
            continue;
        const std::vector<TopoDS_Shape> hole = remap.orderedEdges(TopoDS::Wire(it.Current()));
        const TopoDS_Shape holeRegions = rebuildFaceRegions(makeCompound(hole));
        // A hole that collapsed encloses no region and has nothing to cut, yet its remaining edges
        // are still collected below.
        if (hasFace(regions) && hasFace(holeRegions))
            regions = junctionCut(regions, holeRegions);
        holeEdges.insert(holeEdges.end(), hole.begin(), hole.end());
    }
    if (!holeEdges.empty()) {
        // The hole boundaries join the result even where no region was cut.
        holeEdges.push_back(regions);
        regions = connectEdgesToFaces(holeEdges);
    }

    if (BRepAdaptor_Surface(oldFace, Standard_False).GetType() == GeomAbs_Plane) {
        std::vector<TopoDS_Shape> kept;
        TopTools_IndexedMapOfShape faces;
        TopTools_IndexedMapOfShape faceEdges;
        TopExp::MapShapes(regions, TopAbs_FACE, faces);
        for (int i = 1; i <= faces.Extent(); ++i) {
            TopoDS_Face face = TopoDS::Face(faces(i));
            // New regions may face either way, so each one is turned to the side the old face
            // looked to.
            if (normalDot(oldFace, face) < 0.0)
                face.Reverse();
            kept.push_back(face);
            TopExp::MapShapes(face, TopAbs_EDGE, faceEdges);
        }
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(regions, TopAbs_EDGE, edges);
        for (int i = 1; i <= edges.Extent(); ++i) {
            // Edges that bound no face would be lost if only the faces were taken over.
            if (!faceEdges.Contains(edges(i)))
                kept.push_back(edges(i));
        }
        // With neither faces nor edges, as when only corners remain, the regions are passed on
        // unchanged.
        if (!kept.empty())
            regions = makeCompound(kept);
    }
    output.push_back(regions);
}

TopoDS_Shape junctionCut(const TopoDS_Shape& shape, const TopoDS_Shape& tool)
{
    BRepAlgoAPI_Cut cut;
    if (!runJunctionBoolean(cut, shape, tool))
        throw std::runtime_error("無法驗證移動／複製邊與面的交界；原模型保持不變。");
    return cut.Shape();
}

} // namespace ruvo
