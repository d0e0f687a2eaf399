/*
 * Moves the shown viewport's camera through its public calls and checks the pose, matrix, screen
 * positions or stored settings that result. The tests share one fixture, whose helpers project box
 * corners through whatever camera is current, so they measure the view as the last framing call
 * left it. Expected numbers rest on a 640 by 480 widget, a Z-up world in millimetres and a
 * parallel view whose visible height equals the pose distance. Some tests set collision, selection
 * or settings first, because the call that follows reads them.
 */
#include "widget_test_support.h"
#include "viewport/widget/view_geometry.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_walk_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QSettings>

#include <cmath>
#include <stdexcept>

namespace {

using ruvo::CameraPose;
using ruvo::Vec3;

// Adds box measurements in widget pixels to the shared viewport fixture. Both helpers read the
// live camera, so call them after the camera has moved.
class CameraTest : public wt::ViewportTest {
protected:
    // Every corner of a box projects inside the widget.
    void expectInView(const ruvo::Bounds& b)
    {
        // The three low bits of the counter pick max or min for x, y and z. Corner 5 (binary 101)
        // is max x, min y, max z.
        for (int corner = 0; corner < 8; ++corner) {
            const QPointF p = viewport->projectToScreen({(corner & 1) ? b.max.x : b.min.x,
                                                         (corner & 2) ? b.max.y : b.min.y,
                                                         (corner & 4) ? b.max.z : b.min.z});
            // Half a pixel of slack on each side lets a corner that lands exactly on the border
            // pass despite rounding.
            EXPECT_GE(p.x(), -0.5);
            EXPECT_LE(p.x(), viewport->width() + 0.5);
            EXPECT_GE(p.y(), -0.5);
            EXPECT_LE(p.y(), viewport->height() + 0.5);
        }
    }

