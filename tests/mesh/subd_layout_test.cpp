// Logical quad layouts of SubD cages: the saved pair stream, its validity
// rules, automatic pairing and the cage's control faces.

#include "mesh/core/mesh_identity.h"
#include "mesh/core/mesh_parts.h"
#include "mesh/subd/subd_layout.h"
#include "tests/mesh/subd_test_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <tuple>

#include <QCryptographicHash>

#include <cmath>
#include <numbers>

using namespace ruvo;

namespace {

// n unit squares in a row in the XY plane: bottom vertices 0..n, top n+1..2n+1;
// square i is triangles 2i = (i, i+1, n+2+i) and 2i+1 = (i, n+2+i, n+1+i).
PolygonMesh strip(int n, double height = 1.0)
{
    // Both triangles of square i run along the diagonal from bottom vertex i to top vertex n+2+i,
    // in opposite directions, which is what lets them pair. For n = 4, square 1 is (1, 2, 7) and
    // (1, 7, 6).
    PolygonMesh mesh;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i <= n; ++i)
            mesh.vertices.push_back({static_cast<double>(i), row * height, 0.0});
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(n); ++i) {
        const auto top = static_cast<std::uint32_t>(n + 1) + i;
        mesh.triangles.push_back({i, i + 1, top + 1});
        mesh.triangles.push_back({i, top + 1, top});
    }
    return mesh;
}

// The pairs go in unchecked, so the tests can build records with repeated, negative or
// out-of-range indices; refusing them is left to readQuadLayout.
QJsonObject layoutOf(const PolygonMesh& mesh, const std::vector<std::pair<int, int>>& pairs)
{
    return quadLayoutRecord(mesh, pairs);
}

// The layout is stored as given, whether or not its topology_id belongs to this mesh. That is how
// the stale and malformed records reach the reader.
Entity withLayout(const PolygonMesh& mesh, const QJsonObject& layout)
{
    Entity entity = subd_test::meshEntity(mesh);
    entity.meshEditing.insert(QStringLiteral("quad_layout"), layout);
    return entity;
}

