#pragma once

#include "model/records/vec3.h"

#include <QString>

#include <gp_Quaternion.hxx>
#include <gp_Trsf.hxx>

#include <array>
#include <cstdint>
#include <vector>

namespace ruvo {

struct PolygonMesh;

struct MeshBone {
    QString name;
    std::int32_t parent = -1; // an earlier bone, or -1 for a root
    Vec3 head;                // joint, pivot of the bone's rotation
    Vec3 tail;
    Vec3 rotation;            // pose: extrinsic X, Y, Z angles in degrees

    friend bool operator==(const MeshBone&, const MeshBone&) = default;
};

struct MeshInfluence {
    std::int32_t bone = 0;
    double weight = 0.0;

    friend bool operator==(const MeshInfluence&, const MeshInfluence&) = default;
};

using MeshWeights = std::array<MeshInfluence, 4>;

// Skin rig of a polygon mesh: bones and four influences per vertex.
struct MeshRig {
    std::vector<MeshBone> bones;
    std::vector<MeshWeights> weights; // one set per vertex

    friend bool operator==(const MeshRig&, const MeshRig&) = default;

    // True when some bone is turned away from its rest pose.
    bool isPosed() const;
    // Each bone's placement in the current pose, in bone order.
    std::vector<gp_Trsf> boneTransforms() const;
    // Linear blend skinning of the mesh's rest vertices.
    std::vector<Vec3> posedVertices(const PolygonMesh& mesh) const;
};

// Rotation of extrinsic X, Y, Z angles in degrees.
gp_Quaternion boneRotation(const Vec3& angles);

// Throws std::runtime_error with the first rule that fails.
void validateMeshRig(const MeshRig& rig, std::size_t vertexCount);

} // namespace ruvo
