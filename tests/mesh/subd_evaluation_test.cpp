// Catmull-Clark refinement of SubD cages: point and face order, the known
// cube values, boundaries, semi-sharp creases, limits and support masks.

#include "mesh/core/mesh_identity.h"
#include "mesh/core/mesh_parts.h"
#include "mesh/subd/subd_cage.h"
#include "mesh/subd/subd_evaluation.h"
#include "tests/mesh/cage_shapes.h"
#include "tests/mesh/creased_cages.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/mesh/subd_test_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace ruvo;

namespace {

SubdFace face(std::initializer_list<std::uint32_t> corners, int source = 0)
{
    SubdFace f;
    std::size_t i = 0;
    for (std::uint32_t c : corners)
        f.corner[i++] = c;
    f.count = static_cast<int>(corners.size());
    f.source = source;
    return f;
}

// The cube's six squares as quads, in triangle order (source = first triangle).
std::vector<SubdFace> cubeFaces()
{
    const PolygonMesh mesh = subd_test::cube();
    std::vector<SubdFace> faces;
    for (std::size_t t = 0; t < mesh.triangles.size(); t += 2) {
        const auto& a = mesh.triangles[t];
        const auto& b = mesh.triangles[t + 1];
        faces.push_back(face({a[0], a[1], a[2], b[2]}, static_cast<int>(t)));
    }
    return faces;
}

void expectNear(const Vec3& a, const Vec3& b, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(SubdEvaluation, CubeGivesTheKnownFirstLevel)
{
    std::vector<Vec3> points = subd_test::cube().vertices;
    std::vector<SubdFace> faces = cubeFaces();
    catmullClarkStep(points, faces, nullptr);
    ASSERT_EQ(points.size(), 8u + 12u + 6u);
    ASSERT_EQ(faces.size(), 24u);
    // Corners (F + 2R) / 3 with no weight on P: 5/9 of the way out.
    for (std::size_t i = 0; i < 8; ++i)
        expectNear(points[i], subd_test::cube().vertices[i] * (5.0 / 9.0));
    // Edge points (a + b + f1 + f2) / 4; face points at the face centres.
    for (std::size_t e = 8; e < 20; ++e) {
        int zeros = 0;
        for (double v : {points[e].x, points[e].y, points[e].z}) {
            zeros += v == 0.0 ? 1 : 0;
            if (v != 0.0)
                EXPECT_NEAR(std::abs(v), 0.75, 1e-12);
        }
        EXPECT_EQ(zeros, 1);
    }
    expectNear(points[20], {0, 0, -1}); // the first face, the bottom
    // Face f corner j gives child 4f + j: (vertex j, edge point j->j+1, face point, edge point j-1->j).
    EXPECT_EQ(faces[0].corner[0], 0u);
    EXPECT_EQ(faces[0].corner[2], 20u);
    EXPECT_EQ(faces[1].corner[0], 2u);
    EXPECT_EQ(faces[1].corner[3], faces[0].corner[1]);
    for (std::size_t f = 0; f < faces.size(); ++f)
        EXPECT_EQ(faces[f].source, static_cast<int>(2 * (f / 4)));
    catmullClarkStep(points, faces, nullptr);
    EXPECT_EQ(faces.size(), 96u);
    EXPECT_EQ(points.size(), 24u + 48u + 26u);
}

TEST(SubdEvaluation, BoundariesTrianglesAndUvs)
{
    // A single quad: boundary vertices take 0.75 P + 0.125 (their two neighbours).
    std::vector<Vec3> points = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 8}};
    std::vector<SubdFace> faces = {face({0, 1, 2, 3})};
    faces[0].uv = {MeshUv{0, 0}, MeshUv{1, 0}, MeshUv{1, 1}, MeshUv{0, 1}};
    SubdCreases none;
    catmullClarkStep(points, faces, &none);
    ASSERT_EQ(points.size(), 9u);
    ASSERT_EQ(faces.size(), 4u);
    expectNear(points[0], 0.75 * Vec3{0, 0, 0} + 0.125 * (Vec3{4, 0, 0} + Vec3{0, 4, 8}));
    expectNear(points[4], {2, 0, 0}); // boundary edge points are midpoints
    EXPECT_EQ(faces[1].uv[0], (MeshUv{1, 0}));
    EXPECT_EQ(faces[1].uv[1], (MeshUv{1, 0.5}));
    EXPECT_EQ(faces[1].uv[2], (MeshUv{0.5, 0.5}));
    EXPECT_EQ(faces[1].uv[3], (MeshUv{0.5, 0}));
    EXPECT_TRUE(none.empty());

