/*
 * Subdivides the surface under a brush by splitting long edges at their midpoints, pass after
 * pass, before the brush itself acts. Each pass takes the selection, weights, edge map and
 * positions of the current mesh, picks edges from them, then rebuilds the mesh once. The rebuild
 * renumbers triangles, so the pass ends by carrying paint and mask over and rewriting the indices
 * in the brush and region JSON. The next pass reads those objects again and relies on them
 * matching the new mesh.
 */
#include "mesh/editing/sculpt_detail.h"

#include "mesh/core/mesh_face_carry.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/triangle_tests.h"
#include "mesh/editing/mesh_region.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/subd/vertex_edit_weights.h"
#include "model/records/argument_readers.h"
#include "model/records/polygon_mesh.h"
#include "model/records/reply_numbers.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {
namespace {

// Clamps the projection of the centre onto ab to the segment, so beyond an end the distance is to
// that end. With a (0,0,0), b (4,0,0) and centre (5,3,0), s is 20/16 clamped to 1 and the squared
// distance is 10, within a radius of 3.2. A zero-length segment is measured from a.
bool nearSegment(const Vec3& centre, const Vec3& a, const Vec3& b, double radius)
{
    const Vec3 ab = b - a;
    const double l = dot(ab, ab);
    const double s = l > 0.0 ? std::clamp(dot(centre - a, ab) / l, 0.0, 1.0) : 0.0;
    const Vec3 d = centre - (a + s * ab);
    return dot(d, d) <= radius * radius;
}

} // namespace

bool needsDetailSplit(const DetailSplitContext& context, std::uint32_t a, std::uint32_t b)
{
    const std::vector<double>& weights = *context.weights;
    // Both ends must be editable: a zero weight at either one keeps the edge whole.
    if (weights[a] == 0.0 || weights[b] == 0.0)
        return false;
    if (!context.region->empty()) {
        const auto found = context.edges->find(edgeKey(a, b));
        if (found == context.edges->end())
            return false;
        const MeshEdge& edge = found->second;
        // A half-edge index divided by 3 gives its triangle, so half 7 lies in triangle 2; a
        // negative index means no triangle on that side.
        const auto inRegion = [&](std::int32_t half) {
            return half >= 0 && (*context.region)[static_cast<std::size_t>(half) / 3];
        };
        // One side inside the region is enough, so edges on its border split too.
        if (!inRegion(edge.forward) && !inRegion(edge.backward))
            return false;
    }
    const Vec3& p = (*context.positions)[a];
    const Vec3& q = (*context.positions)[b];
    const Vec3 ab = q - p;
    // Strictly longer only. At a detail length of 2, an edge of 5 becomes 2.5 in one pass and 1.25
    // in the next, then stays.
    if (dot(ab, ab) <= context.detailLength * context.detailLength)
        return false;
    // The picked triangle's own edges skip the distance test. Otherwise a small brush in the
    // middle of a large triangle would reach none of its edges and refine nothing.
    if (context.pickedTriangle >= 0) {
        const auto& c = context.pickedCorners;
        const auto corner = [&](std::uint32_t v) { return v == c[0] || v == c[1] || v == c[2]; };
        if (corner(a) && corner(b))
            return true;
    }
    if (nearSegment(context.centre, p, q, context.radius))
        return true;
    return context.mirror && nearSegment({-context.centre.x, context.centre.y, context.centre.z}, p, q, context.radius);
}

// Collects the whole set before rebuilding, because the context describes the mesh as it stood and
// its vertex numbers must still match.
std::size_t splitDetailEdges(PolygonMesh& mesh, const DetailSplitContext& context, std::vector<std::uint64_t>& sources,
                             ParentEdges& parents)
{
    EdgeFractions split;
    for (const auto& t : mesh.triangles)
        for (int k = 0; k < 3; ++k) {
            // Ordering the ends gives both triangles that share an edge the same key, so it enters
            // the set once.
            const std::uint32_t a = std::min(t[k], t[(k + 1) % 3]);
            const std::uint32_t b = std::max(t[k], t[(k + 1) % 3]);
            if (!split.contains(edgeKey(a, b)) && needsDetailSplit(context, a, b))
                split.emplace(edgeKey(a, b), 0.5);
        }
    return rebuildWithEdgeSplits(mesh, split, &sources, &parents);
}

int childTriangleAt(const std::vector<std::uint64_t>& sources, const PolygonMesh& mesh, const Vec3& centre, int old)
{
    // Triangle 0 is also the answer when no piece descends from the old triangle.
    int nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t t = 0; t < mesh.triangles.size() && t < sources.size(); ++t) {
        if (sources[t] != static_cast<std::uint64_t>(old))
            continue;
        const auto& tri = mesh.triangles[t];
        const std::array<Vec3, 3> p{mesh.vertices[tri[0]], mesh.vertices[tri[1]], mesh.vertices[tri[2]]};
        const Vec3 k = cross(p[1] - p[0], p[2] - p[0]);
        const double area = length(k);
        // Here area is twice the triangle's area, and dividing by it makes k a unit normal.
        // Slivers too thin for a reliable normal compete by centroid distance alone.
        if (area > 1e-12 && triangleTouchesSphere(p, {centre, 0.00001}, k / area))
            return static_cast<int>(t);
        const Vec3 d = (p[0] + p[1] + p[2]) / 3.0 - centre;
        if (dot(d, d) < best) {
            best = dot(d, d);
            nearest = static_cast<int>(t);
        }
    }
    return nearest;
}

