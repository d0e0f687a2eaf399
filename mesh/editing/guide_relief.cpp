/*
 * Pushes a ridge, or a groove for a negative height, into a mesh along a polyline. The guide is
 * checked, a patch of faces is flooded from its start face, the longer edges near the guide are
 * halved pass by pass, and the vertices within the radius then move along their normals. The patch
 * holds one flag per triangle of the mesh as it came in, so each pass traces its triangles back to
 * that numbering. The same trace and the list of split edges let the entity's face attributes and
 * sculpt mask follow the new topology.
 */
#include "mesh/editing/guide_relief.h"

#include "geometry/exact/mesh_normals.h"
#include "mesh/core/mesh_face_carry.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/subd/authored_normals.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/subd/vertex_edit_weights.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace ruvo {
namespace {

// A backstop, since the loop ends as soon as a pass marks no edge. Halving an edge 24 times
// divides its length by about 16.8 million.
constexpr int maxRefinePasses = 24;
constexpr std::size_t maxVertices = 524'288;
// Faces meeting at more than about 70 degrees end the patch.
constexpr double smoothJoin = 0.35;

// The finite tests come first because std::max can pass over a NaN: with 1, NaN and 2 it returns
// 2, and the size test alone would accept the point.
bool finitePoint(const Vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)
        && std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}) <= 10'000'000.0;
}

std::array<Vec3, 3> cornersOf(const PolygonMesh& mesh, std::size_t t)
{
    const auto& tri = mesh.triangles[t];
    return {mesh.vertices[tri[0]], mesh.vertices[tri[1]], mesh.vertices[tri[2]]};
}

void checkGuide(const PolygonMesh& mesh, const GuidePath& guide, const std::vector<double>& weights,
                const std::vector<bool>& region)
{
    if (mesh.rig && mesh.rig->isPosed())
        throw std::runtime_error("Reset the pose before sculpting.");
    // A NaN compares false with both ends of a range, so radius and height each need their own
    // finite test. Heights within a millionth of zero are refused in both directions.
    if (guide.points.size() < 2 || guide.points.size() > 128 || guide.startFace < 0
        || static_cast<std::size_t>(guide.startFace) >= mesh.triangles.size() || !std::isfinite(guide.radius)
        || guide.radius < 0.01 || guide.radius > 20000.0 || !std::isfinite(guide.height)
        || std::abs(guide.height) > 20000.0 || std::abs(guide.height) < 1e-6)
        throw std::runtime_error("Choose a starting face, a path, a positive radius and a signed relief height.");
    // squaredDistanceToGuide divides by the squared length of each segment, so neighbouring points
    // must not coincide. Points further apart in the list may, which lets a guide cross or close
    // on itself.
    for (std::size_t i = 0; i < guide.points.size(); ++i)
        if (!finitePoint(guide.points[i]) || (i > 0 && length(guide.points[i] - guide.points[i - 1]) < 1e-5))
            throw std::runtime_error("Use distinct, finite consecutive guide points.");
    if ((!weights.empty() && weights.size() != mesh.vertices.size())
        || (!region.empty() && region.size() != mesh.triangles.size()))
        throw std::runtime_error("The sculpt path selection belongs to a different mesh topology.");
}

// Faces reached from the start face across manifold, smoothly joined edges
// while they stay near the guide (and inside the region).
std::vector<bool> growCorridor(const PolygonMesh& mesh, const GuidePath& guide, const Bounds& box,
                               const std::vector<bool>& region)
{
    const MeshEdgeMap edges = buildEdgeMap(mesh);
    const std::vector<Vec3> normals = triangleNormals(mesh, mesh.vertices);
    std::vector<bool> corridor(mesh.triangles.size(), false);
    std::deque<std::size_t> queue{static_cast<std::size_t>(guide.startFace)};
    corridor[queue.front()] = true;
    while (!queue.empty()) {
        const std::size_t t = queue.front();
        queue.pop_front();
        const auto& tri = mesh.triangles[t];
        for (int k = 0; k < 3; ++k) {
            const auto found = edges.find(edgeKey(tri[k], tri[(k + 1) % 3]));
            if (found == edges.end())
                continue;
            const MeshEdge& edge = found->second;
            if (edge.nonManifold || edge.forward < 0 || edge.backward < 0)
                continue;
            // The edge map numbers triangle corners, three to a triangle, so dividing by 3 gives
            // the face: corner 7 belongs to triangle 2. Whichever side is not t is the neighbour.
            const std::size_t forwardFace = static_cast<std::size_t>(edge.forward) / 3;
            const std::size_t other = forwardFace == t ? static_cast<std::size_t>(edge.backward) / 3 : forwardFace;
            // Normals are compared across one edge at a time, so a gently curved patch may turn
            // far more than 70 degrees in total. Going from neighbour to neighbour keeps out a
            // surface that is near in space but not joined to the patch by such a run of faces.
            if (corridor[other] || (!region.empty() && !region[other]) || dot(normals[t], normals[other]) < smoothJoin
                || !triangleNearGuide(cornersOf(mesh, other), guide, box))
                continue;
            // Flagged on entering the queue, not on leaving it, so no face is queued twice.
            corridor[other] = true;
            queue.push_back(other);
        }
    }
    return corridor;
}

} // namespace

