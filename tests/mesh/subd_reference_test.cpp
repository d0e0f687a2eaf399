// Catmull-Clark levels against independent truth: the cube's level-2
// points worked out by hand, and OpenSubdiv's uniform refinement of creased
// cages with boundaries and triangles, point for point.

#include "tests/mesh/osd_reference.h"

#include "tests/mesh/creased_cages.h"

#include "mesh/core/mesh_identity.h"
#include "mesh/subd/subd_cage.h"
#include "mesh/subd/subd_evaluation.h"
#include "model/records/entity.h"
#include "tests/mesh/subd_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <unordered_map>

using namespace ruvo;
using namespace creased_cages;

namespace {

// Refines the cage one step at a time and keeps a map from our point indices to OpenSubdiv's,
// since the two number their points differently. The cage is taken by value because each step
// rewrites its points, faces and creases.
void expectMatchesOpenSubdiv(Cage cage, int levels)
{
    const osd_reference::Refined reference = osd_reference::refine(cage.points, cage.faces, cage.creases, levels);
    std::vector<int> map(cage.points.size());
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i] = static_cast<int>(i);
    for (int l = 0; l < levels; ++l) {
        // The step replaces the faces, but the edge and face points can only be matched through
        // the parents, so they are copied first.
        const std::vector<SubdFace> parents = cage.faces;
        const std::size_t V = cage.points.size();
        catmullClarkStep(cage.points, cage.faces, &cage.creases);
        const osd_reference::Far::TopologyLevel& level = reference.refiner->GetLevel(l);
        // Our new points come in three runs: V moved vertices, E edge points, then one point per
        // face. A cube gives 0 to 7, 8 to 19 and 20 to 25. An entry left at -1 found no partner
        // and fails the check below.
        std::vector<int> next(cage.points.size(), -1);
        for (std::size_t i = 0; i < V; ++i)
            next[i] = level.GetVertexChildVertex(map[i]);
        // Our edge points follow the edges' first appearance, face by face.
        std::unordered_map<std::uint64_t, std::size_t> edges;
        for (const SubdFace& f : parents)
            for (int k = 0; k < f.count; ++k) {
                const std::uint32_t a = f.corner[static_cast<std::size_t>(k)];
                const std::uint32_t b = f.corner[static_cast<std::size_t>((k + 1) % f.count)];
                // Only the first sighting of an edge inserts it, so the neighbouring face does not
                // count it again. After the insertion size() - 1 is the edge's own number.
                if (edges.try_emplace(edgeKey(a, b), edges.size()).second)
                    next[V + edges.size() - 1] = level.GetEdgeChildVertex(level.FindEdge(map[a], map[b]));
            }
        const std::size_t E = edges.size();
        for (std::size_t f = 0; f < parents.size(); ++f) {
            std::vector<int> corners;
            for (int k = 0; k < parents[f].count; ++k)
                corners.push_back(map[parents[f].corner[static_cast<std::size_t>(k)]]);
            // Both corner lists are sorted because the two sides may start a face at different
            // corners. Searching the faces around one corner is enough, as the wanted face must
            // touch it.
            std::sort(corners.begin(), corners.end());
            for (const int face : level.GetVertexFaces(corners[0])) {
                const auto vertices = level.GetFaceVertices(face);
                std::vector<int> sorted(vertices.begin(), vertices.end());
                std::sort(sorted.begin(), sorted.end());
                if (sorted == corners)
                    next[V + E + f] = level.GetFaceChildVertex(face);
            }
        }
        const osd_reference::Point* points = reference.level(l + 1);
        ASSERT_EQ(reference.count(l + 1), cage.points.size()) << "level " << l + 1;
        double worst = 0.0;
        for (std::size_t j = 0; j < cage.points.size(); ++j) {
            ASSERT_GE(next[j], 0);
            const auto& p = points[static_cast<std::size_t>(next[j])].p;
            worst = std::max(worst, length(cage.points[j] - Vec3{p[0], p[1], p[2]}));
        }
        EXPECT_LT(worst, 1e-9) << "level " << l + 1;
        // The next level looks up its parents in OpenSubdiv's numbering of this level, so the map
        // has to move on with the points.
        map = std::move(next);
    }
}

} // namespace

TEST(SubdReference, CubeLevelTwoMatchesItsClosedForm)
{
    // Worked out from the level-1 points (corners 5/9, edge points 3/4,
    // face points 1): the level-2 corners, edge and face-centre vertices.
    PolygonMesh mesh = subd_test::cube();
    Entity entity(EntityKind::Mesh);
    QJsonObject reply;
    makeSubdCage(reply, mesh, entity, 2);
    // Level 1 has 26 points, 48 edges and 24 quads, and 26 + 48 + 24 = 98. The first 26 indices
    // are the level-1 points moved once more, so the loops below test only those.
    ASSERT_EQ(mesh.vertices.size(), 98u);
    const auto near = [](const Vec3& a, const Vec3& b) { return length(a - b) < 1e-14; };
    // With F the mean of the adjacent face points and R that of the edge midpoints, a corner
    // coordinate has F = 17/36 and R = 19/36, and (F + 2R) / 3 = 55/108.
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_TRUE(near(mesh.vertices[i], subd_test::cube().vertices[i] * (55.0 / 108.0))) << i;
    for (std::size_t e = 8; e < 20; ++e) {
        const Vec3 p = mesh.vertices[e];
        // For a level-1 edge point F = 157/288, R = 23/36 and P = 3/4, so (F + 2R + P) / 4 =
        // 741/1152 on two axes; the third stays zero by symmetry.
        const double big = 741.0 / 1152.0;
        int zero = 0;
        for (double c : {p.x, p.y, p.z}) {
            zero += std::abs(c) < 1e-15 ? 1 : 0;
            if (std::abs(c) >= 1e-15)
                EXPECT_NEAR(std::abs(c), big, 1e-14) << e;
        }
        EXPECT_EQ(zero, 1) << e;
    }
    for (std::size_t f = 20; f < 26; ++f)
        EXPECT_NEAR(length(mesh.vertices[f]), 253.0 / 288.0, 1e-14) << f;
}

TEST(SubdReference, CreasedLevelsMatchOpenSubdiv)
{
    expectMatchesOpenSubdiv(creasedTorus(12, 8), 3);
    expectMatchesOpenSubdiv(openPlate(6), 3);
    Cage cube;
    cube.points = subd_test::cube(10).vertices;
    const PolygonMesh mesh = subd_test::cube();
    // Consecutive triangles make one square: the first gives three corners and the second's last
    // corner closes the loop.
    for (std::size_t t = 0; t < mesh.triangles.size(); t += 2)
        cube.faces.push_back(quad(mesh.triangles[t][0], mesh.triangles[t][1], mesh.triangles[t][2], mesh.triangles[t + 1][2]));
    // Three creases of unequal sharpness meet at vertex 0, so the vertex rule there has to change
    // as they wear off at different levels.
    cube.creases.edges[edgeKey(0, 1)] = 1.0;
    cube.creases.edges[edgeKey(0, 2)] = 1.0;
    cube.creases.edges[edgeKey(0, 4)] = 2.0;
    expectMatchesOpenSubdiv(cube, 3);
}
