// Sculpt brush stamps: what moves, by how much, and what is refused.
#include "mesh/editing/polygon_stroke.h"

#include "editing_shapes.h"
#include "model/records/polygon_mesh.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

using ruvo::BrushFalloff;
using ruvo::BrushKind;
using ruvo::BrushStamp;
using ruvo::PolygonMesh;
using ruvo::PolygonStroke;
using ruvo::Vec3;
using varno_test::errorOf;

namespace {

double smoothFalloff(double d, double radius)
{
    const double x = 1.0 - d / radius;
    return x * x * (3.0 - 2.0 * x);
}

// One stamp of a fresh stroke; returns whether it changed anything.
bool stampOnce(BrushKind kind, PolygonMesh& mesh, const BrushStamp& stamp)
{
    PolygonStroke stroke(kind, mesh, stamp.face >= 0, stamp.mirrorX);
    return stroke.apply(mesh, stamp);
}

BrushStamp stampAt(Vec3 centre, double radius, double strength, Vec3 normal = {0, 0, 1})
{
    BrushStamp stamp;
    stamp.centre = centre;
    stamp.normal = normal;
    stamp.radius = radius;
    stamp.strength = strength;
    return stamp;
}

// A 21 x 21 grid of 1 mm cells lifted to z = `height`.
PolygonMesh liftedGrid(double height)
{
    PolygonMesh mesh = editing_test::grid(20);
    for (Vec3& p : mesh.vertices)
        p.z = height;
    return mesh;
}

} // namespace

