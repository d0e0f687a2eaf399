/*
 * Moves part of a shape by reducing any selection to the vertices it covers. Each selected vertex
 * gets a target point, edges and faces whose whole boundary moves are transformed as they are, and
 * rebuildVertices assembles the result from these numbered maps. A selection that covers every
 * vertex skips this and transforms the shape at once.
 */
#include "geometry/topology/subshape_transforms.h"

#include "geometry/exact/exact_validation.h"
#include "geometry/exact/general_transform.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/topology/vertex_rebuild.h"

#include <BRepBuilderAPI_Transform.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Trsf.hxx>

#include <map>
#include <stdexcept>

namespace ruvo {

namespace {

constexpr const char* kEditRefusal = "幾何編輯無效：面相交、邊界未閉合或退化；原模型保持不變。";

gp_Pnt transformedPoint(const gp_GTrsf& transform, const gp_Pnt& point)
{
    gp_XYZ p = transform.VectorialPart() * point.XYZ();
    // Outside gp_Other the scale is stored apart from the matrix and has to be multiplied in. With
    // an identity matrix, scale 2 and translation (1, 0, 0), the point (3, 0, 0) becomes (6, 0, 0)
    // and then (7, 0, 0).
    if (transform.Form() != gp_Other) {
        const double scale = transform.Trsf().ScaleFactor();
        if (scale != 1.0)
            p *= scale;
    }
    p += transform.TranslationPart();
    return gp_Pnt(p);
}

bool allVerticesIn(const TopoDS_Shape& shape, const TopTools_IndexedMapOfShape& selected)
{
    for (TopExp_Explorer it(shape, TopAbs_VERTEX); it.More(); it.Next()) {
        if (!selected.Contains(it.Current()))
            return false;
    }
    return true;
}

} // namespace

TopoDS_Shape applyGeneralTransform(const gp_GTrsf& transform, const TopoDS_Shape& shape)
{
    // gp_Trsf can hold only similarities, so a gp_Other transform cannot take the path below.
    if (transform.Form() == gp_Other)
        return generalTransformShape(shape, transform);
    BRepBuilderAPI_Transform builder(shape, transform.Trsf(), Standard_True);
    return builder.Shape();
}

TopoDS_Shape transformSubShapes(const TopoDS_Shape& shape, const SubShapeSelection& selection,
                                const gp_GTrsf& transform)
{
    TopTools_IndexedMapOfShape vertices;
    TopTools_IndexedMapOfShape edges;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    TopExp::MapShapes(shape, TopAbs_FACE, faces);

    TopTools_IndexedMapOfShape selected;
    for (const auto& [type, index] : selection) {
        const TopoDS_Shape sub = subShape(shape, static_cast<TopAbs_ShapeEnum>(type), index);
        // The map ignores orientation and repeats, so a vertex shared by several selected parts
        // moves once.
        TopExp::MapShapes(sub, TopAbs_VERTEX, selected);
    }

    std::map<int, gp_Pnt> vertexTargets;
    for (int i = 1; i <= selected.Extent(); ++i) {
        const TopoDS_Vertex vertex = TopoDS::Vertex(selected(i));
        vertexTargets[vertices.FindIndex(vertex)] = transformedPoint(transform, BRep_Tool::Pnt(vertex));
    }

    if (selected.Extent() == vertices.Extent()) {
        const TopoDS_Shape result = applyGeneralTransform(transform, shape);
        if (result.IsNull() || !checkExactShape(result))
            throw std::runtime_error(kEditRefusal);
        return result;
    }

    // Moving the top face of a box selects 4 of 8 vertices: the face and its 4 edges are replaced,
    // while the 4 upright edges have one end selected and are left to rebuildVertices.
    std::map<int, TopoDS_Edge> edgeReplacements;
    if (!selected.IsEmpty()) {
        for (int e = 1; e <= edges.Extent(); ++e) {
            if (allVerticesIn(edges(e), selected))
                edgeReplacements[e] = TopoDS::Edge(applyGeneralTransform(transform, edges(e)));
        }
    }
    std::map<int, TopoDS_Face> faceReplacements;
    for (int f = 1; f <= faces.Extent(); ++f) {
        bool whole = true;
        for (TopExp_Explorer it(faces(f), TopAbs_EDGE); it.More() && whole; it.Next())
            whole = edgeReplacements.count(edges.FindIndex(it.Current())) != 0;
        if (whole)
            faceReplacements[f] = TopoDS::Face(applyGeneralTransform(transform, faces(f)));
    }
    return rebuildVertices(shape, vertexTargets, edgeReplacements, faceReplacements);
}

} // namespace ruvo
