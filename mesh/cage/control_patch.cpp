/*
 * Turns picked triangles into a checked patch of the control cage and maps triangles of the
 * evaluated surface back to that cage. The pick is widened to whole quads, flooded across shared
 * edges to collect the rim, and the rim is then walked into one ordered loop. Later steps rely on
 * the checks before them: the walk needs one outgoing edge per rim vertex, and the centre needs
 * the complete loop.
 */
#include "mesh/cage/control_patch.h"

#include "geometry/exact/mesh_normals.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/subd/subd_cage_edit.h"
#include "model/records/polygon_mesh.h"

#include <deque>
#include <stdexcept>

namespace ruvo {

ControlPatch controlPatchBoundary(const PolygonMesh& cage, const SubdCageEdit& edit,
                                  const std::vector<std::int32_t>& seeds)
{
    // Seeds must already lie within the cage; they are used as indices without a test.
    const std::size_t triangleCount = cage.triangles.size();
    const std::size_t vertexCount = cage.vertices.size();
    ControlPatch patch;
    patch.triangles.assign(triangleCount, false);
    for (const std::int32_t seed : seeds)
        patch.triangles[static_cast<std::size_t>(seed)] = true;
    // Picking one half of a quad takes in the other, so the rim never runs along a quad's
    // diagonal.
    for (const LogicalQuad& quad : edit.quads) {
        const auto a = static_cast<std::size_t>(quad.first);
        const auto b = static_cast<std::size_t>(quad.second);
        if (patch.triangles[a] || patch.triangles[b])
            patch.triangles[a] = patch.triangles[b] = true;
    }
    std::size_t patchCount = 0;
    std::size_t lowest = triangleCount;
    for (std::size_t t = 0; t < triangleCount; ++t) {
        if (patch.triangles[t]) {
            ++patchCount;
            // Starting from the lowest triangle makes the result independent of the order of the
            // seeds.
            lowest = std::min(lowest, t);
        }
    }
    if (patchCount == 0)
        throw std::runtime_error("Pick one or more connected control faces.");

    const MeshEdgeMap edges = buildEdgeMap(cage);
    std::vector<bool> visited(triangleCount, false);
    std::vector<bool> patchVertex(vertexCount, false);
    std::vector<std::int64_t> next(vertexCount, -1);
    std::vector<std::uint32_t> owner(vertexCount, 0);
    std::vector<bool> ends(vertexCount, false);
    std::size_t boundaryEdges = 0;
    std::uint32_t start = 0;
    Vec3 normalSum;
    std::size_t visitedCount = 0;
    std::deque<std::size_t> queue{lowest};
    visited[lowest] = true;
    while (!queue.empty()) {
        const std::size_t t = queue.front();
        queue.pop_front();
        ++visitedCount;
        const auto& tri = cage.triangles[t];
        // Each cross product is twice the triangle's area along its normal, so large triangles
        // weigh more in the patch direction.
        normalSum += cross(cage.vertices[tri[1]] - cage.vertices[tri[0]], cage.vertices[tri[2]] - cage.vertices[tri[0]]);
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t g = tri[k];
            const std::uint32_t f = tri[(k + 1) % 3];
            patchVertex[g] = true;
            const MeshEdge& edge = edges.at(edgeKey(g, f));
            // The edge g to f is the forward one when g is the lower index, so the triangle across
            // it is found on the other side. Having none there means the patch touches an open
            // border.
            const std::int32_t reverse = f < g ? edge.forward : edge.backward;
            if (edge.nonManifold || reverse < 0)
                throw std::runtime_error("The branch patch must be surrounded by connected faces.");
            const auto neighbour = static_cast<std::size_t>(reverse / 3);
            if (patch.triangles[neighbour]) {
                if (!visited[neighbour]) {
                    visited[neighbour] = true;
                    queue.push_back(neighbour);
                }
                continue;
            }
            // A rim vertex may have one edge leaving and one arriving. A second of either means
            // the patch touches itself at a corner, where the walk could not tell which way to go.
            if (next[g] >= 0 || ends[f])
                throw std::runtime_error("The selected patch boundary branches at a vertex.");
            next[g] = f;
            owner[g] = static_cast<std::uint32_t>(t);
            ends[f] = true;
            start = boundaryEdges == 0 ? g : std::min(start, g);
            ++boundaryEdges;
        }
    }
    // The flood starts from one triangle, so a count below patchCount means the pick falls into
    // separate pieces.
    if (visitedCount != patchCount || boundaryEdges < 3 || boundaryEdges > 128)
        throw std::runtime_error("Select one connected patch with a boundary of 3–128 edges.");

    Vec3 centreSum;
    std::uint32_t v = start;
    bool returned = false;
    while (next[v] >= 0 && patch.boundary.size() < boundaryEdges) {
        patch.boundary.push_back(v);
        patch.edgeOwners.push_back(owner[v]);
        centreSum += cage.vertices[v];
        v = static_cast<std::uint32_t>(next[v]);
        if (v == start) {
            returned = true;
            break;
        }
    }
    if (!returned)
        throw std::runtime_error("The control patch boundary does not close.");
    // A walk that closes early leaves another loop over. A ring-shaped patch with 12 outer and 4
    // inner edges has 16 in total, but the walk returns after 12 or 4.
    if (patch.boundary.size() < boundaryEdges)
        throw std::runtime_error("Select a single disk-shaped patch with no holes.");
    patch.centre = centreSum / static_cast<double>(boundaryEdges);
    const double size = length(normalSum);
    // Opposing faces can cancel out, as on a patch that wraps almost all the way round a shape.
    // The negated test also refuses NaN.
    if (!(size > 1e-10))
        throw std::runtime_error("The branch patch does not have a stable outward direction.");
    patch.normal = normalSum / size;

    patch.interiorVertices = patchVertex;
    // Any vertex also used outside the patch is struck off, which leaves those that vanish along
    // with the patch.
    for (std::size_t t = 0; t < triangleCount; ++t)
        if (!patch.triangles[t])
            for (const std::uint32_t c : cage.triangles[t])
                patch.interiorVertices[c] = false;
    return patch;
}

std::int32_t cageTriangleOfEvaluated(const SubdCageEdit& edit, std::int64_t evaluated)
{
    if (edit.level == 0)
        return static_cast<std::int32_t>(evaluated);
    // A face gives two triangles per corner at level 1 and four times as many at each further
    // level: 2, 8, 32. At level 2 a four-cornered face owns 32, so evaluated triangle 40 is number
    // 8 of the second face.
    const std::int64_t perCorner = std::int64_t{2} << (2 * (edit.level - 1));
    std::int64_t index = evaluated;
    for (const SubdFace& face : edit.faces) {
        const std::int64_t share = perCorner * face.count;
        // A negative index never matches and only sinks further, so it ends in the error below, as
        // does one past the last face.
        if (index >= 0 && index < share)
            return face.source;
        index -= share;
    }
    throw std::runtime_error("The picked triangle does not map to the saved control cage.");
}

} // namespace ruvo
