#include "render/walk/walk_navigation.h"
#include "tests/render/walk_triangles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ruvo::Vec3;
using ruvo::WalkNavigation;
using walk_test::addBox;
using walk_test::addQuad;
using walk_test::Triangles;

void addFloor(Triangles& out, double z, double half = 10000)
{
    addQuad(out, {-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z});
}

// Hands every triangle to the visitor: the contract allows extra triangles.
WalkNavigation navigator(Triangles scene, double eye = 1600, double step = 220, double floorZ = -100000)
{
    return WalkNavigation(eye, step, floorZ, [scene = std::move(scene)](const ruvo::Bounds&, const auto& visit) {
        for (const auto& t : scene)
            visit(t);
    });
}

TEST(WalkNavigation, BodySizeFollowsEyeHeightWithinClamps)
{
    const struct { double eye, radius, height; } cases[] = {
        {1600, 168, 1728}, {1000, 105, 1080}, {200, 35, 216}, {3000, 170, 3150}, {100, 35, 115}};
    for (const auto& c : cases) {
        const WalkNavigation nav(c.eye, 220, 0, {});
        EXPECT_DOUBLE_EQ(nav.radius, c.radius) << c.eye;
        EXPECT_DOUBLE_EQ(nav.height, c.height) << c.eye;
    }
}

TEST(WalkNavigation, BlockedOnlyByStrictOverlap)
{
    Triangles floor;
    addFloor(floor, 0);
    EXPECT_FALSE(navigator(floor).blocked({0, 0, 0})) << "the skin lifts the body off its floor";
    EXPECT_TRUE(navigator(floor).blocked({0, 0, -1}));

    // A wall plane at x = 168 touches the body's side; one at 100 cuts it.
    for (const double x : {168.0, 100.0, -168.0, 500.0}) {
        Triangles wall;
        addQuad(wall, {x, -1000, -10}, {x, 1000, -10}, {x, 1000, 3000}, {x, -1000, 3000});
        EXPECT_EQ(navigator(wall).blocked({0, 0, 0}), x == 100.0) << x;
    }
    // Above the head: the body top is at 0.5 + 1728.
    Triangles ceiling;
    addFloor(ceiling, 1728.5);
    EXPECT_FALSE(navigator(ceiling).blocked({0, 0, 0}));
    EXPECT_TRUE(navigator(ceiling).blocked({0, 0, 1}));
    EXPECT_FALSE(navigator({}).blocked({0, 0, 0}));
}

TEST(WalkNavigation, FloorPlaneIsGroundOnlyWithinTheProbe)
{
    // Feet at 100 probing 50 deep reach floors from 49.5 to 100.5.
    const struct { double floorZ; std::optional<double> ground; } cases[] = {
        {60, 60}, {49.5, 49.5}, {100.5, 100.5}, {49, std::nullopt}, {101, std::nullopt}, {0, std::nullopt}};
    for (const auto& c : cases) {
        const auto ground = navigator({}, 1600, 220, c.floorZ).groundBelow({5, 7, 100}, 50);
        ASSERT_EQ(ground.has_value(), c.ground.has_value()) << c.floorZ;
        if (ground)
            EXPECT_EQ(*ground, (Vec3{5, 7, *c.ground})) << c.floorZ;
    }
}

TEST(WalkNavigation, GroundBelowLandsOnWalkableTrianglesOnly)
{
    Triangles floor;
    addFloor(floor, 20);
    const auto onFloor = navigator(floor).groundBelow({0, 0, 100}, 220);
    ASSERT_TRUE(onFloor);
    EXPECT_NEAR(onFloor->z, 20, 1e-9);
    EXPECT_FALSE(navigator(floor).groundBelow({0, 0, 100}, 50)) << "beyond the probe";
    // Feet sinking into a floor are never raised by the probe.
    const auto sunk = navigator(floor).groundBelow({0, 0, 19.8}, 220);
    ASSERT_TRUE(sunk);
    EXPECT_DOUBLE_EQ(sunk->z, 19.8);

    // A slope rising along x at the given angle, through (0, 0, 0).
    const auto slope = [](double degrees) {
        const double rise = std::tan(degrees * M_PI / 180) * 5000;
        Triangles t;
        addQuad(t, {-5000, -5000, -rise}, {5000, -5000, rise}, {5000, 5000, rise}, {-5000, 5000, -rise});
        return t;
    };
    EXPECT_TRUE(navigator(slope(40)).groundBelow({0, 0, 200}, 400)) << "40 degrees is walkable";
    EXPECT_FALSE(navigator(slope(50)).groundBelow({0, 0, 200}, 400)) << "50 degrees is not";
    // Only the floor plane answers over the steep slope, and only above the contact.
    // (The body's lower corner meets the slope with the feet near z = 199.7.)
    const auto onPlane = navigator(slope(50), 1600, 220, 300).groundBelow({0, 0, 1000}, 1000);
    ASSERT_TRUE(onPlane);
    EXPECT_DOUBLE_EQ(onPlane->z, 300);
    EXPECT_FALSE(navigator(slope(50), 1600, 220, 100).groundBelow({0, 0, 1000}, 1000));
}

