/*
 * Grows a branch out of a patch of a subdivision control cage, or sinks a pocket into it. Each
 * station adds a ring with one vertex per boundary vertex, walls of two triangles per edge join
 * consecutive rings, and the patch itself moves to the last ring as the cap. Old vertices and
 * triangles keep their indices, on which the carrying of normals, face attributes, sculpt mask,
 * creases and quad pairs relies. Whatever describes the old mesh is therefore read before the
 * rings are added, and the evaluated surface is made last.
 */
#include "mesh/cage/cage_branch.h"

#include "geometry/exact/mesh_normals.h"
#include "mesh/cage/control_patch.h"
#include "mesh/core/edge_split_rebuild.h"
#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/mesh_face_carry.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/profile_surface.h"
#include "mesh/core/report_json.h"
#include "mesh/subd/authored_normals.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/subd/subd_cage.h"
#include "mesh/subd/subd_cage_edit.h"
#include "mesh/subd/subd_creases.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <gp_Quaternion.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

// Largest absolute coordinate accepted in station offsets, normals, rim points and cap points.
constexpr double kCoordinateLimit = 10'000'000.0;

bool finitePoint(const Vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::abs(p.x) <= kCoordinateLimit
        && std::abs(p.y) <= kCoordinateLimit && std::abs(p.z) <= kCoordinateLimit;
}

bool allFinite(const std::vector<Vec3>& points)
{
    return std::all_of(points.begin(), points.end(), finitePoint);
}

bool scaleInRange(double s)
{
    return std::isfinite(s) && s >= 0.05 && s <= 10.0;
}

// Places a point of the patch at a station: c + o + R(scale (p - c)).
struct StationTransform {
    Vec3 centre;
    Vec3 offset;
    gp_Quaternion rotation;
    Vec3 scale;

    // Scaling acts along the model axes before the rotation. With centre (0, 0, 100), offset (0,
    // 0, 50), scale 2 and no rotation, (10, 0, 100) goes to (20, 0, 150).
    Vec3 operator()(const Vec3& p) const
    {
        const Vec3 d = p - centre;
        const gp_Vec turned = rotation.Multiply(gp_Vec(scale.x * d.x, scale.y * d.y, scale.z * d.z));
        return centre + offset + Vec3{turned.X(), turned.Y(), turned.Z()};
    }
};

// Without a station normal the rotation stays the identity; with one it is the shortest turn from
// the patch normal to it. scaleXyz replaces the uniform scale.
StationTransform stationTransform(const BranchStation& station, const Vec3& centre, const Vec3& patchNormal)
{
    StationTransform t{centre, station.offset, gp_Quaternion(), {station.scale, station.scale, station.scale}};
    if (station.normal)
        t.rotation.SetRotation(gp_Vec(patchNormal.x, patchNormal.y, patchNormal.z),
                               gp_Vec(station.normal->x, station.normal->y, station.normal->z));
    if (station.scaleXyz)
        t.scale = *station.scaleXyz;
    return t;
}

} // namespace

