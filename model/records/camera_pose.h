#pragma once

#include "model/records/vec3.h"

namespace ruvo {

// Orbit camera: eye at `distance` from `target`, angles in degrees.
struct CameraPose {
    Vec3 target;
    double distance = 0.0;
    double yaw = 0.0;
    double pitch = 0.0;
    double fieldOfView = 0.0;
    bool perspective = false;

    friend bool operator==(const CameraPose&, const CameraPose&) = default;
};

} // namespace ruvo
