/*
 * Checks the coordinate frame a view draws in: an origin, an x axis to the right, a y axis up the
 * sheet and a direction towards the viewer, all in model space. drawingViewFrame works these out
 * from the kind of view, its section or angle settings and, when one is named, the placement of a
 * frame object. projectToView and viewDepth then measure points against the frame. A frame object
 * that is missing or of the wrong kind ends in an exception.
 */
#include "drawings/views/view_frame.h"

#include "model/records/drawing_view.h"
#include "model/records/project_data.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ruvo;

namespace {

void expectNear(const Vec3& actual, const Vec3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-12) << what;
}

DrawingView viewOf(int type)
{
    DrawingView view;
    view.type = type;
    return view;
}

} // namespace

TEST(ViewFrame, EachKindLooksFromItsSide)
{
    struct Case {
        const char* name;
        int type;
        int sectionAxis;
        bool reverse;
        Vec3 x, y, direction;
    };
    // One over the square root of two, the size of both parts of a unit vector at 45 degrees.
    const double s = 0.7071067811865476;
    // Reversing an x or y section turns the view about the vertical, so x and direction change
    // sign and z stays up. A z section from below keeps x and flips y and direction instead.
    const Case cases[] = {
        {"top", DrawingTop, 1, false, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"front", DrawingFront, 1, false, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"back", DrawingBack, 1, false, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"right", DrawingRight, 1, false, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"left", DrawingLeft, 1, false, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
        {"section y", DrawingSection, 1, false, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"section y reversed", DrawingSection, 1, true, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"section x", DrawingSection, 0, false, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"section x reversed", DrawingSection, 0, true, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
        {"section z", DrawingSection, 2, false, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"section z from below", DrawingSection, 2, true, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {"iso", DrawingIso, 1, false, {s, s, 0}, {-0.4082482904638631, 0.4082482904638631, 0.816496580927726},
         {0.5773502691896258, -0.5773502691896258, 0.5773502691896258}},
    };
    const ProjectData project;
    for (const Case& c : cases) {
        DrawingView view = viewOf(c.type);
        view.sectionAxis = c.sectionAxis;
        view.sectionReverse = c.reverse;
        const DrawingViewFrame frame = drawingViewFrame(project, view);
        expectNear(frame.origin, {}, c.name);
        expectNear(frame.xAxis, c.x, c.name);
        expectNear(frame.yAxis, c.y, c.name);
        expectNear(frame.direction, c.direction, c.name);
        // x cross y must give the direction, which keeps the frame right-handed. A wrong sign on
        // one axis would mirror the drawing.
        expectNear(cross(frame.xAxis, frame.yAxis), frame.direction, c.name);
    }

    // A custom view at the isometric angles is the isometric view.
    DrawingView custom = viewOf(DrawingCustom);
    // Azimuth 45 and elevation atan(1 / sqrt(2)), about 35.26 degrees, give the direction (1, -1,
    // 1) / sqrt(3).
    custom.azimuth = 45.0;
    custom.elevation = 35.264389682754654;
    const DrawingViewFrame iso = drawingViewFrame(project, viewOf(DrawingIso));
    const DrawingViewFrame same = drawingViewFrame(project, custom);
    expectNear(same.xAxis, iso.xAxis, "custom");
    expectNear(same.yAxis, iso.yAxis, "custom");
    expectNear(same.direction, iso.direction, "custom");
}

TEST(ViewFrame, ProjectsIntoTheDrawingPlane)
{
    const DrawingViewFrame front = drawingViewFrame(ProjectData{}, viewOf(DrawingFront));
    // In the front view x stays 10 and the model's z becomes the sheet's y of 30. The model's y of
    // 20 affects the depth alone.
    const QPointF p = projectToView({10, 20, 30}, front);
    EXPECT_NEAR(p.x(), 10.0, 1e-12);
    EXPECT_NEAR(p.y(), 30.0, 1e-12);
    // The viewer stands at -y, so a smaller y is nearer.
    EXPECT_GT(viewDepth({0, -50, 0}, front), viewDepth({0, 50, 0}, front));
}

TEST(ViewFrame, LabelsHoldBothLanguages)
{
    // The list follows the kind numbers 0 to 7, where Section comes before Left. Numbers outside
    // that range give an empty label, not an error.
    const char* labels[] = {"Top / 頂視", "Front / 正面", "Right / 右面", "Section / 剖面", "Left / 左面",
                            "Back / 背面", "ISO / 等角", "Custom / 自訂角度"};
    for (int kind = 0; kind < 8; ++kind)
        EXPECT_EQ(viewKindLabel(kind), QString::fromUtf8(labels[kind]));
    EXPECT_TRUE(viewKindLabel(8).isEmpty());
    EXPECT_TRUE(viewKindLabel(-1).isEmpty());
}

TEST(ViewFrame, FollowsItsFrameGroup)
{
    ProjectData project;
    Entity group(EntityKind::Group);
    group.id = "cabinet";
    group.position = {1000, 2000, 0};
    group.rotation = {0, 0, 90};
    Entity rectangle(EntityKind::Rectangle);
    rectangle.id = "plate";
    rectangle.position = {0, 500, 0};
    project.objects = {group, rectangle};

    // The cabinet's own front: turned by 90 degrees about z and moved with it.
    DrawingView front = viewOf(DrawingFront);
    front.frameGroupId = "cabinet";
    DrawingViewFrame frame = drawingViewFrame(project, front);
    expectNear(frame.origin, {1000, 2000, 0}, "group origin");
    expectNear(frame.xAxis, {0, 1, 0}, "group x");
    expectNear(frame.yAxis, {0, 0, 1}, "group y");
    expectNear(frame.direction, {1, 0, 0}, "group direction");
    // Less the origin, the point is (0, 600, 720). The turned x axis is (0, 1, 0), so 600 is read
    // from the model's y and 720 from its z.
    const QPointF corner = projectToView({1000, 2600, 720}, frame);
    EXPECT_NEAR(corner.x(), 600.0, 1e-9);
    EXPECT_NEAR(corner.y(), 720.0, 1e-9);

    // A section may be framed by any object, other views only by a group.
    const QString missing = QString::fromUtf8("傢俬群組已移除，請重新選擇出圖來源 / Missing furniture coordinate frame");
    front.frameGroupId = "plate";
    try {
        drawingViewFrame(project, front);
        // Reached when nothing was thrown, so that a silent success does not pass as a refusal.
        ADD_FAILURE() << "a rectangle framed a front view";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), missing);
    }
    DrawingView section = viewOf(DrawingSection);
    section.frameGroupId = "plate";
    frame = drawingViewFrame(project, section);
    expectNear(frame.origin, {0, 500, 0}, "section origin");
    expectNear(frame.direction, {0, -1, 0}, "section direction");

    // A section accepts objects other than groups, but the id must still name one that exists.
    section.frameGroupId = "gone";
    try {
        drawingViewFrame(project, section);
        ADD_FAILURE() << "a missing frame object was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), missing);
    }
}
