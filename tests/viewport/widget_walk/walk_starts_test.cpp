/*
 * Covers how a walking start is saved per project, read back, turned into a camera pose and found
 * under the pointer. A start is stored as a list of x, y, z and heading under a key made from the
 * project id, so the fixture gives the document a fixed id first. The later tests use the same
 * camera convention, with yaw 90 looking along -X.
 */
#include "../widget/widget_test_support.h"
#include "viewport/widget/view_geometry.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QCryptographicHash>

namespace {

using ruvo::Viewport;

class WalkStartsTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        ruvo::ProjectData project;
        project.projectId = QStringLiteral("項目-42");
        document->reset(project);
        viewport->syncDocument();
    }
    // Builds the expected key on its own rather than asking the viewport. The id holds non-ASCII
    // characters, so the UTF-8 step matters, and the 32-byte hash gives 64 hex digits.
    QString key() const
    {
        return "camera/walkStarts/"
            + QCryptographicHash::hash(QStringLiteral("項目-42").toUtf8(), QCryptographicHash::Sha256).toHex();
    }
};

TEST_F(WalkStartsTest, StoredUnderTheProjectHashWithTheHeadingReduced)
{
    EXPECT_EQ(Viewport::walkStartKey(QStringLiteral("項目-42")), key());
    EXPECT_EQ(key().size(), QString("camera/walkStarts/").size() + 64);

    // Full turns are taken off: 450 - 360 = 90 and -190 + 360 = 170. Values already between -180
    // and 180 stay, 180 itself included.
    const struct { double heading, stored; } cases[] = {{450, 90}, {-190, 170}, {180, 180}, {-30, -30}};
    for (const auto& c : cases) {
        viewport->storeWalkStart(Viewport::WalkStart{10, -20, 30, c.heading});
        const QVariantList stored = QSettings().value(key()).toList();
        ASSERT_EQ(stored.size(), 4);
        EXPECT_DOUBLE_EQ(stored[3].toDouble(), c.stored) << c.heading;
        const auto loaded = viewport->loadWalkStart();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->x, 10);
        EXPECT_EQ(loaded->y, -20);
        EXPECT_EQ(loaded->z, 30);
        EXPECT_DOUBLE_EQ(loaded->heading, c.stored);
    }
    // Storing no start removes the entry instead of writing an empty list.
    viewport->storeWalkStart(std::nullopt);
    EXPECT_FALSE(QSettings().contains(key()));
    EXPECT_FALSE(viewport->loadWalkStart());
}

// Each list breaks one rule: too few or too many numbers, a coordinate beyond 1e9 either way, a
// heading beyond 360, text, or NaN. Loading must refuse it without deleting what is stored.
TEST_F(WalkStartsTest, MalformedStoredStartsLoadAsNoneAndStay)
{
    const QVariantList cases[] = {
        {1.0, 2.0, 3.0},
        {1.0, 2.0, 3.0, 4.0, 5.0},
        {2e9, 0.0, 0.0, 0.0},
        {0.0, 0.0, -1.5e9, 0.0},
        {0.0, 0.0, 0.0, 361.0},
        {0.0, "x", 0.0, 0.0},
        {0.0, 0.0, qQNaN(), 0.0},
    };
    for (const QVariantList& value : cases) {
        QSettings().setValue(key(), value);
        EXPECT_FALSE(viewport->loadWalkStart()) << value.size();
        EXPECT_TRUE(QSettings().contains(key()));
    }
    // A heading of -360 is accepted on loading, although storing would have reduced it.
    QSettings().setValue(key(), QVariantList{1e9, -1e9, 0.0, -360.0});
    EXPECT_TRUE(viewport->loadWalkStart()) << "the limits themselves are valid";
}

TEST_F(WalkStartsTest, PoseOfAStartPutsTheEyeAtEyeHeightFacingTheHeading)
{
    viewport->walkState->walkHeight = 1600;
    // Heading 90 looks along -X, so the target lies 1000 ahead at x = -1000, at eye height. Going
    // back by the same distance must give an eye right above the start.
    const ruvo::CameraPose pose = viewport->walkStartPose({0, 0, 0, 90});
    EXPECT_NEAR(pose.target.x, -1000, 1e-9);
    EXPECT_NEAR(pose.target.y, 0, 1e-9);
    EXPECT_NEAR(pose.target.z, 1600, 1e-9);
    EXPECT_EQ(pose.distance, 1000);
    EXPECT_EQ(pose.yaw, 90);
    EXPECT_EQ(pose.pitch, 0);
    EXPECT_EQ(pose.fieldOfView, viewport->walkState->walkFieldOfView);
    EXPECT_TRUE(pose.perspective);
    const ruvo::Vec3 eye = ruvo::orbitEyeOf(pose);
    EXPECT_NEAR(eye.x, 0, 1e-3);
    EXPECT_NEAR(eye.y, 0, 1e-3);
    EXPECT_NEAR(eye.z, 1600, 1e-3);
}

// Looks down on a table and asks for the point under one pixel in several ways, to fix which
// surface wins: the given plane, the model, or the walk floor.
TEST_F(WalkStartsTest, FloorPointUnderThePointer)
{
    setObjects({wt::box("table", -1000, -1000, 0, 2000, 2000, 700)});
    viewport->walkState->walkFloorZ = 0;
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.target = {0, 0, 0};
    pose.distance = 5000;
    pose.yaw = 0;
    pose.pitch = 60;
    pose.perspective = true;
    pose.fieldOfView = 50;
    viewport->setCameraPose(pose);
    const QPointF centre(viewport->width() / 2.0, viewport->height() / 2.0);

    // Model surface first: the table top.
    const auto onTable = viewport->walkFloorPoint(centre, {});
    ASSERT_TRUE(onTable);
    EXPECT_NEAR(onTable->z, 700, 1e-3);
    // With a plane: the plane at its height first.
    const auto onPlane = viewport->walkFloorPoint(centre, {250, true});
    ASSERT_TRUE(onPlane);
    EXPECT_NEAR(onPlane->z, 250, 1e-6);
    // Off the table, the walk floor plane.
    const auto onFloor = viewport->walkFloorPoint(viewport->projectToScreen({1500, 0, 0}), {});
    ASSERT_TRUE(onFloor);
    EXPECT_NEAR(onFloor->z, 0, 1e-6);
    EXPECT_NEAR(onFloor->x, 1500, 1);

    // Looking up into the sky: the floor is behind the ray and nothing is hit.
    pose.target = {0, 0, 10000};
    // A negative pitch puts the eye below the target, at about z = 5670, looking upwards.
    pose.pitch = -60;
    viewport->setCameraPose(pose);
    EXPECT_FALSE(viewport->walkFloorPoint(centre, {}));
}

} // namespace
