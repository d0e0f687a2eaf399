/*
 * Builds flat faces and arc edges from drawn points. Rectangle and polygon corners are worked out
 * in the frame's 2D coordinates and mapped back to the world, while circles and radius arcs use a
 * kernel circle set on the frame's axes. The three-point arc needs no frame, as its points fix the
 * plane. Results pass through one validity check before they are returned, and bad input throws.
 */
#include "geometry/solids/planar_primitives.h"

#include "geometry/exact/exact_validation.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Dir.hxx>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace ruvo {
namespace {

// Model length at or below which a radius counts as zero; rectangle sides must reach it.
constexpr double kTolerance = 1e-7;

struct Local2d {
    double x;
    double y;
};

Local2d toLocal(const FaceFrame& frame, const gp_Pnt& p)
{
    // Dropping the local z projects the point onto the frame's plane, so corners picked slightly
    // off it still give a flat face.
    const Vec3 local = frame.toLocal(Vec3{p.X(), p.Y(), p.Z()});
    return Local2d{local.x, local.y};
}

gp_Pnt toWorld(const FaceFrame& frame, double x, double y)
{
    const Vec3 w = frame.toWorld(Vec3{x, y, 0.0});
    return gp_Pnt(w.x, w.y, w.z);
}

TopoDS_Shape checked(const TopoDS_Shape& shape)
{
    // The null test comes first so that checkExactShape never receives a null shape.
    if (shape.IsNull() || !checkExactShape(shape))
        throw std::runtime_error("Operation could not produce valid B-Rep geometry");
    return shape;
}

TopoDS_Shape polygonFace(const std::vector<gp_Pnt>& corners)
{
    BRepBuilderAPI_MakePolygon polygon;
    for (const gp_Pnt& p : corners)
        polygon.Add(p);
    // Close adds the edge from the last corner to the first, so callers must not repeat the first
    // corner.
    polygon.Close();
    return BRepBuilderAPI_MakeFace(polygon.Wire(), Standard_False).Face();
}

gp_Ax2 frameAxes(const FaceFrame& frame, const gp_Pnt& centre)
{
    // gp_Dir raises "gp_Dir() - input vector has zero norm" for a zero axis.
    const gp_Dir normal(frame.normal.x, frame.normal.y, frame.normal.z);
    // This axis is where the circle's parameter is 0, and angles grow counterclockwise about the
    // normal. It must not be parallel to the normal, or gp_Ax2 raises.
    const gp_Dir xAxis(frame.xAxis.x, frame.xAxis.y, frame.xAxis.z);
    return gp_Ax2(centre, normal, xAxis);
}

} // namespace

TopoDS_Shape makeRectangleFace(const FaceFrame& frame, const gp_Pnt& cornerA, const gp_Pnt& cornerB)
{
    const Local2d a = toLocal(frame, cornerA);
    const Local2d b = toLocal(frame, cornerB);
    if (std::abs(b.x - a.x) < kTolerance || std::abs(b.y - a.y) < kTolerance)
        throw std::runtime_error("Rectangle has zero area");
    // Sorting makes the drag direction irrelevant: local corners (4, 1) and (1, 3) give (1, 1),
    // (4, 1), (4, 3), (1, 3).
    const double xmin = std::min(a.x, b.x);
    const double xmax = std::max(a.x, b.x);
    const double ymin = std::min(a.y, b.y);
    const double ymax = std::max(a.y, b.y);
    return checked(polygonFace({toWorld(frame, xmin, ymin), toWorld(frame, xmax, ymin), toWorld(frame, xmax, ymax),
                                toWorld(frame, xmin, ymax)}));
}

TopoDS_Shape makeCircleFace(const FaceFrame& frame, const gp_Pnt& centre, double radius)
{
    // Writing the test as a negated comparison also rejects NaN, which fails every ordering.
    if (!std::isfinite(radius) || !(radius > kTolerance))
        throw std::runtime_error("Circle radius must be positive");
    // The centre is used as given, not projected, so the circle lies parallel to the frame through
    // that point.
    const gp_Circ circle(frameAxes(frame, centre), radius);
    const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(circle).Edge();
    const TopoDS_Wire wire = BRepBuilderAPI_MakeWire(edge).Wire();
    return checked(BRepBuilderAPI_MakeFace(wire, Standard_False).Face());
}

TopoDS_Shape makePolygonFace(const FaceFrame& frame, const gp_Pnt& centre, double radius, int sides,
                             double startAngle, bool clockwise)
{
    if (sides < 3 || sides > 128 || !(radius > kTolerance))
        throw std::runtime_error("Polygon needs 3–128 sides and a positive radius");
    const Local2d c = toLocal(frame, centre);
    // The radius reaches to the corners, not the sides. Four sides from angle 0 put corners at 0,
    // 90, 180 and 270 degrees; clockwise visits them as 0, -90, -180, -270.
    const double step = (clockwise ? -2.0 : 2.0) * M_PI / sides;
    std::vector<gp_Pnt> corners;
    corners.reserve(static_cast<size_t>(sides));
    for (int i = 0; i < sides; ++i) {
        const double angle = i * step + startAngle;
        corners.push_back(toWorld(frame, c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)));
    }
    return checked(polygonFace(corners));
}

TopoDS_Shape makeThreePointArc(const gp_Pnt& start, const gp_Pnt& through, const gp_Pnt& end)
{
    GC_MakeArcOfCircle arc(start, through, end);
    if (!arc.IsDone())
        throw std::runtime_error("Arc points must be distinct and non-collinear");
    return checked(BRepBuilderAPI_MakeEdge(arc.Value()).Edge());
}

TopoDS_Shape makeRadiusArc(const FaceFrame& frame, const gp_Pnt& centre, const gp_Pnt& start, const gp_Pnt& end)
{
    const Local2d c = toLocal(frame, centre);
    const Local2d s = toLocal(frame, start);
    const Local2d e = toLocal(frame, end);
    // The start point alone sets the radius; the end point gives just a direction, so the arc may
    // stop short of it or beyond it.
    const double radius = std::hypot(s.x - c.x, s.y - c.y);
    if (!(radius > kTolerance))
        throw std::runtime_error("Arc needs a radius");
    const double a0 = std::atan2(s.y - c.y, s.x - c.x);
    double a1 = std::atan2(e.y - c.y, e.x - c.x);
    // Keeps the sweep counterclockwise, above 0 and up to a full turn. From 90 to 0 degrees the
    // end becomes 360, a sweep of 270; equal directions give a whole circle.
    while (a1 <= a0)
        a1 += 2.0 * M_PI;
    const gp_Circ circle(frameAxes(frame, centre), radius);
    return checked(BRepBuilderAPI_MakeEdge(circle, a0, a1).Edge());
}

} // namespace ruvo