    // One triangle: 3 quads, then 12; level-1 face k's children are 4k..4k+3.
    std::vector<Vec3> tri = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::vector<SubdFace> triFaces = {face({0, 1, 2}, 7)};
    catmullClarkStep(tri, triFaces, nullptr);
    EXPECT_EQ(triFaces.size(), 3u);
    const std::vector<SubdFace> level1 = triFaces;
    catmullClarkStep(tri, triFaces, nullptr);
    ASSERT_EQ(triFaces.size(), 12u);
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_EQ(triFaces[4 * k + j].corner[0], level1[k].corner[j]);
    EXPECT_EQ(triFaces[11].source, 7);
}

TEST(SubdEvaluation, RefusalsLeaveTheInputsAlone)
{
    struct Row {
        const char* name;
        std::vector<Vec3> points;
        std::vector<SubdFace> faces;
        const char* message;
    };
    const std::vector<Vec3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<Vec3> withLoose = square;
    withLoose.push_back({5, 5, 5});
    // Two quads touching at vertex 2 only: four boundary edges there.
    const std::vector<Vec3> touching = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};
    const std::vector<SubdFace> many(131'073, face({0, 1, 2, 3}));
    const Row rows[] = {
        {"loose vertex", withLoose, {face({0, 1, 2, 3})}, "SubD needs a manifold surface with continuous boundary loops."},
        {"touching loops", touching, {face({0, 1, 2, 3}), face({2, 4, 5, 6})},
         "SubD needs a manifold surface with continuous boundary loops."},
        {"524,292 corners", square, many, "Use a lower SubD level for this mesh."},
    };
    for (const Row& row : rows) {
        std::vector<Vec3> points = row.points;
        std::vector<SubdFace> faces = row.faces;
        SubdCreases creases;
        creases.edges[edgeKey(0, 1)] = 2.0;
        const SubdCreases kept = creases;
        EXPECT_EQ(varno_test::errorOf([&] { catmullClarkStep(points, faces, &creases); }), row.message) << row.name;
        EXPECT_EQ(points, row.points);
        EXPECT_EQ(faces.size(), row.faces.size());
        EXPECT_EQ(creases, kept);
    }
}

TEST(SubdEvaluation, LevelsGiveWhatSteppingGives)
{
    for (creased_cages::Cage cage : {creased_cages::creasedTorus(12, 8), creased_cages::openPlate(6)}) {
        for (std::size_t f = 0; f < cage.faces.size(); ++f)
            for (std::size_t k = 0; k < 4; ++k)
                cage.faces[f].uv[k] = {0.1 * static_cast<double>(f) + 0.3 * static_cast<double>(k), 1.0 / (1.0 + f + k)};
        std::vector<Vec3> stepped = cage.points;
        std::vector<SubdFace> faces = cage.faces;
        SubdCreases steppedCreases = cage.creases;
        for (int level = 1; level <= 3; ++level) {
            catmullClarkStep(stepped, faces, &steppedCreases);
            for (bool uvs : {false, true}) {
                std::vector<Vec3> points = cage.points;
                SubdCreases creases = cage.creases;
                const SubdQuads quads = catmullClarkLevels(points, cage.faces, &creases, level, uvs);
                EXPECT_EQ(points, stepped) << level;
                EXPECT_EQ(creases, steppedCreases) << level;
                ASSERT_EQ(quads.corner.size(), faces.size()) << level;
                ASSERT_EQ(quads.uv.size(), uvs ? faces.size() : 0u) << level;
                for (std::size_t f = 0; f < faces.size(); ++f) {
                    EXPECT_EQ(quads.corner[f], faces[f].corner) << level << " face " << f;
                    if (uvs)
                        EXPECT_EQ(quads.uv[f], faces[f].uv) << level << " face " << f;
                }
            }
        }
    }
}

