/*
 * Fills the fields that draft entities share and builds sized boxes on them. Z is the vertical:
 * yaw goes into the Z component of rotation, while size.y becomes depth and size.z becomes height.
 */
#include "ai/scene_draft/draft_entity.h"

namespace ruvo {

void setDraftFields(Entity& entity, const QString& name, const QString& parentId, const Vec3& at, double yaw,
                    const DraftMaterial& material)
{
    entity.name = name;
    entity.parentId = parentId;
    entity.position = at;
    entity.rotation = Vec3{0.0, 0.0, yaw};
    entity.color = material.colour;
    entity.renderMaterial = material.materialId;
}

Entity draftBox(EntityKind kind, const QString& name, const QString& parentId, const Vec3& at, double yaw,
                const Vec3& size, const DraftMaterial& material)
{
    Entity box(kind);
    setDraftFields(box, name, parentId, at, yaw, material);
    box.width = size.x;
    box.depth = size.y;
    box.height = size.z;
    return box;
}

} // namespace ruvo