double squaredDistanceToGuide(const Vec3& point, const std::vector<Vec3>& points)
{
    if (points.size() < 2)
        return std::numeric_limits<double>::max();
    double best = std::numeric_limits<double>::max();
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const Vec3 ab = points[k + 1] - points[k];
        // The clamp keeps the nearest point on the segment. For the point (3,4,0) and a segment
        // from the origin to (2,0,0), s is 6/4, cut to 1, and the squared distance is 1 + 16 = 17.
        const double s = std::clamp(dot(point - points[k], ab) / dot(ab, ab), 0.0, 1.0);
        const Vec3 d = point - (points[k] + s * ab);
        best = std::min(best, dot(d, d));
    }
    return best;
}

// A cheap test that errs towards yes: boxes first, then a sphere around the triangle's centroid.
// With radius 2 and reach 1 a centroid up to 3 from the guide passes, even if no part of the
// triangle comes within 2. A wrong yes costs only extra splits, as the relief measures each vertex
// again.
bool triangleNearGuide(const std::array<Vec3, 3>& corners, const GuidePath& guide, const Bounds& guideBox)
{
    const double r = guide.radius;
    const Bounds box = triangleBounds(corners);
    if (box.max.x < guideBox.min.x - r || box.min.x > guideBox.max.x + r || box.max.y < guideBox.min.y - r
        || box.min.y > guideBox.max.y + r || box.max.z < guideBox.min.z - r || box.min.z > guideBox.max.z + r)
        return false;
    const Vec3 c = (corners[0] + corners[1] + corners[2]) / 3.0;
    const double reach = std::max({length(corners[0] - c), length(corners[1] - c), length(corners[2] - c)});
    return squaredDistanceToGuide(c, guide.points) <= (r + reach) * (r + reach);
}

std::size_t splitMarkedEdges(PolygonMesh& mesh, const std::unordered_set<std::uint64_t>& edges,
                             std::vector<std::uint64_t>& sources, ParentEdges& parents)
{
    EdgeFractions fractions;
    fractions.reserve(edges.size());
    for (std::uint64_t key : edges)
        fractions.emplace(key, 0.5);
    return rebuildWithEdgeSplits(mesh, fractions, &sources, &parents);
}

