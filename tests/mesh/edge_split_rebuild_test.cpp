// Edge-split mesh rebuild: one vertex per split edge, the split rule, skin
// blending and the carried selection.

#include "mesh/core/edge_split_rebuild.h"
#include "mesh/core/mesh_identity.h"
#include "model/records/entity.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace ruvo;

namespace {

// Two triangles over the unit square sharing the diagonal 0-2.
PolygonMesh square()
{
    PolygonMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The first triangle runs the diagonal as 2 -> 0 and the second as 0 -> 2. Both face +z, and
    // the direction shows which one named a new vertex.
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    return mesh;
}

// Signed area in the xy plane: a triangle wound to face -z subtracts, so a flipped piece lowers
// the sum instead of hiding in it.
double area(const PolygonMesh& mesh)
{
    double sum = 0.0;
    for (const auto& t : mesh.triangles)
        sum += cross(mesh.vertices[t[1]] - mesh.vertices[t[0]], mesh.vertices[t[2]] - mesh.vertices[t[0]]).z / 2.0;
    return sum;
}

QString base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

TEST(EdgeSplitRebuild, NoFractionLeavesTheMeshAndStillListsSources)
{
    PolygonMesh mesh = square();
    const PolygonMesh before = mesh;
    std::vector<std::uint64_t> sources;
    EXPECT_EQ(rebuildWithEdgeSplits(mesh, {}, &sources), 0u);
    EXPECT_EQ(mesh, before);
    EXPECT_EQ(sources, (std::vector<std::uint64_t>{0, 1}));
}

TEST(EdgeSplitRebuild, ASharedEdgeGetsOneVertexNamedByItsFirstTriangle)
{
    PolygonMesh mesh = square();
    mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    // edgeKey takes the ends in either order; the fraction still counts from vertex 0, so the new
    // vertex is 0.25 * (1, 1, 0), not three quarters along.
    EdgeFractions fractions{{edgeKey(2, 0), 0.25}}; // from the lower vertex 0
    std::vector<std::uint64_t> sources;
    ParentEdges parents;
    EXPECT_EQ(rebuildWithEdgeSplits(mesh, fractions, &sources, &parents), 2u);
    ASSERT_EQ(mesh.vertices.size(), 5u);
    EXPECT_EQ(mesh.vertices[4], (Vec3{0.25, 0.25, 0}));
    EXPECT_EQ(parents, (ParentEdges{{2, 0}})); // the first triangle runs 2 -> 0
    EXPECT_EQ(sources, (std::vector<std::uint64_t>{0, 0, 1, 1}));
    // Each triangle is cut from the shared new vertex 4 to the corner opposite the split edge: 1
    // in the first, 3 in the second.
    EXPECT_EQ(mesh.triangles, (std::vector<std::array<std::uint32_t, 3>>{{2, 4, 1}, {4, 0, 1}, {0, 4, 3}, {4, 2, 3}}));
    // UVs are stored three per triangle, so entry 1 is vertex 4 as the first piece sees it: a
    // quarter of the way from (0, 0) at vertex 0 to (1, 1) at vertex 2.
    EXPECT_EQ(mesh.uvs[1], (MeshUv{0.25, 0.25}));
    EXPECT_DOUBLE_EQ(area(mesh), 1.0);
}

TEST(EdgeSplitRebuild, SplitRuleGivesOneToFourPiecesInTheSourceWinding)
{
    struct Case {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
        std::size_t triangles;
    };
    // Pieces are split edges plus one. The new vertices lie on the edges, so the area stays 4 * 4
    // / 2 = 8 in every case.
    const Case cases[] = {{{}, 1}, {{{1, 2}}, 2}, {{{0, 1}, {2, 0}}, 3}, {{{0, 1}, {1, 2}, {2, 0}}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.triangles);
        PolygonMesh mesh;
        mesh.vertices = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
        mesh.triangles = {{0, 1, 2}};
        EdgeFractions fractions;
        for (const auto& [a, b] : c.edges)
            fractions[edgeKey(a, b)] = 0.5;
        rebuildWithEdgeSplits(mesh, fractions);
        EXPECT_EQ(mesh.triangles.size(), c.triangles);
        EXPECT_EQ(mesh.vertices.size(), 3 + c.edges.size());
        for (const auto& t : mesh.triangles) // every piece keeps the +z winding
            EXPECT_GT(cross(mesh.vertices[t[1]] - mesh.vertices[t[0]], mesh.vertices[t[2]] - mesh.vertices[t[0]]).z, 0.0);
        EXPECT_DOUBLE_EQ(area(mesh), 8.0);
    }
}

TEST(EdgeSplitRebuild, NewVerticesBlendNormalsAndSkin)
{
    PolygonMesh mesh = square();
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, -1}, {0, 0, 1}};
    mesh.rig = MeshRig{};
    mesh.rig->bones = {{QStringLiteral("a"), -1, {}, {0, 0, 1}, {}}, {QStringLiteral("b"), 0, {}, {0, 0, 1}, {}}};
    mesh.rig->weights.assign(4, MeshWeights{MeshInfluence{0, 1.0}});
    mesh.rig->weights[2] = {MeshInfluence{1, 0.5}, MeshInfluence{0, 0.5}};
    rebuildWithEdgeSplits(mesh, {{edgeKey(0, 2), 0.5}});
    ASSERT_EQ(mesh.normals.size(), 5u);
    EXPECT_EQ(mesh.normals[4], (Vec3{0, 0, -1})); // opposite ends cancel: the first end's (2)
    // Bone 0 gets 0.5 * 1.0 + 0.5 * 0.5 = 0.75 and bone 1 gets 0.5 * 0.5 = 0.25. The larger weight
    // comes first, although vertex 2 lists bone 1 first.
    EXPECT_EQ(mesh.rig->weights[4], (MeshWeights{MeshInfluence{0, 0.75}, MeshInfluence{1, 0.25}}));
}

