#pragma once

#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ruvo {

// World bounds of objects whose displayed geometry is current, shared read-only with the join.
using WorldBoundsCache = std::shared_ptr<const QMap<QString, Bounds>>;

// Adds a finished curve to the objects and merges it with the loose sketch lines and solids it
// touches. Gives the edited list and the id of the object now holding the curve when that object
// has a face; nothing when the join forms no face, so the caller adds the curve on its own.
std::optional<std::pair<std::vector<Entity>, QString>> joinCurveAndFormFaces(const Entity& curve,
                                                                             const WorldBoundsCache& bounds,
                                                                             std::vector<Entity> objects);

} // namespace ruvo
