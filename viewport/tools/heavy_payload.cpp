/*
 * Decides whether a drawing preview is heavy, stopping at the first relevant object over the
 * limit; a payload of exactly 131072 bytes does not count.
 */
#include "viewport/tools/heavy_payload.h"

namespace ruvo {

bool heavyDrawingPreview(const std::vector<Entity>& base, const QString& targetId, const QString& editContext)
{
    for (const Entity& entity : base) {
        if (entity.kind == EntityKind::Group || entity.geometryData.size() <= heavyPayloadBytes)
            continue;
        if ((!targetId.isEmpty() && entity.id == targetId) || entity.parentId == editContext)
            return true;
    }
    return false;
}

} // namespace ruvo
