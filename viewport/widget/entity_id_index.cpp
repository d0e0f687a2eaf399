#include "viewport/widget/entity_id_index.h"

#include "model/records/scene_hierarchy.h"

namespace ruvo {

const Entity* EntityIdIndex::find(const std::vector<Entity>& entities, const QString& id)
{
    const auto seen = positions_.constFind(id);
    const bool listed = seen != positions_.constEnd();
    if (listed && *seen < entities.size() && entities[*seen].id == id)
        return &entities[*seen];
    const Entity* found = findEntity(entities, id);
    if (found || listed) {
        positions_.clear();
        positions_.reserve(static_cast<qsizetype>(entities.size()));
        for (std::size_t i = entities.size(); i-- > 0;)
            positions_.insert(entities[i].id, i); // from the back: the first of an id wins, as in findEntity
    }
    return found;
}

const Entity* EntityIdIndex::contextChild(const std::vector<Entity>& entities, const QString& id,
                                          const QString& contextGroupId)
{
    // A walk longer than the list has met a loop: nothing, as a revisit would give.
    const Entity* current = find(entities, id);
    for (std::size_t steps = 0; current && steps <= entities.size(); ++steps) {
        if (current->parentId == contextGroupId)
            return current;
        if (current->parentId.isEmpty())
            return nullptr;
        current = find(entities, current->parentId);
    }
    return nullptr;
}

} // namespace ruvo
