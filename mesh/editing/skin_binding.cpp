/*
 * Keeps a mesh's skin weights in step with its skeleton and turns poses into positions. Adding or
 * removing a bone changes the bone list and then recomputes the weights of all vertices from
 * scratch, so weights set by other means do not survive either edit. Binding measures the stored
 * rest positions and ignores bone rotations.
 */
#include "mesh/editing/skin_binding.h"

#include "mesh/core/edge_split_rebuild.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace ruvo {
namespace {

struct Nearest {
    double distance = 0.0;
    std::int32_t bone = 0;
};

// Squared distance to the nearest point of the bone's segment. The bone needs a length above zero,
// or the division fails; the binding checks this first.
double squaredDistanceToBone(const Vec3& p, const MeshBone& bone)
{
    const Vec3 axis = bone.tail - bone.head;
    const double t = std::clamp(dot(p - bone.head, axis) / dot(axis, axis), 0.0, 1.0);
    const Vec3 d = p - (bone.head + t * axis);
    return dot(d, d);
}

} // namespace

void bindSkinToBones(MeshRig& rig, const PolygonMesh& mesh)
{
    const auto boneless = [](const MeshBone& b) { return length(b.tail - b.head) <= 1e-7; };
    if (rig.bones.empty() || rig.bones.size() > maxBoundBones || std::any_of(rig.bones.begin(), rig.bones.end(), boneless))
        throw std::runtime_error("Add bones with two distinct endpoints before binding.");
    std::vector<MeshWeights> records;
    records.reserve(mesh.vertices.size());
    for (const Vec3& p : mesh.vertices) {
        // Only the first used entries are valid, and they stay sorted from nearest to farthest.
        std::array<Nearest, 4> kept{};
        std::size_t used = 0;
        for (std::size_t i = 0; i < rig.bones.size(); ++i) {
            const Nearest candidate{squaredDistanceToBone(p, rig.bones[i]), static_cast<std::int32_t>(i)};
            // Before any equal distance: among equals the later bone ranks first.
            const auto place = std::lower_bound(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(used),
                                                candidate.distance,
                                                [](const Nearest& k, double d) { return k.distance < d; });
            // Four nearer bones are already kept.
            if (place == kept.end())
                continue;
            // Opens a gap by shifting the farther entries and dropping a fifth. With 1, 4, 9, 16
            // kept, a candidate of 5 gives 1, 4, 5, 9.
            std::move_backward(place, kept.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(used, 3)),
                               kept.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(used + 1, 4)));
            *place = candidate;
            used = std::min<std::size_t>(used + 1, 4);
        }
        const MeshBone& first = rig.bones[static_cast<std::size_t>(kept[0].bone)];
        const Vec3 axis = first.tail - first.head;
        // In squared units, (5% of the nearest bone's length) squared plus a floor, which keeps
        // the ratio finite for a vertex lying on a bone.
        const double epsilon = 0.0025 * dot(axis, axis) + 1e-8;
        std::vector<MeshInfluence> raw;
        raw.reserve(used);
        for (std::size_t k = 0; k < used; ++k) {
            // The distances are already squared, so squaring the ratio makes influence fall with
            // the fourth power. For a nearest bone of length 10, epsilon is about 0.25; squared
            // distances 0 and 1 give a ratio of 0.2 and raw weights 1 and 0.04.
            const double ratio = (kept[0].distance + epsilon) / (kept[k].distance + epsilon);
            raw.push_back({kept[k].bone, k == 0 ? 1.0 : ratio * ratio});
        }
        records.push_back(normalizeSkinInfluences(std::move(raw)));
    }
    // Assigned only once all records exist, so a throw on the way keeps the old ones.
    rig.weights = std::move(records);
}

void addBone(PolygonMesh& mesh, const MeshBone& bone)
{
    if (mesh.rig && mesh.rig->isPosed())
        throw std::runtime_error("Reset the pose before adding bones.");
    if (!mesh.rig)
        mesh.rig.emplace();
    mesh.rig->bones.push_back(bone);
    bindSkinToBones(*mesh.rig, mesh);
}

void removeBone(PolygonMesh& mesh, int bone)
{
    if (bone < 0 || !mesh.rig || static_cast<std::size_t>(bone) >= mesh.rig->bones.size())
        throw std::runtime_error("Select a bone.");
    std::vector<MeshBone>& bones = mesh.rig->bones;
    // Read before the erase shifts the later bones down.
    const std::int32_t parent = bones[static_cast<std::size_t>(bone)].parent;
    bones.erase(bones.begin() + bone);
    if (bones.empty()) {
        mesh.rig.reset();
        return;
    }
    // Parents are indices into the shortened list. Removing bone 2, whose parent is 0, turns a
    // parent of 2 into 0 and a parent of 5 into 4.
    for (MeshBone& b : bones) {
        if (b.parent == bone)
            b.parent = parent;
        else if (b.parent > bone)
            --b.parent;
    }
    bindSkinToBones(*mesh.rig, mesh);
}

void resetPose(PolygonMesh& mesh)
{
    if (mesh.rig)
        for (MeshBone& b : mesh.rig->bones)
            b.rotation = {};
}

void bakePose(PolygonMesh& mesh)
{
    // The posed positions need the rig, so they are taken before it is dropped.
    mesh.vertices = posedPositions(mesh);
    mesh.normals.clear();
    mesh.rig.reset();
}

std::vector<Vec3> posedPositions(const PolygonMesh& mesh)
{
    if (mesh.rig && mesh.rig->isPosed())
        return mesh.rig->posedVertices(mesh);
    return mesh.vertices;
}

} // namespace ruvo
