/*
 * Maps points and directions through a placement by way of the geometry library's own types.
 */
#include "mesh/workbench/mesh_frame.h"

#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

namespace ruvo {

Vec3 transformPoint(const gp_Trsf& transform, const Vec3& point)
{
    const gp_Pnt p = gp_Pnt(point.x, point.y, point.z).Transformed(transform);
    return {p.X(), p.Y(), p.Z()};
}

Vec3 transformDirection(const gp_Trsf& transform, const Vec3& direction)
{
    // A vector ignores the translation but keeps the scale: under scale 2 a unit direction returns
    // with length 2.
    const gp_Vec v = gp_Vec(direction.x, direction.y, direction.z).Transformed(transform);
    return {v.X(), v.Y(), v.Z()};
}

} // namespace ruvo
