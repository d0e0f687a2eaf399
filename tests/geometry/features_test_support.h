/*
 * Gives the geometry tests short builders for shapes, measures to check results with, and lookups
 * that turn a position into a sub-shape number. A typical test builds an input with box, segment
 * or polyline, finds the edge or face it wants with edgeAt or faceAt, calls the code under test
 * and measures the answer. The numbers are 1-based positions in the map filled by
 * TopExp::MapShapes, and 0 means nothing was found. They hold for the shape they were looked up
 * in, so look them up again after an edit.
 */
#pragma once

#include "tests/support/shape_measures.h"

#include "tests/support/error_text.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pnt.hxx>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace features_test {

using varno_test::errorOf;

using varno_test::count;

using varno_test::area;

// The mass at unit density is the volume.
inline double volume(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props);
    return props.Mass();
}

// Suited to edges and wires. On a solid an edge shared by two faces counts twice: a 10 mm cube
// gives 240, not 120.
inline double length(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::LinearProperties(shape, props);
    return props.Mass();
}

// Edges of the shape whose curve is of the given type.
inline int countCurves(const TopoDS_Shape& shape, GeomAbs_CurveType type)
{
    int n = 0;
    // The map keeps an edge shared by two faces once, so it is counted once.
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i)
        n += BRepAdaptor_Curve(TopoDS::Edge(edges(i))).GetType() == type;
    return n;
}

// One corner sits at the origin and the box grows along +x, +y and +z, so box(100, 100, 50) has
// its top at z = 50.
inline TopoDS_Shape box(double dx, double dy, double dz)
{
    return BRepPrimAPI_MakeBox(dx, dy, dz).Shape();
}

// Both vertices are new, so two segments that meet at a point do not share a vertex there.
// Coincident points make no edge, and Edge() then throws.
inline TopoDS_Edge segment(const gp_Pnt& a, const gp_Pnt& b)
{
    return BRepBuilderAPI_MakeEdge(a, b).Edge();
}

// Neighbouring edges share their vertex. With closed set, an edge from the last point back to the
// first is added, so the first point must not be repeated: four points give four edges.
inline TopoDS_Wire polyline(std::initializer_list<gp_Pnt> points, bool closed)
{
    BRepBuilderAPI_MakePolygon polygon;
    for (const gp_Pnt& p : points)
        polygon.Add(p);
    if (closed)
        polygon.Close();
    return polygon.Wire();
}

// Rectangle face in the z = 0 plane, normal +z.
inline TopoDS_Face rectangle(double x0, double y0, double x1, double y1)
{
    return BRepBuilderAPI_MakeFace(
               polyline({gp_Pnt(x0, y0, 0), gp_Pnt(x1, y0, 0), gp_Pnt(x1, y1, 0), gp_Pnt(x0, y1, 0)}, true), true)
        .Face();
}

// The rectangle with a rectangular hole.
inline TopoDS_Face rectangleWithHole(double x0, double y0, double x1, double y1, double hx0, double hy0, double hx1,
                                     double hy1)
{
    BRepBuilderAPI_MakeFace maker(rectangle(x0, y0, x1, y1));
    // The hole runs clockwise seen from +z, against the outline's counter-clockwise order, so that
    // the material lies outside it.
    TopoDS_Wire hole =
        polyline({gp_Pnt(hx0, hy0, 0), gp_Pnt(hx0, hy1, 0), gp_Pnt(hx1, hy1, 0), gp_Pnt(hx1, hy0, 0)}, true);
    maker.Add(hole);
    return maker.Face();
}

// Groups the shapes without joining them. The order of the list sets the order in which MapShapes
// numbers their edges and faces.
inline TopoDS_Compound compound(std::initializer_list<TopoDS_Shape> shapes)
{
    BRep_Builder builder;
    TopoDS_Compound result;
    builder.MakeCompound(result);
    for (const TopoDS_Shape& s : shapes)
        builder.Add(result, s);
    return result;
}

// The shape with its faces divided by the given edges (general fuse).
inline TopoDS_Shape splitBy(const TopoDS_Shape& shape, std::initializer_list<TopoDS_Shape> tools)
{
    // Arguments are what gets divided. Tools only cut, and do not appear in the result.
    BRepAlgoAPI_Splitter splitter;
    TopTools_ListOfShape arguments;
    arguments.Append(shape);
    TopTools_ListOfShape toolList;
    for (const TopoDS_Shape& t : tools)
        toolList.Append(t);
    splitter.SetArguments(arguments);
    splitter.SetTools(toolList);
    splitter.Build();
    if (!splitter.IsDone())
        throw std::runtime_error("split failed");
    TopoDS_Shape result = splitter.Shape();
    // A single argument comes back wrapped in a compound.
    if (result.ShapeType() == TopAbs_COMPOUND && count(result, TopAbs_SOLID) == 1)
        result = TopExp_Explorer(result, TopAbs_SOLID).Current();
    return result;
}

// 1-based index of the sub-shape of the type that satisfies the predicate.
template <typename P>
int indexOf(const TopoDS_Shape& shape, TopAbs_ShapeEnum type, P&& predicate)
{
    // MapShapes numbers distinct sub-shapes in the order they are first met. When several satisfy
    // the predicate, the lowest number wins.
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, type, map);
    for (int i = 1; i <= map.Extent(); ++i)
        if (predicate(map(i)))
            return i;
    return 0;
}

// Taken at the middle parameter, which is the middle of the length on lines and circular arcs but
// need not be on a spline.
inline gp_Pnt midpoint(const TopoDS_Shape& edge)
{
    BRepAdaptor_Curve curve(TopoDS::Edge(edge));
    return curve.Value(0.5 * (curve.FirstParameter() + curve.LastParameter()));
}

// Weighted by area, so on a face with a hole the point can fall inside the hole.
inline gp_Pnt centroid(const TopoDS_Shape& face)
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    return props.CentreOfMass();
}

// 1-based edge number whose midpoint is at p (0 when none).
inline int edgeAt(const TopoDS_Shape& shape, const gp_Pnt& p)
{
    return indexOf(shape, TopAbs_EDGE, [&](const TopoDS_Shape& e) { return midpoint(e).Distance(p) < 1e-6; });
}

// 1-based face number whose area centroid is at p (0 when none).
inline int faceAt(const TopoDS_Shape& shape, const gp_Pnt& p)
{
    return indexOf(shape, TopAbs_FACE, [&](const TopoDS_Shape& f) { return centroid(f).Distance(p) < 1e-6; });
}

}  // namespace features_test
