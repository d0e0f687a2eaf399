/*
 * Changes a mesh's bones, pose and skin weights in place, and words the report of a limited pose.
 * Edits of the rest skeleton refuse to run while the rig is posed, whereas posing and baking
 * accept a posed rig. Refusals are exceptions thrown before anything is changed.
 */
#include "mesh/workbench/rig_page_edits.h"

#include "mesh/editing/pose_contact_limits.h"
#include "mesh/editing/skin_binding.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <stdexcept>

namespace ruvo {

namespace {

bool posed(const PolygonMesh& mesh)
{
    return mesh.rig && mesh.rig->isPosed();
}

MeshBone& boneAt(PolygonMesh& mesh, int index)
{
    if (!mesh.rig || index < 0 || std::size_t(index) >= mesh.rig->bones.size())
        throw std::runtime_error("Select a bone.");
    return mesh.rig->bones[std::size_t(index)];
}

} // namespace

MeshBone proposedBone(const PolygonMesh& mesh)
{
    // The identity transform keeps the box in the mesh's own coordinates. A box 8 high gives a
    // bone 2 long; one 2 high would give 0.5, which is raised to 1.
    const Bounds box = transformedBounds(mesh.vertices, gp_Trsf());
    const Vec3 centre{(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2};
    MeshBone bone;
    bone.name = QStringLiteral("Bone %1").arg((mesh.rig ? mesh.rig->bones.size() : 0) + 1);
    bone.head = centre;
    bone.tail = {centre.x, centre.y, centre.z + std::max(1.0, 0.25 * (box.max.z - box.min.z))};
    return bone;
}

void replaceBone(PolygonMesh& mesh, int index, const MeshBone& bone)
{
    if (posed(mesh))
        throw std::runtime_error("Reset the pose before editing the bind skeleton.");
    boneAt(mesh, index) = bone;
    // The weights are computed from the bones, so this has to follow the assignment. boneAt has
    // already thrown if there is no rig to dereference.
    bindSkinToBones(*mesh.rig, mesh);
}

void removeRestBone(PolygonMesh& mesh, int index)
{
    if (posed(mesh))
        throw std::runtime_error("Reset the pose before removing a bone.");
    removeBone(mesh, index);
}

void rebindWeights(PolygonMesh& mesh)
{
    if (!mesh.rig)
        throw std::runtime_error("Add bones before binding.");
    if (posed(mesh))
        throw std::runtime_error("Reset the pose before rebinding.");
    bindSkinToBones(*mesh.rig, mesh);
}

void bakeRigPose(PolygonMesh& mesh)
{
    if (!mesh.rig)
        throw std::runtime_error("There is no bone rig to bake.");
    bakePose(mesh);
}

QJsonObject poseBone(PolygonMesh& mesh, int index, const Vec3& angles, bool avoidContacts,
                     const std::atomic<bool>* cancel)
{
    MeshBone& bone = boneAt(mesh, index);
    if (!avoidContacts) {
        bone.rotation = angles;
        return {};
    }
    // The copy must be taken before the new angles are written, as it is the starting pose that
    // applyLimitedPose receives beside the changed mesh.
    const std::vector<MeshBone> previous = mesh.rig->bones;
    bone.rotation = angles;
    return applyLimitedPose(previous, mesh, cancel);
}

QString limitedPoseMessage(const QJsonObject& report, bool english)
{
    // The empty report of an unchecked pose has no status and so gives no message. A limited one
    // with fraction 0.25 reads "25.0%".
    if (report.value(QLatin1String("status")).toString() != QLatin1String("limited"))
        return {};
    const QString percent = QString::number(100.0 * report.value(QLatin1String("fraction")).toDouble(), 'f', 1);
    return english ? QStringLiteral("Applied %1% of the requested angle change to avoid mesh intersections.").arg(percent)
                   : QStringLiteral("為避免網格穿插，已套用所要求角度變化的 %1%。").arg(percent);
}

} // namespace ruvo
