/*
 * Places a camera around a scene and turns its pixels into rays. viewFrame derives the axes from
 * the angles, fits distance and window to the corners of the focus bounds, and takes the far limit
 * from the bounds of the whole scene. pixelRay works from the finished frame alone.
 */
#include "ai/observation/view_frame.h"

#include "ai/observation/observation_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ruvo::model_observation {

namespace {

constexpr double kPi = 3.141592653589793;

// Bits 0, 1 and 2 of the index choose max over min for x, y and z: corner 5 is (max, min, max).
std::array<Vec3, 8> corners(const Bounds& box)
{
    std::array<Vec3, 8> out;
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = {(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                                            (i & 4) ? box.max.z : box.min.z};
    return out;
}

} // namespace

ViewFrame viewFrame(const Scene& scene, std::int32_t width, std::int32_t height, double yaw, double pitch,
                    bool perspective, double fieldOfView, double distance, double orthoHeight,
                    const std::optional<Vec3>& centre)
{
    ViewFrame frame;
    const double az = yaw * kPi / 180.0;
    const double el = pitch * kPi / 180.0;
    // A view straight up or down gets an exactly vertical axis.
    const double cosEl = (pitch == 90.0 || pitch == -90.0) ? 0.0 : std::cos(el);
    frame.target = centre ? *centre : (scene.focusBounds.min + scene.focusBounds.max) * 0.5;
    // Yaw 0 and pitch 0 give right (1, 0, 0), back (0, -1, 0) and up (0, 0, 1), so the eye sits on
    // the negative Y side.
    frame.right = {std::cos(az), std::sin(az), 0.0};
    frame.back = {std::sin(az) * cosEl, -std::cos(az) * cosEl, std::sin(el)};
    frame.up = {-std::sin(az) * std::sin(el), std::cos(az) * std::sin(el), cosEl};
    frame.width = width;
    frame.height = height;
    frame.yaw = yaw;
    frame.pitch = pitch;
    frame.fieldOfView = fieldOfView;
    frame.perspective = perspective;

    const double aspect = static_cast<double>(width) / static_cast<double>(height);
    const double tangent = std::tan(fieldOfView * kPi / 180.0 / 2.0);
    double extent = 0.05;
    double deepest = 0.0;
    double needed = 0.0;
    for (const Vec3& corner : corners(scene.focusBounds)) {
        const Vec3 d = corner - frame.target;
        const double across = std::abs(dot(d, frame.right)) / aspect;
        const double vertical = std::abs(dot(d, frame.up));
        const double depth = dot(d, frame.back);
        extent = std::max({extent, across, vertical});
        deepest = std::max(deepest, depth);
        // In perspective the window's half height at this corner is tangent * (distance - depth),
        // and the corner may fill 0.86 of it. With tangent 1, a reach of 43 and depth 10 the
        // distance is 43 / 0.86 + 10 = 60.
        needed = std::max(needed, std::max(across, vertical) / (0.86 * tangent) + depth);
    }
    frame.distance = distance > 0.0 ? distance : std::max(needed, deepest + std::max(0.3 * extent, 0.05));
    frame.eye = frame.target + frame.back * frame.distance;
    if (perspective)
        frame.halfHeight = tangent;
    else
        frame.halfHeight = orthoHeight > 0.0 ? orthoHeight / 2.0 : extent / 0.86;
    frame.halfWidth = aspect * frame.halfHeight;
    frame.nearDistance = std::clamp(1e-5 * frame.distance, 1e-7, 0.01);
    double farthest = -std::numeric_limits<double>::infinity();
    for (const Vec3& corner : corners(scene.bounds))
        farthest = std::max(farthest, dot(frame.eye - corner, frame.back));
    // Stays beyond twice the near distance even when the whole scene lies behind the eye; the
    // margin keeps the farthest corner inside the limit.
    frame.farDistance = std::max(2.0 * frame.nearDistance, farthest) + std::max(0.01 * frame.distance, 0.01);
    return frame;
}

void pixelRay(const ViewFrame& frame, double column, double row, Vec3& origin, Vec3& direction)
{
    // Half a pixel leads to the pixel's centre: column 0 of 100 gives -0.99 of the half width.
    // Rows count downwards, so y takes the opposite sign.
    const double x = ((column + 0.5) * 2.0 / frame.width - 1.0) * frame.halfWidth + frame.shiftX;
    const double y = (1.0 - (row + 0.5) * 2.0 / frame.height) * frame.halfHeight + frame.shiftY;
    const Vec3 plane = frame.right * x + frame.up * y;
    if (frame.perspective) {
        origin = frame.eye;
        direction = plane - frame.back;
    } else {
        origin = frame.eye + plane;
        direction = -frame.back;
    }
}

} // namespace ruvo::model_observation
