#pragma once

#include "ai/scene_draft/scene_draft_result.h"
#include "model/records/vec3.h"

#include <QJsonObject>
#include <QString>

namespace ruvo {

// One opening of a wall run, mm: along the run from its start, and heights
// above the top of the floor slab.
struct WallOpening {
    double offset = 0.0;
    double width = 0.0;
    double bottom = 0.0;
    double top = 0.0;
};

// One axis-aligned box from `position` (its minimum corner in the parent's
// frame) spanning `size`.
void appendDraftBox(SceneDraftResult& result, const QString& parentId, const QString& name, const Vec3& position,
                    const Vec3& size, const DraftMaterial& material);

// A floor slab and up to four walls along the sides of a `size` room, in the
// frame of the command's group `groupId`.
void buildDraftRoomShell(SceneDraftResult& result, const QString& groupId, const QJsonObject& command,
                         const Vec3& size, const DraftMaterial& walls);

// A floor slab and wall runs parallel to X or Y, given or made from perimeter
// sides, cut into pieces around their doors and windows.
void buildDraftFloorPlan(SceneDraftResult& result, const QString& groupId, const QJsonObject& command,
                         const Vec3& size, const DraftMaterial& walls);

} // namespace ruvo
