#pragma once

#include "model/records/entity.h"

#include <QString>

#include <optional>
#include <vector>

namespace ruvo {

// Sets (or, with no value, removes) the door hinge of `targetId` inside a document
// transaction. A hinge lives on one level of a door: setting it on a group clears
// it below, and setting it below an existing door is refused. Throws the refusal.
void setDoorHinge(std::vector<Entity>& entities, const QString& targetId, const std::optional<DoorHingeMetadata>& hinge);

} // namespace ruvo
