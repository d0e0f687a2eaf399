// varno_view's live camera: reading, setting and framing the 3D view's camera.
#include "tests/mcp/desktop_fixture.h"
#include "tests/support/error_text.h"
#include "viewport/widget/viewport_walk_state.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using mcp_test::Desktop;
using varno_test::errorOf;

namespace {

// A reply without a camera gives an empty object here, so the tests fail on their value checks
// instead of stopping in this helper.
QJsonObject cameraOf(const QJsonObject& reply)
{
    return reply.value("camera").toObject();
}

// The boxes stand 5000 mm apart along X, which lets the zoom test tell from the target's X alone
// which of them was framed.
Desktop twoBoxes()
{
    return Desktop({mcp_test::box("Near", {0, 0, 0}), mcp_test::box("Far", {5000, 0, 0})});
}

} // namespace

TEST(McpView, GetCameraNeedsNoRevisionAndReportsTheWalk)
{
    Desktop desktop = twoBoxes();
    // The call carries neither project ID nor revision. Actions that move the camera need both,
    // which is why the other tests build their arguments with desktop.current().
    const QJsonObject reply = desktop.call("varno_view", {{"action", "get_camera"}});
    EXPECT_EQ(reply.value("project_id"), QJsonValue(desktop.document.data().projectId));
    const QJsonObject camera = cameraOf(reply);
    EXPECT_EQ(camera.value("mode"), QJsonValue("modeling"));
    EXPECT_EQ(camera.value("target_mm"), (QJsonArray{300.0, 200.0, 0.0}));
    const ruvo::Vec3 eye = desktop.viewport.orbitEye();
    EXPECT_EQ(camera.value("eye_mm"), (QJsonArray{eye.x, eye.y, eye.z}));
    // QJsonObject returns its keys sorted, so this list has to stay in alphabetical order. It also
    // fixes the full set of fields: a new one in the reply must be added here.
    EXPECT_EQ(camera.keys(), (QStringList{"distance_mm", "eye_mm", "mode", "pitch_deg", "projection", "target_mm",
                                          "vertical_fov_deg", "yaw_deg"}));

    desktop.viewport.walkState->walkCollision = false;
    // A value unlike the 42 degrees seen with the standard views, so the reply can only show it by
    // reading the walk's own setting.
    desktop.viewport.walkState->walkFieldOfView = 75.0;
    desktop.viewport.setWalkMode(true);
    // The checks below mean nothing unless the walk really started, hence an assertion that stops
    // the test.
    ASSERT_TRUE(desktop.viewport.walkState->walkMode);
    // A revision is tolerated when reading the camera, even this arbitrary number, which
    // set_camera would refuse.
    const QJsonObject walking = cameraOf(desktop.call("varno_view", {{"action", "get_camera"}, {"revision", 12}}));
    EXPECT_EQ(walking.value("mode"), QJsonValue("walkthrough"));
    EXPECT_EQ(walking.value("vertical_fov_deg"), QJsonValue(75.0));
    EXPECT_EQ(walking.value("projection"), QJsonValue("perspective"));
    // zoom_factor is a valid name for zoom_to but not here: the accepted parameters depend on the
    // action.
    EXPECT_EQ(errorOf([&] { desktop.call("varno_view", {{"action", "get_camera"}, {"zoom_factor", 2}}); }),
              "Unexpected surface parameter: zoom_factor");
}

