#pragma once

#include "geometry/exact/display_mesh.h"
#include "geometry/exact/face_frame.h"
#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace ruvo {

// Electrical points: the default heights, the point being placed and its preview.
struct ViewportElectricalState {
    double electricalSocketHeight = 200.0;
    double electricalSwitchHeight = 1300.0;
    ElectricalMetadata electricalMetadata{ElectricalKind::SingleSocket, false, 90.0, 0.0};
    bool wallCornerMode = true;
    std::optional<FaceFrame> cornerFrame; // x along the wall, y up
    int lateralSign = 1;
    bool lateralSideChosen = false;
    QString electricalTargetId;
    QString electricalParentId;
    std::optional<FaceFrame> placementFrame;
    std::vector<MeshVertex> electricalPreview;
    bool electricalExisting = false;
    std::vector<std::pair<Vec3, Vec3>> electricalPreviewLines;
};

// Forgets the point being placed, its wall corner and its preview; the heights and symbol stay.
void resetElectricalPlacement(ViewportElectricalState& electrical);

} // namespace ruvo