TEST(PolygonStroke, EachBrushMovesOnlyVerticesInsideTheRadiusByItsRule)
{
    // Grid at z = h, brush centred over (10, 10, 0) with normal +z, radius 5:
    // h is each vertex's height over the brush plane, t its offset from the axis.
    struct Case {
        BrushKind kind;
        double height;
        double strength;
        Vec3 delta;
        std::function<Vec3(const Vec3& p, double f)> expected;
    };
    // A radius above the largest height, so that every case has vertices inside.
    const double r = 12.0;
    const Vec3 axis{10, 10, 0};
    const auto radial = [axis](const Vec3& p) { return Vec3{p.x - axis.x, p.y - axis.y, 0.0}; };
    const Case cases[] = {
        {BrushKind::Draw, 0.0, 2.0, {}, [](const Vec3& p, double f) { return p + Vec3{0, 0, 2.0 * f}; }},
        {BrushKind::Draw, 0.0, -3.0, {}, [](const Vec3& p, double f) { return p + Vec3{0, 0, -3.0 * f}; }},
        // The grid's own normals point along +z.
        {BrushKind::Inflate, 0.0, 1.5, {}, [](const Vec3& p, double f) { return p + Vec3{0, 0, 1.5 * f}; }},
        {BrushKind::Crease, 0.0, 1.0, {},
         [&](const Vec3& p, double f) { return p - f * (radial(p) / r + Vec3{0, 0, 1}); }},
        // Flatten at 100 % moves each vertex the fraction f of its height.
        {BrushKind::Flatten, 2.0, 100.0, {}, [](const Vec3& p, double f) { return p - Vec3{0, 0, 2.0 * f}; }},
        {BrushKind::Flatten, 2.0, -250.0, {}, [](const Vec3& p, double f) { return p - Vec3{0, 0, 2.0 * f}; }},
        {BrushKind::Grab, 0.0, 99.0, {1, -2, 0.5}, [](const Vec3& p, double f) { return p + f * Vec3{1, -2, 0.5}; }},
        // Clay 3 lifts a vertex 5 mm below by f * 3 mm and one 1 mm above by f * 2 mm.
        {BrushKind::Clay, -5.0, 3.0, {}, [](const Vec3& p, double f) { return p + Vec3{0, 0, 3.0 * f}; }},
        {BrushKind::Clay, 1.0, 3.0, {}, [](const Vec3& p, double f) { return p + Vec3{0, 0, 2.0 * f}; }},
        {BrushKind::Clay, 3.0, 3.0, {}, [](const Vec3& p, double) { return p; }},
        // Scrape 2 lowers 0.5 mm above by f * 0.5 and 10 mm above by f * 2; below stays.
        {BrushKind::Scrape, 0.5, 2.0, {}, [](const Vec3& p, double f) { return p - Vec3{0, 0, 0.5 * f}; }},
        {BrushKind::Scrape, 10.0, 2.0, {}, [](const Vec3& p, double f) { return p - Vec3{0, 0, 2.0 * f}; }},
        {BrushKind::Scrape, -1.0, 2.0, {}, [](const Vec3& p, double) { return p; }},
        // Pinch never moves more than 45 % of the distance to the axis.
        {BrushKind::Pinch, 0.0, 2.0, {},
         [&](const Vec3& p, double f) {
             const Vec3 t = radial(p);
             const double len = ruvo::length(t);
             return len > 1e-7 ? p - f * std::clamp(2.0 / len, -0.45, 0.45) * t : p;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        SCOPED_TRACE(c.height);
        PolygonMesh mesh = liftedGrid(c.height);
        const PolygonMesh before = mesh;
        BrushStamp stamp = stampAt(axis, r, c.strength);
        stamp.delta = c.delta;
        const bool changed = stampOnce(c.kind, mesh, stamp);
        bool anyMoved = false;
        for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
            const Vec3& p = before.vertices[v];
            const double d = ruvo::length(p - axis);
            const Vec3 want = d < r ? c.expected(p, smoothFalloff(d, r)) : p;
            EXPECT_NEAR(mesh.vertices[v].x, want.x, 1e-12) << v;
            EXPECT_NEAR(mesh.vertices[v].y, want.y, 1e-12) << v;
            EXPECT_NEAR(mesh.vertices[v].z, want.z, 1e-12) << v;
            anyMoved = anyMoved || mesh.vertices[v] != p;
        }
        EXPECT_EQ(changed, anyMoved);
        EXPECT_EQ(mesh.triangles, before.triangles);
    }
}

TEST(PolygonStroke, FalloffShapesAndEditWeightsScaleTheEffect)
{
    // Vertex 12 of the grid lies 2 mm from the centre (10, 10) along x: x = 0.6.
    const std::size_t probe = 12 + 10 * 21;
    const double x = 1.0 - 2.0 / 5.0;
    const std::pair<BrushFalloff, double> shapes[] = {
        {BrushFalloff::Smooth, x * x * (3 - 2 * x)}, {BrushFalloff::Linear, x}, {BrushFalloff::Sharp, x * x}};
    for (const auto& [shape, f] : shapes) {
        PolygonMesh mesh = liftedGrid(0.0);
        BrushStamp stamp = stampAt({10, 10, 0}, 5.0, 1.0);
        stamp.falloff = shape;
        std::vector<double> weights(mesh.vertices.size(), 1.0);
        weights[probe] = 0.5;
        weights[probe + 1] = 0.0; // does not move at all
        stamp.editWeights = weights;
        ASSERT_TRUE(stampOnce(BrushKind::Draw, mesh, stamp));
        EXPECT_NEAR(mesh.vertices[probe].z, 0.5 * f, 1e-15);
        EXPECT_EQ(mesh.vertices[probe + 1].z, 0.0);
    }
}

TEST(PolygonStroke, VerticesFacingAwayOrAtTheRadiusStay)
{
    // A box 10 mm across: a draw stamp on the top face with a radius that
    // reaches the bottom corners leaves the bottom (facing away) alone.
    PolygonMesh box = editing_test::box({0, 0, 0}, {10, 10, 10});
    const PolygonMesh before = box;
    ASSERT_TRUE(stampOnce(BrushKind::Draw, box, stampAt({5, 5, 10}, 20.0, 1.0)));
    for (std::size_t v = 0; v < box.vertices.size(); ++v) {
        if (before.vertices[v].z == 0.0)
            EXPECT_EQ(box.vertices[v], before.vertices[v]) << v;
        else
            EXPECT_GT(box.vertices[v].z, 10.0) << v;
    }

    // A radius of exactly 1 mm around a grid vertex moves that vertex only.
    PolygonMesh mesh = liftedGrid(0.0);
    ASSERT_TRUE(stampOnce(BrushKind::Draw, mesh, stampAt({10, 10, 0}, 1.0, 1.0)));
    int moved = 0;
    for (const Vec3& p : mesh.vertices)
        moved += p.z != 0.0;
    EXPECT_EQ(moved, 1);
}

TEST(PolygonStroke, LaterStampsOfAStrokeUseTheStrokeStartNormals)
{
    // The first inflate stamp lifts a bump around (10, 10); the second, at
    // (13, 10), reaches vertex (13, 10) first, beside the lifted slope. Its
    // normal is that of the flat grid the stroke started on, so it rises
    // straight up; a fresh stroke would tilt it away from the bump.
    PolygonMesh mesh = liftedGrid(0.0);
    const std::size_t probe = 13 + 10 * 21;
    PolygonStroke stroke(BrushKind::Inflate, mesh, false, false);
    ASSERT_TRUE(stroke.apply(mesh, stampAt({10, 10, 0}, 3.0, 2.0)));
    ASSERT_EQ(mesh.vertices[probe], (Vec3{13, 10, 0}));
    PolygonMesh fresh = mesh;
    ASSERT_TRUE(stroke.apply(mesh, stampAt({13, 10, 0}, 3.0, 2.0)));
    EXPECT_EQ(mesh.vertices[probe].x, 13.0);
    EXPECT_EQ(mesh.vertices[probe].y, 10.0);
    EXPECT_NEAR(mesh.vertices[probe].z, 2.0, 1e-12);
    ASSERT_TRUE(stampOnce(BrushKind::Inflate, fresh, stampAt({13, 10, 0}, 3.0, 2.0)));
    EXPECT_GT(fresh.vertices[probe].x, 13.0);
}

TEST(PolygonStroke, SmoothTakesTheStrengthAsACappedPercent)
{
    // One grid vertex pushed 0.3 mm along x inside the plane; the brush is
    // centred on it, so it moves the fraction k of the way to its neighbours' mean.
    PolygonMesh pushed = liftedGrid(0.0);
    const std::size_t tip = 10 + 10 * 21;
    pushed.vertices[tip].x += 0.3;
    const auto smoothed = [&](double strength) {
        PolygonMesh mesh = pushed;
        EXPECT_TRUE(stampOnce(BrushKind::Smooth, mesh, stampAt(pushed.vertices[tip], 3.0, strength)));
        return mesh;
    };
    EXPECT_EQ(smoothed(-50.0).vertices, smoothed(50.0).vertices);
    EXPECT_EQ(smoothed(250.0).vertices, smoothed(100.0).vertices);
    EXPECT_NEAR(smoothed(100.0).vertices[tip].x, 10.0, 1e-12);
    EXPECT_NEAR(smoothed(50.0).vertices[tip].x, 10.15, 1e-12);

    // Smoothing a flat grid changes nothing and says so.
    PolygonMesh flat = liftedGrid(0.0);
    EXPECT_FALSE(stampOnce(BrushKind::Smooth, flat, stampAt({10, 10, 0}, 3.0, 50.0)));
    EXPECT_EQ(flat, liftedGrid(0.0));
}

TEST(PolygonStroke, MirroredStampsActAcrossXZeroWithMirroredNormalAndDelta)
{
    // A grid from x = -10 to 10: a draw along a tilted normal at x = 5 also
    // acts at x = -5 along (-n.x, n.y, n.z).
    PolygonMesh mesh = editing_test::grid(20);
    for (Vec3& p : mesh.vertices)
        p.x -= 10.0;
    const PolygonMesh before = mesh;
    BrushStamp stamp = stampAt({5, 10, 0}, 2.0, 1.0, {0.6, 0, 0.8});
    stamp.mirrorX = true;
    ASSERT_TRUE(stampOnce(BrushKind::Draw, mesh, stamp));
    const std::size_t right = 15 + 10 * 21, left = 5 + 10 * 21;
    EXPECT_NEAR(mesh.vertices[right].x - before.vertices[right].x, 0.6, 1e-12);
    EXPECT_NEAR(mesh.vertices[left].x - before.vertices[left].x, -0.6, 1e-12);
    EXPECT_NEAR(mesh.vertices[left].z, 0.8, 1e-12);

    // Grab moves the mirrored side by (-delta.x, delta.y, delta.z); the
    // vertex on x = 0, equally far from both centres, takes the primary side.
    PolygonMesh grabbed = before;
    BrushStamp grab = stampAt({1, 10, 0}, 2.0, 0.0);
    grab.mirrorX = true;
    grab.delta = {1, 2, 3};
    ASSERT_TRUE(stampOnce(BrushKind::Grab, grabbed, grab));
    const std::size_t middle = 10 + 10 * 21;
    const double f = smoothFalloff(1.0, 2.0);
    EXPECT_NEAR(grabbed.vertices[middle].x - before.vertices[middle].x, f, 1e-12);
    EXPECT_NEAR(grabbed.vertices[middle - 1].x - before.vertices[middle - 1].x, -1.0, 1e-12);
    EXPECT_NEAR(grabbed.vertices[middle + 1].y - before.vertices[middle + 1].y, 2.0, 1e-12);

    // A zero delta grabs nothing.
    PolygonMesh still = before;
    grab.delta = {};
    EXPECT_FALSE(stampOnce(BrushKind::Grab, still, grab));
    EXPECT_EQ(still, before);
}

TEST(PolygonStroke, PickedFaceStrokesMeasureOverTheSurfaceAndStayOnTheirPiece)
{
    // Two parallel grids 1 mm apart: a stamp picked on the lower one with a
    // radius of 3 mm moves the lower grid only, and by surface distance.
    PolygonMesh lower = editing_test::grid(10);
    PolygonMesh upper = editing_test::grid(10);
    PolygonMesh mesh = lower;
    const auto offset = static_cast<std::uint32_t>(mesh.vertices.size());
    for (Vec3 p : upper.vertices)
        mesh.vertices.push_back(p + Vec3{0, 0, 1});
    for (auto t : upper.triangles)
        mesh.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
    const PolygonMesh before = mesh;
    // Triangle 2 * (5 + 10 * 5) has its first corner at (5, 5).
    const int face = 2 * (5 + 10 * 5);
    BrushStamp stamp = stampAt({5, 5, 0}, 3.0, 1.0);
    stamp.face = face;
    PolygonStroke stroke(BrushKind::Draw, mesh, true, false);
    ASSERT_TRUE(stroke.apply(mesh, stamp));
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        if (v >= offset) {
            EXPECT_EQ(mesh.vertices[v], before.vertices[v]) << v;
            continue;
        }
        // Over the surface (7, 5) is 2 mm away; (8, 5) is 3 mm and stays.
        const Vec3& p = before.vertices[v];
        if (p.x == 8 && p.y == 5)
            EXPECT_EQ(mesh.vertices[v].z, 0.0);
        if (p.x == 7 && p.y == 5)
            EXPECT_NEAR(mesh.vertices[v].z, smoothFalloff(2.0, 3.0), 1e-12);
    }

    // A later stamp of the same stroke on the other piece does nothing.
    const PolygonMesh afterFirst = mesh;
    stamp.face = static_cast<int>(lower.triangles.size()) + face;
    stamp.centre = {5, 5, 1};
    EXPECT_FALSE(stroke.apply(mesh, stamp));
    EXPECT_EQ(mesh, afterFirst);

    // A picked-face stroke needs a face.
    stamp.face = -1;
    EXPECT_EQ(errorOf([&] { stroke.apply(mesh, stamp); }), "Pick a triangle on the surface to sculpt.");
    stamp.face = static_cast<int>(mesh.triangles.size());
    EXPECT_EQ(errorOf([&] { stroke.apply(mesh, stamp); }), "Pick a triangle on the surface to sculpt.");
}

