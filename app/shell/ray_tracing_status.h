#pragma once

#include <QJsonObject>
#include <QString>

namespace ruvo {

// The renderer's state as one short sentence in the interface language:
// whether hardware ray tracing is in use, what it is doing and on which
// adapter. `status` is the viewport's renderer status object; a missing key
// reads as empty. No side effects.
QString rayTracingStatusText(bool hardwareAvailable, const QJsonObject& status, bool english);

} // namespace ruvo
