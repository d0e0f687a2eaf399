/*
 * Derives a custom elevation from a camera yaw: the yaw is folded into one turn, then used for
 * both the view's direction and its name.
 */
#include "app/shell/custom_elevation.h"

#include "drawings/views/view_choices.h"
#include "model/records/project_data.h"

#include <QLocale>

#include <cmath>

namespace ruvo {

double proposedElevationHeading(double cameraYaw)
{
    // Ties go to the even quotient, so 540 gives -180.
    return std::remainder(cameraYaw, 360.0);
}

QString customElevationName(double heading)
{
    return QStringLiteral("自訂立面 %1°").arg(QString::number(heading, 'g', QLocale::FloatingPointShortest));
}

DrawingView customElevationView(const ProjectData& project, const QList<QString>& sourceIds, double heading)
{
    DrawingView view = newDrawingView(project, DrawingCustom, sourceIds);
    view.azimuth = heading;
    // Zero tilt keeps the line of sight horizontal.
    view.elevation = 0.0;
    view.name = customElevationName(heading);
    return view;
}

} // namespace ruvo
