#pragma once

#include <QJsonObject>
#include <QString>

namespace ruvo {

// One sentence on the renderer's state: whether hardware ray tracing is in
// use, what it does and on which adapter. `status` is the viewport's renderer
// status object; it is not read when hardware ray tracing is unavailable.
QString rayTracingStatusText(bool hardwareAvailable, const QJsonObject& status, bool english);

} // namespace ruvo
