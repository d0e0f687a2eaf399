// Short-edge collapse: which edges merge, what stays locked, and what the
// entity's paint and selection become.
#include "mesh/editing/edge_collapse.h"

#include "editing_shapes.h"
#include "mesh/core/mesh_face_carry.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/editing/mesh_region.h"
#include "mesh/subd/mesh_editing_state.h"
#include "model/records/entity.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <functional>

using ruvo::Entity;
using ruvo::PolygonMesh;
using ruvo::Vec3;
using varno_test::errorOf;

namespace {

constexpr int cells = 6;
constexpr std::uint32_t n = cells + 1;

// Index of the vertex in column i of row j, matching the order of editing_test::grid: (2, 3) is 2
// + 7 * 3 = 23.
std::uint32_t at(std::uint32_t i, std::uint32_t j) { return i + n * j; }

// A 6 x 6 grid of 10 mm cells whose vertex (3, 3) sits 0.5 mm from (2, 3):
// the one short edge, in the middle, far from the border.
PolygonMesh shortEdgeGrid()
{
    PolygonMesh mesh = editing_test::grid(cells, 10.0);
    mesh.vertices[at(3, 3)].x = 20.5;
    return mesh;
}

std::size_t collapse(PolygonMesh& mesh, Entity& entity, double threshold = 1.0,
                     const ruvo::CollapseSphere& sphere = {}, std::vector<double> weights = {}, int limit = 100)
{
    if (weights.empty())
        weights.assign(mesh.vertices.size(), 1.0);
    return ruvo::collapseShortEdges(mesh, entity, weights, threshold, sphere, limit);
}

} // namespace

TEST(EdgeCollapse, MergesTheShortEdgeIntoItsMidpoint)
{
    PolygonMesh mesh = shortEdgeGrid();
    Entity entity(ruvo::EntityKind::Mesh);
    const std::size_t before = mesh.triangles.size();
    // The result counts removed triangles: an edge inside the sheet has one on each side, so one
    // collapse gives 2 and takes away a single vertex.
    EXPECT_EQ(collapse(mesh, entity), 2u);
    EXPECT_EQ(mesh.triangles.size(), before - 2);
    EXPECT_EQ(mesh.vertices.size(), static_cast<std::size_t>(n * n - 1));
    ruvo::validatePolygonMesh(mesh);
    const auto merged = std::count(mesh.vertices.begin(), mesh.vertices.end(), Vec3{20.25, 30, 0});
    EXPECT_EQ(merged, 1);
    // The surface stays a flat, consistently wound sheet of the same area.
    double area = 0.0;
    // The signed areas of a flat sheet with a fixed border add up to 60 * 60 = 3600 even when a
    // triangle folds over, so the sign of each k.z is checked as well.
    for (const auto& t : mesh.triangles) {
        const Vec3 k = ruvo::cross(mesh.vertices[t[1]] - mesh.vertices[t[0]], mesh.vertices[t[2]] - mesh.vertices[t[0]]);
        EXPECT_GT(k.z, 0.0);
        area += 0.5 * k.z;
    }
    EXPECT_NEAR(area, 3600.0, 1e-9);
}

