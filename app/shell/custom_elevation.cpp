#include "app/shell/custom_elevation.h"

#include <QLocale>

#include <cmath>

namespace ruvo {

double proposedElevationHeading(double cameraYaw)
{
    return std::remainder(cameraYaw, 360.0);
}

QString customElevationName(double heading)
{
    return QStringLiteral("自訂立面 %1°").arg(QString::number(heading, 'g', QLocale::FloatingPointShortest));
}

} // namespace ruvo
