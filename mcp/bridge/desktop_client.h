#pragma once

#include <QJsonObject>
#include <QString>

namespace ruvo {

// Sends one tool call to the desktop window listening at `socketPath` and
// returns its reply object unchanged ({"result": ...} or {"error": text}), or
// an {"error": text} of the bridge's own when the request is too large, no
// window of this user answers within 1,200 ms, the reply grows past its limit
// or no reply line comes within 55,000 ms of the request. Never throws; blocks
// the calling thread and needs no event loop.
QJsonObject callDesktopTool(const QString& socketPath, const QString& tool, const QJsonObject& arguments);

} // namespace ruvo
