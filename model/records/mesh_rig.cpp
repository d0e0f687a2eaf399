/*
 * Poses, checks and transforms the skeleton that deforms a polygon mesh. Bone angles become
 * rotations, these are chained from parent to child into one transform per bone, and each vertex
 * is blended from the transforms of the bones that influence it. The posing code relies on rules
 * that validateMeshRig enforces, above all that parents come before their children and that
 * weights sum to one. Applying a matrix to the mesh carries the rig along, so that joints and pose
 * still fit the changed vertices.
 */
#include "model/records/mesh_rig.h"

#include "model/records/entity_validation.h"
#include "model/records/polygon_mesh.h"

#include <gp_Pnt.hxx>
#include <gp_Quaternion.hxx>
#include <gp_Vec.hxx>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace ruvo {

namespace {

constexpr double degree = M_PI / 180.0;

bool finiteAngles(const Vec3& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::fabs(r.x) <= 360.0
        && std::fabs(r.y) <= 360.0 && std::fabs(r.z) <= 360.0;
}

} // namespace

gp_Quaternion boneRotation(const Vec3& angles)
{
    gp_Quaternion q;
    q.SetEulerAngles(gp_Extrinsic_XYZ, angles.x * degree, angles.y * degree, angles.z * degree);
    return q;
}

// The comparison is exact, so a rotation of 360 degrees counts as posed although it turns nothing.
bool MeshRig::isPosed() const
{
    for (const MeshBone& bone : bones) {
        if (bone.rotation.x != 0.0 || bone.rotation.y != 0.0 || bone.rotation.z != 0.0)
            return true;
    }
    return false;
}

std::vector<gp_Trsf> MeshRig::boneTransforms() const
{
    std::vector<gp_Trsf> result;
    result.reserve(bones.size());
    for (const MeshBone& bone : bones) {
        gp_Trsf local;
        local.SetRotation(boneRotation(bone.rotation));
        gp_Pnt head(bone.head.x, bone.head.y, bone.head.z);
        gp_Pnt turned = head.Transformed(local);
        // Shifts by head minus turned head, so the joint stays in place. A head at (1, 0, 0)
        // turned 90 degrees about Z lands on (0, 1, 0), and the shift (1, -1, 0) brings it back.
        local.SetTranslationPart(gp_Vec(turned, head));
        const bool hasParent = bone.parent >= 0 && static_cast<std::size_t>(bone.parent) < result.size();
        // One pass is enough because a parent's transform is already in the result. The bone's own
        // turn is applied first, then the parent's; a parent index that is not in the result yet
        // is treated as none.
        result.push_back(hasParent ? result[static_cast<std::size_t>(bone.parent)].Multiplied(local) : local);
    }
    return result;
}

std::vector<Vec3> MeshRig::posedVertices(const PolygonMesh& mesh) const
{
    if (!isPosed())
        return mesh.vertices;
    const std::vector<gp_Trsf> transforms = boneTransforms();
    std::vector<Vec3> posed(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec3& rest = mesh.vertices[i];
        Vec3 sum;
        if (i < weights.size()) {
            for (const MeshInfluence& influence : weights[i]) {
                // The negated test also skips a NaN weight. Weights are not rescaled here, so a
                // set that does not sum to one would pull the vertex toward or away from the
                // origin.
                if (!(influence.weight > 0.0) || influence.bone < 0
                    || static_cast<std::size_t>(influence.bone) >= transforms.size())
                    continue;
                gp_Pnt p(rest.x, rest.y, rest.z);
                p.Transform(transforms[static_cast<std::size_t>(influence.bone)]);
                sum += Vec3{p.X(), p.Y(), p.Z()} * influence.weight;
            }
        }
        posed[i] = sum;
    }
    return posed;
}

