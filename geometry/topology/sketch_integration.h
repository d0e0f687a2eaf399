#pragma once

#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QMap>
#include <QString>

#include <vector>

namespace ruvo {

// Connects a freshly drawn sketch entity with what it touches in its group:
// coplanar face sketches merge into one entity, a loose line lying on planar
// faces of an object is imprinted into it, other lines join their line
// network, rebuilt into planar regions. Returns the id of the entity that
// holds the sketch afterwards. Works on a copy of the model: after a throw
// the list may be half edited and must be dropped.
QString integrateLooseSketch(std::vector<Entity>& entities, const QString& sketchId,
                             const QMap<QString, Bounds>& bounds);

}  // namespace ruvo
