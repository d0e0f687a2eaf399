/*
 * Checks what blocks, carries or admits a walker among solid objects. The tests build a small
 * scene of boxes through room(), then probe it with straight moves, point-in-solid queries,
 * standing checks and searches for a place to stand. Each walk() asks the viewport for a new
 * navigator, so changes to the objects, the section or walkDoors have to show in the next call.
 * Lengths are millimetres, z is up, and a feet point gives the height of the soles.
 */
#include "../widget/widget_test_support.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_walk_state.h"
#include "viewport/widget/viewport_section_state.h"

#include <gp_Vec.hxx>

namespace {

using ruvo::Vec3;
using wt::box;

// A room floor slab (top at z = 0) and a wall across x = 1000 … 1100.
class WalkCollisionTest : public wt::CountedViewportTest {
protected:
    // Replaces the whole scene, so a test can call it again to drop flags set on the earlier
    // objects.
    void room(std::vector<ruvo::Entity> more = {})
    {
        more.push_back(box("floor", -4000, -4000, -20, 8000, 8000, 20));
        more.push_back(box("wall", 1000, -2000, 0, 100, 4000, 2500));
        setObjects(std::move(more));
        viewport->walkState->walkFloorZ = -5000; // no floor plane: only the slab is ground
    }

    Vec3 walk(Vec3 feet, Vec3 delta) { return viewport->walkNavigation().move(feet, delta); }

    double counter(const char* name) const
    {
        return ruvo::PerformanceLog::instance().countersSnapshot().value(QString::fromLatin1(name));
    }

