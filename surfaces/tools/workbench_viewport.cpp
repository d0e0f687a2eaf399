/*
 * Files a display object under its own id, replacing any earlier entry.
 */
#include "surfaces/tools/workbench_viewport.h"

namespace ruvo {

void cacheDisplayObject(Viewport& viewport, DisplayObject object)
{
    // Copied first, as the move below may empty object.id.
    const QString id = object.id;
    viewport.sceneRenderer.preparedObjects.insert_or_assign(id, std::move(object));
}

} // namespace ruvo
