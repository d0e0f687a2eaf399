#pragma once

#include "model/records/mesh_rig.h"

#include <QJsonObject>
#include <QString>

#include <atomic>

namespace ruvo {

struct PolygonMesh;

// What the add-bone dialog starts with: the next "Bone n" as a root at the
// centre of the rest box, pointing up a quarter of the box height (1 mm at least).
MeshBone proposedBone(const PolygonMesh& mesh);

// The bone edits of the rig page, each on a decoded copy of the mesh. The
// index is checked against that copy ("Select a bone."), since the mesh may
// have changed since the page listed its bones.
void replaceBone(PolygonMesh& mesh, int index, const MeshBone& bone);
void removeRestBone(PolygonMesh& mesh, int index);
void rebindWeights(PolygonMesh& mesh);
void bakeRigPose(PolygonMesh& mesh);

// Sets one bone's pose angles; with `avoidContacts` the change stops short
// of making the mesh pass through itself. The report has "status" and
// "fraction" when contacts were checked, and is empty otherwise.
QJsonObject poseBone(PolygonMesh& mesh, int index, const Vec3& angles, bool avoidContacts,
                     const std::atomic<bool>* cancel);

// The status text after a limited pose, or empty when the full pose was applied.
QString limitedPoseMessage(const QJsonObject& report, bool english);

} // namespace ruvo
