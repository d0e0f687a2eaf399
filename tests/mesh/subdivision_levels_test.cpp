// Whole-mesh Loop subdivision, the saved multiresolution levels and the
// SubD cage refinement that keeps its surface.

#include "mesh/core/mesh_identity.h"
#include "mesh/core/mesh_subdivision.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/subd/subd_cage.h"
#include "mesh/subd/subd_creases.h"
#include "mesh/subd/subdivision_levels.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/mesh/subd_test_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace ruvo;

namespace {

// Each of the six vertices has four neighbours that sum to zero, because opposite corners cancel.
// That reduces the Loop rule at a vertex to a plain scale of its position, so the expected values
// can be worked out by hand.
PolygonMesh octahedron()
{
    PolygonMesh mesh;
    mesh.vertices = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    mesh.triangles = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    return mesh;
}

// Walks the indices of the first list, so the second must be at least as long. Two empty lists
// give 0.
double maxDistance(const std::vector<Vec3>& a, const std::vector<Vec3>& b)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, length(a[i] - b[i]));
    return worst;
}

} // namespace

TEST(MeshSubdivision, LoopWeightsOnAnOctahedron)
{
    const PolygonMesh source = octahedron();
    const PolygonMesh fine = subdivideMesh(source, true);
    // The 6 vertices plus one new vertex for each of the 12 edges make 18, and each of the 8
    // triangles splits into four.
    ASSERT_EQ(fine.vertices.size(), 18u);
    ASSERT_EQ(fine.triangles.size(), 32u);
    // Valence 4, neighbours summing to 0: p (1 - 4 beta) with beta = 31/256.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_LT(length(fine.vertices[i] - source.vertices[i] * (33.0 / 64.0)), 1e-15);
    // The first edge 0-2: 3/8 (a + b) + 1/8 (two opposite poles, summing to 0).
    EXPECT_EQ(fine.vertices[6], (Vec3{0.375, 0.375, 0}));
    // New vertices follow the old ones in the order their edges are first met. Triangle 0-2-4
    // numbers 0-2 as 6, 2-4 as 7 and 4-0 as 8, so its first child is the corner at 0 and its
    // fourth the middle triangle. Other tests rely on this child order, so a renumbering shows up
    // here first.
    EXPECT_EQ(fine.triangles[0], (std::array<std::uint32_t, 3>{0, 6, 8}));
    EXPECT_EQ(fine.triangles[3], (std::array<std::uint32_t, 3>{6, 7, 8}));
    EXPECT_EQ(source, octahedron());
}

TEST(MeshSubdivision, MidpointsCarryUvsNormalsSkinAndFaceAppearance)
{
    PolygonMesh square;
    square.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    square.triangles = {{0, 1, 2}, {0, 2, 3}};
    // UVs are held per triangle corner, six for two triangles, while normals and weights are held
    // per vertex.
    square.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    square.normals = {{0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}};
    square.rig = MeshRig{};
    square.rig->bones = {{QStringLiteral("a"), -1, {}, {0, 0, 1}, {}}, {QStringLiteral("b"), 0, {}, {0, 0, 1}, {}}};
    square.rig->weights = {MeshWeights{MeshInfluence{0, 1}}, MeshWeights{MeshInfluence{1, 1}},
                           MeshWeights{MeshInfluence{0, 1}}, MeshWeights{MeshInfluence{0, 1}}};
    Entity entity(EntityKind::Mesh);
    entity.faceColors.insert(2, QColor(Qt::red));
    const PolygonMesh linear = subdivideMesh(square, false, &entity);
    // Vertex 4 is the first new one, halfway along edge 0-1. Vertex 1 differs from vertex 0 in
    // normal and bone on purpose, so the blended values cannot pass for a copy of either end.
    EXPECT_EQ(linear.vertices[4], (Vec3{1, 0, 0}));
    EXPECT_EQ(linear.uvs[1], (MeshUv{0.5, 0}));
    // The sum of (0, 0, 1) and (1, 0, 0) has length √2, so the midpoint normal has to be
    // normalised again after averaging.
    EXPECT_LT(length(linear.normals[4] - Vec3{1, 0, 1} / std::sqrt(2.0)), 1e-15);
    EXPECT_EQ(linear.rig->weights[4], (MeshWeights{MeshInfluence{0, 0.5}, MeshInfluence{1, 0.5}}));
    // Colour keys count triangles from 1. Triangle 2 becomes children 4 · (2 - 1) + 1 = 5 up to 8,
    // and all four inherit its colour.
    EXPECT_EQ(entity.faceColors.keys(), (QList<int>{5, 6, 7, 8}));
    EXPECT_NO_THROW(validatePolygonMesh(linear));

    const PolygonMesh smooth = subdivideMesh(square, true);
    // Smoothing moves the vertices, so the stored normals are dropped instead of being
    // interpolated.
    EXPECT_TRUE(smooth.normals.empty());
    // The border neighbours of vertex 0 are 1 and 3. Vertex 2, across the inner diagonal, has no
    // say, which keeps an open border independent of the inside: 1/8 · ((2, 0, 0) + (0, 2, 0)) =
    // (0.25, 0.25, 0).
    EXPECT_EQ(smooth.vertices[0], (Vec3{0.25, 0.25, 0})); // 3/4 p + 1/8 (two border neighbours)
}

