/*
 * Keeps a requested pose from pushing the moving part of a rigged mesh into other triangles.
 * applyLimitedPose collects the changed joints and the triangles they move, then has checkAt test
 * points between the starting and requested angles. Each checkAt writes its angles into the mesh's
 * own rig and leaves them there, so the last check decides which pose the mesh ends up with. The
 * order of the calls therefore matters as much as their results.
 */
#include "mesh/editing/pose_contact_limits.h"

#include "mesh/core/mesh_contacts.h"
#include "model/records/bounds_tree.h"
#include "model/records/polygon_mesh.h"
#include "model/records/reply_numbers.h"

#include <QJsonArray>

#include <chrono>
#include <stdexcept>

namespace ruvo {
namespace {

// One request can run up to 13 checks (the full pose, the start, ten halvings and the final one),
// and each poses the whole mesh and builds a new tree.
constexpr std::size_t maxPosedTriangles = 250'000;

// A NaN on either side counts as a change.
bool sameAngles(const Vec3& a, const Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// A report without a pair count reads as 0, that is, no contact.
bool contactFound(const QJsonObject& report)
{
    return report.value(QLatin1String("pairs")).toInteger() > 0;
}

} // namespace

// Const only for the check itself: the rig behind the mesh pointer is changed. The cancel flag may
// be null.
QJsonObject PoseContactCheck::checkAt(double t, bool stopAtFirst) const
{
    if (cancel && cancel->load())
        throw std::runtime_error("Pose contact check cancelled.");
    MeshRig& rig = *mesh->rig;
    // At t = 1 the requested angles are copied as they are, because start + (requested - start)
    // can differ from them in the last bits.
    for (const PoseJointChange& change : changes)
        rig.bones[static_cast<std::size_t>(change.bone)].rotation =
            t == 1.0 ? change.requested : change.start + t * (change.requested - change.start);
    const std::vector<Vec3> positions = rig.posedVertices(*mesh);
    const std::vector<Bounds> boxes = paddedTriangleBounds(positions, mesh->triangles);
    BoundsTree index;
    index.build(boxes);
    QJsonObject report =
        polygon_diagnostics::intersections(positions, mesh->triangles, affected, boxes, index, stopAtFirst, cancel);
    // A search that ran out of budget may have missed contacts, so its count cannot be taken as an
    // answer.
    if (report.value(QLatin1String("status")).toString() == QLatin1String("partial_candidate_budget"))
        throw std::runtime_error("Pose contact check reached its test budget. The pose has not been applied.");
    return report;
}

QJsonObject applyLimitedPose(const std::vector<MeshBone>& startBones, PolygonMesh& mesh,
                             const std::atomic<bool>* cancel)
{
    const auto started = std::chrono::steady_clock::now();
    if (mesh.triangles.size() > maxPosedTriangles)
        throw std::runtime_error("Pose contact checking supports up to 250,000 triangles on this mesh.");
    if (!mesh.rig)
        throw std::runtime_error("The mesh does not have a rig.");
    MeshRig& rig = *mesh.rig;
    // Bones are matched by index, so both lists must have the same length and order.
    if (startBones.size() != rig.bones.size())
        throw std::invalid_argument("applyLimitedPose: the starting bones are not the rig's");

    PoseContactCheck check;
    check.cancel = cancel;
    check.mesh = &mesh;
    std::vector<bool> movingBones(rig.bones.size(), false);
    for (std::size_t b = 0; b < rig.bones.size(); ++b) {
        const MeshBone& bone = rig.bones[b];
        if (!sameAngles(bone.rotation, startBones[b].rotation)) {
            // The requested angles have to be saved before the first checkAt, which overwrites
            // them in the rig.
            check.changes.push_back({static_cast<int>(b), startBones[b].rotation, bone.rotation});
            movingBones[b] = true;
        } else {
            // Bones come after their parents, so one pass marks whole chains.
            movingBones[b] = bone.parent >= 0 && static_cast<std::size_t>(bone.parent) < b && movingBones[bone.parent];
        }
    }
    std::vector<bool> movingVertices(mesh.vertices.size(), false);
    for (std::size_t v = 0; v < rig.weights.size(); ++v)
        for (const MeshInfluence& in : rig.weights[v])
            if (in.weight > 0.0 && in.bone >= 0 && static_cast<std::size_t>(in.bone) < movingBones.size()
                && movingBones[static_cast<std::size_t>(in.bone)])
                movingVertices[v] = true;
    check.affected.assign(mesh.triangles.size(), false);
    qint64 affectedCount = 0;
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        // One moving corner is enough, since the triangle then changes shape or place.
        if (movingVertices[tri[0]] || movingVertices[tri[1]] || movingVertices[tri[2]]) {
            check.affected[t] = true;
            ++affectedCount;
        }
    }

    // Stands in for a report when no triangle moves; the rig is then left untouched at the
    // requested pose.
    QJsonObject requested{{QLatin1String("pairs"), 0}, {QLatin1String("triangle_pairs"), QJsonArray{}}};
    if (affectedCount > 0)
        requested = check.checkAt(1.0, false);
    const qint64 requestedContacts = requested.value(QLatin1String("pairs")).toInteger();
    double fraction = 1.0;
    if (requestedContacts >= 1) {
        // The bisection needs a contact-free lower end, so the starting pose is tested first.
        if (contactFound(check.checkAt(0.0, true)))
            throw std::runtime_error("The current pose already has contacts in the moving part of the mesh. Reset the "
                                     "pose or correct that area first.");
        double lo = 0.0, hi = 1.0;
        // Throughout, lo was tested free and hi was tested in contact. Ten halvings narrow the gap
        // to 1/1024: if contact begins at 0.3 and lasts, lo ends at 307/1024, about 0.2998. Only
        // the tried points are tested, so a brief contact below lo can go unnoticed.
        for (int step = 0; step < 10; ++step) {
            const double mid = (lo + hi) * 0.5;
            (contactFound(check.checkAt(mid, true)) ? hi : lo) = mid;
        }
        // Still zero means that even 1/1024 of the way had contacts.
        if (lo == 0.0)
            throw std::runtime_error("No contact-free change was found along the requested pose.");
        // The last halving may have left the rig at a pose in contact. This call also puts it back
        // at lo, so it must remain the final check.
        if (contactFound(check.checkAt(lo, true)))
            throw std::runtime_error("The limited pose could not be verified. The pose has not been applied.");
        fraction = lo;
    }

    QJsonArray joints;
    // Applied angles are read back from the rig, so this must follow the last check.
    for (const PoseJointChange& change : check.changes)
        joints.append(QJsonObject{{QLatin1String("bone"), change.bone},
                                  {QLatin1String("requested_rotation_deg"), toJsonArray(change.requested)},
                                  {QLatin1String("applied_rotation_deg"),
                                   toJsonArray(rig.bones[static_cast<std::size_t>(change.bone)].rotation)}});
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    return QJsonObject{
        {QLatin1String("status"), fraction < 1.0 ? QStringLiteral("limited") : QStringLiteral("requested_pose_clear")},
        {QLatin1String("fraction"), fraction},
        {QLatin1String("affected_triangles"), affectedCount},
        {QLatin1String("requested_contacts"), requestedContacts},
        {QLatin1String("applied_contacts"), 0},
        {QLatin1String("requested_contact_examples"), requested.value(QLatin1String("triangle_pairs"))},
        {QLatin1String("joints"), joints},
        {QLatin1String("check_ms"), elapsed},
        {QLatin1String("scope"),
         QStringLiteral("Non-adjacent triangle contacts involving the affected mesh region at the checked pose.")}};
}

} // namespace ruvo