TEST(SubdLayout, PairStreamIsBigEndianBase64)
{
    // Each index takes four bytes: 5 and 9 become 00000005 00000009, eight bytes that encode to
    // twelve characters. Neither triangle exists in strip(1), which has two, so the writer does
    // not check the range.
    const QJsonObject record = layoutOf(strip(1), {{5, 9}});
    EXPECT_EQ(record.value(QStringLiteral("pairs")).toString(), QStringLiteral("AAAABQAAAAk="));
    EXPECT_EQ(record.value(QStringLiteral("topology_id")).toString(), meshTopologyId(strip(1)));
    // The id hashes the counts and indices alone, big-endian.
    PolygonMesh one;
    one.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    one.triangles = {{0, 1, 2}};
    // Three vertices, one triangle, then its corners 0, 1 and 2, each as a 32-bit word.
    const QByteArray stream = QByteArray::fromHex("00000003" "00000001" "00000000" "00000001" "00000002");
    EXPECT_EQ(meshTopologyId(one), QString::fromLatin1(QCryptographicHash::hash(stream, QCryptographicHash::Sha256).toHex()));
    // Moving a vertex must leave the topology id alone, so a saved layout survives edits that only
    // change positions. The content hash below covers the whole encoded mesh instead.
    one.vertices[2].z = 5.0;
    EXPECT_EQ(meshTopologyId(one).size(), 64);
    EXPECT_EQ(meshTopologyId(one), QString::fromLatin1(QCryptographicHash::hash(stream, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(meshContentHash(one), QString::fromLatin1(QCryptographicHash::hash(encodePolygonMeshData(one), QCryptographicHash::Sha256).toHex()));
}

TEST(SubdLayout, QuadCornersKeepTheFirstTrianglesWinding)
{
    using Corners = std::optional<std::array<std::uint32_t, 4>>;
    // The first triangle crosses the shared edge as 1 to 2 and the second as 2 to 1. The quad
    // starts at 1, visits the second triangle's free vertex 3, then 2, then the first's free
    // vertex 0, so it still turns the way 0, 1, 2 does.
    EXPECT_EQ(quadCorners({0, 1, 2}, {2, 1, 3}), (Corners{{1, 3, 2, 0}}));
    EXPECT_EQ(quadCorners({0, 1, 2}, {1, 2, 3}), Corners{}); // shared edge run the same way
    EXPECT_EQ(quadCorners({0, 1, 2}, {2, 1, 0}), Corners{});  // same third vertex
    EXPECT_EQ(quadCorners({0, 1, 2}, {3, 4, 5}), Corners{});
}

TEST(SubdLayout, SavedLayoutIsReadWholeOrNotAtAll)
{
    const PolygonMesh mesh = strip(4); // 8 triangles
    // A count of 0 means the whole record was refused: good pairs ahead of the bad one are dropped
    // too.
    struct Row {
        const char* name;
        QJsonObject layout;
        std::size_t quads;
    };
    // The pair itself would be valid on this mesh; only the id, taken from a strip of three
    // squares, makes the record stale.
    QJsonObject stale = layoutOf(mesh, {{0, 1}});
    stale.insert(QStringLiteral("topology_id"), meshTopologyId(strip(3)));
    // Seven bytes cannot hold a whole pair of two four-byte indices.
    QJsonObject ragged = layoutOf(mesh, {});
    ragged.insert(QStringLiteral("pairs"), QString::fromLatin1(QByteArray(7, '\0').toBase64()));
    // The star is outside the base64 alphabet, so the text has to be refused rather than decoded
    // around it.
    QJsonObject notBase64 = layoutOf(mesh, {});
    notBase64.insert(QStringLiteral("pairs"), QStringLiteral("AAAA*AAAAAE="));
    // Most rows break one rule while staying plausible otherwise. Triangles 0 and 3 do share edge
    // 1-6, so {0, 3} fails only because 3 is already taken; 0 and 2 meet at vertex 1 alone; and 8
    // is the first index past the eight triangles.
    const Row rows[] = {
        {"valid", layoutOf(mesh, {{0, 1}, {2, 3}}), 2},
        {"third pair repeats a triangle", layoutOf(mesh, {{2, 3}, {4, 5}, {0, 3}}), 0},
        {"equal indices", layoutOf(mesh, {{2, 2}}), 0},
        {"negative index", layoutOf(mesh, {{-1, 2}}), 0},
        {"index past the triangles", layoutOf(mesh, {{6, 8}}), 0},
        {"no shared edge", layoutOf(mesh, {{0, 2}}), 0},
        {"more pairs than T / 2", layoutOf(mesh, {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 1}}), 0},
        {"length not a multiple of 8", ragged, 0},
        {"not base64", notBase64, 0},
        {"another topology", stale, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(readQuadLayout(withLayout(mesh, row.layout), mesh).size(), row.quads) << row.name;

    // Pair {2, 3} joins (1, 2, 7) and (1, 7, 6). The first runs the shared edge as 7 to 1, so the
    // corners are 7, the second's free vertex 6, 1, and the first's free vertex 2, followed by the
    // two triangle indices.
    const std::vector<LogicalQuad> quads = readQuadLayout(withLayout(mesh, rows[0].layout), mesh);
    EXPECT_EQ(quads[1], (LogicalQuad{{7, 6, 1, 2}, 2, 3}));
}

TEST(SubdLayout, AutomaticPairingTakesSquaresAndStoresTheLayout)
{
    const PolygonMesh mesh = strip(4);
    Entity entity = subd_test::meshEntity(mesh);
    // The call does two jobs: it returns the counts and writes the chosen pairs into
    // entity.meshEditing, which the last check of this block reads back. The last argument is the
    // fold limit in degrees.
    const QJsonObject report = quadLayoutReport(entity, mesh, 36.0);
    EXPECT_EQ(report.value(QStringLiteral("logical_quads")).toInt(), 4);
    EXPECT_EQ(report.value(QStringLiteral("unpaired_triangles")).toInt(), 0);
    EXPECT_DOUBLE_EQ(report.value(QStringLiteral("covered_triangle_fraction")).toDouble(), 1.0);
    EXPECT_EQ(report.value(QStringLiteral("geometry_storage")).toString(),
              QStringLiteral("native_triangles_with_quad_adjacency"));
    // Across squares the pairs would be parallelograms with 45-degree corners.
    EXPECT_EQ(entity.meshEditing.value(QStringLiteral("quad_layout")).toObject(),
              layoutOf(mesh, {{0, 1}, {2, 3}, {4, 5}, {6, 7}}));

    // A long thin rectangle is never paired; the stored layout goes.
    const PolygonMesh thin = strip(1, 0.1);
    // The entity still carries the layout of the four-square strip here. When nothing pairs, the
    // key is removed rather than kept or replaced by an empty record.
    EXPECT_EQ(quadLayoutReport(entity, thin, 36.0).value(QStringLiteral("logical_quads")).toInt(), 0);
    EXPECT_FALSE(entity.meshEditing.contains(QStringLiteral("quad_layout")));
}

TEST(SubdLayout, PairingFollowsTheFoldAngleAndFaceColours)
{
    // A unit square folded along its diagonal 0-2 by the angle.
    const auto folded = [](double degrees) {
        // Vertex 3 swings about the diagonal at its distance of sqrt(0.5) from it. At 0 degrees it
        // is (0, 1, 0), which closes the flat square; at 90 it stands straight above the centre
        // (0.5, 0.5). The angle is therefore the one between the two triangle normals.
        const double a = degrees * std::numbers::pi / 180.0;
        PolygonMesh mesh;
        mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0},
                         {0.5 - 0.5 * std::cos(a), 0.5 + 0.5 * std::cos(a), std::sqrt(0.5) * std::sin(a)}};
        mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
        return mesh;
    };
    struct Row {
        double fold;
        bool coloured;
        int quads;
    };
    // 30 and 40 degrees lie on either side of the limit of 36. The last row is flat, so colour
    // alone keeps its triangles apart.
    for (const Row& row : {Row{0.0, false, 1}, Row{30.0, false, 1}, Row{40.0, false, 0}, Row{0.0, true, 0}}) {
        Entity entity = subd_test::meshEntity(folded(row.fold));
        // Face colour keys are one above the triangle index: key 2 paints triangle 1 and leaves
        // triangle 0 without a colour, which already counts as a difference.
        if (row.coloured)
            entity.faceColors.insert(2, QColor(Qt::red));
        EXPECT_EQ(quadLayoutReport(entity, folded(row.fold), 36.0).value(QStringLiteral("logical_quads")).toInt(),
                  row.quads)
            << row.fold << " " << row.coloured;
    }
}

TEST(SubdLayout, ControlFacesAreQuadsInPairOrderThenTriangles)
{
    const PolygonMesh mesh = strip(6); // 12 triangles
    // Pair {8, 9} comes first so that pair order and triangle order differ. Triangles 10 and 11
    // form a square but are left out of the layout.
    Entity entity = withLayout(mesh, layoutOf(mesh, {{8, 9}, {0, 1}, {2, 3}, {4, 5}, {6, 7}}));
    QJsonObject used;
    const std::vector<SubdFace> faces = subdControlFaces(mesh, entity, false, used);
    ASSERT_EQ(faces.size(), 7u);
    // A quad's source is the first triangle of its pair. Triangles 10 and 11 follow as single
    // faces, which shows that a saved layout is not topped up by automatic pairing: five quads and
    // two triangles make seven faces.
    const int sources[] = {8, 0, 2, 4, 6, 10, 11};
    for (std::size_t f = 0; f < faces.size(); ++f) {
        EXPECT_EQ(faces[f].source, sources[f]);
        EXPECT_EQ(faces[f].count, f < 5 ? 4 : 3);
    }
    EXPECT_EQ(used, entity.meshEditing.value(QStringLiteral("quad_layout")).toObject());

    // A pair of differently coloured triangles stays two triangle faces and
    // leaves the written layout.
    entity.faceColors.insert(1, QColor(Qt::red));
    // Key 1 paints triangle 0, so pair {0, 1} breaks up. Four quads and the triangles 0, 1, 10 and
    // 11 make eight faces.
    const std::vector<SubdFace> split = subdControlFaces(mesh, entity, false, used);
    EXPECT_EQ(split.size(), 8u);
    EXPECT_EQ(used, layoutOf(mesh, {{8, 9}, {2, 3}, {4, 5}, {6, 7}}));

    // Without a saved layout the cage pairs itself, unless a layout was given.
    Entity plain = subd_test::meshEntity(mesh);
    // Six squares pair into six quads. With the third argument true the automatic pairing is held
    // back, and all twelve triangles stay separate.
    EXPECT_EQ(subdControlFaces(mesh, plain, false, used).size(), 6u);
    EXPECT_EQ(subdControlFaces(mesh, plain, true, used).size(), 12u);
}

TEST(SubdLayout, ControlFacesCarryCornerUvs)
{
    PolygonMesh mesh = strip(1);
    // UVs are stored per triangle corner, three to a triangle in triangle order, not per vertex.
    // Taking them from x and y lets the check below compare each quad corner's UV with its
    // position.
    for (const auto& t : mesh.triangles)
        for (std::uint32_t v : t)
            mesh.uvs.push_back({mesh.vertices[v].x, mesh.vertices[v].y});
    Entity entity = subd_test::meshEntity(mesh);
    QJsonObject used;
    std::vector<SubdFace> faces = subdControlFaces(mesh, entity, false, used);
    ASSERT_EQ(faces.size(), 1u);
    for (std::size_t i = 0; i < 4; ++i) {
        const Vec3& p = mesh.vertices[faces[0].corner[i]];
        EXPECT_EQ(faces[0].uv[i], (MeshUv{p.x, p.y}));
    }
    // UVs that disagree on a shared vertex keep the triangles apart.
    mesh.uvs[3] = {0.5, 0.5};
    entity = subd_test::meshEntity(mesh);
    EXPECT_EQ(subdControlFaces(mesh, entity, false, used).size(), 2u);
}

TEST(SubdLayout, CageCheckRefusesNonManifoldEdgesAndPinchedFans)
{
    // The two triangles meet at vertex 0 and share no edge, so its faces form two separate fans
    // although no edge is overused.
    PolygonMesh bowTie;
    bowTie.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}};
    bowTie.triangles = {{0, 1, 2}, {0, 3, 4}};
    PolygonMesh fin = bowTie;
    fin.vertices.push_back({0.5, 0.5, 1});
    fin.vertices[3] = {0.5, -1, 0.3};
    fin.triangles = {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}, {2, 1, 5}}; // three triangles on edge 0-1
    struct Row {
        PolygonMesh mesh;
        const char* message;
    };
    // The output layout must stay empty when the check throws, so a refused cage leaves no
    // half-written record.
    for (const Row& row : {Row{bowTie, "Repair disconnected face fans before applying SubD."},
                           Row{fin, "Repair nonmanifold edges before applying SubD."}}) {
        QJsonObject used;
        EXPECT_EQ(varno_test::errorOf([&] { subdControlFaces(row.mesh, subd_test::meshEntity(row.mesh), false, used); }),
                  row.message);
        EXPECT_TRUE(used.isEmpty());
    }
}

