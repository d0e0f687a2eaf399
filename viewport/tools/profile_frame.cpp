/*
 * Sets up drawing frames, builds ellipse faces on them and places new entities in them. The three
 * operations share no state beyond the FaceFrame passed in. makeEllipseFace and placeInFrame hand
 * the frame's axes to the kernel as directions, so they need non-zero axes, which setFrameAxes
 * keeps to by refusing degenerate input.
 */
#include "viewport/tools/profile_frame.h"

#include "geometry/solids/planar_primitives.h"
#include "model/records/entity.h"
#include "model/records/scene_hierarchy.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <GC_MakeEllipse.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>
#include <gp_Elips.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

constexpr double kTiny = 1e-7;

gp_Dir direction(const Vec3& v)
{
    return gp_Dir(v.x, v.y, v.z);
}

} // namespace

void setFrameAxes(FaceFrame& frame, const Vec3& origin, const Vec3& x, const Vec3& y)
{
    if (length(x) <= kTiny || length(y) <= kTiny)
        return;
    const Vec3 xu = x / length(x);
    // Removes the part of y that runs along x. For x = (2, 0, 0) and y = (1, 3, 0) this leaves (0,
    // 3, 0), so the axes become (1, 0, 0) and (0, 1, 0) with normal (0, 0, 1).
    const Vec3 rest = y - dot(y, xu) * xu;
    if (length(rest) <= kTiny)
        return;
    const Vec3 yu = rest / length(rest);
    frame.origin = origin;
    frame.xAxis = xu;
    frame.yAxis = yu;
    frame.normal = cross(xu, yu);
}

TopoDS_Face makeEllipseFace(const FaceFrame& frame, const Vec3& centre, double a, double b)
{
    // The finite test is needed as well, since NaN would pass both comparisons.
    if (!std::isfinite(a) || !std::isfinite(b) || a <= kTiny || b <= kTiny)
        throw std::runtime_error("橢圓需要兩個正數半軸 / Enter two positive ellipse semi-axes");
    const gp_Pnt c(centre.x, centre.y, centre.z);
    if (std::abs(a - b) <= kTiny)
        return TopoDS::Face(makeCircleFace(frame, c, a));
    // The kernel's ellipse runs its major radius along the X direction of its axes.
    const Vec3 major = a >= b ? frame.xAxis : frame.yAxis;
    // gp_Elips requires the major radius to be no smaller than the minor. For a = 2 and b = 5 the
    // major direction is therefore the frame's Y axis, with radii 5 and 2.
    const gp_Ax2 axes(c, direction(frame.normal), direction(major));
    const gp_Elips ellipse(axes, std::max(a, b), std::min(a, b));
    const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(ellipse).Edge();
    const TopoDS_Wire wire = BRepBuilderAPI_MakeWire(edge).Wire();
    BRepBuilderAPI_MakeFace face(gp_Pln(axes), wire, true);
    if (!face.IsDone())
        throw std::runtime_error("橢圓需要兩個正數半軸 / Enter two positive ellipse semi-axes");
    return face.Face();
}

void placeInFrame(Entity& entity, const std::vector<Entity>& entities, const FaceFrame& frame, const Vec3& origin,
                  const QString& context)
{
    const gp_Ax3 axes(gp_Pnt(origin.x, origin.y, origin.z), gp_Dir(frame.normal.x, frame.normal.y, frame.normal.z),
                      gp_Dir(frame.xAxis.x, frame.xAxis.y, frame.xAxis.z));
    gp_Trsf placement;
    // SetTransformation gives the map from world to frame coordinates; the inversion makes it the
    // placement from local to world.
    placement.SetTransformation(axes);
    placement.Invert();
    if (!context.isEmpty())
        placement = worldTransform(entities, context).Inverted() * placement;
    setLocalTransform(entity, placement);
    entity.parentId = context;
}

} // namespace ruvo
