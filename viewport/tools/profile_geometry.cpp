/*
 * Turns a stroke's start point, cursor and typed values into profile geometry. tiltedProfileFrame
 * can first lean the drawing frame towards a cursor off its plane, profileEndPoint settles where
 * the stroke ends, and profileShape builds the edge or face between the two points.
 * freeRectangleEntity instead stores a rectangle as width, depth and placement. The functions keep
 * no state, so the same frame must be passed to the steps of one stroke for their local
 * coordinates to agree.
 */
#include "viewport/tools/profile_geometry.h"

#include "geometry/solids/planar_primitives.h"
#include "viewport/tools/tool_kind.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <TopoDS_Edge.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

constexpr double kTiny = 1e-7;

gp_Pnt point(const Vec3& v)
{
    return gp_Pnt(v.x, v.y, v.z);
}

Vec3 unit(const Vec3& v)
{
    return v / length(v);
}

// Keeps the direction of x exactly and uses y only to choose the plane and side. For x = (1, 0, 0)
// and y = (1, 1, 1) the Y axis becomes (0, 0.707, 0.707). Parallel or zero inputs would divide by
// zero in unit, so callers must exclude them.
FaceFrame frameAt(const Vec3& origin, const Vec3& x, const Vec3& y)
{
    FaceFrame frame;
    frame.origin = origin;
    frame.xAxis = unit(x);
    const Vec3 n = cross(frame.xAxis, y);
    frame.normal = unit(n);
    frame.yAxis = cross(frame.normal, frame.xAxis);
    return frame;
}

} // namespace

FaceFrame tiltedProfileFrame(int tool, const FaceFrame& frame, const Vec3& start, const Vec3& cursor)
{
    const Vec3 d = cursor - start;
    // A cursor in the plane needs no tilt. Past this test d is longer than kTiny, so the division
    // by dot(d, d) below is sound.
    if (std::abs(dot(d, frame.normal)) <= kTiny)
        return frame;
    const Tool kind = static_cast<Tool>(tool);
    if (kind == Tool::Rectangle || kind == Tool::Board) {
        // Keeps the X side in the plane and lets the other rise to the cursor. With world-aligned
        // axes, d = (3, 2, 4) gives sides of 3 and 4.47, the length of (0, 2, 4).
        if (std::abs(dot(d, frame.xAxis)) > kTiny)
            return frameAt(start, frame.xAxis, d - dot(d, frame.xAxis) * frame.xAxis);
        // With no extent along X that rectangle would have no width, so Y becomes the first side:
        // d = (0, 2, 4) gives 2 by 4.
        if (std::abs(dot(d, frame.yAxis)) > kTiny)
            return frameAt(start, frame.yAxis, d - dot(d, frame.yAxis) * frame.yAxis);
        // The cursor is straight above or below the start. An X axis halfway between the normal
        // and the old X makes d the diagonal of a square: a height of 4 gives sides of 2.83.
        return frameAt(start, (frame.normal + frame.xAxis) / std::sqrt(2.0), d);
    }
    if (kind == Tool::Circle || kind == Tool::Polygon) {
        // The old normal without its part along d, so the circle's plane contains the cursor and
        // leans no more than it must. It vanishes when d runs along the normal, and the old Y axis
        // then serves as normal.
        Vec3 v = frame.normal - (dot(d, frame.normal) / dot(d, d)) * d;
        if (length(v) <= kTiny)
            v = frame.yAxis;
        return frameAt(start, d, cross(v, d));
    }
    return frame;
}

