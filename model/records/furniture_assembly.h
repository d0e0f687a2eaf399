#pragma once

// Furniture assemblies: named groups marked as one piece of furniture, the
// unit furniture drawing sets are made of. Plain functions over the entity list.
#include "model/records/entity.h"

#include <QList>
#include <QString>

#include <vector>

namespace ruvo {

// Ids of the top-level assemblies, in entity-list order.
QList<QString> furnitureAssemblyIds(const std::vector<Entity>& entities);
// The assemblies that are among the ids, contain one of them, or lie inside one of them.
QList<QString> furnitureAssembliesContaining(const std::vector<Entity>& entities, const QList<QString>& ids);
// The furniture a selection stands for: the assemblies it touches, then its
// plain groups that touch none.
QList<QString> selectedFurnitureAssemblies(const std::vector<Entity>& entities, const QList<QString>& ids);
// Marks the single selected group, or a new group of the selection in the edit
// context, as an assembly with the trimmed name; returns its id. Throws the
// user message and changes nothing when the selection cannot be one.
QString makeFurnitureAssembly(std::vector<Entity>& entities, const QList<QString>& ids, const QString& name,
                              const QString& editContext);

} // namespace ruvo
