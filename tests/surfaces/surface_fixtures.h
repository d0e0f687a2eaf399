/*
 * Makes Open CASCADE solids, edges, wires, faces and compounds from plain numbers, and turns
 * finished shapes back into areas, volumes, distances, counts or text that an assertion can
 * compare. Larger builders rest on smaller ones, as circleWire wraps circleEdge and rectangleFace
 * fills a polygon, so a change in one reaches the others. No state is kept between calls. A
 * builder that fails shows up as a kernel exception when its result is taken.
 */
#pragma once

// Small shapes built in the tests, and measures a user would check them by.

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "model/records/entity.h"

#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRep_Builder.hxx>
#include <GC_MakeCircle.hxx>
#include <Geom_BSplineSurface.hxx>
#include <GProp_GProps.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <BRepTools.hxx>

#include <sstream>
#include <string>

#include <initializer_list>
#include <vector>

namespace surfaces_test {

// With positive sizes, corner is the corner of lowest coordinates, not the centre: box(100, 100,
// 100, gp_Pnt(50, 0, 0)) spans x from 50 to 150.
inline TopoDS_Shape box(double dx, double dy, double dz, gp_Pnt corner = gp_Pnt(0, 0, 0))
{
    return BRepPrimAPI_MakeBox(corner, dx, dy, dz).Shape();
}

inline TopoDS_Edge line(gp_Pnt a, gp_Pnt b)
{
    return BRepBuilderAPI_MakeEdge(a, b).Edge();
}

// z is added to the centre's own height, so a centre at height 50 with z = 0 gives a ring at 50.
// The full circle is a single closed edge.
inline TopoDS_Edge circleEdge(double radius, double z, gp_Pnt centre = gp_Pnt(0, 0, 0))
{
    const gp_Circ circle(gp_Ax2(gp_Pnt(centre.X(), centre.Y(), centre.Z() + z), gp::DZ()), radius);
    return BRepBuilderAPI_MakeEdge(circle).Edge();
}

inline TopoDS_Wire circleWire(double radius, double z, gp_Pnt centre = gp_Pnt(0, 0, 0))
{
    return BRepBuilderAPI_MakeWire(circleEdge(radius, z, centre)).Wire();
}

inline TopoDS_Wire polygon(std::initializer_list<gp_Pnt> points, bool closed = true)
{
    BRepBuilderAPI_MakePolygon maker;
    for (const gp_Pnt& p : points)
        maker.Add(p);
    // Close adds the edge from the last point back to the first: three points give three edges
    // closed, two left open.
    if (closed)
        maker.Close();
    return maker.Wire();
}

inline TopoDS_Face rectangleFace(double width, double height, double z = 0.0)
{
    return BRepBuilderAPI_MakeFace(
               polygon({gp_Pnt(0, 0, z), gp_Pnt(width, 0, z), gp_Pnt(width, height, z), gp_Pnt(0, height, z)}))
        .Face();
}

// A clamped bicubic patch of 7 × 7 poles, 50 mm apart, standing in the XZ plane from x0.
inline TopoDS_Face standingPatch(double x0 = 0.0)
{
    TColgp_Array2OfPnt poles(1, 7, 1, 7);
    for (int i = 1; i <= 7; ++i)
        for (int j = 1; j <= 7; ++j)
            poles(i, j) = gp_Pnt(x0 + 50.0 * (i - 1), 0.0, 50.0 * (j - 1));
    TColStd_Array1OfReal knots(1, 5);
    TColStd_Array1OfInteger multiplicities(1, 5);
    // Repeating the end knots degree + 1 times pins the patch to its outer poles, so it really
    // spans 300 mm each way. The multiplicities have to total poles + degree + 1, here 4 + 1 + 1 +
    // 1 + 4 = 11 = 7 + 3 + 1, or the surface constructor raises.
    for (int k = 1; k <= 5; ++k) {
        knots(k) = k - 1;
        multiplicities(k) = (k == 1 || k == 5) ? 4 : 1;
    }
    Handle(Geom_BSplineSurface) surface =
        new Geom_BSplineSurface(poles, knots, knots, multiplicities, multiplicities, 3, 3);
    return BRepBuilderAPI_MakeFace(surface, 1e-7).Face();
}

inline TopoDS_Compound compound(const std::vector<TopoDS_Shape>& shapes)
{
    BRep_Builder builder;
    TopoDS_Compound result;
    // A fresh TopoDS_Compound is null, so it needs this call before anything can be added to it.
    builder.MakeCompound(result);
    for (const TopoDS_Shape& shape : shapes)
        builder.Add(result, shape);
    return result;
}

inline std::vector<TopoDS_Shape> faces(const TopoDS_Shape& shape)
{
    // The map keeps one entry per distinct face, whatever its orientation, in the order the shape
    // is explored. It counts from 1, the returned vector from 0.
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, TopAbs_FACE, map);
    std::vector<TopoDS_Shape> list;
    for (int i = 1; i <= map.Extent(); ++i)
        list.push_back(map(i));
    return list;
}

