/*
 * Turns a view frame into JSON with the camera's axes, matrices and pixel intrinsics. The view
 * matrix takes world points to camera axes, with z along back, so visible points have negative z.
 * The projection matrix then takes them to clip space, and the intrinsics state the same mapping
 * in pixels.
 */
#include "mcp/observation/observation_camera.h"

#include "model/records/reply_numbers.h"

#include <cmath>

namespace ruvo {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

} // namespace

// The last entry makes the eye itself map to 0 on this axis.
QJsonArray viewMatrixRow(const model_observation::ViewFrame& frame, const Vec3& axis)
{
    return {axis.x, axis.y, axis.z, -dot(axis, frame.eye)};
}

QJsonObject observationCameraJson(const model_observation::ViewFrame& frame)
{
    const double w = frame.halfWidth;
    const double h = frame.halfHeight;
    const double sx = frame.shiftX;
    const double sy = frame.shiftY;
    const double n = frame.nearDistance;
    const double f = frame.farDistance;
    QJsonArray projection;
    // In perspective the half sizes and shifts are measured at unit distance, and the last row
    // makes w equal to -z, the depth. In the orthographic case they are plain lengths, so the
    // shift sits in the translation column. Both put the near plane at -1 and the far plane at +1.
    if (frame.perspective) {
        projection = {QJsonArray{1.0 / w, 0, sx / w, 0}, QJsonArray{0, 1.0 / h, sy / h, 0},
                      QJsonArray{0, 0, -(f + n) / (f - n), -2.0 * f * n / (f - n)}, QJsonArray{0, 0, -1, 0}};
    } else {
        projection = {QJsonArray{1.0 / w, 0, 0, -sx / w}, QJsonArray{0, 1.0 / h, 0, -sy / h},
                      QJsonArray{0, 0, -2.0 / (f - n), -(f + n) / (f - n)}, QJsonArray{0, 0, 0, 1}};
    }
    QJsonObject camera{
        {"target_mm", toJsonArray(frame.target)},
        {"eye_mm", toJsonArray(frame.eye)},
        {"right", toJsonArray(frame.right)},
        {"up", toJsonArray(frame.up)},
        {"forward", toJsonArray(-frame.back)},
        {"width", frame.width},
        {"height", frame.height},
        {"yaw_deg", frame.yaw},
        {"pitch_deg", frame.pitch},
        {"distance_mm", frame.distance},
        {"near_mm", n},
        {"far_mm", f},
        {"projection", frame.perspective ? "perspective" : "orthographic"},
        {"view_matrix", QJsonArray{viewMatrixRow(frame, frame.right), viewMatrixRow(frame, frame.up),
                                   viewMatrixRow(frame, frame.back), QJsonArray{0, 0, 0, 1}}},
        {"projection_matrix", projection},
        {"matrix_convention", "row-major, column vectors, OpenGL clip space"},
        {"pixel_convention", "Top-left origin; pixel [column,row] is sampled at [column+0.5,row+0.5]."},
        {"cx_px", frame.width * (1.0 - sx / w) * 0.5},
        {"cy_px", frame.height * (1.0 + sy / h) * 0.5},
    };
    if (frame.perspective) {
        // The angle is taken between the upper and lower image borders, so a vertical shift makes
        // it asymmetric. Sensor height over focal length is 2h for any field of view, and the
        // sensor is 24 mm high when h equals this tangent.
        const double tangent = std::tan(frame.fieldOfView / kDegreesPerRadian / 2.0);
        camera.insert("vertical_fov_deg", (std::atan(sy + h) - std::atan(sy - h)) * kDegreesPerRadian);
        camera.insert("focal_length_mm", 12.0 / tangent);
        camera.insert("sensor_height_mm", 24.0 * h / tangent);
        camera.insert("fx_px", frame.width / (2.0 * w));
        camera.insert("fy_px", frame.height / (2.0 * h));
    } else {
        camera.insert("ortho_width_mm", 2.0 * w);
        camera.insert("ortho_height_mm", 2.0 * h);
    }
    return camera;
}

} // namespace ruvo
