#pragma once

#include "model/records/project_data.h"

#include <QColor>
#include <QString>

namespace ruvo {

// An interpreted drawing plan: a private project whose objects hang under one
// root group, with the palette materials they use. Builders only append.
struct SceneDraftResult {
    ProjectData project;
    QString groupId;
    QString assumptions;
};

// The palette's answer for a finish: what an entity should carry.
struct DraftMaterial {
    QColor colour;
    QString materialId;
    QString finish;
};

} // namespace ruvo
