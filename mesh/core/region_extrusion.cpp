/*
 * Extrudes a flat set of triangles by walking it from its lowest selected index, collecting the
 * edges where it ends, then moving or copying its vertices and building two wall triangles on each
 * such edge. If an outside triangle shares one of those edges, the region is attached: its own
 * triangles move and leave no base. Otherwise it is a loose sheet, whose old layer stays as one
 * side of a slab. The order matters: normals, edge map and boundary describe the old mesh, so they
 * are gathered before vertices move. Vertices are mapped before triangles are rewritten, and face
 * attributes follow last from the source list.
 */
#include "mesh/core/region_extrusion.h"

#include "geometry/exact/mesh_normals.h"
#include "mesh/core/mesh_face_carry.h"
#include "mesh/core/mesh_identity.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <stdexcept>

namespace ruvo {
namespace {

// A directed edge v to w in the winding order of its region triangle. The wall winding depends on
// this direction.
struct BoundaryEdge {
    std::uint32_t v = 0;
    std::uint32_t w = 0;
    std::size_t triangle = 0;
};

// Only bone rotations count: a rig whose angles are all zero is treated as unposed.
bool posed(const PolygonMesh& mesh)
{
    if (!mesh.rig)
        return false;
    for (const MeshBone& bone : mesh.rig->bones)
        for (const double angle : {bone.rotation.x, bone.rotation.y, bone.rotation.z})
            if (angle != 0.0)
                return true;
    return false;
}

} // namespace

ExtrusionResult extrudeMeshRegion(PolygonMesh& mesh, Entity& entity, const std::vector<bool>& region, double distance)
{
    if (!std::isfinite(distance) || !(std::abs(distance) > 1e-7))
        throw std::runtime_error("Enter a nonzero extrusion distance.");
    if (posed(mesh))
        throw std::runtime_error("Reset the pose before extruding the mesh.");
    const std::size_t triangleCount = mesh.triangles.size();
    // A region list shorter than the mesh leaves the triangles past its end unselected.
    const auto inRegion = [&](std::size_t t) { return region.empty() || (t < region.size() && region[t]); };
    std::size_t first = triangleCount;
    std::size_t selected = 0;
    for (std::size_t t = 0; t < triangleCount; ++t) {
        if (inRegion(t)) {
            first = std::min(first, t);
            ++selected;
        }
    }
    if (selected == 0)
        throw std::runtime_error("Choose a connected region of mesh faces.");

    // Both are indexed by the triangles and corners of the unchanged mesh, which the walk below
    // relies on.
    const std::vector<Vec3> normals = triangleNormals(mesh, mesh.vertices);
    const MeshEdgeMap edges = buildEdgeMap(mesh);
    const Vec3 n = normals[first];
    const Vec3 p0 = mesh.vertices[mesh.triangles[first][0]];
    const Vec3 lift = distance * n;

    // Breadth-first walk over shared edges. A triangle is marked when queued, not when visited, so
    // two neighbours cannot queue it twice.
    std::vector<std::size_t> walk;
    std::vector<bool> queued(triangleCount, false);
    std::deque<std::size_t> queue{first};
    queued[first] = true;
    std::vector<BoundaryEdge> boundary;
    bool attached = false;
    while (!queue.empty()) {
        const std::size_t t = queue.front();
        queue.pop_front();
        walk.push_back(t);
        if (dot(normals[t], n) < 0.9999999999)
            throw std::runtime_error("Choose faces on one oriented plane for this extrusion.");
        const auto& tri = mesh.triangles[t];
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t v = tri[k];
            const std::uint32_t w = tri[(k + 1) % 3];
            if (std::abs(dot(mesh.vertices[v] - p0, n)) > 1e-7)
                throw std::runtime_error("The chosen region is not planar.");
            const MeshEdge& edge = edges.at(edgeKey(v, w));
            if (edge.nonManifold)
                throw std::runtime_error("The selected region has a nonmanifold or inconsistently wound edge.");
            // The neighbour runs the same edge the other way, so its half-edge is the opposite
            // one. For v = 5 and w = 2 that is the forward entry; a corner number of 7 there means
            // triangle 7 / 3 = 2. A negative entry means an open edge.
            const std::int32_t back = w < v ? edge.forward : edge.backward;
            const std::int64_t other = back < 0 ? -1 : back / 3;
            if (other >= 0 && inRegion(static_cast<std::size_t>(other))) {
                if (!queued[static_cast<std::size_t>(other)]) {
                    queued[static_cast<std::size_t>(other)] = true;
                    queue.push_back(static_cast<std::size_t>(other));
                }
                continue;
            }
            // A neighbour at right angles is a wall, and moving towards its third vertex would lay
            // new walls over it. On a unit cube's top, a distance of -0.5 gives -0.5 * -1 = 0.5
            // and is refused, while +0.5 gives -0.5 and passes.
            if (other >= 0 && std::abs(dot(normals[static_cast<std::size_t>(other)], n)) <= 1e-10) {
                const auto& wall = mesh.triangles[static_cast<std::size_t>(other)];
                const std::uint32_t apex = wall[0] != v && wall[0] != w ? wall[0] : wall[1] != v && wall[1] != w ? wall[1] : wall[2];
                if (dot(lift, mesh.vertices[apex] - (mesh.vertices[v] + mesh.vertices[w]) / 2.0) > 1e-7)
                    throw std::runtime_error("Extrusion would overlap a neighboring wall. Cut this region with a Boolean instead.");
            }
            boundary.push_back({v, w, t});
            attached = attached || other >= 0;
        }
    }
    // The walk starts from one triangle, so a smaller count than selected means that there is a
    // second island not joined by an edge.
    if (walk.size() != selected || boundary.empty())
        throw std::runtime_error("Select one connected face region with a boundary.");
    // Each boundary vertex must start one edge and end one edge, which makes the boundary a set of
    // simple loops. A region with a hole has two loops and passes.
    std::vector<int> starts(mesh.vertices.size(), 0);
    std::vector<int> ends(mesh.vertices.size(), 0);
    for (const BoundaryEdge& e : boundary) {
        if (++starts[e.v] > 1 || ++ends[e.w] > 1)
            throw std::runtime_error("The region boundary branches at a vertex.");
    }
    for (std::size_t v = 0; v < starts.size(); ++v)
        if (starts[v] != ends[v])
            throw std::runtime_error("The region boundary does not close.");