// A torus whose points are shifted off the grid and whose squares are split
// along either diagonal at random, with a band of squares cut out: pairs of
// every score and direction, and boundary edges.
PolygonMesh irregularCage()
{
    constexpr int around = 130;
    constexpr int tube = 90;
    // A fixed seed gives the same cage on every run. The multiplication wraps modulo 2^64, which
    // is well defined for unsigned integers.
    std::uint64_t seed = 12345;
    const auto random = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits fit a double exactly, so the result lies in [0, 1) and never reaches 1.
        return static_cast<double>(seed >> 11) / static_cast<double>(1ull << 53);
    };
    PolygonMesh mesh;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            // The shift stays within 0.3 of a grid step either way, so neighbouring points keep
            // their order and cannot coincide.
            const double u = 2 * std::numbers::pi * (i + 0.6 * (random() - 0.5)) / around;
            const double v = 2 * std::numbers::pi * (j + 0.6 * (random() - 0.5)) / tube;
            const double ring = 1000 + 300 * std::cos(v);
            mesh.vertices.push_back({ring * std::cos(u), ring * std::sin(u), 300 * std::sin(v)});
        }
    const auto at = [](int i, int j) { return static_cast<std::uint32_t>((i % around) * tube + (j % tube)); };
    // Starting at 3 leaves out the squares of rows 0 to 2, which opens the torus. The last row,
    // 129, still joins row 0 through the wrap in at().
    for (int i = 3; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            if (random() < 0.4) {
                mesh.triangles.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
                mesh.triangles.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            } else {
                mesh.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                mesh.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
            }
        }
    // The cut band leaves the vertices of rows 1 and 2 unused: drop them.
    std::vector<std::int64_t> renumbered(mesh.vertices.size(), -1);
    std::vector<Vec3> used;
    for (auto& triangle : mesh.triangles)
        for (std::uint32_t& corner : triangle) {
            // New indices are given in order of first use, with -1 marking a vertex not met yet.
            // Triangle order and winding stay as they were.
            if (renumbered[corner] < 0) {
                renumbered[corner] = static_cast<std::int64_t>(used.size());
                used.push_back(mesh.vertices[corner]);
            }
            corner = static_cast<std::uint32_t>(renumbered[corner]);
        }
    mesh.vertices = used;
    return mesh;
}

