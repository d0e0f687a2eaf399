// varno_view's off-screen observation images through the desktop's
// dispatcher: decoded pixels, picks under a pixel, the kept scene and the
// refusals of bad requests.
#include "mcp/tools/observation_cache_holder.h"
#include "mcp/tools/tool_dispatcher.h"
#include "model/document/document.h"
#include "tests/ai/observation/scene_fixtures.h"
#include "tests/support/error_text.h"
#include "viewport/widget/viewport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

using namespace ruvo;
using varno_test::errorOf;

namespace {

// The viewport is built on the document, so the document has to be declared first: it is then
// constructed before the viewport and destroyed after it.
struct Model {
    Document document;
    Viewport viewport{document};
    QString box;

    Model()
    {
        document.add(observation_test::boxSolid("Cabinet", {0, 0, 0}, 600, 560, 720));
        box = document.data().objects[0].id;
    }

    // The request takes the dispatcher's own route. The two callbacks at the end are stubs, one
    // doing nothing and one returning an empty object, as these tests need nothing from them.
    QJsonObject view(const QJsonObject& arguments)
    {
        return varnoMcpAction(document, viewport, "varno_view", arguments, [] {},
                              [](const QString&, const QJsonObject&) { return QJsonObject{}; });
    }
};

// Data that isn't a PNG gives a null image, which then fails the caller's check of the size.
QImage decoded(const QJsonValue& base64)
{
    return QImage::fromData(QByteArray::fromBase64(base64.toString().toLatin1()), "PNG");
}

} // namespace

TEST(McpObservationTool, ShowsTheModelInItsObjectColourAndPicksIt)
{
    Model model;
    // Without an action the request is a capture. The object_id mode paints the object in one flat
    // colour, so a pixel can be compared exactly with the palette in the reply.
    const QJsonObject capture{{"object_ids", QJsonArray{model.box}}, {"view", "front"}, {"mode", "object_id"},
                              {"width", 320}, {"height", 240}};
    const QJsonObject result = model.view(capture);
    const QJsonArray images = result.value("images_png").toArray();
    ASSERT_EQ(images.size(), 1);
    const QImage image = decoded(images[0]);
    ASSERT_EQ(image.size(), QSize(320, 240));
    const QJsonArray rgb = result.value("object_palette")[0].toObject().value("rgb").toArray();
    EXPECT_EQ(result.value("object_palette")[0].toObject().value("object_id"), QJsonValue(model.box));
    // Pixel (160, 120) is the middle of the 320 × 240 image, where the front view shows the
    // cabinet.
    EXPECT_EQ(image.pixel(160, 120), qRgb(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt()));
    EXPECT_NE(image.pixel(1, 1), image.pixel(160, 120)) << "the frame's corner is background";
    // The first capture finds nothing kept and has to build the scene.
    EXPECT_FALSE(result.value("geometry_cache_hit").toBool());

    // The same capture again reuses the scene; a pick under the centre finds the cabinet.
    EXPECT_TRUE(model.view(capture).value("geometry_cache_hit").toBool());
    // A pick repeats the arguments of the capture, so that it describes the same image, and adds
    // the project, revision and observation_id from its reply. Picking with other arguments would
    // ask about a picture the agent never saw.
    QJsonObject pick = capture;
    pick.insert("action", "pick");
    pick.insert("project_id", result.value("project_id"));
    pick.insert("revision", result.value("revision"));
    pick.insert("observation_id", result.value("observation_id"));
    pick.insert("image_index", 0);
    pick.insert("pixel", QJsonArray{160, 120});
    const QJsonObject picked = model.view(pick);
    EXPECT_EQ(picked.value("hit").toObject().value("object_id"), QJsonValue(model.box))
        << QJsonDocument(QJsonObject{{"hit", picked.value("hit")}}).toJson().toStdString();
    pick.insert("pixel", QJsonArray{1, 1});
    const QJsonObject missed = model.view(pick);
    // A miss is reported as an explicit null. If the key were left out, the value would be
    // undefined and isNull() would be false.
    EXPECT_TRUE(missed.value("hit").isNull()) << QJsonDocument(missed).toJson().toStdString();

    // Gray shading draws the model darker than the background where it stands.
    const QImage gray = decoded(model.view({{"object_ids", QJsonArray{model.box}}, {"view", "front"}})
                                    .value("images_png")[0]);
    // No size is given here, so the two pixels refer to the default image: the first must fall on
    // the cabinet and the second on the background.
    EXPECT_NE(gray.pixel(240, 180), gray.pixel(1, 1));
}

