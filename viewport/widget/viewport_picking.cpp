// The least picking the core needs until snapping and picking land: the
// nearest displayed face under a widget point, and points on faces or on the
// work plane.
#include "viewport/widget/viewport.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/display/display_ray.h"

#include <gp_Dir.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt.hxx>

namespace ruvo {

ViewportPick Viewport::pick(const QPointF& point, bool /*elements*/, bool /*guides*/)
{
    ScopedTimer timer("picking");
    ViewportPick best;
    const PickRay ray = pickRay(point);
    if (!(length(ray.direction) > 0.5))
        return best;
    const gp_Lin line(gp_Pnt(ray.origin.x, ray.origin.y, ray.origin.z),
                      gp_Dir(ray.direction.x, ray.direction.y, ray.direction.z));
    for (const std::int32_t index : sceneRenderer.spatialCandidates(point, 2.0, viewProjectionMatrix, size())) {
        const DisplayObject& object = sceneRenderer.objects[static_cast<std::size_t>(index)];
        if (!object.topology || object.hidden)
            continue;
        for (const DisplayRayHit& hit : displayRayHits(*object.topology, line)) {
            if (hit.distance >= best.distance || (section.enabled && !keptBySection(hit.point, object.id)))
                continue;
            best.id = object.id;
            best.kind = 1;
            best.index = hit.face > 0 ? hit.face : 0;
            best.point = hit.point;
            best.distance = hit.distance;
        }
    }
    return best;
}

ViewportPick Viewport::pickCycled(const QPoint& point)
{
    const ViewportPick hit = pick(QPointF(point), true, true);
    pickCandidateCount = hit.id.isEmpty() ? 0 : 1;
    return hit;
}

std::optional<Vec3> Viewport::inferPoint(const QPointF& point, bool faceSnapping)
{
    if (faceSnapping) {
        const ViewportPick hit = pick(point, false, false);
        if (!hit.id.isEmpty())
            return hit.point;
    }
    return pointOnPlane(point, workPlaneFrame());
}

void Viewport::selectAll()
{
    selection.items.clear();
    for (const Entity& entity : document->data().objects)
        if (entity.parentId == selection.editContext)
            selection.items.push_back(SelectionItem{entity.id, 0, 0});
    selectionChanged();
}

void Viewport::enterGroup(const QString& groupId)
{
    const Entity* group = findEntity(document->data().objects, groupId);
    if (!group || group->kind != EntityKind::Group)
        throw std::runtime_error("Choose a group or component ID to enter.");
    selection.editContext = groupId;
    selection.items.clear();
    syncDocument();
    selectionChanged();
    if (messageCallback)
        messageCallback(QStringLiteral("Editing group · Esc exits"));
}

void Viewport::exitGroup()
{
    const Entity* group = findEntity(document->data().objects, selection.editContext);
    selection.editContext = group ? group->parentId : QString();
    selection.items.clear();
    syncDocument();
    selectionChanged();
}

} // namespace ruvo