void validateMeshRig(const MeshRig& rig, std::size_t vertexCount)
{
    if (rig.bones.empty() || rig.bones.size() > 128 || rig.weights.size() != vertexCount)
        throw std::runtime_error("A mesh rig needs 1–128 bones and one weight set per vertex.");
    QSet<QString> names;
    for (std::size_t i = 0; i < rig.bones.size(); ++i) {
        const MeshBone& bone = rig.bones[i];
        // A parent must have a smaller index than its child, which rules out cycles and lets
        // boneTransforms work in a single pass.
        const bool parentOk = bone.parent >= -1 && bone.parent < static_cast<std::int32_t>(i);
        // Blankness is judged on the trimmed name but uniqueness on the name as given, so "arm"
        // and "arm " count as different.
        const bool nameOk = !bone.name.trimmed().isEmpty() && bone.name.size() <= 128 && !names.contains(bone.name);
        const bool jointOk = isModelValue(bone.head) && isModelValue(bone.tail)
            && length(bone.tail - bone.head) > geometricTolerance;
        if (!parentOk || !nameOk || !jointOk || !finiteAngles(bone.rotation))
            throw std::runtime_error("A bone has an invalid name, parent, joint position or rotation.");
        names.insert(bone.name);
    }
    const auto boneCount = static_cast<std::int32_t>(rig.bones.size());
    for (const MeshWeights& set : rig.weights) {
        double sum = 0.0;
        for (std::size_t k = 0; k < set.size(); ++k) {
            const MeshInfluence& influence = set[k];
            if (influence.bone < 0 || influence.bone >= boneCount || !std::isfinite(influence.weight)
                || influence.weight < 0.0 || influence.weight > 1.0)
                throw std::runtime_error("A skin weight has an invalid bone or value.");
            // Unused slots have weight zero and may name the same bone again: a vertex held fully
            // by bone 0 has three more slots with bone 0 and weight 0. Their bone index must still
            // be in range.
            if (influence.weight > 0.0) {
                for (std::size_t j = 0; j < k; ++j) {
                    if (set[j].weight > 0.0 && set[j].bone == influence.bone)
                        throw std::runtime_error("A skin weight repeats the same bone.");
                }
            }
            sum += influence.weight;
        }
        if (std::fabs(sum - 1.0) > 1e-6)
            throw std::runtime_error("Skin weights must sum to one.");
    }
}

// Works on a copy that replaces the mesh in the last step. A posed rig accepts only rotation,
// mirroring and uniform scale, because under other maps a bone's turn would no longer be a
// rotation that three angles can hold.
void PolygonMesh::applyMatrix(const gp_Mat& m)
{
    PolygonMesh result = *this;
    const bool posed = rig && rig->isPosed();
    std::optional<gp_Mat> inverse;
    if (posed) {
        const gp_XYZ c1 = m.Column(1);
        const gp_XYZ c2 = m.Column(2);
        const gp_XYZ c3 = m.Column(3);
        const double s = c1.SquareModulus();
        // Measures how far the columns are from equal length and right angles. Scaling by (2, 2,
        // 1) gives s = 4 and a deviation of 3, far above the relative tolerance, and is refused.
        const double deviation = std::max({std::fabs(s - c2.SquareModulus()), std::fabs(s - c3.SquareModulus()),
            std::fabs(c1.Dot(c2)), std::fabs(c1.Dot(c3)), std::fabs(c2.Dot(c3))});
        if (deviation > s * 1e-9)
            throw std::runtime_error("Reset or bake the pose before nonuniform scaling.");
        inverse = m.Inverted();
        for (MeshBone& bone : result.rig->bones) {
            // Unturned bones keep their exact zeros instead of picking up rounding errors, which
            // isPosed would report as a pose.
            if (bone.rotation == Vec3{})
                continue;
            // Expresses the same turn in the mapped space; uniform scale cancels out between the
            // matrix and its inverse. Under a mirror in x, a turn of 30 degrees about Z becomes
            // -30.
            const gp_Mat conjugated = m * boneRotation(bone.rotation).GetMatrix() * *inverse;
            double a = 0.0, b = 0.0, c = 0.0;
            gp_Quaternion(conjugated).GetEulerAngles(gp_Extrinsic_XYZ, a, b, c);
            bone.rotation = {a / degree, b / degree, c / degree};
        }
    }
    auto mapped = [&m](const Vec3& v) {
        gp_XYZ p(v.x, v.y, v.z);
        p.Multiply(m);
        return Vec3{p.X(), p.Y(), p.Z()};
    };
    if (result.rig) {
        for (MeshBone& bone : result.rig->bones) {
            bone.head = mapped(bone.head);
            bone.tail = mapped(bone.tail);
        }
    }
    for (Vec3& v : result.vertices)
        v = mapped(v);
    if (!result.normals.empty()) {
        if (!inverse)
            inverse = m.Inverted();
        // The inverse transpose keeps normals perpendicular to their surface. Doubling x takes a
        // normal of (0.707, 0.707, 0) to about (0.447, 0.894, 0) once its length is restored.
        const gp_Mat normalMap = inverse->Transposed();
        for (Vec3& n : result.normals) {
            gp_XYZ p(n.x, n.y, n.z);
            p.Multiply(normalMap);
            const double len = p.Modulus();
            if (len > 0.0)
                p.Divide(len);
            n = {p.X(), p.Y(), p.Z()};
        }
    }
    // A mirroring matrix turns triangles inside out, so two corners swap to restore the winding:
    // (0, 1, 2) becomes (0, 2, 1). Texture coordinates are stored per corner, three to a triangle,
    // and must swap with them.
    if (m.Determinant() < 0.0) {
        for (std::size_t t = 0; t < result.triangles.size(); ++t) {
            std::swap(result.triangles[t][1], result.triangles[t][2]);
            if (!result.uvs.empty() && result.uvs.size() == result.triangles.size() * 3)
                std::swap(result.uvs[t * 3 + 1], result.uvs[t * 3 + 2]);
        }
    }
    *this = std::move(result);
}

} // namespace ruvo
