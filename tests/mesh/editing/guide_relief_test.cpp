// A relief sculpted along a guide over the surface.
#include "mesh/editing/guide_relief.h"

#include "editing_shapes.h"
#include "mesh/core/mesh_face_carry.h"
#include "mesh/subd/mesh_editing_state.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using ruvo::GuidePath;
using ruvo::PolygonMesh;
using ruvo::Vec3;
using varno_test::errorOf;

namespace {

// A 20 x 20 grid of 1 mm cells with a guide along y = 10 from x = 2 to 18.
GuidePath acrossTheGrid(double radius = 2.0, double height = 1.0)
{
    GuidePath guide;
    guide.points = {{2, 10, 0}, {18, 10, 0}};
    guide.startFace = 2 * (10 + 20 * 10); // corner at (10, 10)
    guide.radius = radius;
    guide.height = height;
    return guide;
}

double profile(double distance, double radius)
{
    const double h = distance / radius;
    return h >= 1.0 ? 0.0 : (std::cos(std::numbers::pi * h) + 1.0) / 2.0;
}

} // namespace

TEST(GuideRelief, RaisesACosineRidgeOverRefinedTrianglesAlongTheGuide)
{
    for (const double height : {1.5, -0.75}) {
        PolygonMesh mesh = editing_test::grid(20);
        const std::size_t before = mesh.vertices.size();
        std::vector<double> weights;
        const ruvo::ReliefResult result = ruvo::reliefAlongGuide(mesh, acrossTheGrid(2.0, height), weights, {});
        // 1 mm edges are longer than radius / 3: refined until none near the guide is.
        EXPECT_GT(mesh.vertices.size(), before);
        EXPECT_EQ(result.sourceTriangles.size(), mesh.triangles.size());
        EXPECT_EQ(result.splitEdges.size(), mesh.vertices.size() - before);
        EXPECT_EQ(weights.size(), mesh.vertices.size());
        // Every vertex sits at the profile height of its distance to the guide.
        int onLine = 0, half = 0;
        for (const Vec3& p : mesh.vertices) {
            const Vec3 flat{p.x, p.y, 0.0};
            const double d = std::sqrt(ruvo::squaredDistanceToGuide(flat, acrossTheGrid().points));
            EXPECT_NEAR(p.z, height * profile(d, 2.0), 1e-12) << p.x << " " << p.y;
            onLine += d == 0.0;
            half += std::abs(d - 1.0) < 1e-12;
        }
        EXPECT_GT(onLine, 16);
        EXPECT_GT(half, 16);
        // Far from the guide nothing moved and nothing was split.
        EXPECT_EQ(mesh.vertices[0], (Vec3{0, 0, 0}));
    }
}

TEST(GuideRelief, StaysOnThePatchAcrossSmoothEdgesAndOffMaskedVertices)
{
    // A grid on z = 0 folded down at y = 0 into a wall on the plane y = 0
    // (sharing the edge): a ridge along y = 1 with a 3 mm radius would reach
    // the wall, but faces meeting at 90 degrees end the patch.
    PolygonMesh mesh = editing_test::grid(20);
    const auto wall = [](int i, int j) { return static_cast<std::uint32_t>(j == 0 ? i : 441 + i + 21 * (j - 1)); };
    for (int j = 1; j <= 20; ++j)
        for (int i = 0; i <= 20; ++i)
            mesh.vertices.push_back({double(i), 0.0, -double(j)});
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            mesh.triangles.push_back({wall(i + 1, j), wall(i, j), wall(i, j + 1)});
            mesh.triangles.push_back({wall(i + 1, j), wall(i, j + 1), wall(i + 1, j + 1)});
        }
    const PolygonMesh folded = mesh;
    GuidePath guide = acrossTheGrid(3.0, 1.0);
    guide.points = {{2, 1, 0}, {18, 1, 0}};
    guide.startFace = 2 * (10 + 20 * 1);
    std::vector<double> weights;
    ruvo::reliefAlongGuide(mesh, guide, weights, {});
    for (std::size_t v = 0; v < folded.vertices.size(); ++v)
        if (folded.vertices[v].z < 0.0)
            EXPECT_EQ(mesh.vertices[v], folded.vertices[v]) << v;
    EXPECT_GT(mesh.vertices[10 + 21].z, 0.9); // on the guide

    // A vertex of weight 0 keeps its place and no edge out of it is split.
    PolygonMesh grid = editing_test::grid(20);
    const std::uint32_t held = 10 + 21 * 10;
    std::vector<double> masked(grid.vertices.size(), 1.0);
    masked[held] = 0.0;
    const ruvo::ReliefResult result = ruvo::reliefAlongGuide(grid, acrossTheGrid(), masked, {});
    EXPECT_EQ(grid.vertices[held], (Vec3{10, 10, 0}));
    for (const auto& [a, b] : result.splitEdges)
        EXPECT_TRUE(a != held && b != held);

    // Through the entity, a mask of 255 holds the vertex the same way, and the
    // selection is carried to the refined mesh with one mask byte per vertex.
    PolygonMesh painted = editing_test::grid(20);
    ruvo::Entity entity;
    QByteArray mask(static_cast<int>(painted.vertices.size()), '\0');
    mask[static_cast<int>(held)] = char(255);
    ruvo::storeMeshSelection(entity, painted, QJsonObject{{"mask", QString::fromLatin1(mask.toBase64())}});
    ruvo::sculptAlongPath(entity, painted, acrossTheGrid(), {});
    EXPECT_EQ(painted.vertices, grid.vertices);
    const QJsonObject selection = ruvo::currentMeshSelection(entity, painted);
    EXPECT_EQ(QByteArray::fromBase64(selection.value("mask").toString().toLatin1()).size(),
              static_cast<qsizetype>(painted.vertices.size()));
}

