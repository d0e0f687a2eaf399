/*
 * Swaps a box for a finished cabinet inside the project in two stages. Checks and dimension
 * lookups come first and work on copies, while the box is still in the list; the writes to the
 * project follow only when nothing has thrown.
 */
#include "furniture/generators/box_conversion.h"

#include "model/document/dimension_anchors.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"

#include <stdexcept>

namespace ruvo {

void convertBoxToCabinet(ProjectData& project, const Entity& box, const BoxFront& front,
                         const QuickCabinetResult& cabinet)
{
    std::vector<Entity>& objects = project.objects;
    Entity* current = findEntity(objects, box.id);
    // The cabinet was made from `box`, so a difference in any compared field makes it stale.
    if (current == nullptr || !(*current == box) || isEffectivelyLocked(objects, box.id))
        throw std::runtime_error("方盒已變更或鎖定，請重新開啟預覽。 / The box changed or was locked. Open a new preview.");
    // A parent loop means a locked box, refused above; the count guards anyway.
    std::size_t steps = 0;
    for (const Entity* ancestor = findEntity(objects, box.parentId); ancestor && steps++ < objects.size();
         ancestor = findEntity(objects, ancestor->parentId))
        if (!ancestor->componentId.isEmpty())
            throw std::runtime_error(
                "請先把方盒複製到共享元件外再轉成櫃。 / Copy the box outside the component before converting it.");
    if (cabinet.project.objects.empty())
        throw std::runtime_error("方盒已變更或鎖定，請重新開啟預覽。 / The box changed or was locked. Open a new preview.");

    // Resolve every anchor before changing anything, so a refusal leaves the
    // dimensions as they were.
    std::vector<ModelDimension> dimensions = project.dimensions;
    for (ModelDimension& dimension : dimensions) {
        for (DimensionAnchor& anchor : dimension.anchors) {
            if (anchor.objectId != box.id)
                continue;
            // The anchor needs the box's geometry, so it is resolved while the box exists and then
            // becomes a free point.
            const std::optional<Vec3> point = resolveDimensionAnchor(objects, anchor);
            if (!point)
                throw std::runtime_error("方盒有無法解析的尺寸參照。 / The box has an unresolved dimension reference.");
            anchor = DimensionAnchor{};
            anchor.point = *point;
        }
    }

    Entity group = cabinet.project.objects.front();
    group.id = box.id;
    group.parentId = box.parentId;
    group.visible = box.visible;
    group.furniture = true;
    // A cabinet point goes through the front's placement into box coordinates first, then through
    // the box's own transform.
    setLocalTransform(group, localTransform(box).Multiplied(front.placement));

    std::vector<Entity> boards;
    for (const Entity& object : cabinet.project.objects) {
        // The root was read above as the first object, so the generator must put it there;
        // skipping it keeps it from being added twice.
        if (object.id == cabinet.rootId)
            continue;
        Entity board = object;
        // Only direct children change parent; deeper boards keep their subgroup.
        if (board.parentId == cabinet.rootId)
            board.parentId = box.id;
        boards.push_back(std::move(board));
    }
    *current = std::move(group);
    // Inserting may reallocate the list, so the write through `current` has to come before it.
    objects.insert(objects.end(), std::make_move_iterator(boards.begin()), std::make_move_iterator(boards.end()));
    project.dimensions = std::move(dimensions);
}

} // namespace ruvo
