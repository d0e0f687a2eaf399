#pragma once

#include "model/records/entity.h"

#include <QJsonObject>
#include <QString>

#include <vector>

namespace ruvo {

// Drills a vertical round hole of the edit's "diameter" through the full world
// height of entity `id`, at the edit's "centre" [x, y] or the middle of its
// world bounds, and stores the one solid that remains. Returns the removed
// volume in mm³; on any failure the list is left as it was.
double cutThroughHole(std::vector<Entity>& entities, const QString& id, const QJsonObject& edit);

} // namespace ruvo
