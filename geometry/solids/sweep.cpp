/*
 * Turns a planar face and a set of path edges into a swept solid. The path edges are chained into
 * one wire, the wire is turned to start at the end nearer the face's centroid, and the face is
 * moved to stand square on that start. Its outer wire is then swept into a solid, and inner wires
 * are swept the same way and subtracted. The order matters: alignment needs the vertex and tangent
 * of the wire after any reversal, and the sweep needs the moved face. Refusals are thrown as
 * std::runtime_error.
 */
#include "geometry/solids/sweep.h"

#include "geometry/exact/exact_validation.h"
#include "geometry/exact/face_frame.h"
#include "geometry/exact/subshape_lookup.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Quaternion.hxx>

#include <list>
#include <stdexcept>

namespace ruvo {
namespace {

const char* kInvalid = "Operation could not produce valid B-Rep geometry";

} // namespace

TopoDS_Shape buildPathWire(const std::vector<TopoDS_Shape>& shapes, bool closedFace)
{
    std::list<TopoDS_Edge> remaining;
    for (const TopoDS_Shape& shape : shapes) {
        if (shape.IsNull())
            continue;
        for (TopExp_Explorer it(shape, TopAbs_EDGE); it.More(); it.Next())
            remaining.push_back(TopoDS::Edge(it.Current()));
    }
    if (remaining.empty())
        throw std::runtime_error("Select path edges");

    BRepBuilderAPI_MakeWire current(remaining.front());
    remaining.pop_front();
    // The edges may come in any order, so the scan restarts after each join. With A-B, C-D and
    // B-C, the first pass skips C-D and takes B-C, and the next pass takes C-D. Each attempt runs
    // on a trial copy because a failed Add leaves the builder not done, which would spoil the wire
    // built so far.
    while (!remaining.empty()) {
        bool joined = false;
        for (auto it = remaining.begin(); it != remaining.end(); ++it) {
            BRepBuilderAPI_MakeWire trial(current.Wire());
            trial.Add(*it);
            if (trial.IsDone()) {
                current = trial;
                remaining.erase(it);
                joined = true;
                break;
            }
        }
        if (!joined)
            throw std::runtime_error("Path edges must form one continuous unbranched wire");
    }
    const TopoDS_Wire wire = current.Wire();

    TopTools_IndexedDataMapOfShapeListOfShape vertexEdges;
    // MakeWire accepts an edge that meets the wire at an inner vertex, so a fork gets through the
    // loop above. Counting edges per vertex finds it: three edges at one vertex is a branch. They
    // are counted as distinct because a closed edge can be listed twice under its single vertex.
    TopExp::MapShapesAndAncestors(wire, TopAbs_VERTEX, TopAbs_EDGE, vertexEdges);
    for (int i = 1; i <= vertexEdges.Extent(); ++i) {
        TopTools_IndexedMapOfShape distinct;
        for (const TopoDS_Shape& edge : vertexEdges(i))
            distinct.Add(edge);
        if (distinct.Extent() > 2)
            throw std::runtime_error("路徑有分叉：請只選一條連續、沒有分支的路徑。");
    }

    if (closedFace) {
        if (!BRep_Tool::IsClosed(wire))
            throw std::runtime_error("Loop is not closed");
        // Standard_True restricts MakeFace to planar surfaces, so a closed loop that is not flat
        // gives no face.
        const TopoDS_Shape face = BRepBuilderAPI_MakeFace(wire, Standard_True).Shape();
        if (face.IsNull() || !checkExactShape(face))
            throw std::runtime_error(kInvalid);
        return face;
    }
    if (wire.IsNull() || !checkExactShape(wire))
        throw std::runtime_error(kInvalid);
    return wire;
}

PathStart pathStart(TopoDS_Wire& path, const gp_Pnt& reference)
{
    TopoDS_Vertex first;
    TopoDS_Vertex last;
    TopExp::Vertices(path, first, last);
    // A closed wire has the same first and last vertex, so there is no nearer end and its
    // direction is left as it is.
    if (!first.IsNull() && !last.IsNull() && !first.IsSame(last)) {
        const double toFirst = reference.Distance(BRep_Tool::Pnt(first));
        const double toLast = reference.Distance(BRep_Tool::Pnt(last));
        if (toLast < toFirst)
            path.Reverse();
    }

    BRepTools_WireExplorer explorer(path);
    if (!explorer.More())
        throw std::runtime_error("請揀有端點嘅連續路線 / Select a connected path with a usable start");
    const TopoDS_Edge& edge = explorer.Current();
    BRepAdaptor_Curve curve(edge);
    // A reversed edge is travelled from its last parameter to its first, so the start point is
    // read at the last parameter and the derivative, which follows the growing parameter, is
    // flipped.
    const bool reversed = edge.Orientation() == TopAbs_REVERSED;
    gp_Pnt point;
    gp_Vec derivative;
    curve.D1(reversed ? curve.LastParameter() : curve.FirstParameter(), point, derivative);
    if (reversed)
        derivative.Reverse();
    const TopoDS_Vertex vertex = TopExp::FirstVertex(edge, Standard_True);
    if (vertex.IsNull() || derivative.Magnitude() <= 1e-7)
        throw std::runtime_error("路線端點方向唔清楚 / The path has no usable tangent at its start");
    derivative /= derivative.Magnitude();
    return PathStart{vertex, Vec3{derivative.X(), derivative.Y(), derivative.Z()}};
}

gp_Trsf alignProfileToPath(const PathStart& start, const gp_Pnt& reference, gp_Vec& normal)
{
    const gp_Vec tangent(start.tangent.x, start.tangent.y, start.tangent.z);
    // Picks the side of the profile that faces along the path, which keeps the rotation below at
    // 90 degrees or less.
    if (normal.Dot(tangent) < 0.0)
        normal.Reverse();
    normal.Normalize();

    const gp_Pnt startPoint = BRep_Tool::Pnt(start.vertex);
    // Still the identity here. The test that follows measures the offset along the tangent alone,
    // so a profile standing sideways of the start point keeps that offset.
    gp_Trsf transform;
    // A profile already square to the path in the start plane is swept where it stands.
    if (normal.Crossed(tangent).Magnitude() <= 1e-7
        && std::abs(gp_Vec(startPoint, reference).Dot(tangent)) <= 1e-7)
        return transform;

    // The rotation turns about the origin and so carries the reference point away; the translation
    // then brings it to the start. With normal Z, tangent X and reference (1,0,0), the rotated
    // point is (0,0,-1); for a start at (5,0,0) the translation is (5,0,1), which lands it there.
    gp_Quaternion rotation;
    rotation.SetRotation(normal, tangent);
    transform.SetRotation(rotation);
    const gp_Pnt rotated = reference.Transformed(transform);
    transform.SetTranslationPart(gp_Vec(rotated, startPoint) + transform.TranslationPart());
    return transform;
}

TopoDS_Shape sweepProfileWire(const TopoDS_Wire& path, const TopoDS_Vertex& start, const TopoDS_Wire& profile)
{
    BRepOffsetAPI_MakePipeShell pipe(path);
    pipe.SetMode(Standard_False);
    pipe.SetTransitionMode(BRepBuilderAPI_RightCorner);
    // Both flags are off, so the pipe neither moves the profile to touch the path nor turns it
    // square to it. The caller must have placed it already.
    pipe.Add(profile, start, Standard_False, Standard_False);
    pipe.Build();
    if (!pipe.IsDone()) {
        switch (pipe.GetStatus()) {
        case BRepBuilderAPI_PlaneNotIntersectGuide:
            throw std::runtime_error("沿路掃掠失敗：截面平面沒有與路徑相交。 / The section plane does not intersect the path.");
        case BRepBuilderAPI_ImpossibleContact:
            throw std::runtime_error("沿路掃掠失敗：請檢查轉彎及截面大小。 / Check the bends and profile size.");
        default:
            throw std::runtime_error("未能沿路掃掠。請檢查路線嘅連接及轉彎位置。 / Check the path joins and bends.");
        }
    }
    if (!pipe.MakeSolid())
        throw std::runtime_error("掃掠未能封成實體，請用封閉截面。 / Use a closed profile to make a solid.");
    const TopoDS_Shape shape = pipe.Shape();
    if (shape.IsNull() || !checkExactShape(shape))
        throw std::runtime_error(kInvalid);
    return shape;
}

TopoDS_Shape sweepAlongPath(const TopoDS_Shape& profile, const std::vector<TopoDS_Shape>& path)
{
    const TopoDS_Face face = TopoDS::Face(subShape(profile, TopAbs_FACE, 1));
    TopoDS_Wire wire = TopoDS::Wire(buildPathWire(path, false));

    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    const gp_Pnt centroid = props.CentreOfMass();
    const FaceFrame frame = planarFaceFrame(face, Vec3{});
    gp_Vec normal(frame.normal.x, frame.normal.y, frame.normal.z);

    const PathStart start = pathStart(wire, centroid);
    const gp_Trsf transform = alignProfileToPath(start, centroid, normal);
    // The alignment is applied to the whole face, so outer wire and holes keep their relative
    // position.
    const TopoDS_Face moved = TopoDS::Face(BRepBuilderAPI_Transform(face, transform, Standard_True).Shape());

    const TopoDS_Wire outer = BRepTools::OuterWire(moved);
    TopoDS_Shape result = sweepProfileWire(wire, start.vertex, outer);
    for (TopExp_Explorer it(moved, TopAbs_WIRE); it.More(); it.Next()) {
        if (it.Current().IsSame(outer))
            continue;
        const TopoDS_Shape hole = sweepProfileWire(wire, start.vertex, TopoDS::Wire(it.Current()));
        BRepAlgoAPI_Cut cut(result, hole);
        // A failed cut becomes a null shape so that the check below refuses it together with
        // invalid results.
        result = cut.IsDone() ? cut.Shape() : TopoDS_Shape();
        if (result.IsNull() || !checkExactShape(result))
            throw std::runtime_error(kInvalid);
    }
    return result;
}

} // namespace ruvo