Vec3 profileEndPoint(int tool, const FaceFrame& frame, const Vec3& start, const Vec3& cursor,
                     const std::optional<std::vector<double>>& typed)
{
    if (!typed || typed->empty())
        return cursor;
    const std::vector<double>& q = *typed;
    const Vec3 l0 = frame.toLocal(start);
    const Vec3 toward = cursor - start;
    // A cursor still on the start point gives no direction, so typed lengths and radii then run
    // along the frame's X axis.
    const Vec3 u = length(toward) < kTiny ? frame.xAxis : unit(toward);
    switch (static_cast<Tool>(tool)) {
    case Tool::Line:
        if (q.size() == 1)
            return start + q[0] * u;
        return frame.toWorld({l0.x + q[0], l0.y + q[1], l0.z + (q.size() == 3 ? q[2] : 0.0)});
    case Tool::Rectangle:
        if (q.size() != 2)
            throw std::runtime_error("Rectangle needs width, depth");
        // Typed sizes are signed offsets along the frame axes: from local (1, 2), the values 4 and
        // -3 end at (5, -1).
        return frame.toWorld({l0.x + q[0], l0.y + q[1], l0.z});
    case Tool::Board:
        // The optional thickness is accepted but does not affect the end point.
        if (q.size() != 2 && q.size() != 3)
            throw std::runtime_error("Board needs width, depth, and optional thickness");
        return frame.toWorld({l0.x + q[0], l0.y + q[1], l0.z});
    case Tool::Circle:
    case Tool::Polygon:
        if (q.size() != 1)
            throw std::runtime_error("Enter radius");
        // Keeps the cursor's direction, which profileShape uses to turn a polygon. Towards (3, 4,
        // 0), radius 10 ends at start + (6, 8, 0).
        return start + q[0] * u;
    default:
        return cursor;
    }
}

TopoDS_Shape profileShape(int tool, const FaceFrame& frame, const Vec3& start, const Vec3& end, int polygonSides)
{
    switch (static_cast<Tool>(tool)) {
    case Tool::Line:
        if (length(end - start) < kTiny)
            throw std::runtime_error("Line is too short");
        return BRepBuilderAPI_MakeEdge(point(start), point(end)).Edge();
    case Tool::Rectangle:
        return makeRectangleFace(frame, point(start), point(end));
    case Tool::Circle:
        return makeCircleFace(frame, point(start), length(end - start));
    case Tool::Polygon: {
        const Vec3 a = frame.toLocal(start);
        const Vec3 b = frame.toLocal(end);
        // The angle is measured in frame coordinates, from X towards Y: a local offset of (0, 5)
        // gives radius 5 and a quarter turn.
        return makePolygonFace(frame, point(start), length(end - start), polygonSides,
                               std::atan2(b.y - a.y, b.x - a.x), false);
    }
    default:
        throw std::runtime_error("This tool draws no profile");
    }
}

QString profileLabel(int tool)
{
    switch (static_cast<Tool>(tool)) {
    case Tool::Line: return QStringLiteral("Line");
    case Tool::Rectangle: return QStringLiteral("Rectangle");
    case Tool::Circle: return QStringLiteral("Circle");
    case Tool::Ellipse: return QStringLiteral("Ellipse");
    case Tool::Polygon: return QStringLiteral("Polygon");
    case Tool::Arc: return QStringLiteral("Arc");
    case Tool::Board: return QStringLiteral("Draw board");
    default: return QString();
    }
}

} // namespace ruvo

#include "model/records/entity.h"
#include "model/records/scene_hierarchy.h"

#include <QUuid>

#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>

namespace ruvo {

Entity freeRectangleEntity(const FaceFrame& frame, const Vec3& start, const Vec3& end)
{
    const Vec3 a = frame.toLocal(start);
    const Vec3 b = frame.toLocal(end);
    const double width = std::abs(b.x - a.x);
    const double depth = std::abs(b.y - a.y);
    // Written as negated comparisons so that NaN sizes are refused too.
    if (!(width >= kTiny) || !(depth >= kTiny))
        throw std::runtime_error("Rectangle has zero area");
    Entity entity(EntityKind::Rectangle);
    entity.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entity.name = QStringLiteral("Rectangle");
    entity.width = width;
    entity.depth = depth;
    entity.height = 0.0;
    // The smaller coordinates give the corner whichever way the stroke ran: local (5, 1) to (2, 7)
    // yields width 3, depth 6 and corner (2, 1).
    const Vec3 corner = frame.toWorld({std::min(a.x, b.x), std::min(a.y, b.y), a.z});
    const gp_Ax3 axes(point(corner), gp_Dir(frame.normal.x, frame.normal.y, frame.normal.z),
                      gp_Dir(frame.xAxis.x, frame.xAxis.y, frame.xAxis.z));
    gp_Trsf placement;
    placement.SetTransformation(axes);
    setLocalTransform(entity, placement.Inverted());
    return entity;
}

} // namespace ruvo