TEST(GuideRelief, RefusesBadGuidesWithTheirMessages)
{
    struct Case {
        std::function<void(GuidePath&, std::vector<double>&, std::vector<bool>&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {[](GuidePath& g, auto&, auto&) { g.points.resize(1); },
         "Choose a starting face, a path, a positive radius and a signed relief height."},
        {[](GuidePath& g, auto&, auto&) { g.height = 5e-7; },
         "Choose a starting face, a path, a positive radius and a signed relief height."},
        {[](GuidePath& g, auto&, auto&) { g.startFace = 800; },
         "Choose a starting face, a path, a positive radius and a signed relief height."},
        {[](GuidePath& g, auto&, auto&) { g.points[1] = g.points[0] + Vec3{9e-6, 0, 0}; },
         "Use distinct, finite consecutive guide points."},
        {[](GuidePath& g, auto&, auto&) { g.points[1].y = std::nan(""); }, "Use distinct, finite consecutive guide points."},
        {[](GuidePath&, std::vector<double>& w, auto&) { w.assign(5, 1.0); },
         "The sculpt path selection belongs to a different mesh topology."},
        {[](GuidePath&, auto&, std::vector<bool>& r) { r.assign(800, false); },
         "Start the sculpt path inside the selected face region."},
        // The start face's centroid is farther than radius + its reach.
        {[](GuidePath& g, auto&, auto&) { g.startFace = 0; }, "Start the guide on the chosen triangle."},
        {[](GuidePath&, std::vector<double>& w, auto&) { w.assign(441, 0.0); },
         "The guide does not reach the selected surface."},
    };
    for (const Case& c : cases) {
        PolygonMesh mesh = editing_test::grid(20);
        GuidePath guide = acrossTheGrid();
        std::vector<double> weights;
        std::vector<bool> region;
        c.spoil(guide, weights, region);
        EXPECT_EQ(errorOf([&] { ruvo::reliefAlongGuide(mesh, guide, weights, region); }), c.message);
    }

    // Points 1e-5 mm apart are accepted.
    PolygonMesh mesh = editing_test::grid(20);
    GuidePath close = acrossTheGrid();
    close.points = {{10, 10, 0}, {10, 10, 1e-5}};
    std::vector<double> weights;
    EXPECT_EQ(errorOf([&] { ruvo::reliefAlongGuide(mesh, close, weights, {}); }), "");

    PolygonMesh posed = editing_test::grid(20);
    posed.rig = ruvo::MeshRig{};
    posed.rig->bones = {{QStringLiteral("a"), -1, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
    posed.rig->weights.assign(posed.vertices.size(), ruvo::MeshWeights{{{0, 1.0}, {}, {}, {}}});
    weights.clear();
    EXPECT_EQ(errorOf([&] { ruvo::reliefAlongGuide(posed, acrossTheGrid(), weights, {}); }),
              "Reset the pose before sculpting.");
}
