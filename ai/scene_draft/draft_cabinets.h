#pragma once

#include "ai/scene_draft/scene_draft_result.h"
#include "model/records/vec3.h"

#include <QJsonObject>
#include <QString>

namespace ruvo {

struct ProjectData;

// A carcass of boards with inset doors and evenly spaced shelves in the frame
// of the cabinet group `groupId`: one section, or with `niche` a lower
// cabinet, an open niche and a shallower upper cabinet against the back.
void buildDraftCabinet(SceneDraftResult& result, const QString& groupId, const QJsonObject& command,
                       const Vec3& size, const DraftMaterial& material, bool niche);

// "solid", "open" or "glass" from the command's key, or the default when absent.
QString cabinetFrontType(const QJsonObject& command, const QString& key, const QString& defaultType);

// The palette material of a finish word under `key`, or the cabinet's own
// material when the key is absent.
DraftMaterial cabinetFinish(const QString& key, const QJsonObject& command, ProjectData& project,
                            const DraftMaterial& cabinet);

// The doors of one section, clear width and height from its left x0 and bottom
// z0; nothing for an open front.
void addCabinetFronts(SceneDraftResult& result, const QString& groupId, double x0, double z0, double width,
                      double height, double thickness, const QString& frontType, const DraftMaterial& door,
                      const DraftMaterial& frame);

// The measures of a cabinet that every section's shelves share.
struct CabinetFrame {
    SceneDraftResult* result = nullptr;
    QString groupId;
    double thickness = 18.0;
    double depth = 0.0;
    double innerWidth = 0.0;
    DraftMaterial material;
};

// `count` shelves dividing the section from z0 to z1 into equal gaps, their
// front edge set back behind a front and by the depth offset.
void addCabinetShelves(const CabinetFrame& cabinet, int count, double z0, double z1, double depthOffset,
                       bool hasFront);

} // namespace ruvo
