#pragma once

namespace ruvo {

// A project's walk start: the feet in mm and the heading in degrees.
struct WalkStart {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double heading = 0.0;
};

// The floor a walk point is sought on: a fixed height when `use` is set.
struct WalkFloorPlane {
    double height = 0.0;
    bool use = false;
};

} // namespace ruvo
