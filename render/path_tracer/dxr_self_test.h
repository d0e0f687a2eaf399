#pragma once

#include <QJsonObject>

namespace varno::render {

// Renders the seven known-pixel scenes as presentation frames on one GPU
// renderer and reports which held, with "status" "PASS" or "FAIL" and, on a
// failure, the first frame error. Never throws.
QJsonObject runDxrSelfTest();

}  // namespace varno::render
