#pragma once

#include "model/records/entity.h"

#include <QString>

#include <vector>

namespace ruvo {

// A flat rectangle or circle pulled out by `distance`: it only gets the height.
bool flatProfileStaysParametric(const Entity& entity, double distance);

// Pushes or pulls face `faceIndex` of object `id` by a signed distance in a
// copy of the entity list. A flat parametric rectangle or circle pulled out
// only gets a height, so it stays parametric; any other object gets the exact
// result of the push/pull as its geometry. Throws the operation's message.
void pushPullEdit(std::vector<Entity>& entities, const QString& id, int faceIndex, double distance, bool keepSeams);

} // namespace ruvo
