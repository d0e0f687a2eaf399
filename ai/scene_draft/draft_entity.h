#pragma once

#include "ai/scene_draft/scene_draft_result.h"
#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QString>

namespace ruvo {

// Gives an entity a draft command's name, parent, place (`at`, turned by `yaw`
// about the vertical) and palette colour and material.
void setDraftFields(Entity& entity, const QString& name, const QString& parentId, const Vec3& at, double yaw,
                    const DraftMaterial& material);

// A box of `size` whose corner is `at`, turned by `yaw` about that corner.
Entity draftBox(EntityKind kind, const QString& name, const QString& parentId, const Vec3& at, double yaw,
                const Vec3& size, const DraftMaterial& material);

} // namespace ruvo