TEST(PolygonStroke, PickedFaceMirrorFindsTheTriangleUnderTheMirroredCentre)
{
    PolygonMesh mesh = editing_test::grid(20);
    for (Vec3& p : mesh.vertices)
        p.x -= 10.0;
    const PolygonMesh before = mesh;
    // Triangle 2 * (15 + 20 * 10) has its first corner at (5, 10).
    BrushStamp stamp = stampAt({5, 10, 0}, 1.5, 1.0);
    stamp.face = 2 * (15 + 20 * 10);
    stamp.mirrorX = true;
    ASSERT_TRUE(stampOnce(BrushKind::Draw, mesh, stamp));
    const std::size_t right = 15 + 10 * 21, left = 5 + 10 * 21;
    EXPECT_NEAR(mesh.vertices[right].z, 1.0, 1e-12);
    EXPECT_NEAR(mesh.vertices[left].z, 1.0, 1e-12);
    int moved = 0;
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
        moved += mesh.vertices[v] != before.vertices[v];
    // Each centre, its four edge neighbours and its two neighbours along the
    // grid's diagonals.
    EXPECT_EQ(moved, 2 * 7);
}

TEST(PolygonStroke, WeightBrushRepaintsOneBoneAndKeepsTheRecordNormalised)
{
    PolygonMesh mesh = liftedGrid(0.0);
    ruvo::MeshRig rig;
    rig.bones = {{QStringLiteral("a"), -1, {0, 0, 0}, {0, 0, 10}, {}}, {QStringLiteral("b"), 0, {0, 0, 10}, {0, 0, 20}, {}}};
    rig.weights.assign(mesh.vertices.size(), ruvo::MeshWeights{{{0, 1.0}, {0, 0.0}, {0, 0.0}, {0, 0.0}}});
    mesh.rig = rig;
    const PolygonMesh before = mesh;
    // Painting bone 0 down on vertices fully bound to it hands weight to bone 1.
    BrushStamp stamp = stampAt({10, 10, 0}, 3.0, -40.0);
    stamp.bone = 0;
    ASSERT_TRUE(stampOnce(BrushKind::Weight, mesh, stamp));
    EXPECT_EQ(mesh.vertices, before.vertices);
    const auto& centre = mesh.rig->weights[10 + 10 * 21];
    EXPECT_EQ(centre[0].bone, 0);
    EXPECT_NEAR(centre[0].weight, 0.6, 1e-12);
    EXPECT_EQ(centre[1].bone, 1);
    EXPECT_NEAR(centre[1].weight, 0.4, 1e-12);
    EXPECT_EQ(mesh.rig->weights[0], before.rig->weights[0]);

    // One bone: nothing to repaint. A bone index past the rig is refused.
    PolygonMesh single = before;
    single.rig->bones.pop_back();
    EXPECT_FALSE(stampOnce(BrushKind::Weight, single, stamp));
    stamp.bone = 2;
    EXPECT_EQ(errorOf([&] { stampOnce(BrushKind::Weight, mesh, stamp); }), "Select a bound bone to paint its influence.");
}