TEST(WalkNavigation, MoveWithoutGroundOrDeltaKeepsTheSettledFeet)
{
    Triangles floor;
    addFloor(floor, 0);
    // More than a step above every ground: the walker does not move at all.
    EXPECT_EQ(navigator(floor).move({0, 0, 300}, {500, 0, 0}), (Vec3{0, 0, 300}));
    EXPECT_EQ(navigator({}, 1600, 220, -1000).move({0, 0, 0}, {500, 0, 0}), (Vec3{0, 0, 0}));
    // A zero move settles the feet on the floor.
    const Vec3 settled = navigator(floor).move({3, 4, 150}, {});
    EXPECT_DOUBLE_EQ(settled.x, 3);
    EXPECT_DOUBLE_EQ(settled.y, 4);
    EXPECT_NEAR(settled.z, 0, 1e-9);
    // On open floor the whole move is made, and its z part is dropped.
    const Vec3 free = navigator(floor).move({0, 0, 0}, {1234, -321, 500});
    EXPECT_NEAR(free.x, 1234, 1e-6);
    EXPECT_NEAR(free.y, -321, 1e-6);
    EXPECT_NEAR(free.z, 0, 1e-9);
}

TEST(WalkNavigation, WallsStopHalfAMillimetreShortAndSlide)
{
    Triangles room;
    addFloor(room, 0);
    addQuad(room, {1000, -5000, 0}, {1000, 5000, 0}, {1000, 5000, 3000}, {1000, -5000, 3000});
    const double stop = 1000 - 168 - 0.5;

    const Vec3 straight = navigator(room).move({0, 0, 0}, {2000, 0, 0});
    EXPECT_NEAR(straight.x, stop, 1e-6);
    EXPECT_NEAR(straight.y, 0, 1e-9);

    // Diagonally into the wall: the x part is lost, the y part carries on. The
    // half millimetre is kept along the move, so less of it across the wall.
    const Vec3 diagonal = navigator(room).move({500, 0, 0}, {1000, 1000, 0});
    EXPECT_GE(diagonal.x, stop - 1e-6);
    EXPECT_LT(diagonal.x, 1000 - 168);
    EXPECT_GT(diagonal.y, 950);
    EXPECT_LE(diagonal.y, 1000 + 1e-6);
    EXPECT_NEAR(diagonal.z, 0, 1e-9);

    // Into a corner the walker ends short of both walls.
    addQuad(room, {-5000, 1000, 0}, {5000, 1000, 0}, {5000, 1000, 3000}, {-5000, 1000, 3000});
    const Vec3 corner = navigator(room).move({0, 0, 0}, {3000, 2500, 0});
    for (const double v : {corner.x, corner.y}) {
        EXPECT_GE(v, stop - 1e-6);
        EXPECT_LT(v, 1000 - 168);
    }
}

TEST(WalkNavigation, StepsClimbUpToTheStepHeightAndTheHeadRoom)
{
    const struct { double rise; bool ceiling; bool climbs; } cases[] = {
        {150, false, true},
        {300, false, false},
        {220, false, true},
        // Ceiling 100 above the body top: the climb is held to 99.5.
        {90, true, true},
        {120, true, false},
        {120, false, true},
    };
    for (const auto& c : cases) {
        Triangles scene;
        addFloor(scene, 0);
        addBox(scene, {500, -2000, 0}, {3000, 2000, c.rise});
        if (c.ceiling)
            addFloor(scene, 1728.5 + 100);
        const Vec3 end = navigator(scene).move({0, 0, 0}, {1500, 0, 0});
        if (c.climbs) {
            EXPECT_NEAR(end.x, 1500, 1e-6) << c.rise << " " << c.ceiling;
            EXPECT_NEAR(end.z, c.rise, 1e-9) << c.rise << " " << c.ceiling;
        } else {
            EXPECT_NEAR(end.x, 500 - 168 - 0.5, 1e-6) << c.rise << " " << c.ceiling;
            EXPECT_NEAR(end.z, 0, 1e-9) << c.rise << " " << c.ceiling;
        }
    }
}

TEST(WalkNavigation, StepsDownButNotOffADeepDrop)
{
    Triangles scene;
    addBox(scene, {-2000, -2000, 0}, {1000, 2000, 150});
    addFloor(scene, 0);
    const Vec3 down = navigator(scene).move({0, 0, 150}, {2000, 0, 0});
    EXPECT_NEAR(down.x, 2000, 1e-6);
    EXPECT_NEAR(down.z, 0, 1e-9);

    // A 500 mm landing over a floor plane: the walker stops while part of its
    // body box is still above the landing.
    Triangles landing;
    addBox(landing, {-2000, -2000, 0}, {1000, 2000, 500});
    const Vec3 edge = navigator(landing, 1600, 220, 0).move({0, 0, 500}, {2000, 0, 0});
    EXPECT_NEAR(edge.z, 500, 1e-9);
    EXPECT_LE(edge.x, 1000 + 168);
    EXPECT_GT(edge.x, 1000 + 168 - 40);
}

} // namespace