// The pairing finds its candidates, edge lengths and vertex buckets in parts
// on worker threads and sorts the candidates in ranges: one thread and many
// choose the same pairs, in the same order.
TEST(SubdLayout, PairingIsTheSameOnOneThreadAndOnMany)
{
    PolygonMesh mesh = irregularCage();
    Entity painted = subd_test::meshEntity(mesh);
    // Colouring every 37th triangle blocks pairs all over the cage, so the threads also have to
    // agree on where pairing is refused.
    for (int t = 0; t < static_cast<int>(mesh.triangles.size()); t += 37)
        painted.faceColors.insert(t + 1, QColor(t % 255, 10, 10));
    PolygonMesh withUvs = mesh;
    for (const auto& triangle : mesh.triangles)
        for (const std::uint32_t corner : triangle)
            withUvs.uvs.push_back({std::round(mesh.vertices[corner].x / 50.0), mesh.vertices[corner].y / 200.0});

    // The report works on a copy because it writes the layout into its entity. The original,
    // without a saved layout, goes to subdControlFaces, which then has to pair by itself. The old
    // worker limit is put back so later tests are unaffected.
    const auto pair = [](const PolygonMesh& cage, const Entity& entity, int threads) {
        const int kept = meshWorkerLimit();
        setMeshWorkerLimit(threads);
        Entity reported = entity;
        const QJsonObject report = quadLayoutReport(reported, cage, 36.0);
        QJsonObject layout;
        const std::vector<SubdFace> faces = subdControlFaces(cage, entity, false, layout);
        setMeshWorkerLimit(kept);
        return std::tuple{report, reported.meshEditing, layout, faces};
    };
    for (const auto& [cage, entity] : {std::pair{mesh, subd_test::meshEntity(mesh)}, std::pair{mesh, painted},
                                        std::pair{withUvs, subd_test::meshEntity(withUvs)}}) {
        const auto one = pair(cage, entity, 1);
        EXPECT_EQ(pair(cage, entity, 8), one);
        EXPECT_EQ(pair(cage, entity, 3), one);

        // The pairs are disjoint, and each is two triangles across an edge.
        const std::vector<LogicalQuad> quads = readQuadLayout(withLayout(cage, std::get<2>(one)), cage);
        const int count = std::get<0>(one).value(QStringLiteral("logical_quads")).toInt();
        ASSERT_EQ(quads.size(), static_cast<std::size_t>(count));
        // More than T / 4 pairs means over half the triangles are used; fewer than T / 2 means
        // some stay single, so the cage exercises both outcomes.
        EXPECT_GT(count, static_cast<int>(cage.triangles.size()) / 4);
        EXPECT_LT(count, static_cast<int>(cage.triangles.size()) / 2);
    }
}