TEST(EdgeCollapse, KeepsFeatureLinesAndWeightedVertices)
{
    struct Case {
        const char* what;
        // Each setup changes one thing about a mesh that would otherwise lose 2 triangles, so a
        // result of 0 comes from that change.
        std::function<void(PolygonMesh&, Entity&, double&, ruvo::CollapseSphere&, std::vector<double>&)> setup;
        std::size_t removed;
    };
    // The edge is exactly 0.5 long and the comparison is strict: a threshold of 0.5 keeps it, the
    // next larger double takes it. A weight of 0.998 on one end is already enough to lock it.
    const std::vector<Case> cases = {
        {"threshold equal to the edge", [](PolygonMesh&, Entity&, double& t, ruvo::CollapseSphere&, std::vector<double>&) { t = 0.5; }, 0},
        {"threshold just above", [](PolygonMesh&, Entity&, double& t, ruvo::CollapseSphere&, std::vector<double>&) { t = std::nextafter(0.5, 1.0); }, 2},
        {"partly masked end", [](PolygonMesh&, Entity&, double&, ruvo::CollapseSphere&, std::vector<double>& w) { w[at(2, 3)] = 0.998; }, 0},
        {"different colours across a neighbouring edge",
         [](PolygonMesh&, Entity& e, double&, ruvo::CollapseSphere&, std::vector<double>&) {
             // Triangles of cell (2, 3): the diagonal (2,3)-(3,4) ends at a collapse end.
             const int cell = 2 * (cells * 3 + 2);
             // Colour keys are the triangle index plus one, so key 41 paints triangle 40, which
             // has the short edge as a side. Its unpainted neighbours turn that edge and the
             // diagonal into colour borders.
             e.faceColors.insert(cell + 1, Qt::red);
         }, 0},
        {"same colour everywhere",
         [](PolygonMesh& m, Entity& e, double&, ruvo::CollapseSphere&, std::vector<double>&) {
             for (int t = 1; t <= static_cast<int>(m.triangles.size()); ++t)
                 e.faceColors.insert(t, Qt::red);
         }, 2},
        {"sphere leaving one end out",
         [](PolygonMesh&, Entity&, double&, ruvo::CollapseSphere& s, std::vector<double>&) { s = {{20, 30, 0}, 0.5, true}; }, 0},
        {"sphere holding both ends",
         [](PolygonMesh&, Entity&, double&, ruvo::CollapseSphere& s, std::vector<double>&) { s = {{20, 30, 0}, 0.6, true}; }, 2},
        {"a crease through the end",
         [](PolygonMesh& m, Entity&, double&, ruvo::CollapseSphere&, std::vector<double>&) {
             // z is 0 at (3, 3) itself, so the short edge keeps its length of 0.5 and the fold is
             // what stops the collapse. The rest of column 3 rises to (30 - 20.5) * 2 = 19.
             for (std::uint32_t j = 0; j < n; ++j)
                 for (std::uint32_t i = 3; i < n; ++i)
                     m.vertices[at(i, j)].z = (m.vertices[at(i, j)].x - 20.5) * 2.0; // folds about 63 degrees at x = 20.5
         }, 0},
        {"a uv seam at an end",
         [](PolygonMesh& m, Entity&, double&, ruvo::CollapseSphere&, std::vector<double>&) {
             for (const auto& t : m.triangles)
                 for (std::uint32_t v : t) {
                     // Triangles left of x = 20 map vertex (2, 3) elsewhere.
                     const bool left = m.vertices[t[0]].x < 20 && v == at(2, 3);
                     // UVs go in per corner, in triangle order. t[0] is the lower left vertex of
                     // its cell, so the cells of column 1 give (2, 3) a u of 0.9 and those of
                     // column 2 give 20 / 60. Two values at one vertex make the seam.
                     m.uvs.push_back({left ? 0.9 : m.vertices[v].x / 60, m.vertices[v].y / 60});
                 }
         }, 0},
    };
    for (const Case& c : cases) {
        PolygonMesh mesh = shortEdgeGrid();
        Entity entity(ruvo::EntityKind::Mesh);
        double threshold = 1.0;
        // The sphere cases centre on (2, 3). Vertex (3, 3) is exactly 0.5 away, so a radius of 0.5
        // leaves it out and 0.6 takes it in; an edge needs both ends inside to collapse.
        ruvo::CollapseSphere sphere;
        std::vector<double> weights(mesh.vertices.size(), 1.0);
        c.setup(mesh, entity, threshold, sphere, weights);
        // Taken after the setup, so that a refused case is compared with the mesh as it went in.
        const PolygonMesh before = mesh;
        EXPECT_EQ(collapse(mesh, entity, threshold, sphere, weights), c.removed) << c.what;
        if (c.removed == 0)
            EXPECT_EQ(mesh, before) << c.what;
    }
}

TEST(EdgeCollapse, NeighbouringShortEdgesCollapseOnePerPassShortestFirst)
{
    PolygonMesh mesh = shortEdgeGrid();
    mesh.vertices[at(3, 2)].x = 20.4; // (3, 2) now 0.4 from (2, 2), a neighbour of (2, 3)
    Entity entity(ruvo::EntityKind::Mesh);
    // The 0.4 edge goes first and locks the vertices around it, among them (2, 3) and (3, 3). The
    // 0.5 edge is still short but is left for another call, so 2 triangles go, not 4.
    EXPECT_EQ(collapse(mesh, entity), 2u);
    EXPECT_EQ(std::count(mesh.vertices.begin(), mesh.vertices.end(), Vec3{20.2, 20, 0}), 1);
    EXPECT_EQ(std::count(mesh.vertices.begin(), mesh.vertices.end(), Vec3{20.5, 30, 0}), 1);

    // Two far-apart short edges: the limit of 1 takes only the shorter.
    PolygonMesh two = shortEdgeGrid();
    two.vertices[at(5, 1)].x = 40.3;
    // The limit counts edges, not triangles: one collapse still removes 2. The 0.3 edge from (4,
    // 1) to (5, 1) wins over the 0.5 one.
    EXPECT_EQ(collapse(two, entity, 1.0, {}, {}, 1), 2u);
    EXPECT_EQ(std::count(two.vertices.begin(), two.vertices.end(), Vec3{40.15, 10, 0}), 1);
}

