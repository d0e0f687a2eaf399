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

void showSurfacePreview(Viewport& viewport, const std::vector<Entity>& entities, const QList<QString>& hideIds)
{
    viewport.transaction.begin(*viewport.document);
    viewport.transaction.preview([&](std::vector<Entity>& objects) {
        for (const QString& id : hideIds)
            if (Entity* hidden = findEntity(objects, id))
                hidden->visible = false;
        objects.insert(objects.end(), entities.begin(), entities.end());
    });
    viewport.refreshScene();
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
