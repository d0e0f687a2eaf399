#pragma once

#include "model/records/vec3.h"

#include <QString>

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

} // namespace ruvo
