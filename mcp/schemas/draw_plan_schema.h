#pragma once

#include <QJsonObject>

namespace ruvo {

// The JSON schema of the "plan" of varno_draw: a named plan with assumptions,
// an optional floor-plan layout and at most 32 commands, each one of thirteen
// variants told apart by "tool". The same object on every call.
QJsonObject drawPlanSchema();

} // namespace ruvo
