#pragma once

#include <QString>

namespace ruvo {

// The heading a custom elevation proposes for a camera yaw: the IEEE remainder
// by 360, so -180..180 (190 gives -170, 180 stays 180).
double proposedElevationHeading(double cameraYaw);

// "自訂立面 %1°" with the heading in its shortest exact form (90, 37.5, -12.25).
QString customElevationName(double heading);

} // namespace ruvo
