/*
 * Rounds corners of a flat face within its plane and rebuilds the face, working on a deep copy so
 * the input keeps its geometry. Each wire, outline or hole, becomes a temporary face of its own;
 * its corners are found by counting chosen edges at each vertex, and a 2D fillet runs on that face
 * when there are some. The resulting wires, rounded or not, are then joined into one new face on
 * the same plane. A failure at any corner or check throws, so the caller never receives a partly
 * rounded face.
 */
#include "geometry/solids/face_fillet.h"

#include "geometry/solids/wire_fillet.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepFilletAPI_MakeFillet2d.hxx>
#include <BRepTools.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pln.hxx>

#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace ruvo {
namespace {

int wireCount(const TopoDS_Shape& face)
{
    TopTools_IndexedMapOfShape wires;
    TopExp::MapShapes(face, TopAbs_WIRE, wires);
    return wires.Extent();
}

} // namespace

TopoDS_Shape filletPlanarFace(const TopoDS_Shape& face, double radius, const TopTools_IndexedMapOfShape& selected,
                              bool wholeFace)
{
    BRepBuilderAPI_Copy copier(face, Standard_True, Standard_False);
    // Wire directions below are judged on a forward face; the input's own orientation goes back on
    // after the rebuild.
    const TopoDS_Face copy = TopoDS::Face(copier.Shape().Oriented(TopAbs_FORWARD));
    BRepAdaptor_Surface surface(copy, Standard_True);
    if (surface.GetType() != GeomAbs_Plane)
        throw std::runtime_error("平面圓角需要平面輪廓；曲面請選取相鄰面的角邊。");
    const gp_Pln plane = surface.Plane();

    TopTools_IndexedMapOfShape ownEdges;
    TopExp::MapShapes(face, TopAbs_EDGE, ownEdges);
    TopTools_IndexedMapOfShape selection;
    for (int i = 1; i <= selected.Extent(); ++i) {
        // The selection may hold edges of other shapes. Those of this face are translated to their
        // copies, because the wires below consist of copied edges.
        if (!ownEdges.Contains(selected(i)))
            continue;
        const TopTools_ListOfShape& modified = copier.Modified(selected(i));
        for (const TopoDS_Shape& shape : modified)
            selection.Add(shape);
    }

    const TopoDS_Wire outer = BRepTools::OuterWire(copy);
    TopoDS_Wire newOuter;
    std::vector<TopoDS_Wire> newHoles;
    int filleted = 0;
    for (TopExp_Explorer wires(copy, TopAbs_WIRE); wires.More(); wires.Next()) {
        TopoDS_Wire w = TopoDS::Wire(wires.Current());
        const bool isOutline = w.IsSame(outer);
        // A hole's wire runs opposite to the outline, so it is reversed to enclose a finite region
        // and can be filleted in the same way.
        const TopoDS_Wire own = isOutline ? w : TopoDS::Wire(w.Reversed());
        const TopoDS_Face wireFace = BRepBuilderAPI_MakeFace(plane, own, Standard_True).Face();

        TopTools_IndexedMapOfShape vertices;
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(wireFace, TopAbs_VERTEX, vertices);
        TopExp::MapShapes(wireFace, TopAbs_EDGE, edges);
        // Chosen edges per vertex number. With two adjacent sides of a square chosen, their shared
        // vertex gets 2 and the far ends get 1, so one corner is rounded.
        std::map<int, int> tally;
        for (int e = 1; e <= edges.Extent(); ++e) {
            if (!wholeFace && !selection.Contains(edges(e)))
                continue;
            // The map holds a shared end once, so a full circle adds 1 to its single vertex and
            // cannot pass for a corner.
            TopTools_IndexedMapOfShape ends;
            TopExp::MapShapes(edges(e), TopAbs_VERTEX, ends);
            for (int v = 1; v <= ends.Extent(); ++v)
                ++tally[vertices.FindIndex(ends(v))];
        }
        TopTools_IndexedDataMapOfShapeListOfShape vertexEdges;
        TopExp::MapShapesAndAncestors(wireFace, TopAbs_VERTEX, TopAbs_EDGE, vertexEdges);
        std::set<int> corners;
        for (const auto& [vertexNumber, count] : tally) {
            if (count < 2 || vertexNumber == 0)
                continue;
            TopTools_IndexedMapOfShape meeting;
            for (const TopoDS_Shape& edge : vertexEdges.FindFromKey(vertices(vertexNumber)))
                meeting.Add(edge);
            // A corner where a line meets an arc stays sharp, even in whole-face mode.
            bool straight = meeting.Extent() == 2;
            for (int m = 1; m <= meeting.Extent() && straight; ++m)
                straight = BRepAdaptor_Curve(TopoDS::Edge(meeting(m))).GetType() == GeomAbs_Line;
            if (straight)
                corners.insert(vertexNumber);
        }

        if (!corners.empty()) {
            BRepFilletAPI_MakeFillet2d fillet(wireFace);
            for (int vertexNumber : corners) {
                if (fillet.AddFillet(TopoDS::Vertex(vertices(vertexNumber)), radius).IsNull())
                    throw std::runtime_error("圓角半徑太大或角位不適用；原模型保留。");
            }
            fillet.Build();
            if (!fillet.IsDone())
                throw std::runtime_error("未能建立平面圓角；原模型保留。");
            const TopoDS_Shape result = checkFilletResult(fillet.Shape());
            TopTools_IndexedMapOfShape resultFaces;
            TopExp::MapShapes(result, TopAbs_FACE, resultFaces);
            // The new wire is read from one face, so a result split into several would lose part
            // of the contour.
            if (resultFaces.Extent() != 1)
                throw std::runtime_error("圓角輪廓有誤，原模型保留。");
            const TopoDS_Wire rounded = BRepTools::OuterWire(TopoDS::Face(resultFaces(1)));
            // A rounded hole is turned back to the direction an inner wire needs in the final
            // face.
            w = isOutline ? rounded : TopoDS::Wire(rounded.Reversed());
            ++filleted;
        }
        if (isOutline)
            newOuter = w;
        else
            newHoles.push_back(w);
    }
    // This counts changed wires, not corners. Finding nothing to round is an error, not an
    // unchanged face.
    if (filleted == 0)
        throw std::runtime_error("請選相鄰的兩條直邊，或一個完整平面輪廓。");

    BRepBuilderAPI_MakeFace builder(plane, newOuter, Standard_True);
    for (const TopoDS_Wire& hole : newHoles)
        builder.Add(hole);
    if (!builder.IsDone())
        throw std::runtime_error("圓角後未能重建含孔平面；原模型保留。");
    TopoDS_Shape rebuilt = builder.Face();
    rebuilt.Orientation(face.Orientation());
    if (wireCount(rebuilt) != wireCount(face))
        throw std::runtime_error("圓角結果遺失孔洞，操作已取消。");
    return checkFilletResult(rebuilt);
}

} // namespace ruvo