TEST(McpView, SetCameraAppliesStandardViewsAndPoseValues)
{
    Desktop desktop = twoBoxes();
    // A standard view sets both angles in one go; iso means yaw 40 and pitch 35.
    const QJsonObject iso = cameraOf(desktop.call("varno_view", desktop.current({{"action", "set_camera"}, {"view", "iso"}})));
    EXPECT_EQ(iso.value("yaw_deg"), QJsonValue(40.0));
    EXPECT_EQ(iso.value("pitch_deg"), QJsonValue(35.0));
    EXPECT_EQ(iso.value("vertical_fov_deg"), QJsonValue(42.0));
    EXPECT_EQ(iso.value("projection"), QJsonValue("orthographic"));

    // A view and a projection may be combined in one call, and both take effect.
    const QJsonObject front = cameraOf(desktop.call(
        "varno_view", desktop.current({{"action", "set_camera"}, {"view", "front"}, {"projection", "perspective"}})));
    EXPECT_EQ(front.value("yaw_deg"), QJsonValue(0.0));
    EXPECT_EQ(front.value("pitch_deg"), QJsonValue(0.0));
    EXPECT_EQ(front.value("projection"), QJsonValue("perspective"));

    // Pose values are held in single precision, and the reply shows them so.
    const QJsonObject posed = cameraOf(desktop.call(
        "varno_view", desktop.current({{"action", "set_camera"}, {"yaw_deg", 33.3}, {"pitch_deg", 89.99},
                                       {"distance_mm", 2500}, {"vertical_fov_deg", 60},
                                       {"target_mm", QJsonArray{10, 20, 30}}})));
    // 33.3 has no exact binary form, and the float nearest to it widens to 33.29999923706055. A
    // comparison with the double 33.3 would fail, so the expected value takes the same detour
    // through float.
    EXPECT_EQ(posed.value("yaw_deg").toDouble(), static_cast<double>(33.3f));
    EXPECT_EQ(posed.value("yaw_deg").toDouble(), 33.29999923706055);
    EXPECT_EQ(posed.value("pitch_deg").toDouble(), static_cast<double>(89.99f));
    // 2500, 60 and the target's coordinates are exact in single precision and can be compared
    // directly.
    EXPECT_EQ(posed.value("distance_mm"), QJsonValue(2500.0));
    EXPECT_EQ(posed.value("vertical_fov_deg"), QJsonValue(60.0));
    EXPECT_EQ(posed.value("target_mm"), (QJsonArray{10.0, 20.0, 30.0}));
    // This call named no projection, so the perspective chosen by the call before it stays in
    // force.
    EXPECT_EQ(posed.value("projection"), QJsonValue("perspective"));
    // The camera is no part of the model.
    EXPECT_EQ(desktop.document.undoIndex(), 0u);
}