TEST(SubdEvaluation, LevelsOverTheLimitsAreRefusedBeforeAnyIsComputed)
{
    // Plates of n x m squares at level 3 have (8n + 1)(8m + 1) points from
    // 64nm quads; the last step may take 524,288 of each.
    struct Row {
        int n;
        int m;
        int level;
        const char* message;
    };
    const char* tooLarge = "Use a lower SubD level for this mesh.";
    const Row rows[] = {
        {90, 90, 3, ""},       // 519,841 points from 518,400 corners
        {90, 91, 3, tooLarge}, // 525,609 points
        {91, 91, 3, tooLarge}, // 529,984 corners
        {91, 91, 2, ""},
    };
    for (const Row& row : rows) {
        PolygonMesh mesh = cage_shapes::plate(row.n, row.m);
        Entity entity = cage_shapes::pairedEntity(mesh);
        QJsonObject reply;
        const std::size_t before = catmullClarkStepsEvaluated();
        EXPECT_EQ(varno_test::errorOf([&] { makeSubdCage(reply, mesh, entity, row.level); }), row.message)
            << row.n << " x " << row.m;
        const std::size_t steps = catmullClarkStepsEvaluated() - before;
        EXPECT_EQ(steps, *row.message ? 0u : static_cast<std::size_t>(row.level)) << row.n << " x " << row.m;
    }
}

// The blob handed back is the mesh's own encoding at every level and when
// the cage comes back at level 0, so storing it gives the same bytes.
TEST(SubdEvaluation, HandsBackTheBlobOfTheMeshItLeaves)
{
    Entity entity = subd_test::meshEntity(subd_test::cube());
    // Level 0 on a plain mesh changes nothing and encodes nothing.
    for (const auto& [level, blob] : {std::pair{0, false}, {1, true}, {3, true}, {2, true}, {0, true}}) {
        PolygonMesh mesh = decodePolygonMeshData(entity.geometryData);
        QJsonObject reply;
        QByteArray encoded = "stale";
        makeSubdCage(reply, mesh, entity, level, nullptr, &encoded);
        EXPECT_EQ(encoded, blob ? encodePolygonMeshData(mesh) : QByteArray()) << level;
        subd_test::store(entity, mesh);
    }
}

