#pragma once

#include "model/records/vec3.h"

#include <QString>

#include <cstdint>

namespace ruvo {

// What lies under a widget point: an object and one of its faces (1), edges
// (2) or vertices (3), with the world hit point.
struct ViewportPick {
    QString id;
    int kind = 1;
    int index = 0;
    Vec3 point;
    double distance = 1e100;
};
using PickHit = ViewportPick;

// A polygon-mesh triangle under a widget point.
struct SurfaceHit {
    QString id;
    std::int32_t triangle = 0; // 0-based
    Vec3 point;
    Vec3 normal; // unit
};

struct PickRay {
    Vec3 origin;
    Vec3 direction; // unit length
};

struct PickPlane {
    Vec3 origin;
    Vec3 normal; // unit
};

// A straight edge under the cursor that can serve as the revolve axis.
struct StraightEdgeHit {
    ViewportPick pick;
    Vec3 start; // the curve's point at its first parameter
    Vec3 end;   // at its last parameter
    bool inProfilePlane = false;
};

} // namespace ruvo