TEST(EdgeCollapse, PaintMaskAndFaceSetsFollowTheSurvivors)
{
    PolygonMesh mesh = shortEdgeGrid();
    Entity entity(ruvo::EntityKind::Mesh);
    entity.faceColors.insert(1, Qt::green); // triangle 0 at the corner, far from the collapse
    QByteArray mask(static_cast<qsizetype>(mesh.vertices.size()), '\0');
    for (qsizetype v = 0; v < mask.size(); ++v)
        mask[v] = static_cast<char>(v == 0 ? 200 : v % 7);
    mask[at(2, 3)] = 0;
    mask[at(3, 3)] = 0;
    std::vector<bool> firstRow(mesh.triangles.size(), false);
    for (std::size_t t = 0; t < 2 * cells; ++t)
        firstRow[t] = true;
    // Has to be stored before the collapse, so that the selection belongs to the topology the
    // collapse starts from.
    ruvo::storeMeshSelection(entity, mesh,
                             {{"mask", QString::fromLatin1(mask.toBase64())},
                              {"face_sets", QJsonObject{{"row", QString::fromLatin1(ruvo::packBits(firstRow).toBase64())}}}});
    const PolygonMesh before = mesh;
    std::vector<double> weights(mesh.vertices.size(), 1.0);
    // Vertex 0 is at the corner, so its low weight does not hold back the collapse in the middle.
    weights[0] = 0.2;
    ASSERT_EQ(ruvo::collapseShortEdges(mesh, entity, weights, 1.0, {}, 10), 2u);

    const QJsonObject selection = ruvo::currentMeshSelection(entity, mesh);
    ASSERT_FALSE(selection.isEmpty()); // stamped with the new topology
    const QByteArray carried = ruvo::base64FromJson(selection["mask"]);
    ASSERT_EQ(carried.size(), static_cast<qsizetype>(mesh.vertices.size()));
    // Each surviving vertex keeps the byte of the vertex it was.
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        // Indices can shift once a vertex goes, so survivors are found by position, which the
        // collapse leaves exactly as it was.
        const auto old = std::find(before.vertices.begin(), before.vertices.end(), mesh.vertices[v]);
        if (old == before.vertices.end())
            continue; // the merged vertex moved
        EXPECT_EQ(carried[static_cast<qsizetype>(v)], mask[static_cast<qsizetype>(old - before.vertices.begin())]);
    }
    // Face sets and paint follow the triangle each survivor came from.
    const QByteArray row = ruvo::base64FromJson(selection["face_sets"].toObject()["row"]);
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const bool member = (static_cast<unsigned char>(row[static_cast<qsizetype>(t / 8)]) >> (t % 8)) & 1u;
        // The first row is triangles 0 to 11. The two removed ones are 29 and 40, on either side
        // of the short edge, so the row keeps its indices.
        EXPECT_EQ(member, t < 2 * cells) << t;
    }
    EXPECT_EQ(entity.faceColors.size(), 1);
    EXPECT_EQ(entity.faceColors.value(1), QColor(Qt::green));
}

TEST(EdgeCollapse, RefusesAPosedRig)
{
    PolygonMesh mesh = shortEdgeGrid();
    // This mesh collapses without a rig, so the refusal comes from the bone's nonzero last vector,
    // the pose.
    mesh.rig = ruvo::MeshRig{{{QStringLiteral("b"), -1, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}}},
                             std::vector<ruvo::MeshWeights>(mesh.vertices.size(), ruvo::MeshWeights{{{0, 1.0}}})};
    Entity entity(ruvo::EntityKind::Mesh);
    EXPECT_EQ(errorOf([&] { collapse(mesh, entity); }), "Reset the pose before adaptive topology changes.");
}
