#pragma once

#include "model/records/entity.h"
#include "model/records/render_material.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <vector>

namespace ruvo {

// Content id of a material: lower-case hex SHA-256 of its compact JSON, so
// equal materials from different projects share one id.
QString renderMaterialHash(const RenderMaterial& material);

// Adds every non-empty material id the entities use (whole and per face).
void collectMaterialIds(QSet<QString>& ids, const std::vector<Entity>& entities);

// Rewrites the entities' material ids through the map; an id the map does not
// hold becomes empty.
void remapMaterialIds(const QMap<QString, QString>& map, std::vector<Entity>& entities);

} // namespace ruvo