int refineSculptDetail(PolygonMesh& mesh, Entity& entity, QJsonObject& region, QJsonObject& brush)
{
    if (!brush.contains(QLatin1String("detail_edge_mm")))
        return 0;
    // Thrown before the mesh or the JSON is touched.
    if (mesh.rig && mesh.rig->isPosed())
        throw std::runtime_error("Reset the pose before adaptive sculpt subdivision.");
    const double detail = requiredNumber(brush, QStringLiteral("detail_edge_mm"), 0.001, 1'000'000.0);
    const int passes = brush.contains(QLatin1String("detail_passes")) ? mcpWholeNumber(brush, QStringLiteral("detail_passes"), 1, 8) : 2;
    // Once read, the detail keys leave the brush, so passing the same object again refines
    // nothing.
    brush.remove(QLatin1String("detail_edge_mm"));
    brush.remove(QLatin1String("detail_passes"));
    const Vec3 centre = jsonVec3(brush.value(QLatin1String("center")), -10'000'000.0, 10'000'000.0);
    const double radius = requiredNumber(brush, QStringLiteral("radius"), 0.001, 20000.0);
    const bool mirror = optionalBool(brush, QStringLiteral("mirror_x"), false);
    // A saved region is checked once; its indices do not survive a pass.
    if (region.contains(QLatin1String("region_id")) || region.contains(QLatin1String("topology_id"))) {
        resolveMeshRegion(region, mesh, currentMeshSelection(entity, mesh));
        region.remove(QLatin1String("topology_id"));
        region.remove(QLatin1String("region_id"));
    }
    // Reads the size at call time, so the face range check follows the mesh as it grows.
    const auto lastTriangle = [&] { return static_cast<std::int32_t>(mesh.triangles.size()) - 1; };
    // The picked face keeps the refinement on the surface piece under the brush.
    if (brush.contains(QLatin1String("face")) && !region.contains(QLatin1String("seed_triangle")))
        region.insert(QLatin1String("seed_triangle"), mcpWholeNumber(brush, QStringLiteral("face"), 0, lastTriangle()));

    int total = 0;
    for (int pass = 0; pass < passes; ++pass) {
        const QJsonObject selection = currentMeshSelection(entity, mesh);
        // Empty bits mean no restriction. A region that is not empty is resolved anew each pass,
        // against the renumbered triangles.
        const std::vector<bool> bits = region.isEmpty() ? std::vector<bool>{} : resolveMeshRegion(region, mesh, selection);
        const std::vector<double> weights = vertexEditWeights(mesh, selection, bits);
        const MeshEdgeMap edges = buildEdgeMap(mesh);
        const std::vector<Vec3> positions = mesh.vertices;
        // The context only points at this pass's locals and must not outlive the iteration.
        DetailSplitContext context{&weights, &edges, &bits, &positions, detail, radius, -1, {}, centre, mirror};
        if (brush.contains(QLatin1String("face"))) {
            context.pickedTriangle = mcpWholeNumber(brush, QStringLiteral("face"), 0, lastTriangle());
            context.pickedCorners = mesh.triangles[static_cast<std::size_t>(context.pickedTriangle)];
        }
        std::vector<std::uint64_t> sources;
        ParentEdges parents;
        const std::size_t added = splitDetailEdges(mesh, context, sources, parents);
        // Nothing was split, so the stored indices still hold and further passes would find the
        // same edges.
        if (added == 0)
            break;
        remapMeshFaceAttributes(entity, mesh.triangles.size(), sources);
        carrySculptMask(entity, mesh, selection, sources, parents, {});
        // The picked index is from before the split, which is what sources refers to.
        if (context.pickedTriangle >= 0)
            brush.insert(QLatin1String("face"), childTriangleAt(sources, mesh, centre, context.pickedTriangle));
        if (region.contains(QLatin1String("seed_triangle")))
            region.insert(QLatin1String("seed_triangle"),
                          childTriangleAt(sources, mesh, centre, region.value(QLatin1String("seed_triangle")).toInt()));
        if (region.contains(QLatin1String("triangles"))) {
            // Sized to the old triangle count: 14 triangles after 4 were added gives 10 flags.
            // Entries that are not whole numbers or lie out of range are dropped.
            std::vector<bool> listed(sources.size() - added, false);
            for (const QJsonValue& value : region.value(QLatin1String("triangles")).toArray())
                if (const int t = value.toInt(-1); t >= 0 && static_cast<std::size_t>(t) < listed.size())
                    listed[static_cast<std::size_t>(t)] = true;
            QJsonArray pieces;
            // A listed triangle is replaced by all its pieces: with sources 0, 1, 1, 2 and a list
            // of 1, the new list is 1, 2.
            for (std::size_t t = 0; t < sources.size(); ++t)
                if (listed[sources[t]])
                    pieces.append(static_cast<qint64>(t));
            region.insert(QLatin1String("triangles"), pieces);
        }
        total += static_cast<int>(added);
    }
    return total;
}

} // namespace ruvo
