#pragma once

#include "ai/scene_draft/scene_draft_result.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ruvo {

// Checks an agent's drawing plan ("commands", "layout", "name",
// "assumptions") and builds it into a separate project under one root group.
// Appends one measurement entry per command to `report` when it is given.
// Throws the user-facing message of the first fault; nothing of a failed plan
// survives, and no document is ever touched.
SceneDraftResult interpretSceneDraft(const QJsonObject& plan, QJsonArray* report);

} // namespace ruvo