TEST(SubdLayout, EvaluatedTrianglesTakeTheirSourceFacesAppearance)
{
    // A quad from triangle 10, a triangle from 6 and a quad from 3: each
    // corner gives 4^(level - 1) evaluated quads of two triangles.
    std::vector<SubdFace> faces(3);
    faces[0] = {{}, {}, 4, 10};
    faces[1] = {{}, {}, 3, 6};
    faces[2] = {{}, {}, 4, 3};
    const auto keys = [](int first, int last, const auto& value) {
        QMap<int, std::decay_t<decltype(value)>> map;
        for (int k = first; k <= last; ++k)
            map.insert(k, value);
        return map;
    };
    // A quad gives 4 * 4^(level - 1) * 2 triangles: 8 at level 1 and 32 at level 2. A triangle has
    // three corners, giving 6 and 24.
    for (const auto& [level, quad, triangle] : {std::tuple{1, 8, 6}, std::tuple{2, 32, 24}}) {
        Entity entity(EntityKind::Mesh);
        entity.faceColors = {{7, QColor(Qt::blue)}, {11, QColor(Qt::green)}}; // sources 6 and 10
        entity.renderFaceMaterials = {{7, QStringLiteral("oak")}};
        remapSubdFaceAppearance(entity, faces, level);
        // Output keys are also one-based and follow the order of the faces, not of their sources.
        // At level 1 the quad from 10 fills keys 1 to 8 in green and the triangle from 6 fills 9
        // to 14 in blue; the quad from 3 has no appearance and must add no keys.
        QMap<int, QColor> colours = keys(1, quad, QColor(Qt::green));
        colours.insert(keys(quad + 1, quad + triangle, QColor(Qt::blue)));
        EXPECT_EQ(entity.faceColors, colours) << level;
        EXPECT_EQ(entity.renderFaceMaterials, keys(quad + 1, quad + triangle, QStringLiteral("oak"))) << level;
    }
}

} // namespace
