#pragma once

#include "ai/scene_draft/scene_draft_result.h"
#include "model/records/vec3.h"

#include <QJsonObject>
#include <QString>

namespace ruvo {

struct ProjectData;

// One furniture board filling the box from `position` to `position + size` in
// the parent's frame, turned so that its own height is its thinnest side, with
// panel metadata of the role. Returns the new board's id.
QString addDraftBoard(SceneDraftResult& result, const QString& parentId, const QString& name, const QString& role,
                      const Vec3& position, const Vec3& size, const DraftMaterial& material);

// One upright cylinder whose bounding box has its minimum corner at `corner`.
// Checks nothing: callers pass positive sizes.
void addDraftCylinder(ProjectData& project, const QString& parentId, const QString& name, const Vec3& corner,
                      double diameter, double height, const DraftMaterial& material);

// A round table of a top disc, a centre column and a foot, in the box from
// `at` to `at + size`.
void buildDraftPedestalTable(SceneDraftResult& result, const QString& parentId, const QJsonObject& command,
                             const Vec3& at, const Vec3& size, const DraftMaterial& material);

} // namespace ruvo