TEST(McpObservationTool, RefusesBadRequestsBeforeRendering)
{
    Model model;
    // The list holds the same valid id 25 times, one more than allowed, so the count is what gets
    // refused and not an unknown object.
    QJsonArray many;
    for (int i = 0; i < 25; ++i)
        many.append(model.box);
    // Most rows give one bad argument and leave the rest to the defaults. The width shows three
    // separate refusals: 480.5 isn't whole, 800 is out of range and "480" is text. Size also
    // counts in combination: a 384 × 300 crop at scale 3 would be 1152 × 900, and five views at
    // 768 × 768 are too many although each value is accepted by itself.
    const struct {
        QJsonObject arguments;
        std::string message;
    } cases[] = {
        {{{"action", "look"}}, "Use action capture or pick."},
        {{{"revision", 0}}, "The observation's project or revision changed. Capture again before picking."},
        {{{"pixel", QJsonArray{0, 0}}}, "Use pixel, image_index and observation_id with action pick."},
        {{{"object_ids", many}}, "Observe up to 24 explicit objects at once."},
        {{{"object_ids", QJsonArray{""}}}, "Supply valid object IDs."},
        {{{"object_ids", QJsonArray{"gone"}}}, "A requested object does not exist. Read varno_scene again."},
        {{{"width", 480.5}}, "Use a whole number for topology indices, degrees of curves and regions."},
        {{{"width", 800}}, "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {{{"width", "480"}}, "Missing or invalid number: width"},
        {{{"crop_scale", 2}}, "Use crop_scale with crop_px."},
        {{{"crop_px", QJsonArray{0, 0, 384, 300}}, {"crop_scale", 3}}, "Use a smaller crop or magnification for the observation."},
        {{{"view", "front"}, {"orbit_steps", 3}}, "Choose one of view, views or orbit_steps."},
        {{{"views", QJsonArray{"front"}}, {"yaw_deg", 10}}, "Use yaw_deg and pitch_deg with one view or an orbit."},
        {{{"views", QJsonArray{"front", "side"}}}, "Choose front, back, left, right, top, bottom or iso."},
        {{{"view", "front"}, {"vertical_fov_deg", 50}}, "A focal length or field of view requires perspective projection."},
        {{{"width", 768}, {"height", 768}, {"views", QJsonArray{"front", "back", "left", "right", "top"}}},
         "Request fewer views or a smaller resolution."},
        {{{"mode", "shaded"}}, "Choose gray, wire, normal, depth, silhouette or object_id."},
        {{{"target_mm", QJsonArray{0, 0, 1e300}}}, "AI 回覆的尺寸或位置超出範圍。 / AI returned a size or position out of range."},
    };
    for (const auto& each : cases)
        EXPECT_EQ(errorOf([&] { model.view(each.arguments); }), each.message)
            << QJsonDocument(each.arguments).toJson().toStdString();
    // No scene may have been built and kept for this viewport by a request that was refused.
    EXPECT_FALSE(observationCache(model.viewport));
}

TEST(McpObservationTool, TheScreenshotAndRenderNeedTheVisible3DView)
{
    Model model;
    const QJsonValue project = model.document.data().projectId;
    // The viewport is never shown, so the first two rows fail on visibility. The next two get the
    // revision message instead, so that check comes before the one on the view. For a render the
    // project and revision may both be left out, but a project alone, or a revision sent as a
    // number, is refused. Unknown parameters such as quality are refused too, before the view is
    // checked.
    const struct {
        QJsonObject arguments;
        std::string message;
    } cases[] = {
        {{}, "Switch varno to its visible 3D modelling workspace."},
        {{{"action", "render"}}, "Switch varno to its visible 3D workspace before rendering."},
        {{{"action", "render"}, {"project_id", project}}, "The project or revision changed. Read varno_scene before rendering."},
        {{{"action", "render"}, {"project_id", project}, {"revision", 1}},
         "The project or revision changed. Read varno_scene before rendering."},
        {{{"action", "render"}, {"quality", 1}}, "Unexpected surface parameter: quality"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(errorOf([&] { model.view(each.arguments); }), each.message)
            << QJsonDocument(each.arguments).toJson().toStdString();
}
