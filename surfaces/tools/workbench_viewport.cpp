#include "surfaces/tools/workbench_viewport.h"

#include "viewport/widget/viewport_transform_state.h"

namespace ruvo {

void cacheDisplayObject(Viewport& viewport, DisplayObject object)
{
    const QString id = object.id;
    viewport.sceneRenderer.preparedObjects.insert_or_assign(id, std::move(object));
}

bool gumballSwitch(const Viewport& viewport)
{
    return viewport.transformState->gizmo.enabled;
}

void setGumballSwitch(Viewport& viewport, bool on)
{
    viewport.transformState->gizmo.enabled = on;
    viewport.update();
}

} // namespace ruvo