QJsonObject branchCage(QJsonObject& report, PolygonMesh& mesh, Entity& entity, std::optional<std::int32_t> face,
                       const std::vector<std::int32_t>& cageTriangles, const QString& topologyId,
                       std::vector<BranchStation> stations, std::optional<double> distance, std::optional<int> level,
                       const std::atomic<bool>* cancel, bool inward)
{
    // Has to come first: the topology id, the triangle indices and the patch below all refer to
    // mesh as this call leaves it.
    const SubdCageEdit edit = controlCageForEditing(mesh, entity, true);
    if (!topologyId.isEmpty() && topologyId != meshTopologyId(mesh))
        throw std::runtime_error("The control cage topology changed. Inspect the cage again.");
    // A given face takes the place of the listed cage triangles.
    std::vector<std::int32_t> seeds = cageTriangles;
    if (face)
        seeds = {cageTriangleOfEvaluated(edit, *face)};
    for (const std::int32_t seed : seeds)
        if (seed < 0 || static_cast<std::size_t>(seed) >= mesh.triangles.size())
            throw std::runtime_error("A selected cage triangle index is outside the control mesh.");
    const ControlPatch patch = controlPatchBoundary(mesh, edit, seeds);
    const Vec3 c = patch.centre;
    const Vec3 normal = patch.normal;
    // A plain distance replaces the stations by a single one along the normal: 50 with normal (0,
    // 0, 1) gives offset (0, 0, 50). A negative distance makes a pocket.
    if (distance)
        stations = {BranchStation{*distance * normal, 1.0, std::nullopt, std::nullopt, {}, {}}};
    const bool recess = inward || (distance && *distance < 0.0);
    const std::size_t s = stations.size();
    if (s < 1 || s > 12)
        throw std::runtime_error("Supply 1–12 branch stations.");
    const std::size_t n = patch.boundary.size();
    // The patch is moved, not copied, so only rings and walls count: 4 boundary edges and 3
    // stations add 12 vertices and 24 triangles.
    if (mesh.vertices.size() + s * n > maxMeshVertices || mesh.triangles.size() + 2 * s * n > maxMeshTriangles)
        throw std::runtime_error("The branch exceeds the mesh limits.");

    // Counted before the mesh changes, as the reference for both surface validations at the end.
    const int loops = meshDiagnostics(mesh, false, std::nullopt, cancel).value(QLatin1String("boundary_loops_global")).toInt();
    const QJsonObject selection = currentMeshSelection(entity, mesh);
    SubdCreases creases = readSubdCreases(mesh, entity);
    // Crease keys name old edges, so the map must be built before patch corners are redirected.
    MeshEdgeMap edges;
    if (!creases.edges.empty())
        edges = buildEdgeMap(mesh);
    // Two triangle indices per quad. Existing entries stay valid because new triangles are only
    // appended.
    QByteArray pairs = base64FromJson(entity.meshEditing.value(QLatin1String("quad_layout")).toObject().value(QLatin1String("pairs")));

    // Rings and cap are computed from these original positions, even after interior vertices in
    // the mesh have been overwritten.
    const std::vector<Vec3> before = mesh.vertices;
    const std::size_t oldTriangles = mesh.triangles.size();
    // Starts as the identity. Each station overwrites the boundary entries, so they end up
    // pointing to the last ring.
    std::vector<std::uint32_t> remap(before.size());
    for (std::size_t v = 0; v < remap.size(); ++v)
        remap[v] = static_cast<std::uint32_t>(v);
    // Names, for each triangle, the old one it inherits from: old triangles name themselves, wall
    // triangles the owner of their boundary edge.
    std::vector<std::uint64_t> sources(oldTriangles);
    for (std::size_t t = 0; t < oldTriangles; ++t)
        sources[t] = t;
    ParentEdges parents;
    // Collected in ascending index order, which is the order in which authored cap points are
    // matched.
    std::vector<std::uint32_t> interior;
    for (std::size_t v = 0; v < patch.interiorVertices.size(); ++v)
        if (patch.interiorVertices[v])
            interior.push_back(static_cast<std::uint32_t>(v));

    // The first wall starts at the original boundary vertices, which the surface around the patch
    // goes on using.
    std::vector<std::uint32_t> previous = patch.boundary;
    Vec3 previousOffset;
    int authoredRims = 0;
    for (std::size_t j = 0; j < s; ++j) {
        const BranchStation& station = stations[j];
        const bool last = j + 1 == s;
        if (!station.cap.empty() && (!last || station.cap.size() != interior.size() || !allFinite(station.cap)))
            throw std::runtime_error(
                "Give one finite cap point per inspected interior vertex, in index order and only at the final station.");
        if (!finitePoint(station.offset) || !scaleInRange(station.scale)
            || (station.normal && (!finitePoint(*station.normal) || !(length(*station.normal) > 1e-7))))
            throw std::runtime_error("Each branch station needs a finite offset, scale 0.05–10 and an optional nonzero normal.");
        // The uniform scale must still be 1 here, so the two ways of scaling cannot be combined.
        if (station.scaleXyz
            && (station.scale != 1.0 || !scaleInRange(station.scaleXyz->x) || !scaleInRange(station.scaleXyz->y)
                || !scaleInRange(station.scaleXyz->z)))
            throw std::runtime_error("Use three scale_xyz values from 0.05–10 instead of the uniform scale.");
        Vec3 effective = station.offset;
        if (!station.rim.empty()) {
            if (station.rim.size() != n || !allFinite(station.rim))
                throw std::runtime_error("Give one finite station rim point per inspected boundary vertex, in boundary order.");
            Vec3 sum;
            for (const Vec3& p : station.rim)
                sum += p;
            // An authored rim replaces the offset by the shift of its mean point: a mean of (0, 0,
            // 150) with centre (0, 0, 100) counts as (0, 0, 50). The spacing test below applies to
            // stations without a rim.
            effective = sum / static_cast<double>(n) - c;
            ++authoredRims;
        } else if (length(effective - previousOffset) <= 1e-7) {
            throw std::runtime_error("Place consecutive branch stations at different positions.");
        }
        if (j == 0) {
            // Only the first station is tied to a side of the surface; later ones may bend
            // anywhere. With normal (0, 0, 1), a shift of (5, 0, -20) gives -20, which suits a
            // pocket and is refused for a branch.
            const double along = dot(normal, effective);
            if (recess && !(along < -1e-7))
                throw std::runtime_error("The first pocket station must be inside the selected surface.");
            if (!recess && !(along > 1e-7))
                throw std::runtime_error("The first branch station must extend outside the selected surface.");
        }

        const StationTransform place = stationTransform(station, c, normal);
        std::vector<std::uint32_t> ring(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t b = patch.boundary[i];
            ring[i] = static_cast<std::uint32_t>(mesh.vertices.size());
            // Placed from the original boundary, not from the previous ring, so scales do not
            // build up: 0.5 at two stations gives half size twice, not a quarter.
            mesh.vertices.push_back(station.rim.empty() ? place(before[b]) : station.rim[i]);
            remap[b] = ring[i];
            // One entry per new vertex, in the order they are added; both ends are b because the
            // vertex descends from that single one.
            parents.push_back({b, b});
            // Keeps the normals as long as the vertex list, and serves as fallback if no normal
            // can be computed later.
            if (!mesh.normals.empty())
                mesh.normals.push_back(mesh.normals[b]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t next = (i + 1) % n;
            // Taken before the two triangles are added, so it is the index of the first: with 100
            // triangles present, the pair is 100 and 101.
            const auto t = static_cast<std::int32_t>(mesh.triangles.size());
            appendBigEndian(pairs, t);
            appendBigEndian(pairs, t + 1);
            // The wall runs previous[i] to previous[next] on one side and ring[next] to ring[i] on
            // the other. The next wall runs along ring in the opposite direction, which keeps the
            // winding consistent.
            mesh.triangles.push_back({previous[i], previous[next], ring[next]});
            mesh.triangles.push_back({previous[i], ring[next], ring[i]});
            sources.push_back(patch.edgeOwners[i]);
            sources.push_back(patch.edgeOwners[i]);
            if (!mesh.uvs.empty()) {
                // Six entries per quad, matching the corner order above. u goes round the rim and
                // v along the stations: with n = 4 and s = 2, i = 1 and j = 0 cover u 0.25 to 0.5
                // and v 0 to 0.5. The last quad ends at u = 1 instead of wrapping to 0.
                const double u0 = static_cast<double>(i) / static_cast<double>(n);
                const double u1 = static_cast<double>(i + 1) / static_cast<double>(n);
                const double v0 = static_cast<double>(j) / static_cast<double>(s);
                const double v1 = static_cast<double>(j + 1) / static_cast<double>(s);
                mesh.uvs.insert(mesh.uvs.end(), {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v0}, {u1, v1}, {u0, v1}});
            }
        }
        if (last) {
            for (std::size_t k = 0; k < interior.size(); ++k) {
                const std::uint32_t v = interior[k];
                if (!station.cap.empty()) {
                    mesh.vertices[v] = station.cap[k];
                    continue;
                }
                Vec3 placed = place(before[v]);
                if (!station.rim.empty()) {
                    // Spreads the gap between authored and transformed rim over the cap, weighted
                    // by inverse squared distance. Rim vertices at distances 1 and 2 with gaps 10
                    // and 0 give (1 * 10 + 0.25 * 0) / 1.25 = 8. The floor under the squared
                    // distance prevents a division by zero.
                    Vec3 correction;
                    double weights = 0.0;
                    for (std::size_t i = 0; i < n; ++i) {
                        const Vec3 d = before[patch.boundary[i]] - before[v];
                        const double w = 1.0 / std::max(dot(d, d), 1e-7 * 1e-7);
                        correction += w * (station.rim[i] - place(before[patch.boundary[i]]));
                        weights += w;
                    }
                    placed += correction / weights;
                }
                mesh.vertices[v] = placed;
            }
        }
        previous = std::move(ring);
        previousOffset = effective;
    }

    // Lifts the patch onto the last ring. Triangles outside the patch keep the old boundary
    // vertices, and the walls close the space between.
    for (std::size_t t = 0; t < oldTriangles; ++t)
        if (patch.triangles[t])
            for (std::uint32_t& corner : mesh.triangles[t])
                corner = remap[corner];
    if (!mesh.normals.empty()) {
        // Needs the redirected corners, so it cannot move up. New, interior and old boundary
        // vertices are refreshed; the others keep their normals. A zero result leaves the present
        // normal in place.
        const std::vector<Vec3> computed = areaWeightedVertexNormals(mesh, mesh.vertices);
        const auto refresh = [&](std::uint32_t v) {
            if (computed[v] != Vec3{})
                mesh.normals[v] = computed[v];
        };
        for (std::size_t v = before.size(); v < mesh.vertices.size(); ++v)
            refresh(static_cast<std::uint32_t>(v));
        for (const std::uint32_t v : interior)
            refresh(v);
        for (const std::uint32_t v : patch.boundary)
            refresh(v);
    }
    // By now sources has one entry for each triangle of the grown mesh, in index order.
    remapMeshFaceAttributes(entity, mesh.triangles.size(), sources);
    carrySculptMask(entity, mesh, selection, sources, parents, {});
    if (!creases.edges.empty()) {
        SubdCreases moved;
        moved.vertices = creases.vertices;
        std::vector<std::pair<std::uint64_t, double>> travelling;
        for (const auto& [key, sharpness] : creases.edges) {
            const MeshEdge& edge = edges.at(key);
            // A crease travels with the cap when both its triangles lie in the patch; on the patch
            // outline one side lies outside, so it stays at the base. Dividing a corner index by 3
            // gives its triangle: corner 17 belongs to triangle 5. A negative index means that
            // side has no triangle.
            if (edge.forward >= 0 && edge.backward >= 0 && patch.triangles[static_cast<std::size_t>(edge.forward / 3)]
                && patch.triangles[static_cast<std::size_t>(edge.backward / 3)])
                travelling.emplace_back(edgeKey(remap[edge.lower], remap[edge.upper]), sharpness);
            else
                moved.edges[key] = sharpness;
        }
        // Written after the staying creases, so a travelling one wins if both end up with the same
        // key.
        for (const auto& [key, sharpness] : travelling)
            moved.edges[key] = sharpness;
        creases = std::move(moved);
    }
    storeSubdCreases(entity, mesh, creases);
    QJsonObject layout;
    // Ties the pairs to the new topology; the id from before the branch would no longer match this
    // mesh.
    layout.insert(QLatin1String("topology_id"), meshTopologyId(mesh));
    layout.insert(QLatin1String("pairs"), base64Json(pairs));
    entity.meshEditing.insert(QLatin1String("quad_layout"), layout);
    validateProfileSurface(mesh, loops, cancel, 1);

    // Bounds and topology id are taken before makeSubdCage receives the mesh, because the report's
    // cage entries describe the control cage.
    const QJsonObject bounds = boundsJson(transformedBounds(mesh.vertices, gp_Trsf()));
    const QString cageTopology = meshTopologyId(mesh);
    // A requested level is used as it is, 0 included. Otherwise the cage's own level applies,
    // raised to at least 1: 0 becomes 1, 3 stays 3.
    const int evaluateAt = level ? *level : std::max(edit.level, 1);
    makeSubdCage(report, mesh, entity, evaluateAt);
    if (evaluateAt != 0)
        validateProfileSurface(mesh, loops, cancel, 1);

    report.insert(QLatin1String("cage_topology_id"), cageTopology);
    report.insert(QLatin1String("cage_bounds"), bounds);
    report.insert(QLatin1String("branch_boundary_edges"), static_cast<qint64>(n));
    report.insert(QLatin1String("branch_station_count"), static_cast<qint64>(s));
    report.insert(QLatin1String("added_cage_vertices"), static_cast<qint64>(s * n));
    report.insert(QLatin1String("added_cage_quads"), static_cast<qint64>(s * n));
    report.insert(QLatin1String("source_patch_triangles"),
                  static_cast<qint64>(std::count(patch.triangles.begin(), patch.triangles.end(), true)));
    report.insert(QLatin1String("recess"), recess);
    report.insert(QLatin1String("authored_rim_count"), authoredRims);
    report.insert(QLatin1String("authored_cap_control_count"), static_cast<qint64>(stations.back().cap.size()));
    return report;
}

} // namespace ruvo
