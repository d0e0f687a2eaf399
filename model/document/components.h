#pragma once

#include "model/records/entity.h"
#include "model/records/project_data.h"

#include <QList>
#include <QHash>
#include <QString>

#include <vector>

namespace ruvo {

// Ids below an instance in depth-first order; nested instance groups are
// listed but not entered.
QList<QString> componentChildren(const std::vector<Entity>& entities, const QString& instanceId);
// The same over a children index built once (childrenByParent), for callers
// that visit many instances.
QList<QString> componentChildren(const QHash<QString, std::vector<const Entity*>>& children,
                                 const QString& instanceId);
// The instance's content as definition members; entities below it that have
// no member id get one in `entities` itself.
std::vector<Entity> componentDefinitionMembers(std::vector<Entity>& entities, const QString& instanceId);

void makeComponent(ProjectData& project, const QString& groupId);
void makeComponentUnique(ProjectData& project, const QString& instanceId);
void makeInstancesUnique(ProjectData& project, const QList<QString>& ids);
void validateComponentGraph(const ProjectData& project);

// Carries edits made inside instances into their definitions, then rebuilds
// every instance from its definition. Runs in every document commit.
void synchronizeComponents(ProjectData& next, const ProjectData& previous);

} // namespace ruvo
