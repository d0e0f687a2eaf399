#pragma once

#include "model/records/vec3.h"

#include <cstdint>
#include <optional>

namespace ruvo::model_observation {

struct Scene;

// A camera around a scene. right, up and back are the camera's x, y and z
// axes; it looks along -back. The image window is measured at unit distance
// for a perspective frame and in mm for an orthographic one; the shifts move
// its centre off the optical axis (0 until a crop moves them).
struct ViewFrame {
    Vec3 target;
    Vec3 eye;
    Vec3 right;
    Vec3 up;
    Vec3 back;
    std::int32_t width = 0;
    std::int32_t height = 0;
    double yaw = 0.0;
    double pitch = 0.0;
    double fieldOfView = 42.0;
    double distance = 0.0;
    double halfWidth = 0.0;
    double halfHeight = 0.0;
    double nearDistance = 0.0;
    double farDistance = 0.0;
    bool perspective = false;
    double shiftX = 0.0;
    double shiftY = 0.0;
};

// The camera at azimuth `yaw` and elevation `pitch` (degrees) around the
// centre (default: the middle of the focus bounds). A distance or
// orthographic height of 0 or less is fitted to the focus objects; the far
// limit covers the whole scene.
ViewFrame viewFrame(const Scene& scene, std::int32_t width, std::int32_t height, double yaw, double pitch,
                    bool perspective, double fieldOfView, double distance, double orthoHeight,
                    const std::optional<Vec3>& centre);

// The ray through the centre of pixel (column, row): a perspective ray leaves
// the eye with a direction whose component along -back is 1, so its distance
// is the depth along the view axis; an orthographic ray runs along -back.
void pixelRay(const ViewFrame& frame, double column, double row, Vec3& origin, Vec3& direction);

} // namespace ruvo::model_observation
