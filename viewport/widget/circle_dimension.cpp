/*
 * Turns a picked circular edge into the two points a dimension needs, by reading the circle from
 * the edge's curve and evaluating that curve halfway along its parameter range. The points lie one
 * radius apart.
 */
#include "viewport/widget/circle_dimension.h"

#include "geometry/exact/subshape_lookup.h"

#include <BRepAdaptor_Curve.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Circ.hxx>

#include <stdexcept>

namespace ruvo {

std::pair<Vec3, Vec3> circleDimensionPoints(const TopoDS_Shape& shape, int edgeIndex)
{
    const TopoDS_Shape edge = subShape(shape, TopAbs_EDGE, edgeIndex);
    if (edge.IsNull() || edge.ShapeType() != TopAbs_EDGE)
        throw std::runtime_error("Pick a circular edge for radius / diameter");
    const BRepAdaptor_Curve curve(TopoDS::Edge(edge));
    if (curve.GetType() != GeomAbs_Circle)
        throw std::runtime_error("Select a circle or arc edge");
    const gp_Pnt centre = curve.Circle().Location();
    // An arc running from 0 to 90° is measured at 45°; a full circle is measured opposite its
    // start point.
    const gp_Pnt middle = curve.Value((curve.FirstParameter() + curve.LastParameter()) * 0.5);
    return {Vec3{centre.X(), centre.Y(), centre.Z()}, Vec3{middle.X(), middle.Y(), middle.Z()}};
}

} // namespace ruvo
