#pragma once

#include "model/records/entity.h"

#include <vector>

namespace ruvo {

inline constexpr std::size_t maxSceneEntities = 10'000;

// Validates a whole entity list: size, each entity, unique ids, geometry and
// the group hierarchy. Geometry that is unchanged against `previous`, or
// identical to geometry already validated, is not validated again.
void validateScene(const std::vector<Entity>& entities, const std::vector<Entity>* previous = nullptr);

// For lists without a trusted earlier state.
void validateEntities(const std::vector<Entity>& entities);

// The same checks without building any geometry: each entity's own fields,
// unique ids, the group hierarchy and the size limit. For lists whose fields
// give valid shapes by construction; the commit validates their geometry.
void validateEntityRecords(const std::vector<Entity>& entities);

// For a list changed from `previous`.
void validatePreview(const std::vector<Entity>& entities, const std::vector<Entity>& previous);

// The checks validatePreview makes of one entity changed in place in the valid
// list `previous` (where it was `old`), keeping its id, parent and kind: the
// rest of the list and its hierarchy pass as they did.
void validateChangedEntity(const Entity& entity, const Entity& old, const std::vector<Entity>& previous);

} // namespace ruvo
