#pragma once

#include "model/records/entity.h"

#include <QList>
#include <QString>

#include <vector>

namespace ruvo {

// Structure edits on a commit's entity list. Each reduces the ids to their
// roots first and keeps the world placement of everything it moves.
QString groupEntities(std::vector<Entity>& entities, const QList<QString>& ids, const QString& editContext);
void moveIntoGroup(std::vector<Entity>& entities, const QList<QString>& ids, const QString& destination);
QList<QString> explodeGroups(std::vector<Entity>& entities, const QList<QString>& ids);
QList<QString> duplicateEntities(std::vector<Entity>& entities, const QList<QString>& ids);
void eraseEntities(std::vector<Entity>& entities, const QList<QString>& ids);

} // namespace ruvo
