#pragma once

#include "model/records/entity.h"
#include "model/records/project_data.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace ruvo {

// Why an entity is not drawn; 0 means shown.
enum VisibilityReason : int {
    Hidden = 1,
    ParentHidden = 2,
    LayerOff = 4,
    OutsideEditContext = 8,
    IsolatedOut = 16,
};

QHash<QString, int> sceneVisibilityReasons(const std::vector<Entity>& entities, const VisibilitySettings& settings,
                                           const QString& editContext);
int entityVisibilityReasons(const std::vector<Entity>& entities, const VisibilitySettings& settings,
                            const QString& id, const QString& editContext);
QString visibilityReasonLabel(int reasons);

// Edits for a document commit's project copy; they never throw.
void hideEntities(ProjectData& project, const QList<QString>& ids);
void showEntities(ProjectData& project, const QList<QString>& ids);
void unhideLastBatch(ProjectData& project);
void unhideAll(ProjectData& project);

} // namespace ruvo