TEST(PolygonStroke, RefusedStampsLeaveTheMeshAsItWas)
{
    PolygonMesh rigged = liftedGrid(0.0);
    rigged.rig = ruvo::MeshRig{};
    rigged.rig->bones = {{QStringLiteral("a"), -1, {0, 0, 0}, {0, 0, 10}, {0, 0, 5}}};
    rigged.rig->weights.assign(rigged.vertices.size(), ruvo::MeshWeights{{{0, 1.0}, {}, {}, {}}});
    const double nan = std::nan("");
    struct Case {
        const char* message;
        std::function<void(BrushStamp&, PolygonMesh&, std::vector<double>&)> spoil;
    };
    const Case cases[] = {
        {"Invalid sculpt brush radius or strength.", [](BrushStamp& s, PolygonMesh&, auto&) { s.radius = 1e-8; }},
        {"Invalid sculpt brush radius or strength.", [&](BrushStamp& s, PolygonMesh&, auto&) { s.strength = nan; }},
        {"Invalid sculpt brush radius or strength.", [](BrushStamp& s, PolygonMesh&, auto&) { s.strength = 100'001; }},
        {"Invalid sculpt brush radius or strength.", [](BrushStamp& s, PolygonMesh&, auto&) { s.centre.x = 2e7; }},
        {"Invalid sculpt brush radius or strength.", [&](BrushStamp& s, PolygonMesh&, auto&) { s.delta.y = nan; }},
        {"Sculpt region no longer matches the mesh topology.",
         [](BrushStamp& s, PolygonMesh&, std::vector<double>& w) { w.resize(3, 1.0); s.editWeights = w; }},
        {"Reset the pose before sculpting or painting bind weights.",
         [&](BrushStamp&, PolygonMesh& m, auto&) { m = rigged; }},
        {"The brush needs a surface normal.", [](BrushStamp& s, PolygonMesh&, auto&) { s.normal = {0, 0, 1e-8}; }},
    };
    for (const Case& c : cases) {
        PolygonMesh mesh = liftedGrid(0.0);
        BrushStamp stamp = stampAt({10, 10, 0}, 3.0, 1.0);
        std::vector<double> weights;
        c.spoil(stamp, mesh, weights);
        const PolygonMesh before = mesh;
        EXPECT_EQ(errorOf([&] { stampOnce(BrushKind::Draw, mesh, stamp); }), c.message);
        EXPECT_EQ(mesh, before);
    }
}

// The stroke's list of moved vertices holds every vertex its stamps left
// elsewhere than at the stroke's start, whatever the brush: the commit checks
// only those again.
TEST(PolygonStroke, MovedVerticesHoldEveryVertexTheStrokeMoved)
{
    PolygonMesh bumpy = liftedGrid(0.0);
    for (std::size_t v = 0; v < bumpy.vertices.size(); ++v)
        bumpy.vertices[v].z = 0.3 * static_cast<double>((v * 7) % 5);
    for (const BrushKind kind : {BrushKind::Draw, BrushKind::Inflate, BrushKind::Crease, BrushKind::Smooth,
                                 BrushKind::Flatten, BrushKind::Grab, BrushKind::Clay, BrushKind::Pinch,
                                 BrushKind::Scrape}) {
        for (const bool mirror : {false, true}) {
            SCOPED_TRACE(static_cast<int>(kind));
            SCOPED_TRACE(mirror);
            PolygonMesh mesh = bumpy;
            PolygonStroke stroke(kind, mesh, false, mirror);
            BrushStamp stamp = stampAt({6, 10, 0}, 4.0, kind == BrushKind::Smooth || kind == BrushKind::Flatten ? 60.0 : 1.5);
            stamp.mirrorX = mirror;
            stamp.delta = {0.5, 0.25, 1.0};
            for (int i = 0; i < 6; ++i) {
                stamp.centre.x = 6.0 + 1.5 * i;
                if (kind == BrushKind::Grab) // each sample starts again from the stroke's start
                    mesh.vertices = bumpy.vertices;
                stroke.apply(mesh, stamp);
            }
            const std::vector<std::uint32_t> moved = stroke.movedVertices();
            const std::set<std::uint32_t> listed(moved.begin(), moved.end());
            std::size_t changed = 0;
            for (std::uint32_t v = 0; v < mesh.vertices.size(); ++v) {
                if (mesh.vertices[v] == bumpy.vertices[v])
                    continue;
                ++changed;
                EXPECT_TRUE(listed.count(v)) << v;
            }
            EXPECT_GT(changed, 0u);
            EXPECT_EQ(listed.size(), moved.size()) << "listed once";
        }
    }
}
