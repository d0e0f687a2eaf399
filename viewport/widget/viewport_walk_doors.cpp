// Cabinet doors in the walk: which shown objects swing with which hinge, the
// door under the pointer, and opening or closing it without touching the
// document.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/display/display_ray.h"

#include <gp_Ax1.hxx>
#include <gp_Dir.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <functional>
#include <numbers>

namespace ruvo {

namespace {

// Lets the walker swing hinged objects while the document stays as it is. prepareWalkDoors maps
// each shown part to its door, its renderer index and its opened placement; pickWalkDoor finds the
// part under the pointer, and toggleWalkDoor moves the parts sharing its door. walkDoors holds
// only the parts now open, so a part not in it stands closed. The maps belong to one renderer
// version and are rebuilt when it changes.
gp_Pnt point(const Vec3& v) { return gp_Pnt(v.x, v.y, v.z); }

// The rotation about the hinge line, in world placement.
gp_Trsf openingPlacement(const std::vector<Entity>& entities, const Entity& door)
{
    // The hinge is stored in the door's own coordinates, so both of its points go through the
    // door's world transform before the axis is formed.
    const gp_Trsf world = worldTransform(entities, door.id);
    const gp_Pnt pivot = point(door.doorHinge->pivot).Transformed(world);
    const gp_Pnt axisEnd = point(door.doorHinge->axisEnd).Transformed(world);
    gp_Trsf swing;
    // The hinge angle is in degrees, so 90 becomes pi / 2. The two points must differ, because a
    // direction cannot be made from a zero-length vector.
    swing.SetRotation(gp_Ax1(pivot, gp_Dir(gp_Vec(pivot, axisEnd))), door.doorHinge->angle * std::numbers::pi / 180.0);
    return swing;
}

bool walkBodyBlocked(Viewport& viewport)
{
    // The navigator is asked about the feet, which lie walkHeight below the eye.
    const Vec3 eye = viewport.orbitEye();
    return viewport.walkNavigation().blocked({eye.x, eye.y, eye.z - viewport.walkState->walkHeight});
}

} // namespace

// Rebuilds the door maps from the document and the renderer's objects. Doors that were open are
// closed by this, since their placements may no longer fit the new scene.
void Viewport::prepareWalkDoors()
{
    walkState->walkDoors.clear();
    walkState->walkDoorPlacements.clear();
    walkState->walkDoorIndex.clear();
    walkState->walkDoorOf.clear();
    // Set before the early return, so a scene without hinges is not scanned again at each call.
    walkState->walkDoorsGeneration = sceneRenderer.version;

    const std::vector<Entity>& entities = document->data().objects;
    // Holds pointers into the document's object list, so it must not outlive this call.
    QHash<QString, const Entity*> byId;
    bool anyHinge = false;
    for (const Entity& entity : entities) {
        byId.insert(entity.id, &entity);
        anyHinge = anyHinge || entity.doorHinge.has_value();
    }
    if (!anyHinge)
        return;

    // The outermost hinge-carrying ancestor (or the object itself) is the door.
    QHash<QString, QString> doorOfId;
    // Finds the door of an id by asking its parent first and remembers each answer. For a hinged
    // drawer front inside a hinged cabinet door, the cabinet door wins and both swing about its
    // hinge. An unknown id or one with no hinge above it gives an empty string.
    const std::function<QString(const QString&)> doorOf = [&](const QString& id) -> QString {
        if (id.isEmpty())
            return {};
        if (const auto known = doorOfId.constFind(id); known != doorOfId.cend())
            return *known;
        const Entity* entity = byId.value(id);
        if (!entity)
            return {};
        doorOfId.insert(id, QString()); // a parent cycle ends here instead of recursing forever
        QString door = doorOf(entity->parentId);
        if (door.isEmpty() && entity->doorHinge)
            door = id;
        doorOfId.insert(id, door);
        return door;
    };

    QHash<QString, gp_Trsf> placements;
    QHash<QString, gp_Trsf> partPlacements;
    QHash<QString, int> partIndex;
    QHash<QString, QString> partDoor;
    const std::vector<DisplayObject>& objects = sceneRenderer.objects;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].hidden)
            continue;
        const QString door = doorOf(objects[i].id);
        if (door.isEmpty())
            continue;
        // Worked out once per door and shared by its parts, so they turn about the same line.
        auto placement = placements.constFind(door);
        if (placement == placements.cend())
            placement = placements.insert(door, openingPlacement(entities, *byId.value(door)));
        partPlacements.insert(objects[i].id, *placement);
        // An index into sceneRenderer.objects, valid only for the version recorded above.
        partIndex.insert(objects[i].id, static_cast<int>(i));
        partDoor.insert(objects[i].id, door);
    }
    // Filled only once every door's placement could be formed.
    walkState->walkDoorPlacements = std::move(partPlacements);
    walkState->walkDoorIndex = std::move(partIndex);
    walkState->walkDoorOf = std::move(partDoor);
}

