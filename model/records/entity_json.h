#pragma once

#include "model/records/entity.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ruvo {

// The array [x, y, z].
QJsonArray vec3ToJson(const Vec3& v);

// The JSON word of a kind; a number outside 0 to 5 is written as "rectangle".
QString entityKindWord(EntityKind kind);

// Writes the entity's JSON object; never fails and does not validate.
QJsonObject writeEntityJson(const Entity& entity);

// Strict, typed reading finished by validateEntity; throws std::runtime_error
// with the first failing rule's message.
Entity readEntityJson(const QJsonObject& object);

} // namespace ruvo