// Works in place, so an error raised after the first split leaves the mesh refined. A caller that
// needs the former mesh after a failure has to keep a copy.
ReliefResult reliefAlongGuide(PolygonMesh& mesh, const GuidePath& guide, std::vector<double>& weights,
                              const std::vector<bool>& region)
{
    checkGuide(mesh, guide, weights, region);
    Bounds box{guide.points.front(), guide.points.front()};
    for (const Vec3& p : guide.points)
        box.include(p);
    ReliefResult result;
    result.sourceTriangles.resize(mesh.triangles.size());
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
        result.sourceTriangles[t] = t;
    if (weights.empty())
        weights.assign(mesh.vertices.size(), 1.0);
    const auto start = static_cast<std::size_t>(guide.startFace);
    if (!region.empty() && !region[start])
        throw std::runtime_error("Start the sculpt path inside the selected face region.");
    if (!triangleNearGuide(cornersOf(mesh, start), guide, box))
        throw std::runtime_error("Start the guide on the chosen triangle.");
    const std::vector<bool> corridor = growCorridor(mesh, guide, box, region);
    // The patch is looked up by source triangle but the distance is taken from the current
    // corners, so pieces of a large triangle drop out once they lie clear of the guide.
    const auto inReach = [&](std::size_t t) {
        return corridor[result.sourceTriangles[t]] && triangleNearGuide(cornersOf(mesh, t), guide, box);
    };

    // A radius of 6 allows edges up to 2, or about three from the guide to the rim of the relief.
    const double longest = guide.radius / 3.0;
    for (int pass = 0; pass < maxRefinePasses; ++pass) {
        std::unordered_set<std::uint64_t> split;
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
            if (!inReach(t))
                continue;
            const auto& tri = mesh.triangles[t];
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t a = tri[k], b = tri[(k + 1) % 3];
                // An edge with a weightless end stays whole. With a limit of 2, an edge of length
                // 7 goes to 3.5 and then 1.75, so it takes two passes.
                if (weights[a] > 0.0 && weights[b] > 0.0 && length(mesh.vertices[a] - mesh.vertices[b]) > longest)
                    split.insert(edgeKey(a, b));
            }
        }
        if (split.empty())
            break;
        // Each marked edge adds one vertex, so the total is known before the split is made.
        if (mesh.vertices.size() + split.size() > maxVertices)
            throw std::runtime_error(
                "This relief needs more vertices than the mesh supports. Shorten the guide or increase its radius.");
        std::vector<std::uint64_t> sources;
        ParentEdges parents;
        splitMarkedEdges(mesh, split, sources, parents);
        // One weight is appended per added vertex, in the order of the parent list, to keep
        // weights and vertices in step. Ends of 1.0 and 0.4 give 0.7.
        for (const auto& [a, b] : parents)
            weights.push_back((weights[a] + weights[b]) / 2.0);
        result.splitEdges.insert(result.splitEdges.end(), parents.begin(), parents.end());
        // Leads back to the incoming mesh: if a new triangle came from 4 and 4 came from 1, it
        // records 1. This reads the old list, so it has to run before the move below.
        for (std::uint64_t& source : sources)
            source = result.sourceTriangles[source];
        result.sourceTriangles = std::move(sources);
    }

    // Flags first and moves later, so a vertex shared by several triangles is raised once.
    std::vector<bool> marked(mesh.vertices.size(), false);
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
        if (inReach(t))
            for (std::uint32_t v : mesh.triangles[t])
                marked[v] = true;
    const std::vector<Vec3> before = mesh.vertices;
    const std::vector<Vec3> normals = areaWeightedVertexNormals(mesh, before);
    bool moved = false;
    for (std::size_t v = 0; v < before.size(); ++v) {
        if (!marked[v] || !(weights[v] > 0.0))
            continue;
        const double h = std::sqrt(squaredDistanceToGuide(before[v], guide.points)) / guide.radius;
        if (h >= 1.0 || length(normals[v]) < 0.5)
            continue;
        // The profile is 1 on the guide, one half at half the radius and 0 at the rim, so the
        // relief meets the surface without a step. With height 4 and weight 0.5, a vertex at half
        // the radius moves by 1.
        const Vec3 next = before[v] + ((std::cos(std::numbers::pi * h) + 1.0) / 2.0 * guide.height * weights[v]) * normals[v];
        moved = moved || next != before[v];
        mesh.vertices[v] = next;
    }
    if (!moved)
        throw std::runtime_error("The guide does not reach the selected surface.");
    carryAuthoredNormals(mesh, before);
    validatePolygonMesh(mesh);
    return result;
}

void sculptAlongPath(Entity& entity, PolygonMesh& mesh, const GuidePath& guide, const std::vector<bool>& region)
{
    // Selection and weights are read before the relief, while their indices still match the mesh.
    const QJsonObject selection = currentMeshSelection(entity, mesh);
    std::vector<double> weights = vertexEditWeights(mesh, selection, region);
    const ReliefResult result = reliefAlongGuide(mesh, guide, weights, region);
    remapMeshFaceAttributes(entity, result.sourceTriangles.size(), result.sourceTriangles);
    carrySculptMask(entity, mesh, selection, result.sourceTriangles, result.splitEdges, {});
}

} // namespace ruvo
