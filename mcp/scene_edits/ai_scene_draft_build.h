#pragma once

#include "ai/scene_draft/ai_scene_draft.h"
#include "mcp/scene_edits/ai_scene_scope.h"

#include <QJsonObject>

namespace ruvo {

// A plan applied to copies: its report and the draft that commits it.
struct AiSceneDraftResult {
    QJsonObject report;
    AiSceneDraft draft;
};

// Applies the plan's "edits" of numbered targets (move, copy, rotate, paint,
// push_pull, cut_hole) to copies of the scope's parts, then interprets its
// "commands" or "layout" into new geometry. The report holds "units",
// "commands" (one entry per edit, then the interpreter's), "size_mm", "ok"
// and "errors". Throws the agent's message at the first fault; the scope
// and the document are never changed.
AiSceneDraftResult buildAiSceneDraft(const AiSceneScope& scope, const QJsonObject& plan);

} // namespace ruvo
