#pragma once

#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

namespace ruvo {

// Joins the objects that touch the seeds (same group, layer and phase) into
// the seed: solids fused, sheets, lines and points split against them, the
// absorbed objects erased. Returns, for every object that took part, the id
// of the object now holding its geometry. Works on a copy of the model.
QMap<QString, QString> joinContactingGeometry(std::vector<Entity>& entities, const QList<QString>& seedIds,
                                              QMap<QString, Bounds> bounds, const QSet<QString>& excludedIds,
                                              const std::function<bool()>& cancelled);

}  // namespace ruvo