// Worker threads score the pairing in parts and take the snapshot, hashes
// and records beside the refinement: one thread and many save the same.
TEST(SubdEvaluation, ApplyingSavesTheSameOnOneThreadAndOnMany)
{
    // 130 x 90 quads: some 70,000 edges, several scoring parts.
    PolygonMesh cage = mesh_test::torus(130, 90);
    for (std::size_t t = 0; t < cage.triangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            cage.uvs.push_back({cage.vertices[cage.triangles[t][k]].x / 200.0, cage.vertices[cage.triangles[t][k]].y / 200.0});
    Entity painted = subd_test::meshEntity(cage);
    // Both triangles of three quads painted.
    for (int t : {6, 7})
        painted.faceColors.insert(t, QColor(200, 10, 10));
    for (int t : {40'000, 40'001})
        painted.faceColors.insert(t, QColor(10, 10, 200));
    for (int t : {23'456, 23'457})
        painted.renderFaceMaterials.insert(t, QStringLiteral("oak"));

    const auto apply = [&](int threads, int level) {
        const int kept = meshWorkerLimit();
        setMeshWorkerLimit(threads);
        Entity entity = painted;
        PolygonMesh mesh = cage;
        QJsonObject reply;
        QByteArray encoded;
        makeSubdCage(reply, mesh, entity, level, nullptr, &encoded);
        EXPECT_EQ(encoded, encodePolygonMeshData(mesh));
        // Applied again over its own result: the cage comes back from the record.
        QJsonObject again;
        makeSubdCage(again, mesh, entity, level == 1 ? 2 : 1);
        setMeshWorkerLimit(kept);
        return std::tuple{QJsonDocument(reply).toJson() + QJsonDocument(again).toJson(),
                          QJsonDocument(entity.meshEditing).toJson(), encodePolygonMeshData(mesh),
                          entity.faceColors, entity.renderFaceMaterials};
    };
    for (int level : {1, 2}) {
        const auto one = apply(1, level);
        EXPECT_EQ(apply(8, level), one) << level;
        EXPECT_EQ(apply(3, level), one) << level;
    }
}

// The snapshot's check refuses a mesh before the pairing on the main
// thread indexes its corners or UVs.
TEST(SubdEvaluation, ApplyingRefusesCornersOutOfRangeWithTheMeshCheck)
{
    PolygonMesh shortUvs = mesh_test::torus(12, 8);
    shortUvs.uvs.assign(5, MeshUv{0, 0});
    PolygonMesh farCorner = mesh_test::torus(12, 8);
    farCorner.triangles[3][1] = 100'000;
    for (const auto& [mesh, message] :
         {std::pair{shortUvs, "UV mapping needs one coordinate per triangle corner."},
          std::pair{farCorner, ""}}) {
        PolygonMesh applied = mesh;
        std::string expected = message;
        if (expected.empty())
            expected = varno_test::errorOf([&applied] { encodePolygonMeshData(applied); });
        ASSERT_FALSE(expected.empty());
        Entity entity(EntityKind::Mesh);
        QJsonObject reply;
        EXPECT_EQ(varno_test::errorOf([&] { makeSubdCage(reply, applied, entity, 1); }), expected);
    }
}

TEST(SubdEvaluation, SemiSharpCreases)
{
    const std::vector<Vec3> cage = subd_test::cube().vertices;
    std::vector<Vec3> smooth = cage;
    std::vector<SubdFace> smoothFaces = cubeFaces();
    catmullClarkStep(smooth, smoothFaces, nullptr);

    // The bottom face's first edge 0-2 at sharpness 0.5: its edge point halfway
    // to the midpoint, and no entry afterwards. Sharpness 2.5 on edge 4-5
    // passes 1.5 to its two child edges.
    SubdCreases creases;
    creases.edges[edgeKey(0, 2)] = 0.5;
    creases.edges[edgeKey(4, 5)] = 2.5;
    creases.vertices[7] = 1.0;
    std::vector<Vec3> points = cage;
    std::vector<SubdFace> faces = cubeFaces();
    catmullClarkStep(points, faces, &creases);
    const std::uint32_t e02 = faces[0].corner[1];
    expectNear(points[e02], 0.5 * ((cage[0] + cage[2]) / 2.0) + 0.5 * smooth[e02]);
    expectNear(points[7], cage[7]); // vertex sharpness 1 stays put
    EXPECT_FALSE(creases.edges.contains(edgeKey(0, 2)));
    const std::uint32_t e45 = faces[4].corner[1]; // the top face starts 4 -> 5
    EXPECT_EQ(creases.edges, (std::map<std::uint64_t, double>{{edgeKey(4, e45), 1.5}, {edgeKey(5, e45), 1.5}}));
    EXPECT_TRUE(creases.vertices.empty());
    // Edge 4-5 fully sharp: its edge point is the midpoint.
    expectNear(points[e45], (cage[4] + cage[5]) / 2.0);

    // Three sharp edges at vertex 0 keep it where it is.
    SubdCreases corner;
    for (std::uint32_t other : {1u, 2u, 4u})
        corner.edges[edgeKey(0, other)] = 1.0;
    points = cage;
    faces = cubeFaces();
    catmullClarkStep(points, faces, &corner);
    expectNear(points[0], cage[0]);
    EXPECT_TRUE(corner.empty());
}

TEST(SubdEvaluation, BoundaryVertexWithAnInteriorCreaseBlendsTowardsStayingPut)
{
    // A 2 x 2 plate of quads; vertex 1 = (1, 0) lies on the boundary, its
    // interior edge 1-4 creased at sharpness s.
    std::vector<Vec3> cage;
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 2; ++i)
            cage.push_back({static_cast<double>(i), static_cast<double>(j), (i == 1 && j == 0) ? 0.5 : 0.0});
    std::vector<SubdFace> plate;
    for (std::uint32_t j = 0; j < 2; ++j)
        for (std::uint32_t i = 0; i < 2; ++i)
            plate.push_back(face({3 * j + i, 3 * j + i + 1, 3 * j + i + 4, 3 * j + i + 3}));
    const Vec3 boundaryRule = 0.75 * cage[1] + 0.125 * (cage[0] + cage[2]);
    for (const double s : {0.25, 0.5, 1.0, 3.0}) {
        SubdCreases creases;
        creases.edges[edgeKey(1, 4)] = s;
        std::vector<Vec3> points = cage;
        std::vector<SubdFace> faces = plate;
        catmullClarkStep(points, faces, &creases);
        const double w = std::min(1.0, s);
        expectNear(points[1], (1.0 - w) * boundaryRule + w * cage[1]);
    }
}