    // The near face is at x = 1000, so a walker heading for +x ends at 831.5.
    static constexpr double wallStop = 1000 - 168 - 0.5;
};

TEST_F(WalkCollisionTest, TheWalkerStopsAtShownSolidsAndPassesSkippedOnes)
{
    room();
    EXPECT_NEAR(walk({0, 0, 0}, {2000, 0, 0}).x, wallStop, 1e-3);
    EXPECT_EQ(counter("walk_collision_scene_builds"), 1) << "one scene serves every navigator of a revision";
    EXPECT_GT(counter("walk_collision_candidate_objects"), 0);
    EXPECT_GT(counter("walk_collision_triangles"), 0);

    // Each case starts from a fresh room, so only one flag is set at a time; with the wall
    // skipped, the full 2000 is covered.
    const struct { const char* what; void (*skip)(ruvo::DisplayObject&); } cases[] = {
        {"hidden", [](ruvo::DisplayObject& o) { o.hidden = true; }},
        {"guide", [](ruvo::DisplayObject& o) { o.guide = true; }},
        {"infinite guide", [](ruvo::DisplayObject& o) { o.infiniteGuide = true; }},
        {"electrical point", [](ruvo::DisplayObject& o) { o.electrical = true; }},
    };
    for (const auto& c : cases) {
        room();
        for (ruvo::DisplayObject& object : viewport->sceneRenderer.objects)
            if (object.id == "wall")
                c.skip(object);
        EXPECT_NEAR(walk({0, 0, 0}, {2000, 0, 0}).x, 2000, 1e-3) << c.what;
    }
}

TEST_F(WalkCollisionTest, ASectionCutOpensTheRemovedHalfOfAWall)
{
    room();
    ruvo::SectionSettings cut;
    cut.enabled = true;
    cut.targetId = "wall";
    cut.axis = 1;
    cut.offset = 2000;
    // The wall runs from y = -2000 to 2000 and the walks below take the cut to be at y = 0.
    viewport->setSection(cut);
    // The kept side, as the picking code sees it.
    ASSERT_TRUE(viewport->isSectioned("wall"));
    const bool positiveKept = viewport->keptBySection({1050, 1000, 100}, "wall");
    ASSERT_NE(positiveKept, viewport->keptBySection({1050, -1000, 100}, "wall"));
    // The test does not assume which half is kept. If +y is kept, open is -1000: the walk along y
    // = -1000 gets through and the one along y = 1000 stops at 831.5.
    const double open = positiveKept ? -1000 : 1000;

    EXPECT_NEAR(walk({0, open, 0}, {2000, 0, 0}).x, 2000, 1e-3);
    EXPECT_NEAR(walk({0, -open, 0}, {2000, 0, 0}).x, wallStop, 1e-3);
    // Near the cut the wall's triangles are clipped, not dropped: the walker
    // stops until its whole body is past the plane.
    EXPECT_NEAR(walk({0, -open / 1000 * 100, 0}, {2000, 0, 0}).x, wallStop, 1e-3);
    // With open = -1000 this runs along y = -200, farther from the cut than the 168 a body needs,
    // so no kept triangle is touched.
    EXPECT_NEAR(walk({0, open / 1000 * 200, 0}, {2000, 0, 0}).x, 2000, 1e-3);
}

TEST_F(WalkCollisionTest, AnOpenDoorBlocksWhereItSwungTo)
{
    room({box("door", -1000, -500, 0, 40, 1000, 2000)});
    // The wall has to go: the free walk ends at x = 1000, and the wall would halt it at 831.5.
    viewport->sceneRenderer.objects.erase(std::remove_if(viewport->sceneRenderer.objects.begin(),
        viewport->sceneRenderer.objects.end(), [](const auto& o) { return o.id == "wall"; }),
        viewport->sceneRenderer.objects.end());
    // The object list was edited in place, so the version is raised by hand to mark the change.
    ++viewport->sceneRenderer.version;
    EXPECT_LT(walk({-2000, 0, 0}, {3000, 0, 0}).x, -1000) << "closed";

    gp_Trsf swung;
    swung.SetTranslation(gp_Vec(0, 3000, 0));
    // A plain slide stands in for a swing: the door moves from y -500 … 500 to y 2500 … 3500. The
    // version is not raised again, so the placement alone must change the result.
    viewport->walkState->walkDoors.insert("door", swung);
    EXPECT_NEAR(walk({-2000, 0, 0}, {3000, 0, 0}).x, 1000, 1e-3) << "open: the doorway is free";
    EXPECT_LT(walk({-2000, 3000, 0}, {3000, 0, 0}).x, -1000) << "the door in its open place";
    EXPECT_TRUE(viewport->insideWalkSolid({-980, 3000, 1000}));
    EXPECT_FALSE(viewport->insideWalkSolid({-980, 0, 1000}));
}

TEST_F(WalkCollisionTest, InsideSolidsAndStandingPoints)
{
    room({box("wardrobe", -2000, 1000, 0, 600, 600, 2000)});
    // The wardrobe fills x -2000 … -1400, y 1000 … 1600, z 0 … 2000. The three points are inside
    // it, in front of it, and 100 above its top.
    EXPECT_TRUE(viewport->insideWalkSolid({-1700, 1300, 800}));
    EXPECT_FALSE(viewport->insideWalkSolid({-1700, 500, 800}));
    EXPECT_FALSE(viewport->insideWalkSolid({-1700, 1300, 2100}));

    const struct { Vec3 feet; bool stands; const char* what; } cases[] = {
        {{0, 0, 0}, true, "on the floor"},
        {{0, 0, 1.5}, false, "1.5 mm above the floor"},
        {{0, 0, 0.8}, true, "within a millimetre"},
        {{-1700, 1300, 0}, false, "inside the wardrobe"},
        {{-1700, 1300, 2000}, true, "on top of the wardrobe"},
        {{900, 0, 0}, false, "body in the wall"},
        {{-4000 - 300, 0, 0}, false, "off the slab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(viewport->canStandAt(c.feet), c.stands) << c.what;
}

TEST_F(WalkCollisionTest, SettlingAPointInsideAPlatformLandsOnItsTop)
{
    room({box("platform", -1000, -1000, 0, 1500, 1500, 300)});
    const ruvo::WalkNavigation navigator = viewport->walkNavigation();
    // The point is inside the platform, 100 below its top at z = 300, and is lifted there. From z
    // = -200 the same top is 500 up, and no place is returned.
    const auto place = viewport->settleWalkPoint(navigator, {0, 0, 200});
    ASSERT_TRUE(place);
    EXPECT_NEAR(place->z, 300, 1e-6);
    EXPECT_FALSE(viewport->settleWalkPoint(navigator, {0, 0, -200})) << "deeper than a step in the slab";
}

TEST_F(WalkCollisionTest, StandingPlaceSearchMovesTheEyeOrLeavesTheCamera)
{
    room();
    viewport->cameraState->cameraYaw = 90; // looking along -x: the first ring point is behind, at +x
    // The body cuts the wall at x = 900.
    ASSERT_TRUE(viewport->findWalkStandingPlace({900, 0, 0}));
    // The eye is read back because a successful search moves the camera; its x and y give the
    // place found, with the floor at z = 0.
    const Vec3 eye = viewport->orbitEye();
    EXPECT_NEAR(eye.z, 1600, 1e-2);
    EXPECT_TRUE(viewport->canStandAt({eye.x, eye.y, 0}));
    // First ring (336 mm), from behind: behind, behind-right and right cut the
    // wall; ahead-right is the first free place.
    EXPECT_NEAR(eye.x, 900 - 336 * std::sqrt(0.5), 1e-2);
    // The offset is 336 × 0.7071 = 237.6 on both axes, giving x = 662.4, which is 337.6 short of
    // the wall. Facing -x, the walker's right is +y, hence the positive y.
    EXPECT_NEAR(eye.y, 336 * std::sqrt(0.5), 1e-2);

    // Shut in a block with no room within 3.5 m.
    room({box("block", -6000, -6000, 0, 12000, 12000, 3000)});
    // Taken after room(), so the comparison covers the search alone.
    const ruvo::CameraPose before = viewport->cameraPose();
    EXPECT_FALSE(viewport->findWalkStandingPlace({0, 0, 0}));
    EXPECT_EQ(viewport->cameraPose(), before);
}

} // namespace
