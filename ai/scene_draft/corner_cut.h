#pragma once

#include "model/records/vec3.h"

#include <QByteArray>
#include <QJsonObject>

namespace ruvo {

// B-rep text of a box of `size` with a rectangular notch cut through its whole
// height: "cutSize" [w, d] at "cutAt" [x, y] or at the "anchor" corner.
QByteArray cornerCutBrep(const QJsonObject& command, const Vec3& size);

} // namespace ruvo