TEST(SubdEvaluation, SavedCreasesAreCheckedAgainstTheirCage)
{
    // The saved record is outside input: every entry is checked before use.
    const PolygonMesh cage = subd_test::cube(); // 8 vertices
    const Entity plain = subd_test::meshEntity(cage);
    SubdCreases creases;
    creases.edges[edgeKey(4, 1)] = 2.5;
    creases.vertices[7] = 10.0;
    Entity stored = plain;
    storeSubdCreases(stored, cage, creases);
    EXPECT_EQ(readSubdCreases(cage, stored), creases);

    struct Row {
        const char* name;
        QJsonArray edges;
        QJsonArray vertices;
        const char* message;
    };
    const Row rows[] = {
        {"zero sharpness", {QJsonValue(QJsonArray{4, 6, 0})}, {}, "Invalid saved SubD sharpness."},
        {"sharpness above 10", {}, {QJsonValue(QJsonArray{3, 10.5})}, "Invalid saved SubD sharpness."},
        {"sharpness not a number", {QJsonValue(QJsonArray{4, 6, "2"})}, {}, "Invalid saved SubD sharpness."},
        {"index past the cage", {}, {QJsonValue(QJsonArray{8, 2})}, "Invalid saved SubD control index."},
        {"fractional index", {QJsonValue(QJsonArray{4.5, 6, 1})}, {}, "Invalid saved SubD control index."},
        {"negative index", {QJsonValue(QJsonArray{4, -1, 1})}, {}, "Invalid saved SubD control index."},
        {"short edge entry", {QJsonValue(QJsonArray{4, 6})}, {}, "Invalid saved SubD crease edge."},
        {"edge entry not an array", {QJsonValue(4)}, {}, "Invalid saved SubD crease edge."},
        {"long vertex entry", {}, {QJsonValue(QJsonArray{3, 1, 1})}, "Invalid saved SubD crease vertex."},
    };
    for (const Row& row : rows) {
        Entity entity = plain;
        entity.meshEditing.insert(QStringLiteral("subd_creases"),
                                  QJsonObject{{"topology_id", meshTopologyId(cage)}, {"edges", row.edges},
                                              {"vertices", row.vertices}});
        EXPECT_EQ(varno_test::errorOf([&] { readSubdCreases(cage, entity); }), row.message) << row.name;
        // A record made for another cage is ignored, however damaged.
        entity.meshEditing.insert(QStringLiteral("subd_creases"),
                                  QJsonObject{{"topology_id", "other"}, {"edges", row.edges}, {"vertices", row.vertices}});
        EXPECT_TRUE(readSubdCreases(cage, entity).empty()) << row.name;
    }

    storeSubdCreases(stored, cage, SubdCreases{});
    EXPECT_FALSE(stored.meshEditing.contains(QStringLiteral("subd_creases")));
}

TEST(SubdEvaluation, SupportMasksFollowTheWeights)
{
    // Displacing one control by x = 1 shows its weight in every refined
    // vertex; the support step marks exactly the vertices with a weight.
    for (const bool creased : {false, true}) {
        SubdCreases creases;
        if (creased) {
            creases.edges[edgeKey(0, 1)] = 1.5;
            creases.vertices[3] = 0.5;
        }
        SubdCreases maskCreases = creases;
        for (std::uint32_t control : {0u, 3u, 6u}) {
            std::vector<Vec3> field(8);
            field[control] = {1, 0, 0};
            std::vector<std::uint64_t> masks(8, 0);
            masks[control] = 1;
            std::vector<SubdFace> faces = cubeFaces();
            std::vector<SubdFace> maskFaces = faces;
            SubdCreases stepCreases = creases;
            SubdCreases stepMaskCreases = maskCreases;
            for (int level = 0; level < 2; ++level) {
                catmullClarkStep(field, faces, &stepCreases);
                catmullClarkSupportStep(masks, maskFaces, &stepMaskCreases);
            }
            EXPECT_EQ(faces, maskFaces);
            EXPECT_EQ(stepCreases, stepMaskCreases);
            ASSERT_EQ(field.size(), masks.size());
            for (std::size_t i = 0; i < field.size(); ++i) {
                EXPECT_EQ(field[i].y, 0.0);
                EXPECT_EQ(field[i].z, 0.0);
                EXPECT_EQ(field[i].x != 0.0, masks[i] == 1) << creased << " " << control << " " << i;
            }
            EXPECT_EQ(masks[control], 1u); // through the edge midpoints even with n = 3
        }
    }
}

} // namespace
