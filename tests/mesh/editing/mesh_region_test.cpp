// Mesh regions: reading the argument, resolving it to triangles and the
// paged description with its fingerprint.
#include "mesh/editing/mesh_region.h"

#include "editing_shapes.h"
#include "mesh/core/mesh_identity.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using ruvo::PolygonMesh;
using varno_test::errorOf;

namespace {

// Text that fails to parse, or isn't an object, gives an empty object here, not an error. A typo
// in a test literal would therefore act like "{}", which selects the whole mesh.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// Indices come out in ascending order and each at most once, so the expected lists in the tests
// must be sorted and free of duplicates.
std::vector<std::size_t> members(const std::vector<bool>& bits)
{
    std::vector<std::size_t> list;
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            list.push_back(i);
    return list;
}

// Two unit grids side by side, not connected: triangles 0-7 and 8-15.
PolygonMesh twoPieces()
{
    // Each 2 x 2 grid has four cells of two triangles, 8 in all. Appended triangles follow the
    // existing ones, which is why the second piece starts at 8.
    PolygonMesh mesh = editing_test::grid(2);
    mesh_test::append(mesh, editing_test::grid(2), {10, 0, 0});
    return mesh;
}

// Builds the stored form of a face set: one bit per triangle, packed and base64-encoded under its
// name. `count` must be the triangle count of the mesh it is used with, and each index must be
// below it because the write is unchecked.
QJsonObject selectionWithFaceSet(const char* name, const std::vector<std::size_t>& triangles, std::size_t count)
{
    std::vector<bool> bits(count, false);
    for (std::size_t t : triangles)
        bits[t] = true;
    return {{"face_sets", QJsonObject{{name, QString::fromLatin1(ruvo::packBits(bits).toBase64())}}}};
}

} // namespace

TEST(MeshRegion, ResolvesEachKindOfArgument)
{
    const PolygonMesh mesh = twoPieces();
    // Face set "split": an island in each piece, {0, 1} and {8, 9}.
    const QJsonObject selection = selectionWithFaceSet("split", {0, 1, 8, 9}, mesh.triangles.size());
    struct Case {
        const char* argument;
        std::vector<std::size_t> expected;
    };
    // The parts of an argument narrow each other. Seed 9 alone floods its whole piece, 8-15, but
    // inside "split" it stops at the island {8, 9}. Explicit triangles are intersected with the
    // set: [1, 2, 2, 9] loses 2, which is not a member, and leaves {1, 9}. With [5, 6] nothing is
    // left, and this call returns an empty region, not an error.
    const std::vector<Case> cases = {
        {"{}", [] { std::vector<std::size_t> all(16); for (std::size_t i = 0; i < 16; ++i) all[i] = i; return all; }()},
        {R"({"seed_triangle": 9})", {8, 9, 10, 11, 12, 13, 14, 15}},
        {R"({"face_set": "split", "seed_triangle": 9})", {8, 9}},
        {R"({"face_set": "split", "triangles": [1, 2, 2, 9]})", {1, 9}},
        {R"({"face_set": "split", "triangles": [5, 6]})", {}},
        // The sphere around (0.5, 0.5) reaches only the cell under it.
        {R"({"center_mm": [0.5, 0.5, 0.1], "radius_mm": 0.2})", {0, 1}},
    };
    for (const Case& c : cases) {
        const auto region = ruvo::resolveFaceSetRegion(mesh, selection, ruvo::readMeshRegion(json(c.argument), mesh));
        EXPECT_EQ(members(region), c.expected) << c.argument;
    }
}

// A flood crosses a shared edge only if the two triangles run along it in opposite directions.
// Triangle 1 ends with 2 -> 0 and the added triangle starts with 2 -> 0, so the flood from 0 takes
// 1 and stops there, although all three are joined.
TEST(MeshRegion, SeedFloodStopsAtNonManifoldAndMisWoundEdges)
{
    PolygonMesh mesh = editing_test::grid(1); // triangles 0, 1 share the diagonal 0-3
    mesh.vertices.push_back({0.5, 0.5, 1.0});
    mesh.triangles.push_back({2, 0, 4}); // runs 2 -> 0 the same way as triangle 1
    const auto region = ruvo::resolveFaceSetRegion(mesh, {}, ruvo::readMeshRegion(json(R"({"seed_triangle": 0})"), mesh));
    EXPECT_EQ(members(region), (std::vector<std::size_t>{0, 1}));
}

