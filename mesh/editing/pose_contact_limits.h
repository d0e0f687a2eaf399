#pragma once

#include "model/records/mesh_rig.h"

#include <QJsonObject>

#include <atomic>
#include <vector>

namespace ruvo {

struct PolygonMesh;

// One joint whose pose angles the request changes.
struct PoseJointChange {
    int bone = 0;
    Vec3 start;
    Vec3 requested;
};

// Contacts of the affected triangles at one point of the straight path from
// the starting to the requested angles of the changed joints.
struct PoseContactCheck {
    const std::atomic<bool>* cancel = nullptr;
    std::vector<PoseJointChange> changes;
    PolygonMesh* mesh = nullptr;
    std::vector<bool> affected; // one bit per triangle

    // Leaves the changed joints at fraction t and returns the contact report there.
    QJsonObject checkAt(double t, bool stopAtFirst) const;
};

// The mesh's rig holds the requested pose, `startBones` the bones before the
// change. When the request pushes the moving part of the mesh into the rest
// of it, the changed joints go only as far along the way as stays free of
// contacts (found by bisection); the report tells what was requested and
// applied. Refuses an intermediate result it cannot verify.
QJsonObject applyLimitedPose(const std::vector<MeshBone>& startBones, PolygonMesh& mesh,
                             const std::atomic<bool>* cancel);

} // namespace ruvo