// Returns the id of the nearest part hit, or an empty string if that nearest object is no door.
// Expects the door maps to match the renderer's current version.
QString Viewport::pickWalkDoor(const QPointF& at)
{
    if (!walkState->walkMode || walkState->walkDoorPlacements.isEmpty())
        return {};
    ScopedTimer timer("walk_door_pick");
    const PickRay ray = pickRay(at);
    // A ray without length has no direction to build the line from.
    if (length(ray.direction) < 1e-12)
        return {};
    std::vector<std::int32_t> candidates
        = sceneRenderer.spatialCandidates(at, 0.0, cameraState->viewProjectionMatrix, size());
    // Open doors are found in screen space where they stood closed: add them.
    for (auto open = walkState->walkDoors.cbegin(); open != walkState->walkDoors.cend(); ++open) {
        const int index = walkState->walkDoorIndex.value(open.key(), -1);
        if (index >= 0 && std::find(candidates.begin(), candidates.end(), index) == candidates.end())
            candidates.push_back(index);
    }

    double best = 1e100;
    QString nearest;
    for (const std::int32_t index : candidates) {
        DisplayObject& object = sceneRenderer.objects[static_cast<std::size_t>(index)];
        // Such objects can neither be picked nor hide a door behind them.
        if (object.hidden || object.guide || !object.topology)
            continue;
        const auto open = walkState->walkDoors.constFind(object.id);
        const gp_Trsf placement = open != walkState->walkDoors.cend() ? *open : gp_Trsf();
        // The shape stays where it was closed, so the ray is moved back by the inverse swing
        // instead. A rotation keeps lengths, so distances to open and closed objects can be
        // compared directly.
        const gp_Trsf back = placement.Inverted();
        const gp_Lin line(point(ray.origin).Transformed(back),
                          gp_Dir(ray.direction.x, ray.direction.y, ray.direction.z).Transformed(back));
        for (const DisplayRayHit& hit : displayRayHits(*object.topology, line)) {
            if (hit.distance < 0.0 || hit.distance >= best)
                continue;
            // The hit is in the closed position; the section test needs the point where the open
            // door is drawn.
            const gp_Pnt world = point(hit.point).Transformed(placement);
            if (!keptBySection({world.X(), world.Y(), world.Z()}, object.id))
                continue;
            best = hit.distance;
            nearest = object.id;
        }
    }
    // A wall in front of a door hides it.
    return walkState->walkDoorPlacements.contains(nearest) ? nearest : QString();
}

// Returns true only if a door really changed; no door under the pointer and a blocked swing both
// give false.
bool Viewport::toggleWalkDoor(const QPointF& at)
{
    if (!walkState->walkMode)
        return false;
    if (walkState->walkDoorsGeneration != sceneRenderer.version)
        prepareWalkDoors();
    const QString part = pickWalkDoor(at);
    if (part.isEmpty())
        return false;
    const bool opened = walkState->walkDoors.contains(part);
    const QString door = walkState->walkDoorOf.value(part);
    // A full copy, so that a blocked swing can be undone below.
    const QHash<QString, gp_Trsf> before = walkState->walkDoors;
    // Every part of the door swings together.
    for (auto entry = walkState->walkDoorOf.cbegin(); entry != walkState->walkDoorOf.cend(); ++entry) {
        if (entry.value() != door)
            continue;
        if (opened)
            walkState->walkDoors.remove(entry.key());
        else
            walkState->walkDoors.insert(entry.key(), walkState->walkDoorPlacements.value(entry.key(), gp_Trsf()));
    }
    // Tested after the switch, so that the check sees the doors in their new position.
    if (walkState->walkCollision && walkBodyBlocked(*this)) {
        walkState->walkDoors = before;
        if (messageCallback)
            messageCallback(QStringLiteral("請先退開，再開關門板。"));
        return false;
    }
    PerformanceLog::instance().add(QStringLiteral("walk_door_toggles"));
    update();
    if (messageCallback)
        messageCallback(opened ? QStringLiteral("櫃門已關閉。")
                               : QStringLiteral("櫃門已打開 · 點門板關閉；出圖及儲存保留關門位置。"));
    return true;
}

// Closes the open doors together or leaves them as they were. Outside the walk, or with collision
// off, they close without the body test.
void Viewport::closeWalkDoors()
{
    if (walkState->walkDoors.isEmpty())
        return;
    const QHash<QString, gp_Trsf> opened = walkState->walkDoors;
    walkState->walkDoors.clear();
    if (walkState->walkMode && walkState->walkCollision && walkBodyBlocked(*this)) {
        walkState->walkDoors = opened;
        if (messageCallback)
            messageCallback(QStringLiteral("請先離開門口，再關閉門板。"));
        return;
    }
    update();
}

} // namespace ruvo
