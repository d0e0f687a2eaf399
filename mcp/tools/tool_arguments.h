#pragma once

#include "model/records/argument_readers.h"
#include "model/records/entity.h"
#include "model/records/reply_numbers.h"
#include "model/records/vec3.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace ruvo {

// The readers of a tool's arguments beyond the top-level check of the bridge.
// Each returns the value or throws std::runtime_error with the agent's message;
// messages that name an argument end with its key.

// [x, y, z] within ±100,000,000 mm.
Vec3 mcpWorldPoint(const QJsonObject& arguments, const QString& key);
// Up to 24 distinct ids of existing objects, at least `minimumCount`, in the order given.
QList<QString> readObjectIds(const QJsonValue& value, const std::vector<Entity>& objects, int minimumCount);

} // namespace ruvo
