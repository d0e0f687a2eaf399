#pragma once

#include "model/records/entity.h"
#include "model/records/mesh_parts_split.h"

#include <QByteArray>

namespace ruvo {

// Whether an edit left the entity as it was: identical geometry bytes and
// either every field equal or the same stored JSON form. Takes copies
// because it empties parts of them.
bool entityUnchanged(Entity a, Entity b, bool ignoreRevision);

// Byte key of the fields that define the entity's geometry and placement.
// With `parts`, a large geometry blob is copied into it in parts side by side.
QByteArray geometrySignature(const Entity& entity, const PolygonMeshParts& parts = {});

// Board size after the edge bands: width and depth less their bands, height.
Vec3 panelCutSize(const Entity& entity);

// Byte arrays that share storage are equal without reading them.
bool sameBytes(const QByteArray& a, const QByteArray& b);

} // namespace ruvo
