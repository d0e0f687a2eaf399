// Adaptive sculpt detail: splitting the long edges under the brush before a stamp.
#include "mesh/editing/sculpt_detail.h"

#include "editing_shapes.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/support/error_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

using ruvo::PolygonMesh;
using ruvo::Vec3;
using varno_test::errorOf;

namespace {

QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Positions of the vertices added after the first `old` ones.
std::vector<Vec3> added(const PolygonMesh& mesh, std::size_t old)
{
    return {mesh.vertices.begin() + static_cast<std::ptrdiff_t>(old), mesh.vertices.end()};
}

bool isHalf(double v) { return v - std::floor(v) == 0.5; }

} // namespace

TEST(SculptDetail, SplitsLongEdgesUnderTheBrushItsMirrorAndThePickedFace)
{
    // 1 mm grid edges are exactly the detail length and stay; the diagonals
    // (1.41 mm) within the radius split at their midpoints.
    struct Case {
        const char* brush;
        std::function<bool(const Vec3&)> allowed; // where a new vertex may be
    };
    const Case cases[] = {
        {R"({"detail_edge_mm":1,"detail_passes":1,"center":[5,5,0],"radius":1.2})",
         [](const Vec3& p) { return isHalf(p.x) && isHalf(p.y) && ruvo::length(p - Vec3{5, 5, 0}) < 2.0; }},
        // Mirrored across x = 0: the grid runs from x = -10 to 10.
        {R"({"detail_edge_mm":1,"detail_passes":1,"center":[5,5,0],"radius":1.2,"mirror_x":true})",
         [](const Vec3& p) { return isHalf(p.x) && isHalf(p.y) && ruvo::length(Vec3{std::abs(p.x), p.y, 0} - Vec3{5, 5, 0}) < 2.0; }},
        // The picked face far from the centre still has its diagonal split.
        {R"({"detail_edge_mm":1,"detail_passes":1,"center":[5,5,0],"radius":1.2,"face":0})",
         [](const Vec3& p) { return isHalf(p.x) && isHalf(p.y) && (ruvo::length(p - Vec3{5, 5, 0}) < 2.0 || p == Vec3{-9.5, 0.5, 0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brush);
        PolygonMesh mesh = editing_test::grid(20);
        for (Vec3& p : mesh.vertices)
            p.x -= 10.0;
        const std::size_t old = mesh.vertices.size();
        ruvo::Entity entity;
        QJsonObject region;
        QJsonObject brush = json(c.brush);
        const int result = ruvo::refineSculptDetail(mesh, entity, region, brush);
        EXPECT_EQ(static_cast<std::size_t>(result), mesh.triangles.size() - 800u);
        ASSERT_GT(mesh.vertices.size(), old);
        for (const Vec3& p : added(mesh, old))
            EXPECT_TRUE(c.allowed(p)) << p.x << " " << p.y;
        EXPECT_FALSE(brush.contains("detail_edge_mm"));
        EXPECT_FALSE(brush.contains("detail_passes"));
        if (c.brush == cases[1].brush) {
            const auto found = std::find(mesh.vertices.begin() + old, mesh.vertices.end(), Vec3{-5.5, 5.5, 0});
            EXPECT_NE(found, mesh.vertices.end());
        }
        if (c.brush == cases[2].brush) {
            EXPECT_NE(std::find(mesh.vertices.begin() + old, mesh.vertices.end(), Vec3{-9.5, 0.5, 0}), mesh.vertices.end());
            // "face" names the piece of the old face 0 that holds the centre, or the nearest one.
            const int face = brush.value("face").toInt(-1);
            ASSERT_GE(face, 0);
            EXPECT_EQ(region.value("seed_triangle").toInt(-1), face);
        }
    }
}

TEST(SculptDetail, RegionsMasksAndPassesBoundTheRefinement)
{
    // An edge of two masked ends is never split, and the passes stop as soon
    // as one adds nothing: eight passes of a 0.3 mm detail end with every
    // edge under the brush at most that long.
    PolygonMesh mesh = editing_test::grid(10);
    ruvo::Entity entity;
    entity.faceColors = {{1, Qt::red}};
    QJsonObject region;
    QJsonObject brush = json(R"({"detail_edge_mm":0.3,"detail_passes":8,"center":[5,5,0],"radius":1})");
    const int total = ruvo::refineSculptDetail(mesh, entity, region, brush);
    EXPECT_GT(total, 0);
    for (const auto& t : mesh.triangles)
        for (int k = 0; k < 3; ++k) {
            const Vec3& a = mesh.vertices[t[k]];
            const Vec3& b = mesh.vertices[t[(k + 1) % 3]];
            const Vec3 mid = 0.5 * (a + b);
            if (ruvo::length(mid - Vec3{5, 5, 0}) < 0.5)
                EXPECT_LE(ruvo::length(a - b), 0.3 + 1e-12);
        }
    // Face paint follows: the pieces of triangle 0 (far away, not split) keep red.
    EXPECT_EQ(entity.faceColors.value(1), QColor(Qt::red));

    // A region of explicit triangles grows to all their pieces.
    PolygonMesh listed = editing_test::grid(10);
    ruvo::Entity plain;
    const int around = 2 * (5 + 10 * 5); // first corner at (5, 5)
    QJsonObject only{{"triangles", QJsonArray{around}}};
    QJsonObject stamp = json(R"({"detail_edge_mm":0.5,"detail_passes":1,"center":[5.6,5.3,0],"radius":3})");
    EXPECT_GT(ruvo::refineSculptDetail(listed, plain, only, stamp), 0);
    const QJsonArray pieces = only.value("triangles").toArray();
    EXPECT_GT(pieces.size(), 1);
    for (const QJsonValue& piece : pieces) {
        const auto& t = listed.triangles[static_cast<std::size_t>(piece.toInt())];
        const Vec3 c = (listed.vertices[t[0]] + listed.vertices[t[1]] + listed.vertices[t[2]]) / 3.0;
        // Inside the old triangle (5,5), (6,5), (6,6): below the diagonal.
        EXPECT_TRUE(c.x > 5 && c.x < 6 && c.y > 5 && c.y < c.x) << c.x << " " << c.y;
    }

    // With a picked face and no region, a separate piece inside the brush is left alone.
    PolygonMesh two = editing_test::grid(10);
    mesh_test::append(two, editing_test::grid(10), {0, 0, 0.5});
    const std::size_t old = two.vertices.size();
    QJsonObject none;
    QJsonObject picked = json(R"({"detail_edge_mm":1,"detail_passes":1,"center":[5,5,0],"radius":2,"face":110})");
    EXPECT_GT(ruvo::refineSculptDetail(two, plain, none, picked), 0);
    EXPECT_EQ(none.value("seed_triangle").toInt(-1), picked.value("face").toInt(-2));
    for (const Vec3& p : added(two, old))
        EXPECT_EQ(p.z, 0.0);
}

TEST(SculptDetail, NothingWithoutADetailLengthAndRefusals)
{
    PolygonMesh posed = editing_test::grid(4);
    posed.rig = ruvo::MeshRig{};
    posed.rig->bones = {{QStringLiteral("a"), -1, {0, 0, 0}, {0, 0, 1}, {0, 0, 3}}};
    posed.rig->weights.assign(posed.vertices.size(), ruvo::MeshWeights{{{0, 1.0}, {}, {}, {}}});
    ruvo::Entity entity;
    QJsonObject region;
    QJsonObject brush = json(R"({"center":[1,1,0],"radius":1})");
    const PolygonMesh before = posed;
    EXPECT_EQ(ruvo::refineSculptDetail(posed, entity, region, brush), 0);
    EXPECT_EQ(posed, before);
    EXPECT_EQ(brush, json(R"({"center":[1,1,0],"radius":1})"));

    brush = json(R"({"detail_edge_mm":0.1,"center":[1,1,0],"radius":1})");
    EXPECT_EQ(errorOf([&] { ruvo::refineSculptDetail(posed, entity, region, brush); }),
              "Reset the pose before adaptive sculpt subdivision.");
    PolygonMesh mesh = editing_test::grid(4);
    brush = json(R"({"detail_edge_mm":0.1,"detail_passes":1.5,"center":[1,1,0],"radius":1})");
    EXPECT_EQ(errorOf([&] { ruvo::refineSculptDetail(mesh, entity, region, brush); }),
              "Use a whole number for topology indices, degrees of curves and regions.");
    brush = json(R"({"detail_edge_mm":0.1,"center":[1,1,0],"radius":1,"face":2.5})");
    EXPECT_EQ(errorOf([&] { ruvo::refineSculptDetail(mesh, entity, region, brush); }),
              "Use a whole number for topology indices, degrees of curves and regions.");
}
