#pragma once

#include "model/records/mesh_rig.h"

#include <vector>

namespace ruvo {

struct PolygonMesh;

// Binding handles at most this many bones.
inline constexpr std::size_t maxBoundBones = 128;

// Replaces every skin record by the four nearest bones of its rest vertex,
// weighted by inverse squared distance about the nearest bone's length.
// Refuses a rig without bones, over 128 bones or with a bone of no length,
// leaving the records as they were.
void bindSkinToBones(MeshRig& rig, const PolygonMesh& mesh);

// Appends a bone (creating the rig on a mesh without one) and binds again.
void addBone(PolygonMesh& mesh, const MeshBone& bone);

// Removes a bone, re-parenting its children to its parent, and binds again;
// removing the last bone removes the rig.
void removeBone(PolygonMesh& mesh, int bone);

// Every pose angle back to 0; geometry and skin stay.
void resetPose(PolygonMesh& mesh);

// The posed shape becomes the rest shape; the rig and authored normals go.
void bakePose(PolygonMesh& mesh);

// Rest positions, or the posed ones when the rig is posed.
std::vector<Vec3> posedPositions(const PolygonMesh& mesh);

} // namespace ruvo
