/*
 * Joins two control cages by a band of triangles between the boundary loops of two facing patches.
 * Both inputs are checked, resolved to patches and appended to one builder mesh, then their loops
 * are matched and the matched steps become quads and single triangles. The joined mesh gets its
 * quad layout and creases before makeSubdCage evaluates it. The caller's receiver is assigned in
 * the last statements, after the checks that can throw.
 */
#include "mesh/cage/subd_cage_bridge.h"

#include "mesh/core/mesh_identity.h"
#include "mesh/core/profile_surface.h"
#include "mesh/subd/subd_cage.h"
#include "mesh/subd/subd_creases.h"

#include <gp_Pnt.hxx>

#include <algorithm>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr std::size_t bridgeVertexLimit = 524288;
constexpr std::size_t bridgeTriangleLimit = 1048576;

Vec3 placed(const gp_Trsf& transform, const Vec3& p)
{
    const gp_Pnt q = gp_Pnt(p.x, p.y, p.z).Transformed(transform);
    return {q.X(), q.Y(), q.Z()};
}

// A pick without a face passes, since it has no index to check.
void checkPickedTriangle(const CagePatchPick& patch, const PolygonMesh& mesh, const char* message)
{
    if (patch.face && (*patch.face < 0 || static_cast<std::size_t>(*patch.face) >= mesh.triangles.size()))
        throw std::runtime_error(message);
}

} // namespace