    // Bounding rectangle of the eight projected corners, in widget pixels. It is the outline's
    // extent, not the outline itself, which is a hexagon in an oblique view.
    QRectF screenRect(const ruvo::Bounds& b)
    {
        // The limits start inverted, so the first corner replaces all four of them.
        double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
        for (int corner = 0; corner < 8; ++corner) {
            const QPointF p = viewport->projectToScreen({(corner & 1) ? b.max.x : b.min.x,
                                                         (corner & 2) ? b.max.y : b.min.y,
                                                         (corner & 4) ? b.max.z : b.min.z});
            x0 = std::min(x0, p.x());
            y0 = std::min(y0, p.y());
            x1 = std::max(x1, p.x());
            y1 = std::max(y1, p.y());
        }
        return QRectF(QPointF(x0, y0), QPointF(x1, y1));
    }
};

TEST_F(CameraTest, StartsAtTheDefaultPose)
{
    const CameraPose pose = viewport->cameraPose();
    EXPECT_EQ(pose.target, (Vec3{300, 200, 0}));
    EXPECT_EQ(pose.distance, 1800);
    EXPECT_EQ(pose.yaw, 40);
    EXPECT_EQ(pose.pitch, 35);
    EXPECT_EQ(pose.fieldOfView, 42);
    EXPECT_FALSE(pose.perspective);
    // The eye is target + distance * (cos pitch * sin yaw, -cos pitch * cos yaw, sin pitch). For
    // x: 300 + 1800 * 0.8192 * 0.6428 = 1247.8. The minus sign puts the eye on the -Y side at yaw
    // 0.
    const Vec3 eye = viewport->orbitEye();
    EXPECT_NEAR(eye.x, 1247.8, 0.1);
    EXPECT_NEAR(eye.y, -929.5, 0.1);
    EXPECT_NEAR(eye.z, 1032.4, 0.1);
}

TEST_F(CameraTest, StandardViewsGiveTheirAnglesInParallelProjection)
{
    struct Case {
        int view;
        double yaw;
        double pitch;
    };
    // The last two cases are numbers without a view of their own: 7 and -1 end at the same angles
    // as view 1. Top and bottom stop at 89.99 degrees, just short of the vertical.
    for (const Case& c : {Case{0, 0, 89.99}, Case{1, 0, 0}, Case{2, 180, 0}, Case{3, -90, 0}, Case{4, 90, 0},
                          Case{5, 40, 35}, Case{6, 0, -89.99}, Case{7, 0, 0}, Case{-1, 0, 0}}) {
        SCOPED_TRACE(c.view);
        // The start pose differs from the expected result in projection and field of view, so a
        // view that left either alone would fail. Target and distance must come through unchanged.
        CameraPose start = viewport->cameraPose();
        start.perspective = true;
        start.fieldOfView = 70;
        start.target = {10, 20, 30};
        start.distance = 1234;
        viewport->setCameraPose(start);
        viewport->setStandardView(c.view);
        const CameraPose pose = viewport->cameraPose();
        EXPECT_NEAR(pose.yaw, c.yaw, 1e-4);
        EXPECT_NEAR(pose.pitch, c.pitch, 1e-4);
        EXPECT_FALSE(pose.perspective);
        EXPECT_EQ(pose.fieldOfView, 42);
        EXPECT_EQ(pose.target, (Vec3{10, 20, 30}));
        EXPECT_EQ(pose.distance, 1234);
    }
}

TEST_F(CameraTest, ProjectionMatricesFollowThePose)
{
    // Near plane: d / 100 within 0.01..10, at least d / 10000.
    EXPECT_FLOAT_EQ(ruvo::nearPlaneDistance(0.5f), 0.01f);
    // 2000 / 100 = 20 is cut to 10. In the next case the cut value 10 is below 500000 / 10000 =
    // 50, so the lower limit wins over the upper one.
    EXPECT_FLOAT_EQ(ruvo::nearPlaneDistance(2000.0f), 10.0f);
    EXPECT_FLOAT_EQ(ruvo::nearPlaneDistance(500000.0f), 50.0f);

    CameraPose pose{{0, 0, 0}, 1000, 0, 0, 42, false};
    // A parallel view shows a height equal to the distance.
    const QMatrix4x4 m = ruvo::viewProjection(pose, 800, 400);
    // With distance 1000 the visible height is 1000, so z = 500 is the top edge, clip y = 1. The
    // aspect 800 / 400 = 2 doubles the half width to 1000, so x = 1000 is the right edge.
    EXPECT_NEAR((m * QVector4D(0, 0, 500, 1)).y(), 1.0, 1e-5);
    EXPECT_NEAR((m * QVector4D(1000, 0, 0, 1)).x(), 1.0, 1e-5);
    // Height 0 takes the aspect as the width.
    const QMatrix4x4 flat = ruvo::viewProjection(pose, 800, 0);
    // The aspect becomes 800, giving a half width of 500 * 800 = 400000, and the division by zero
    // is avoided.
    EXPECT_NEAR((flat * QVector4D(400000, 0, 0, 1)).x(), 1.0, 1e-3);

    // Toggling the projection twice restores the matrix exactly.
    const QMatrix4x4 before = viewport->cameraState->viewProjectionMatrix;
    viewport->togglePerspective();
    EXPECT_TRUE(viewport->cameraState->perspective);
    EXPECT_NE(viewport->cameraState->viewProjectionMatrix, before);
    viewport->togglePerspective();
    EXPECT_FALSE(viewport->cameraState->perspective);
    EXPECT_EQ(viewport->cameraState->viewProjectionMatrix, before);
}

TEST_F(CameraTest, WalkModeRoundTripRestoresTheOrbitPose)
{
    CameraPose orbit{{100, -50, 20}, 2500, 33, 12, 42, false};
    viewport->setCameraPose(orbit);
    // Counts the callback calls: one for entering walk mode and one for leaving it, 2 at the end.
    int walkStates = 0;
    viewport->walkStateCallback = [&] { ++walkStates; };
    viewport->walkState->walkCollision = false;
    viewport->setWalkMode(true);
    ASSERT_TRUE(viewport->walkState->walkMode);
    const CameraPose walk = viewport->cameraPose();
    EXPECT_TRUE(walk.perspective);
    EXPECT_EQ(walk.pitch, 0);
    // In walk mode the target is a point 1000 mm ahead of the eye, not the centre of an orbit.
    EXPECT_EQ(walk.distance, 1000);
    EXPECT_EQ(walk.fieldOfView, viewport->walkState->walkFieldOfView);
    // The eye stands at the old target's (x, y) at eye height.
    const Vec3 eye = viewport->orbitEye();
    EXPECT_NEAR(eye.x, 100, 0.01);
    EXPECT_NEAR(eye.y, -50, 0.01);
    EXPECT_NEAR(eye.z, 1600, 0.01);
    viewport->setWalkMode(false);
    // Compared exactly, so the orbit pose has to be stored on entry; working it back from the walk
    // pose would bring rounding errors.
    EXPECT_EQ(viewport->cameraPose(), orbit);
    EXPECT_EQ(walkStates, 2);
    EXPECT_DOUBLE_EQ(QSettings().value("camera/walkFieldOfView").toDouble(), viewport->walkState->walkFieldOfView);
}

TEST_F(CameraTest, ProjectToScreenAndPlaneFunctionsInvertEachOther)
{
    const QPointF samples[] = {{320, 240}, {10, 15}, {600, 420}, {123.5, 377.25}};
    for (bool perspective : {false, true}) {
        // The oblique pose meets the three work planes at an angle, so each sample's view ray has
        // a crossing point.
        viewport->setCameraPose({{300, 200, 100}, 2500, 40, 35, 42, perspective});
        for (int plane : {0, 1, 2}) {
            viewport->setWorkPlane(plane, 250);
            const ruvo::FaceFrame frame = viewport->workPlaneFrame();
            for (const QPointF& at : samples) {
                SCOPED_TRACE(QString("perspective %1 plane %2 at %3,%4")
                                 .arg(perspective).arg(plane).arg(at.x()).arg(at.y()).toStdString());
                const std::optional<Vec3> world = viewport->pointOnPlane(at, frame);
                ASSERT_TRUE(world.has_value());
                // The offset from the frame's origin, measured along the normal, is the distance
                // from the plane. Without this check a point anywhere on the view ray would still
                // project back to the same pixel.
                EXPECT_NEAR(ruvo::dot(*world - frame.origin, frame.normal), 0.0, 1e-3);
                const QPointF back = viewport->projectToScreen(*world);
                EXPECT_NEAR(back.x(), at.x(), 0.05);
                EXPECT_NEAR(back.y(), at.y(), 0.05);
            }
        }
    }
    // A ray along the plane meets it nowhere.
    viewport->setStandardView(1);
    viewport->setWorkPlane(0, 0);
    EXPECT_FALSE(viewport->pointOnPlane({320, 240}, viewport->workPlaneFrame()).has_value());
}

TEST_F(CameraTest, WorkPlaneFrames)
{
    struct Case {
        int plane;
        Vec3 origin, x, y, normal;
    };
    // Each normal is xAxis cross yAxis. For plane 1 that is X cross Z = -Y, so the plane faces the
    // front view although its offset counts along +Y. Plane number 7 falls back to plane 0.
    for (const Case& c : {Case{0, {0, 0, 500}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                          Case{1, {0, 500, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                          Case{2, {500, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
                          Case{7, {0, 0, 500}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}) {
        viewport->setWorkPlane(c.plane, 500);
        const ruvo::FaceFrame f = viewport->workPlaneFrame();
        EXPECT_EQ(f.origin, c.origin) << c.plane;
        EXPECT_EQ(f.xAxis, c.x) << c.plane;
        EXPECT_EQ(f.yAxis, c.y) << c.plane;
        EXPECT_EQ(f.normal, c.normal) << c.plane;
    }
}

TEST_F(CameraTest, FitAllFillsTheViewAndRefusesAnEmptyScene)
{
    // The inner catch checks the message and throws again, because EXPECT_THROW itself checks only
    // the type.
    EXPECT_THROW(
        {
            try {
                viewport->fitAll();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Empty scene");
                throw;
            }
        },
        std::runtime_error);
    setObjects({wt::box("a", 0, 0, 0, 1000, 500, 300)});
    const ruvo::Bounds b{{0, 0, 0}, {1000, 500, 300}};
    for (bool perspective : {false, true}) {
        SCOPED_TRACE(perspective);
        // Starts far off target and far too distant, so the box can only end up in view if both
        // are recalculated. The yaw must survive.
        viewport->setCameraPose({{5000, 0, 0}, 99999, 40, 35, 42, perspective});
        viewport->fitAll();
        expectInView(b);
        if (!perspective) {
            // The box fills 80 % of the width or 78 % of the height, centred.
            const QRectF r = screenRect(b);
            // The tighter direction decides, so the larger ratio is 1. Here the box is about 1087
            // mm wide and 834 mm high on screen. The height needs a distance of 834 / 0.78 = 1069,
            // at which the width reaches only about 95 % of its share.
            EXPECT_NEAR(std::max(r.width() / (0.8 * 640), r.height() / (0.78 * 480)), 1.0, 1e-3);
            EXPECT_NEAR(r.center().x(), 320, 0.5);
            EXPECT_NEAR(r.center().y(), 240, 0.5);
        }
        EXPECT_EQ(viewport->cameraPose().yaw, 40);
    }
}

TEST_F(CameraTest, FramingTheSelectionAndGivenObjects)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = "g";
    ruvo::Entity inner = wt::box("inner", 2000, 0, 0, 100, 100, 100);
    inner.parentId = "g";
    setObjects({wt::box("a", 0, 0, 0, 200, 200, 200), group, inner});

    QStringList messages;
    viewport->messageCallback = [&](const QString& m) { messages << m; };
    const CameraPose before = viewport->cameraPose();
    // With nothing selected the call reports through the message callback instead of throwing, and
    // the pose stays exactly as it was.
    viewport->fitSelected();
    EXPECT_EQ(viewport->cameraPose(), before);
    EXPECT_EQ(messages, QStringList{"請先選取可見的物件、線或面 / Select visible geometry first"});

    viewport->selectObjects({"a"});
    viewport->fitSelected();
    expectInView({{0, 0, 0}, {200, 200, 200}});
    const double distance = viewport->cameraPose().distance;
    EXPECT_GE(distance, 1.0);

    // A group frames its displayed members.
    viewport->zoomToObjects({"g"});
    expectInView({{2000, 0, 0}, {2100, 100, 100}});
    // The middle of box "a" must miss the widget in at least one direction, which shows that the
    // group was framed and not the whole scene.
    EXPECT_FALSE(viewport->projectToScreen({100, 100, 100}).x() > 0
                 && viewport->projectToScreen({100, 100, 100}).x() < 640
                 && viewport->projectToScreen({100, 100, 100}).y() > 0
                 && viewport->projectToScreen({100, 100, 100}).y() < 480);
    // An unknown id is an error here, unlike an empty selection in fitSelected.
    EXPECT_THROW(viewport->zoomToObjects({"missing"}), std::runtime_error);
    const ruvo::Bounds v = viewport->visibleBounds({"g", "a"});
    EXPECT_EQ(v.min.x, 0);
    EXPECT_EQ(v.max.x, 2100);

    // A stale sub-element reference ends in the tool message, the camera stays.
    viewport->selection.items = {{"a", 1, 99}};
    const CameraPose held = viewport->cameraPose();
    viewport->fitSelected();
    EXPECT_EQ(viewport->cameraPose(), held);
    EXPECT_FALSE(viewport->toolState->toolMessage.isEmpty());
}

TEST_F(CameraTest, OrbitTurnsAboutTheSelectionCentre)
{
    setObjects({wt::box("a", 900, 900, 0, 200, 200, 200)});
    viewport->setCameraPose({{0, 0, 0}, 3000, 40, 35, 42, false});
    viewport->orbitByPixels({10, 0});
    // Dragging right lowers the yaw: 10 pixels turn it by 4 degrees, from 40 to 36.
    EXPECT_FLOAT_EQ(viewport->cameraState->cameraYaw, 36.0f);
    viewport->orbitByPixels({0, 10000});
    // Dragging stops at 89.9 degrees either way, a little before the 89.99 of the fixed top view.
    EXPECT_FLOAT_EQ(viewport->cameraState->cameraPitch, 89.9f);
    viewport->orbitByPixels({0, -100000});
    EXPECT_FLOAT_EQ(viewport->cameraState->cameraPitch, -89.9f);
    EXPECT_EQ(viewport->cameraPose().target, (Vec3{0, 0, 0})); // no pivot without a selection

    viewport->setCameraPose({{0, 0, 0}, 3000, 40, 35, 42, false});
    viewport->selectObjects({"a"});
    // The pivot is taken when the drag begins, so the selection has to be in place before this
    // call. It is the centre of the box: (900 + 1100) / 2 = 1000 in x and y, 100 in z.
    viewport->beginNavigation(Qt::MiddleButton);
    ASSERT_TRUE(viewport->cameraState->orbitPivotValid);
    EXPECT_EQ(viewport->cameraState->orbitPivot, (Vec3{1000, 1000, 100}));
    const Vec3 pivot = viewport->cameraState->orbitPivot;
    const double before = ruvo::length(viewport->cameraPose().target - pivot);
    viewport->orbitByPixels({25, 7});
    // The target is carried around the pivot as on a rigid arm: its distance from the pivot holds
    // while its position changes.
    EXPECT_NEAR(ruvo::length(viewport->cameraPose().target - pivot), before, 0.05);
    EXPECT_NE(viewport->cameraPose().target, (Vec3{0, 0, 0}));
    // Framing ends the drag.
    viewport->fitSelected();
    EXPECT_FALSE(viewport->cameraState->orbitPivotValid);
    EXPECT_EQ(viewport->cameraState->navigationButtons, Qt::NoButton);
}

TEST_F(CameraTest, FixedViewAnglesKeepWalkModeAndProjection)
{
    viewport->walkState->walkCollision = false;
    viewport->setWalkMode(true);
    // Unlike setStandardView, the angle calls change only yaw and pitch, so the perspective of
    // walk mode stays on.
    viewport->setTopViewAngle();
    EXPECT_TRUE(viewport->walkState->walkMode);
    EXPECT_TRUE(viewport->cameraState->perspective);
    EXPECT_FLOAT_EQ(viewport->cameraState->cameraPitch, 89.99f);
    viewport->setDefaultViewAngle();
    EXPECT_FLOAT_EQ(viewport->cameraState->cameraYaw, 40.0f);
    EXPECT_FLOAT_EQ(viewport->cameraState->cameraPitch, 35.0f);
    viewport->setWalkMode(false);
}

TEST_F(CameraTest, ThemeColoursAndSpeeds)
{
    viewport->applyTheme(false);
    EXPECT_EQ(viewport->displayState->backgroundColor, QColor("#F1F3F6"));
    EXPECT_EQ(viewport->displayState->edgeColor, QColor("#303743"));
    EXPECT_EQ(viewport->displayState->lineWidth, 1.5);
    // Stored before the theme is applied, since applyTheme reads the settings at that moment.
    QSettings().setValue("viewport/darkBackground", "#102030");
    QSettings().setValue("viewport/lineWidth", 2.5);
    viewport->applyTheme(true);
    EXPECT_TRUE(viewport->displayState->darkTheme);
    EXPECT_EQ(viewport->displayState->backgroundColor, QColor("#102030"));
    EXPECT_EQ(viewport->displayState->edgeColor, QColor("#E5E7EB"));
    EXPECT_EQ(viewport->displayState->lineWidth, 2.5);
    EXPECT_TRUE(wt::colourNear(pixel(frame(), {5, 5}), QColor("#102030"), 2));

    // Speeds are held within 0.1 to 5: 0.01 rises to 0.1 and 9 drops to 5. NaN compares false with
    // both limits, so it needs its own case and becomes 1.
    viewport->setNavigationSpeeds(0.01, std::nan(""), 9);
    EXPECT_EQ(viewport->cameraState->orbitSpeed, 0.1);
    EXPECT_EQ(viewport->cameraState->zoomSpeed, 1.0);
    EXPECT_EQ(viewport->cameraState->panSpeed, 5.0);
    viewport->saveNavigationSpeeds();
    // The settings receive the limited values, not the ones asked for.
    EXPECT_EQ(QSettings().value("camera/orbitSpeed").toDouble(), 0.1);
    EXPECT_EQ(QSettings().value("camera/panSpeed").toDouble(), 5.0);
}

} // namespace