TEST(EdgeSplitRebuild, SkinBlendMergesBonesAndKeepsTheFourLargest)
{
    const MeshWeights a{MeshInfluence{1, 0.4}, MeshInfluence{2, 0.3}, MeshInfluence{3, 0.2}, MeshInfluence{4, 0.1}};
    const MeshWeights b{MeshInfluence{5, 0.9}, MeshInfluence{1, 0.1}};
    // Bone 1 is in both lists and counts once: 0.5 * 0.4 + 0.5 * 0.1 = 0.25. Merging has to come
    // before the cut to four, or its two parts would take separate places.
    const MeshWeights blend = blendSkinWeights(a, b, 0.5);
    // 5: 0.45, 1: 0.25, 2: 0.15, 3: 0.1 kept; 4: 0.05 dropped; sum 0.95.
    const std::array<std::int32_t, 4> bones{5, 1, 2, 3};
    const std::array<double, 4> weights{0.45, 0.25, 0.15, 0.1};
    double sum = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(blend[i].bone, bones[i]);
        EXPECT_NEAR(blend[i].weight, weights[i] / 0.95, 1e-15);
        sum += blend[i].weight;
    }
    EXPECT_NEAR(sum, 1.0, 1e-15);
    EXPECT_EQ(blendSkinWeights(MeshWeights{}, MeshWeights{}, 0.5), MeshWeights{});
}

TEST(EdgeSplitRebuild, RefusesToGrowPastTheVertexLimit)
{
    PolygonMesh mesh;
    mesh.vertices.resize(maxMeshVertices);
    EdgeSplitContext context{mesh, {}, nullptr};
    // A fraction at the end of the edge needs no new vertex, so -1 comes back even when the mesh
    // is full.
    EXPECT_EQ(splitEdgeVertex(context, 0, 1, 0.0), -1);
    EXPECT_EQ(varno_test::errorOf([&] { splitEdgeVertex(context, 0, 1, 0.5); }),
              "Choose a smaller region to stay within the mesh size limit.");
    EXPECT_EQ(mesh.vertices.size(), maxMeshVertices);
}

TEST(EdgeSplitRebuild, CarriesMaskBytesAndFaceSetsToTheNewTopology)
{
    struct Case {
        std::vector<double> fractions;
        unsigned char a, b, expected;
    };
    // 10 and 11 give 10.5, which rounds up to 11; an empty fraction list counts as halfway. With
    // 0.25 and ends 0 and 200 the result is 50 when read from vertex 0; from vertex 2 it would be
    // 150.
    const Case cases[] = {{{0.5}, 10, 20, 15}, {{0.5}, 10, 11, 11}, {{}, 10, 20, 15}, {{0.25}, 0, 200, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.expected));
        PolygonMesh mesh = square();
        Entity entity(EntityKind::Mesh);
        QJsonObject selection;
        selection.insert("mask", base64(QByteArray::fromStdString({char(c.a), 0, char(c.b), 0})));
        // Bit t of a face set stands for triangle t, lowest bit first, so 0b10 holds triangle 1.
        // That triangle becomes pieces 2 and 3, hence 0b1100 below.
        selection.insert("face_sets", QJsonObject{{"seat", base64(QByteArray(1, char(0b10)))}});
        // Has to be taken before the rebuild, since it names the topology that the mask and face
        // sets belong to.
        selection.insert("topology_id", meshTopologyId(mesh));
        std::vector<std::uint64_t> sources;
        ParentEdges parents;
        rebuildWithEdgeSplits(mesh, {{edgeKey(0, 2), 0.5}}, &sources, &parents);
        std::swap(parents[0][0], parents[0][1]); // read the fraction from vertex 0
        carrySculptMask(entity, mesh, selection, sources, parents, c.fractions);
        const QJsonObject stored = entity.meshEditing.value("selection").toObject();
        EXPECT_EQ(stored.value("topology_id").toString(), meshTopologyId(mesh));
        EXPECT_EQ(base64FromJson(stored.value("mask")),
                  QByteArray::fromStdString({char(c.a), 0, char(c.b), 0, char(c.expected)}));
        EXPECT_EQ(base64FromJson(stored.value("face_sets").toObject().value("seat")), QByteArray(1, char(0b1100)));
    }
}
