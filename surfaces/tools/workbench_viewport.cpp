#include "surfaces/tools/workbench_viewport.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

#include <QVariant>

namespace ruvo {

void cacheDisplayObject(Viewport& viewport, DisplayObject object)
{
    const QString id = object.id;
    viewport.sceneRenderer.preparedObjects.insert_or_assign(id, std::move(object));
}

bool gumballSwitch(const Viewport& viewport)
{
    const QVariant value = viewport.property("gizmoVisible");
    return !value.isValid() || value.toBool();
}

void setGumballSwitch(Viewport& viewport, bool on)
{
    viewport.setProperty("gizmoVisible", on);
    viewport.update();
}

} // namespace ruvo