    // A loose sheet copies all its vertices, since the old ones stay in the base. An attached
    // region copies its boundary vertices and lifts the inner ones in place.
    std::vector<bool> duplicate(mesh.vertices.size(), false);
    for (const std::size_t t : walk)
        for (const std::uint32_t v : mesh.triangles[t])
            duplicate[v] = !attached || starts[v] > 0;
    // Region vertices that also belong to a triangle outside the region.
    std::vector<bool> regionVertex(mesh.vertices.size(), false);
    for (const std::size_t t : walk)
        for (const std::uint32_t v : mesh.triangles[t])
            regionVertex[v] = true;
    // An outside triangle may touch the region at a single vertex without sharing an edge. That
    // vertex needs a copy too, or the lift would drag the outside triangle along.
    if (attached)
        for (std::size_t t = 0; t < triangleCount; ++t)
            if (!inRegion(t))
                for (const std::uint32_t v : mesh.triangles[t])
                    if (regionVertex[v])
                        duplicate[v] = true;

    ExtrusionResult result;
    constexpr std::uint32_t unmapped = std::numeric_limits<std::uint32_t>::max();
    // Maps an old region vertex to the one holding its moved position: itself when lifted in
    // place, else its copy. The mark also ensures that a vertex shared by six triangles is lifted
    // once.
    std::vector<std::uint32_t> carrier(mesh.vertices.size(), unmapped);
    for (const std::size_t t : walk) {
        for (const std::uint32_t v : mesh.triangles[t]) {
            if (carrier[v] != unmapped)
                continue;
            if (!duplicate[v]) {
                mesh.vertices[v] += lift;
                carrier[v] = v;
                continue;
            }
            if (mesh.vertices.size() >= maxMeshVertices)
                throw std::runtime_error("Extrusion exceeds the mesh vertex limit.");
            carrier[v] = static_cast<std::uint32_t>(mesh.vertices.size());
            // Weights and normals are stored per vertex, so each array that exists must grow
            // together with the positions.
            mesh.vertices.push_back(mesh.vertices[v] + lift);
            if (mesh.rig)
                mesh.rig->weights.push_back(mesh.rig->weights[v]);
            if (!mesh.normals.empty())
                mesh.normals.push_back(mesh.normals[v]);
            result.parents.push_back({v, v});
        }
    }
    // Each boundary edge adds two wall triangles, and a loose sheet adds a second layer. A loose
    // square of 2 triangles and 4 edges gives 2 + 2 + 8 = 12; an attached one on a 12-triangle
    // cube gives 12 + 0 + 8 = 20.
    if (triangleCount + (attached ? 0 : walk.size()) + 2 * boundary.size() > maxMeshTriangles)
        throw std::runtime_error("Extrusion exceeds the mesh triangle limit.");