// All rows run against one desktop in walk mode, so each refusal has to leave the state untouched
// for the next row as well as for its own checks.
TEST(McpView, RefusedCallsChangeNeitherCameraNorWalk)
{
    Desktop desktop = twoBoxes();
    desktop.viewport.walkState->walkCollision = false;
    desktop.viewport.setWalkMode(true);
    const ruvo::CameraPose before = desktop.viewport.cameraPose();
    // The project and revision are the current ones, but the revision is sent as a number. It is
    // refused all the same, since revisions are text.
    const QJsonObject stale{{"action", "set_camera"}, {"view", "top"},
                            {"project_id", desktop.document.data().projectId},
                            {"revision", static_cast<double>(desktop.document.revision())}};
    // Where a row mixes good and bad settings, as with the view "top" and pitch 90, the good one
    // must not be applied before the bad one is found. Pitch stops short of 90: the test above
    // sets 89.99. A number for the view gets the same message as an unknown name.
    const struct {
        QJsonObject arguments;
        const char* error;
    } cases[] = {
        {stale, "The open project or revision changed. Read varno_scene again."},
        {{{"action", "zoom_to"}}, "The open project or revision changed. Read varno_scene again."},
        {desktop.current({{"action", "set_camera"}}), "Specify a standard view or camera setting."},
        {desktop.current({{"action", "set_camera"}, {"view", "Top"}}), "Choose front, back, left, right, top, bottom or iso."},
        {desktop.current({{"action", "set_camera"}, {"view", 1}}), "Choose front, back, left, right, top, bottom or iso."},
        {desktop.current({{"action", "set_camera"}, {"projection", "fisheye"}}),
         "Choose orthographic or perspective projection."},
        {desktop.current({{"action", "set_camera"}, {"view", "top"}, {"pitch_deg", 90}}),
         "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {desktop.current({{"action", "set_camera"}, {"yaw_deg", "10"}}), "Missing or invalid number: yaw_deg"},
        {desktop.current({{"action", "set_camera"}, {"target_mm", QJsonArray{1, 2}}}),
         "AI 回覆的座標或尺寸不完整。 / AI returned an incomplete coordinate or size."},
        {desktop.current({{"action", "set_camera"}, {"focal_length_mm", 35}}),
         "Unexpected surface parameter: focal_length_mm"},
        {desktop.current({{"action", "set_camera"}, {"ortho_height_mm", 35}}),
         "Unexpected surface parameter: ortho_height_mm"},
        {desktop.current({{"action", "zoom_to"}, {"zoom_factor", 200}}),
         "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {desktop.current({{"action", "zoom_to"}, {"object_ids", QJsonArray{"missing"}}}),
         "Object IDs must be distinct and present in varno_scene."},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(errorOf([&] { desktop.call("varno_view", each.arguments); }), each.error)
            << QJsonDocument(each.arguments).toJson().toStdString();
        // Checked after each row, so a call that ended the walk or moved the camera before failing
        // is caught at the row that did it.
        EXPECT_TRUE(desktop.viewport.walkState->walkMode);
        EXPECT_EQ(desktop.viewport.cameraPose(), before);
    }
    // A call past its checks ends the walk.
    desktop.call("varno_view", desktop.current({{"action", "set_camera"}, {"yaw_deg", 10}}));
    EXPECT_FALSE(desktop.viewport.walkState->walkMode);
}

TEST(McpView, ZoomToFramesObjectsTheSelectionOrTheScene)
{
    Desktop desktop = twoBoxes();
    const QString near = desktop.id(0);
    const auto target = [&](const QJsonObject& reply) { return cameraOf(reply).value("target_mm").toArray(); };

    // Explicit IDs are used here while nothing has been selected yet, so the target can only come
    // from the list.
    const QJsonArray onNear = target(desktop.call("varno_view", desktop.current({{"action", "zoom_to"}, {"object_ids", QJsonArray{near}}})));
    EXPECT_LT(onNear.at(0).toDouble(), 1000.0);
    // Without ids: the selection, and the whole scene when nothing is selected.
    desktop.viewport.selectObjects({desktop.id(1)});
    const QJsonArray onSelection = target(desktop.call("varno_view", desktop.current({{"action", "zoom_to"}})));
    // Only the far box lies beyond X 4000; framing both would put the target near the middle.
    EXPECT_GT(onSelection.at(0).toDouble(), 4000.0);
    desktop.viewport.selectObjects({});
    const QJsonArray onAll = target(desktop.call("varno_view", desktop.current({{"action", "zoom_to"}})));
    // With both boxes in view the target falls about halfway between them. The tolerance of 300 is
    // still far from the position of either box alone.
    EXPECT_NEAR(onAll.at(0).toDouble(), 2550.0, 300.0);
    // An empty list is not an error for zoom_to; it acts as if no IDs were given, which with an
    // empty selection means the whole scene.
    const QJsonArray onEmptyList = target(desktop.call("varno_view", desktop.current({{"action", "zoom_to"}, {"object_ids", QJsonArray{}}})));
    EXPECT_EQ(onEmptyList, onAll);

    // A factor alone moves closer without framing.
    const double distance = desktop.viewport.cameraPose().distance;
    const QJsonObject closer = cameraOf(desktop.call("varno_view", desktop.current({{"action", "zoom_to"}, {"zoom_factor", 2}})));
    EXPECT_EQ(closer.value("target_mm").toArray(), onAll);
    // A factor of 2 halves the distance. The comparison is made in float because the pose is held
    // in single precision.
    EXPECT_FLOAT_EQ(closer.value("distance_mm").toDouble(), distance / 2);

    // The distance stays within 1 mm to 10 km.
    const struct {
        double from;
        double factor;
        double to;
    } clamps[] = {{200000.0, 0.01, 10000000.0}, {50.0, 100.0, 1.0}};
    // The new distance is the old one divided by the factor, then limited: 200000 / 0.01 would be
    // 20000000 and is cut to 10000000, while 50 / 100 would be 0.5 and is raised to 1.
    for (const auto& each : clamps) {
        ruvo::CameraPose pose = desktop.viewport.cameraPose();
        pose.distance = each.from;
        // The starting distance is put straight into the viewport, so each row begins from a known
        // value and not from the result of the previous zoom.
        desktop.viewport.setCameraPose(pose);
        const QJsonObject reply = desktop.call("varno_view", desktop.current({{"action", "zoom_to"}, {"zoom_factor", each.factor}}));
        EXPECT_EQ(cameraOf(reply).value("distance_mm"), QJsonValue(each.to));
    }
}

// The two failures come at different stages. Hidden objects named by ID are refused while the walk
// is still on; an empty scene is only noticed once the walk has ended.
TEST(McpView, ZoomToRefusesInvisibleObjectsBeforeAndAnEmptySceneAfterLeavingTheWalk)
{
    Desktop desktop = twoBoxes();
    desktop.document.edit(desktop.id(0), [](ruvo::Entity& entity) { entity.visible = false; }, "Hide");
    // The edit went to the document directly, so the viewport is brought up to date before it is
    // asked to frame anything.
    desktop.viewport.syncDocument();
    desktop.viewport.walkState->walkCollision = false;
    desktop.viewport.setWalkMode(true);
    // The ID exists and therefore passes the ID check; what stops the call is that the object is
    // hidden.
    EXPECT_EQ(errorOf([&] {
                  desktop.call("varno_view", desktop.current({{"action", "zoom_to"}, {"object_ids", QJsonArray{desktop.id(0)}}}));
              }),
              "Select visible geometry");
    EXPECT_TRUE(desktop.viewport.walkState->walkMode);

    Desktop empty;
    empty.viewport.walkState->walkCollision = false;
    empty.viewport.setWalkMode(true);
    EXPECT_EQ(errorOf([&] { empty.call("varno_view", empty.current({{"action", "zoom_to"}})); }), "Empty scene");
    // The call failed, yet the walk is over. Code that relies on a refused call changing nothing
    // must not count this case in.
    EXPECT_FALSE(empty.viewport.walkState->walkMode);
}
