/*
 * Derives a view's coordinate frame from its kind and measures world points in it. Each kind
 * becomes an azimuth and an elevation in degrees, from which three unit axes are computed; a frame
 * group then moves and turns them. Projection and depth both subtract the frame's origin first, so
 * they belong to the same frame and must be used with it.
 */
#include "drawings/views/view_frame.h"

#include "model/records/drawing_view.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"

#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

// In degrees. Azimuth 0 with elevation 0 looks from -Y, azimuth 90 from +X, and elevation 90 from
// above.
struct Angles {
    double azimuth = 0.0;
    double elevation = 0.0;
};

Angles viewAngles(const DrawingView& view)
{
    switch (view.type) {
    case DrawingTop:
        return {0.0, 90.0};
    case DrawingFront:
        return {0.0, 0.0};
    case DrawingRight:
        return {90.0, 0.0};
    case DrawingSection:
        // Axis 0 looks along X, axis 2 along Z, and other values along Y. Reversing puts the
        // viewer on the opposite side.
        if (view.sectionAxis == 0)
            return {view.sectionReverse ? 270.0 : 90.0, 0.0};
        if (view.sectionAxis == 2)
            return {0.0, view.sectionReverse ? -90.0 : 90.0};
        return {view.sectionReverse ? 180.0 : 0.0, 0.0};
    case DrawingLeft:
        return {-90.0, 0.0};
    case DrawingBack:
        return {180.0, 0.0};
    case DrawingIso:
        // The elevation is atan(1 / sqrt(2)), which makes the direction about (0.577, -0.577,
        // 0.577), equally inclined to the three axes.
        return {45.0, 35.264389682754654};
    case DrawingCustom:
        return {view.azimuth, view.elevation};
    default:
        return {0.0, 0.0};
    }
}

Vec3 toVec3(const gp_XYZ& v)
{
    return {v.X(), v.Y(), v.Z()};
}

// A zero vector raises the kernel's own construction error.
Vec3 transformedAxis(const Vec3& axis, const gp_Trsf& transform)
{
    // A gp_Vec ignores the translation, and normalizing removes the group's scale, so distances in
    // the drawing stay in world units.
    return toVec3(gp_Vec(axis.x, axis.y, axis.z).Transformed(transform).Normalized().XYZ());
}

} // namespace

QString viewKindLabel(int kind)
{
    switch (kind) {
    case DrawingTop:
        return QStringLiteral("Top / 頂視");
    case DrawingFront:
        return QStringLiteral("Front / 正面");
    case DrawingRight:
        return QStringLiteral("Right / 右面");
    case DrawingSection:
        return QStringLiteral("Section / 剖面");
    case DrawingLeft:
        return QStringLiteral("Left / 左面");
    case DrawingBack:
        return QStringLiteral("Back / 背面");
    case DrawingIso:
        return QStringLiteral("ISO / 等角");
    case DrawingCustom:
        return QStringLiteral("Custom / 自訂角度");
    default:
        return {};
    }
}

DrawingViewFrame drawingViewFrame(const ProjectData& project, const DrawingView& view)
{
    const Angles angles = viewAngles(view);
    const double a = angles.azimuth * kRadiansPerDegree;
    const double e = angles.elevation * kRadiansPerDegree;
    DrawingViewFrame frame;
    frame.origin = {};
    // For a front view, a = e = 0 gives x = (1, 0, 0), y = (0, 0, 1) and direction (0, -1, 0).
    frame.xAxis = {std::cos(a), std::sin(a), 0.0};
    frame.yAxis = {-std::sin(e) * std::sin(a), std::sin(e) * std::cos(a), std::cos(e)};
    frame.direction = {std::cos(e) * std::sin(a), -std::cos(e) * std::cos(a), std::sin(e)};
    if (view.frameGroupId.isEmpty())
        return frame;

    const Entity* group = findEntity(project.objects, view.frameGroupId);
    // A missing group throws rather than falling back to world axes, which would silently turn the
    // drawing.
    if (!group || (view.type != DrawingSection && group->kind != EntityKind::Group))
        throw std::runtime_error("傢俬群組已移除，請重新選擇出圖來源 / Missing furniture coordinate frame");
    const gp_Trsf transform = worldTransform(project.objects, view.frameGroupId);
    frame.origin = toVec3(gp_Pnt(0.0, 0.0, 0.0).Transformed(transform).XYZ());
    frame.xAxis = transformedAxis(frame.xAxis, transform);
    frame.yAxis = transformedAxis(frame.yAxis, transform);
    frame.direction = transformedAxis(frame.direction, transform);
    return frame;
}

QPointF projectToView(const Vec3& point, const DrawingViewFrame& frame)
{
    const Vec3 d = point - frame.origin;
    return {dot(d, frame.xAxis), dot(d, frame.yAxis)};
}

double viewDepth(const Vec3& point, const DrawingViewFrame& frame)
{
    // In a front view at the world origin, a point at y = -500 has depth 500 and is nearer than
    // one at y = 0.
    return dot(point - frame.origin, frame.direction);
}

} // namespace ruvo
