#pragma once

#include "model/records/drawing_view.h"

#include <QList>
#include <QString>

namespace ruvo {

// The heading a custom elevation proposes for a camera yaw: the IEEE remainder
// by 360, so -180..180 (190 gives -170, 180 stays 180).
double proposedElevationHeading(double cameraYaw);

// "自訂立面 %1°" with the heading in its shortest exact form (90, 37.5, -12.25).
QString customElevationName(double heading);

struct ProjectData;

// The horizontal orthographic elevation looking along `heading` (0 front, 90
// right) of the given objects, or of the whole model when none are given.
DrawingView customElevationView(const ProjectData& project, const QList<QString>& sourceIds, double heading);

} // namespace ruvo
