#pragma once

#include "ai/scene_draft/scene_draft_result.h"

#include <QJsonObject>

namespace ruvo {

struct ProjectData;

// Turns the object's "finish" (default "oak") and optional "colour" into a
// render material stored in the project under its content hash, so equal
// requests share one entry. Throws "未知材質。 / Unknown material." or
// "無效顏色。 / Invalid colour." before anything is stored.
DraftMaterial aiMaterialPalette(ProjectData& project, const QJsonObject& object);

} // namespace ruvo