TEST(MeshSubdivision, RefusesWhatItCannotSplitBeforeAnyWork)
{
    PolygonMesh huge;
    huge.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Every triangle here is the same one, so the edge rule is broken as well. Getting the limit
    // message shows that the size is tested before the edges are examined.
    huge.triangles.assign(10'000'000, {0, 1, 2});
    PolygonMesh sameWay;
    sameWay.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    // Both triangles run along edge 0-1 in the same direction, so their windings disagree although
    // the edge has only two triangles.
    sameWay.triangles = {{0, 1, 2}, {0, 1, 3}};
    PolygonMesh bowTie;
    bowTie.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    // The two triangles touch only at vertex 0, which leaves two separate fans there and no single
    // ring of neighbours to average.
    bowTie.triangles = {{0, 1, 2}, {0, 3, 4}};
    struct Case {
        // A pointer, so that the table does not copy the ten million triangles.
        const PolygonMesh* mesh;
        const char* message;
    };
    const Case cases[] = {
        {&huge, "Subdivision would exceed the mesh triangle limit."},
        {&sameWay, "Subdivision needs consistent winding and at most two triangles per edge."},
        {&bowTie, "Subdivision needs one continuous face fan at each vertex."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(varno_test::errorOf([&] { subdivideMesh(*c.mesh, true); }), c.message);
}

TEST(SubdivisionLevels, GoingUpSubdividesAndGoingDownRestoresTheLayer)
{
    const PolygonMesh base = mesh_test::torus(8, 6);
    PolygonMesh mesh = base;
    Entity entity(EntityKind::Mesh);
    entity.faceColors.insert(3, QColor(Qt::green));
    setSubdivisionLevel(mesh, entity, 2);
    // A jump of two levels must equal two single passes exactly, with no tolerance.
    EXPECT_EQ(mesh, subdivideMesh(subdivideMesh(base, true), true));
    const QJsonObject multires = entity.meshEditing.value("multires").toObject();
    EXPECT_EQ(multires.value("level").toInt(), 2);
    EXPECT_EQ(multires.value("topology_id").toString(), meshTopologyId(mesh));
    // The active level lives in the mesh itself, so only the levels left behind on the way up are
    // saved.
    EXPECT_EQ(multires.value("levels").toObject().keys(), (QStringList{"0", "1"}));
    // One painted triangle becomes 4 · 4 = 16 after two splits.
    EXPECT_EQ(entity.faceColors.size(), 16);

    setSubdivisionLevel(mesh, entity, 0);
    EXPECT_EQ(mesh, base);
    EXPECT_EQ(entity.faceColors, (QMap<int, QColor>{{3, QColor(Qt::green)}}));
    // Level 2 was saved when it was left, which is what lets a later climb bring back its details
    // instead of starting from a bare subdivision.
    EXPECT_EQ(entity.meshEditing.value("multires").toObject().value("levels").toObject().keys(),
              (QStringList{"0", "1", "2"}));
    EXPECT_EQ(meshEditingSummary(mesh, entity).value("active_subdivision_level").toInt(), 0);
}

TEST(SubdivisionLevels, FinerDetailsRideOnACoarserEdit)
{
    const PolygonMesh base = mesh_test::torus(8, 6);
    PolygonMesh mesh = base;
    Entity entity(EntityKind::Mesh);
    setSubdivisionLevel(mesh, entity, 1);
    mesh.vertices[60].z += 5.0; // a level-1 detail
    const PolygonMesh detailed = mesh;
    setSubdivisionLevel(mesh, entity, 0);
    // Only positions change, so the topology still matches the saved stack and the finer layer
    // stays usable.
    mesh.vertices[0].x += 10.0; // a level-0 edit, positions only
    const PolygonMesh edited = mesh;
    setSubdivisionLevel(mesh, entity, 1);

    const PolygonMesh fine = subdivideMesh(edited, true);
    const PolygonMesh old = subdivideMesh(base, true);
    std::vector<Vec3> expected = detailed.vertices;
    // Each saved level-1 vertex moves by the difference between the edited base subdivided and the
    // old base subdivided. The detail is therefore carried along with the coarse edit, neither
    // lost nor overwritten.
    for (std::size_t j = 0; j < expected.size(); ++j)
        expected[j] += fine.vertices[j] - old.vertices[j];
    EXPECT_EQ(mesh.triangles, fine.triangles);
    EXPECT_LT(maxDistance(mesh.vertices, expected), 1e-12);
    // By that formula the offset from the plain subdivision is still the 5 added in z. Without the
    // detail it would be 0.
    EXPECT_GT(length(mesh.vertices[60] - fine.vertices[60]), 4.0);
}

TEST(SubdivisionLevels, StaleOrBrokenStacksAndRefusals)
{
    PolygonMesh mesh = mesh_test::torus(8, 6);
    Entity entity(EntityKind::Mesh);
    setSubdivisionLevel(mesh, entity, 1);
    PolygonMesh remeshed = mesh_test::torus(10, 6); // another topology
    // The entity still records level 1 of the first torus. Since the topology differs, the saved
    // layers are discarded and the mesh stays as given, instead of being replaced by an unrelated
    // base.
    setSubdivisionLevel(remeshed, entity, 0);
    EXPECT_EQ(remeshed, mesh_test::torus(10, 6));
    EXPECT_TRUE(entity.meshEditing.value("multires").toObject().value("levels").toObject().isEmpty());

    PolygonMesh level2 = mesh_test::torus(8, 6);
    Entity broken(EntityKind::Mesh);
    setSubdivisionLevel(level2, broken, 2);
    QJsonObject multires = broken.meshEditing.value("multires").toObject();
    QJsonObject levels = multires.value("levels").toObject();
    levels.remove("1");
    multires.insert("levels", levels);
    broken.meshEditing.insert("multires", multires);
    // Going to level 0 fails as well, although layer 0 is still saved, because the descent from
    // level 2 passes through the missing level 1. Each target gets fresh copies, so one attempt
    // cannot influence the next.
    for (const int target : {1, 0}) {
        PolygonMesh copy = level2;
        Entity e = broken;
        EXPECT_EQ(varno_test::errorOf([&] { setSubdivisionLevel(copy, e, target); }),
                  "The coarser subdivision level is missing.");
    }
    // Layer 1 is still missing here, so this also shows that the saved level number is checked
    // before the layers are.
    multires.insert("level", 7);
    broken.meshEditing.insert("multires", multires);
    EXPECT_EQ(varno_test::errorOf([&] { setSubdivisionLevel(level2, broken, 1); }), "Invalid saved subdivision level.");

    PolygonMesh rigged = mesh_test::torus(8, 6);
    rigged.rig = MeshRig{};
    Entity plain(EntityKind::Mesh);
    const PolygonMesh before = rigged;
    EXPECT_EQ(varno_test::errorOf([&] { setSubdivisionLevel(rigged, plain, 1); }),
              "Subdivision layers require an unrigged mesh.");
    // The mesh is still rigged, so the range message shows that the requested level is checked
    // first.
    EXPECT_EQ(varno_test::errorOf([&] { setSubdivisionLevel(rigged, plain, 4); }),
              "Choose a subdivision level from 0 to 3.");
    EXPECT_EQ(rigged, before);
    EXPECT_TRUE(plain.meshEditing.isEmpty());
}

TEST(SubdCageRefinement, KeepsTheSurfaceAndSplitsCreases)
{
    // The cube cage with edge 0-1 at sharpness 2 and a painted face, at level 3.
    PolygonMesh cage = subd_test::cube(10);
    Entity entity = subd_test::meshEntity(cage);
    SubdCreases creases;
    // Sharpness 2 lasts for two subdivision steps, so one refinement must leave some of it on the
    // new cage.
    creases.edges[edgeKey(0, 1)] = 2.0;
    storeSubdCreases(entity, cage, creases);
    entity.faceColors.insert(1, QColor(Qt::red));
    entity.faceColors.insert(2, QColor(Qt::red));
    entity = subd_test::withSubd(entity, 3);
    const PolygonMesh evaluated = decodePolygonMeshData(entity.geometryData);
    const QByteArray blob = entity.geometryData;

    const QJsonObject report = refineSubdCage(evaluated, entity);
    EXPECT_EQ(report.value("subd_level").toInt(), 2);
    // Each square counts as one quad despite its diagonal: 8 corners, 12 edge points and 6 face
    // points make 26.
    EXPECT_EQ(report.value("control_count").toInt(), 26);
    EXPECT_LE(report.value("max_reevaluation_delta_mm").toDouble(), 1e-8);
    // Refining rewrites only the record. One level moves into the cage, 3 = 1 + 2, and the stored
    // surface stays byte for byte the same.
    EXPECT_EQ(entity.geometryData, blob);
    const QJsonObject record = entity.meshEditing.value("subd").toObject();
    EXPECT_EQ(record.value("level").toInt(), 2);
    EXPECT_EQ(record.value("evaluated_hash").toString(), meshContentHash(evaluated));

    const PolygonMesh newCage = decodePolygonMeshData(base64FromJson(record.value("cage").toObject().value("mesh")));
    EXPECT_EQ(report.value("cage_topology_id").toString(), meshTopologyId(newCage));
    // Creases are read from an entity's editing data, so the saved cage's own data is put on a
    // temporary one.
    Entity cageEntity(EntityKind::Mesh);
    cageEntity.meshEditing = record.value("cage_editing").toObject();
    const SubdCreases carried = readSubdCreases(newCage, cageEntity);
    ASSERT_EQ(carried.edges.size(), 2u);
    for (const auto& [key, s] : carried.edges) {
        // The edge splits in two and each half loses one step of sharpness, 2 - 1 = 1. Original
        // vertices keep their numbers, so each half still ends at 0 or 1. The key holds one end in
        // each 32-bit half, and both halves are checked because the order is not fixed here.
        EXPECT_EQ(s, 1.0);
        EXPECT_TRUE((key >> 32) == 0 || (key >> 32) == 1 || (key & 0xffffffffu) == 0 || (key & 0xffffffffu) == 1);
    }

    // The new record evaluates back to the very same surface.
    PolygonMesh again = evaluated;
    Entity copy = entity;
    QJsonObject reply;
    makeSubdCage(reply, again, copy, 2);
    EXPECT_EQ(again, evaluated);
    EXPECT_EQ(copy.faceColors, entity.faceColors);
}

TEST(SubdCageRefinement, RefusesLowLevelsAndLeavesTheEntity)
{
    // Refining takes one level away, so level 1 would have none left to evaluate.
    for (const int level : {0, 1}) {
        Entity entity = subd_test::withSubd(subd_test::meshEntity(subd_test::cube()), level);
        const Entity before = entity;
        const PolygonMesh mesh = decodePolygonMeshData(entity.geometryData);
        EXPECT_EQ(varno_test::errorOf([&] { refineSubdCage(mesh, entity); }),
                  "Apply SubD level 2 or 3 before refining its control cage.");
        EXPECT_EQ(entity, before);
    }
}