    const bool hasUvs = !mesh.uvs.empty();
    // Old triangles keep their index and name themselves as source; append then adds one source
    // per new triangle, keeping the two lists equally long.
    result.sources.resize(triangleCount);
    for (std::size_t t = 0; t < triangleCount; ++t)
        result.sources[t] = t;
    const auto append = [&](const std::array<std::uint32_t, 3>& tri, std::size_t source,
                            const std::array<MeshUv, 3>& uvs) {
        mesh.triangles.push_back(tri);
        result.sources.push_back(source);
        if (hasUvs)
            mesh.uvs.insert(mesh.uvs.end(), uvs.begin(), uvs.end());
    };
    for (const std::size_t t : walk) {
        auto& tri = mesh.triangles[t];
        if (attached) {
            for (std::uint32_t& c : tri)
                c = carrier[c];
            continue;
        }
        std::array<MeshUv, 3> uv{};
        if (hasUvs)
            uv = {mesh.uvs[3 * t], mesh.uvs[3 * t + 1], mesh.uvs[3 * t + 2]};
        // The corners are copied because the swap changes them and because append may reallocate
        // the triangle array, after which tri must not be used.
        const std::array<std::uint32_t, 3> corners = tri;
        // Both layers must face outwards. With a positive distance the old layer becomes the
        // underside and is flipped; with a negative one it stays on top and the copy below is
        // flipped. UVs swap with their corners.
        if (distance > 0.0) {
            std::swap(tri[1], tri[2]);
            if (hasUvs)
                std::swap(mesh.uvs[3 * t + 1], mesh.uvs[3 * t + 2]);
            append({carrier[corners[0]], carrier[corners[1]], carrier[corners[2]]}, t, uv);
        } else {
            append({carrier[corners[0]], carrier[corners[2]], carrier[corners[1]]}, t, {uv[0], uv[2], uv[1]});
        }
    }
    // A wall must run each shared edge against the triangle beside it. The old layer of a sheet
    // pushed inwards still runs v to w, so its walls need w to v; in the other cases the neighbour
    // at the old edge runs w to v.
    const bool inwardSheet = !attached && distance < 0.0;
    for (const BoundaryEdge& e : boundary) {
        const std::uint32_t v2 = carrier[e.v];
        const std::uint32_t w2 = carrier[e.w];
        if (!inwardSheet) {
            append({e.v, e.w, w2}, e.triangle, {MeshUv{0, 0}, MeshUv{1, 0}, MeshUv{1, 1}});
            append({e.v, w2, v2}, e.triangle, {MeshUv{0, 0}, MeshUv{1, 1}, MeshUv{0, 1}});
        } else {
            append({e.v, w2, e.w}, e.triangle, {MeshUv{0, 0}, MeshUv{1, 1}, MeshUv{1, 0}});
            append({e.v, v2, w2}, e.triangle, {MeshUv{0, 0}, MeshUv{0, 1}, MeshUv{1, 1}});
        }
    }
    validatePolygonMesh(mesh);
    remapMeshFaceAttributes(entity, mesh.triangles.size(), result.sources);

    result.report.insert(QLatin1String("selected_triangles"), static_cast<qint64>(walk.size()));
    result.report.insert(QLatin1String("boundary_edges"), static_cast<qint64>(boundary.size()));
    result.report.insert(QLatin1String("added_triangles"), static_cast<qint64>(mesh.triangles.size() - triangleCount));
    result.report.insert(QLatin1String("distance_mm"), distance);
    result.report.insert(QLatin1String("closed_base_added"), !attached);
    return result;
}

} // namespace ruvo
