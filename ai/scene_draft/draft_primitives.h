#pragma once

#include "ai/scene_draft/scene_draft_result.h"
#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QJsonObject>
#include <QString>

namespace ruvo {

// One entity for a "path", "profile", "circle" or "sphere" command, placed at
// `at` turned by `yaw` under `parentId`; its points are in its own frame.
// Throws the user-facing message of the first bad value; the returned entity
// is whole or there is none.
Entity buildDraftPrimitive(const QJsonObject& command, const QString& parentId, const QString& name,
                           const QString& tool, const Vec3& at, double yaw, const DraftMaterial& material);

} // namespace ruvo