QJsonObject bridgeSubdCages(PolygonMesh& receiverMesh, Entity& receiverEntity, CagePatchPick receiverPatch,
                            PolygonMesh donorMesh, Entity donorEntity, CagePatchPick donorPatch,
                            const gp_Trsf& donorToReceiver, std::optional<int> level,
                            const std::atomic<bool>* cancel)
{
    BridgeInput receiver{receiverMesh, receiverEntity, {}, {}, gp_Trsf()};
    BridgeInput donor{std::move(donorMesh), std::move(donorEntity), {}, {}, donorToReceiver};
    checkPickedTriangle(receiverPatch, receiver.mesh, "The receiver picked triangle is outside the evaluated mesh.");
    checkPickedTriangle(donorPatch, donor.mesh, "The donor picked triangle is outside the evaluated mesh.");
    receiver.edit = checkBridgeInputs(receiver.mesh, receiver.entity);
    donor.edit = checkBridgeInputs(donor.mesh, donor.entity);
    receiver.patch = resolveBridgePatch(receiver.mesh, receiver.edit, receiverPatch);
    donor.patch = resolveBridgePatch(donor.mesh, donor.edit, donorPatch);
    // A negative scale factor in a gp_Trsf means it mirrors, which would turn the donor's
    // triangles inside out.
    if (donorToReceiver.ScaleFactor() < 0.0)
        throw std::runtime_error("Bake the donor mirror before bridging its control cage.");

    const Vec3 receiverCentre = receiver.patch.centre;
    const Vec3 donorCentre = placed(donorToReceiver, donor.patch.centre);
    // Taking the difference of two transformed points cancels the translation, so only rotation
    // and scale act on the normal.
    const Vec3 donorNormal = placed(donorToReceiver, donor.patch.centre + donor.patch.normal) - donorCentre;
    const Vec3 gap = donorCentre - receiverCentre;
    // Each normal must point across the gap. A receiver at z = 0 facing +z and a donor at z = 5
    // facing -z give 5 and -5 and pass. The negated form also rejects NaN.
    if (!(dot(receiver.patch.normal, gap) > 1e-7) || !(dot(donorNormal, gap) < -1e-7))
        throw std::runtime_error("Place two outward-facing patches across a gap before bridging.");

    const std::size_t m = receiver.patch.boundary.size();
    const std::size_t h = donor.patch.boundary.size();
    // The band adds no vertices, and one triangle for each of the m + h loop edges.
    if (receiver.mesh.vertices.size() + donor.mesh.vertices.size() > bridgeVertexLimit
        || receiver.mesh.triangles.size() + donor.mesh.triangles.size() + m + h > bridgeTriangleLimit)
        throw std::runtime_error("The bridge exceeds the control mesh limits.");

    BridgeMeshBuilder builder;
    builder.hasUvs = !receiver.mesh.uvs.empty() || !donor.mesh.uvs.empty();
    builder.receiver = receiver.entity;
    builder.result = receiver.entity;
    builder.result.faceColors.clear();
    builder.result.renderFaceMaterials.clear();
    const std::vector<std::uint32_t> r = appendBridgeInput(builder, receiver);
    std::vector<std::uint32_t> d = appendBridgeInput(builder, donor);
    // Facing loops wind opposite ways, so the donor's is reversed to run along the receiver's. Its
    // first vertex stays in place: 10, 11, 12, 13 becomes 10, 13, 12, 11.
    std::reverse(d.begin() + 1, d.end());

    std::vector<Vec3> receiverLoop;
    std::vector<Vec3> donorLoop;
    for (const std::uint32_t v : r)
        receiverLoop.push_back(builder.mesh.vertices[v]);
    for (const std::uint32_t v : d)
        donorLoop.push_back(builder.mesh.vertices[v]);
    const BridgeLoopMatch match = buildCageBridge(receiverLoop, donorLoop, cancel);

    std::size_t i = 0;
    std::size_t j = 0;
    const double mu = static_cast<double>(m);
    const double hu = static_cast<double>(h);
    // i and j are the loop positions reached so far, a and b those after the step. If both sides
    // move, the step makes a quad of two triangles; if one moves, a single triangle.
    for (const auto& [a, b] : match.steps) {
        const std::uint32_t r0 = r[i % m];
        const std::uint32_t r1 = r[a % m];
        const std::uint32_t d0 = d[(match.offset + j) % h];
        const std::uint32_t d1 = d[(match.offset + b) % h];
        const auto source = static_cast<std::int32_t>(receiver.patch.edgeOwners[i % m]);
        if (r0 != r1 && d0 != d1) {
            // t must be read before either triangle is appended, since the pair names the next two
            // in the mesh.
            const auto t = static_cast<std::int32_t>(builder.mesh.triangles.size());
            appendBigEndian(builder.pairs, t);
            appendBigEndian(builder.pairs, t + 1);
        }
        // The texture coordinate uses the unwrapped position: with m = 4, a step from 3 to 4 ends
        // at vertex r[0] but runs from 0.75 to 1.0, not back to 0.
        if (r0 != r1)
            builder.appendTriangle(receiver, source, {r0, r1, d1},
                                   {MeshUv{i / mu, 0.0}, MeshUv{a / mu, 0.0}, MeshUv{b / hu, 1.0}});
        if (d0 != d1)
            builder.appendTriangle(receiver, source, {r0, d1, d0},
                                   {MeshUv{i / mu, 0.0}, MeshUv{b / hu, 1.0}, MeshUv{j / hu, 1.0}});
        i = a;
        j = b;
    }

    PolygonMesh& joined = builder.mesh;
    validateProfileSurface(joined, 0, cancel, 1);
    Entity& result = builder.result;
    QJsonObject layout;
    layout.insert(QLatin1String("topology_id"), meshTopologyId(joined));
    layout.insert(QLatin1String("pairs"), base64Json(builder.pairs));
    result.meshEditing.insert(QLatin1String("quad_layout"), layout);
    storeSubdCreases(result, joined, builder.creases);
    // Taken before makeSubdCage works on joined, so that the id names the control cage.
    const QString cageTopology = meshTopologyId(joined);
    // Without a given level the higher input level is used, but at least 1: levels 0 and 2 give 2.
    // An explicit 0 is kept.
    const int resultLevel = level ? *level : std::max({1, receiver.edit.level, donor.edit.level});
    QJsonObject report;
    makeSubdCage(report, joined, result, resultLevel);
    if (resultLevel != 0)
        validateProfileSurface(joined, 0, cancel, 1);

    report.insert(QLatin1String("cage_topology_id"), cageTopology);
    // For m = 8 and h = 6 the report gives 6 quads and 2 single triangles, which makes 14
    // triangles, the same as m + h.
    report.insert(QLatin1String("bridge_quads"), static_cast<qint64>(std::min(m, h)));
    report.insert(QLatin1String("bridge_transition_triangles"), static_cast<qint64>(std::max(m, h) - std::min(m, h)));
    report.insert(QLatin1String("receiver_boundary_edges"), static_cast<qint64>(m));
    report.insert(QLatin1String("donor_boundary_edges"), static_cast<qint64>(h));
    report.insert(QLatin1String("patch_centre_distance_mm"), length(gap));
    receiverEntity = std::move(result);
    receiverMesh = std::move(joined);
    return report;
}

} // namespace ruvo