TEST(MeshRegion, RefusesBadArguments)
{
    const PolygonMesh mesh = editing_test::grid(2);
    const QString stale = QString(64, QLatin1Char('0'));
    // Both lists name just the 8 triangles of the grid, over and over, so the indices are valid
    // and only the length can be refused. The limit counts entries as supplied, before duplicates
    // collapse: 24,000 pass and 24,001 don't.
    QJsonArray tooMany, enough;
    for (int i = 0; i < 24'001; ++i)
        tooMany.append(i % 8);
    for (int i = 0; i < 24'000; ++i)
        enough.append(i % 8);
    struct Case {
        QJsonObject argument;
        std::string message;
    };
    // Some cases fail on the argument alone, such as a centre without a radius. Others are well
    // formed and fail only against the mesh or the selection: seed 7 exists in the grid but lies
    // outside "split", which holds {0, 1}.
    const std::vector<Case> cases = {
        {json(R"({"seed_triangle": 2.5})"), "Use a whole number for topology indices, degrees of curves and regions."},
        {json(R"({"center_mm": [0, 0, 0]})"), "Supply both a local centre and radius in millimetres."},
        {json(R"({"face_set": ""})"), "Supply a stored face set name."},
        {json(R"({"triangles": []})"), "Supply 1 to 24,000 explicit triangle indices."},
        {QJsonObject{{"triangles", tooMany}}, "Supply 1 to 24,000 explicit triangle indices."},
        {QJsonObject{{"triangles", enough}}, ""},
        {json(R"({"triangles": ["x"]})"), "Missing or invalid number: face"},
        {QJsonObject{{"topology_id", stale}}, "The mesh topology changed. Resolve the region again."},
        {json(R"({"colour": 1})"), "Unexpected surface parameter: colour"},
        {json(R"({"face_set": "gone"})"), "The face set does not exist on this topology. Resolve or recreate the region."},
        {json(R"({"face_set": "split", "seed_triangle": 7})"), "The seed triangle is outside this region."},
    };
    const QJsonObject selection = selectionWithFaceSet("split", {0, 1}, mesh.triangles.size());
    // The argument is cut to 80 characters in the failure text, since the long lists would
    // otherwise be printed whole.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { ruvo::resolveMeshRegion(c.argument, mesh, selection); }), c.message)
            << QJsonDocument(c.argument).toJson(QJsonDocument::Compact).left(80).toStdString();
}

TEST(MeshRegion, DescriptionPagesAndFingerprintsTheTriangles)
{
    const PolygonMesh mesh = editing_test::grid(15); // 450 triangles
    std::vector<bool> region(mesh.triangles.size(), false);
    for (std::size_t t = 0; t < 300; ++t)
        region[t] = true;
    const QJsonObject first = ruvo::meshRegionJson(mesh, region, 0);
    // The count describes the whole region, while the index list holds one page of at most 128.
    EXPECT_EQ(first["triangle_count"].toInt(), 300);
    EXPECT_EQ(first["triangle_indices"].toArray().size(), 128);
    EXPECT_EQ(first["triangle_indices"].toArray().last().toInt(), 127);
    EXPECT_EQ(first["next_face_offset"].toInt(), 128);
    EXPECT_EQ(first["topology_id"].toString(), ruvo::meshTopologyId(mesh));
    // From offset 256 there are 300 - 256 = 44 triangles left. That is less than a page, so no
    // next offset is given, and its absence tells a caller to stop.
    const QJsonObject last = ruvo::meshRegionJson(mesh, region, 256);
    EXPECT_EQ(last["triangle_indices"].toArray().size(), 44);
    EXPECT_EQ(last["triangle_indices"].toArray().first().toInt(), 256);
    EXPECT_FALSE(last.contains("next_face_offset"));
    // Triangles 0-299 are the first ten rows of cells: vertices of rows 0-10.
    EXPECT_EQ(first["vertex_count"].toInt(), 16 * 11);
    // The bounds belong to the region, not the mesh: ten rows of unit cells end at y = 10, while
    // the grid goes on to 15.
    EXPECT_EQ(first["local_bounds"].toObject()["max_mm"].toArray(), (QJsonArray{15.0, 10.0, 0.0}));

    EXPECT_EQ(ruvo::meshRegionJson(mesh, region, 0)["region_id"], first["region_id"]);
    std::vector<bool> grown = region;
    grown[300] = true;
    EXPECT_NE(ruvo::meshRegionJson(mesh, grown, 0)["region_id"], first["region_id"]);
    PolygonMesh other = mesh;
    // Triangles 400 and 401 lie outside the region, yet swapping them changes its id. The
    // fingerprint thus depends on the triangle order of the whole mesh, not just on the selected
    // members.
    std::swap(other.triangles[400], other.triangles[401]);
    EXPECT_NE(ruvo::meshRegionJson(other, region, 0)["region_id"], first["region_id"]);

    // A saved fingerprint must still match when the region is resolved.
    QJsonObject argument = json(R"({"triangles": [0, 1]})");
    std::vector<bool> pair(mesh.triangles.size(), false);
    pair[0] = pair[1] = true;
    argument["region_id"] = ruvo::meshRegionJson(mesh, pair, 0)["region_id"];
    EXPECT_EQ(members(ruvo::resolveMeshRegion(argument, mesh, {})), (std::vector<std::size_t>{0, 1}));
    // The old `region_id` stays in the argument while the list shrinks to one triangle, so the
    // fingerprint of {0, 1} no longer fits what is resolved.
    argument["triangles"] = QJsonArray{0};
    EXPECT_EQ(errorOf([&] { ruvo::resolveMeshRegion(argument, mesh, {}); }),
              "The region changed. Resolve it again before modifying the surface.");
}
