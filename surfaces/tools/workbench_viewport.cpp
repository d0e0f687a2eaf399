#include "surfaces/tools/workbench_viewport.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

#include <QVariant>

#include <cmath>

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

Vec3 centreViewDirection(const Viewport& viewport)
{
    return viewport.pickRay(QPointF(viewport.width() / 2.0, viewport.height() / 2.0)).direction;
}

std::optional<std::pair<Vec3, Vec3>> planeThroughScreenLine(const Viewport& viewport, const QPointF& a,
                                                             const QPointF& b)
{
    const PickRay first = viewport.pickRay(a);
    const PickRay second = viewport.pickRay(b);
    // Perspective rays meet at the eye; parallel ones are apart by their origins.
    Vec3 normal = cross(first.direction, second.direction);
    const Vec3 apart = second.origin - first.origin;
    const Vec3 side = cross(first.direction, apart);
    const double scale = std::max(1.0, length(apart));
    if (length(side) / scale > length(normal))
        normal = side;
    const double n = length(normal);
    if (n < 1e-12)
        return std::nullopt;
    return std::pair<Vec3, Vec3>{first.origin, normal / n};
}

std::optional<Vec3> pointOnViewPlane(const Viewport& viewport, const QPointF& point, const Vec3& anchor)
{
    const Vec3 normal = centreViewDirection(viewport);
    const PickRay ray = viewport.pickRay(point);
    const double along = dot(ray.direction, normal);
    if (std::abs(along) < 1e-7)
        return std::nullopt;
    const double t = dot(anchor - ray.origin, normal) / along;
    return ray.origin + ray.direction * t;
}

TopoDS_Shape shownShape(const Viewport& viewport, const QString& id)
{
    for (const DisplayObject& object : viewport.sceneRenderer.objects)
        if (object.id == id)
            return object.shape;
    return {};
}

ViewportPick pickWholeObject(Viewport& viewport, const QPointF& point)
{
    ViewportPick hit = viewport.pick(point, false, false);
    if (!hit.id.isEmpty()) {
        hit.kind = 0;
        hit.index = 0;
    }
    return hit;
}

} // namespace ruvo