// Shared sub-shapes count once: a box gives 12 edges, although each is reached through two faces.
inline int count(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, type, map);
    return map.Extent();
}

inline double area(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(shape, props);
    return props.Mass();
}

inline double volume(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    // The last argument lets only closed shells contribute, so an open skin does not pass for a
    // solid by reporting some volume.
    BRepGProp::VolumePropertiesGK(shape, props, 1e-8, true);
    return props.Mass();
}

inline double distance(const TopoDS_Shape& a, const TopoDS_Shape& b)
{
    BRepExtrema_DistShapeShape measure(a, b);
    // A failed measurement gives a huge distance, so a test expecting contact or closeness fails
    // instead of reading a false zero.
    return measure.IsDone() ? measure.Value() : 1e100;
}

inline double distance(const gp_Pnt& p, const TopoDS_Shape& shape)
{
    return distance(BRepBuilderAPI_MakeVertex(p).Vertex(), shape);
}

// Area enclosed where the plane z = height cuts the shape.
inline double sectionArea(const TopoDS_Shape& shape, double height)
{
    BRepAlgoAPI_Section section(shape, gp_Pln(gp_Pnt(0, 0, height), gp::DZ()));
    Handle(TopTools_HSequenceOfShape) edges = new TopTools_HSequenceOfShape();
    for (TopExp_Explorer it(section.Shape(), TopAbs_EDGE); it.More(); it.Next())
        edges->Append(it.Current());
    Handle(TopTools_HSequenceOfShape) wires;
    // Edges are chained by end points lying within 1e-4 of each other, not by shared vertices.
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(edges, 1e-4, false, wires);
    double total = 0.0;
    // Taking the absolute value per loop keeps loops of opposite direction from cancelling. No
    // wires, as when the plane misses the shape, gives 0.
    for (int i = 1; !wires.IsNull() && i <= wires->Length(); ++i)
        total += std::abs(area(BRepBuilderAPI_MakeFace(TopoDS::Wire(wires->Value(i)), true).Face()));
    return total;
}

// The B-rep text of a shape, to show an input came back untouched. The
// kernel's bookkeeping flags (free, checked, …) are left out: builders set
// them on the shapes they read, which changes nothing of the geometry.
inline std::string snapshot(const TopoDS_Shape& shape)
{
    std::ostringstream text;
    BRepTools::Write(shape, text);
    std::istringstream lines(text.str());
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        // Flag lines are told by form alone, seven characters of 0 and 1: "0101100" is dropped,
        // while "0 1 0 1" stays because of its spaces.
        const bool flags = line.size() == 7 && line.find_first_not_of("01") == std::string::npos;
        if (!flags)
            kept += line + '\n';
    }
    return kept;
}

inline ruvo::Entity entityOf(const TopoDS_Shape& shape, const QString& name, const QString& parent = {},
                             const std::vector<ruvo::Entity>& entities = {})
{
    return ruvo::makeBrepEntity(shape, name, parent, entities);
}

} // namespace surfaces_test
