// Path-traced images of the view, the triangle snapshot they trace and the
// frame they are traced with, on a real shown viewport; no image while a
// render light is dragged with the mouse.
#include "model/document/cad_task.h"
#include "model/records/render_settings.h"
#include "render/path_tracer/path_records.h"
#include "tests/support/daylight_sky.h"
#include "tests/support/disk_limits.h"
#include "tests/support/wait_until.h"
#include "tests/viewport/viewport_test_support.h"
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/gl_driver.h"
#include "viewport/widget/path_image_tone.h"
#include "viewport/widget/path_jobs.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_surface_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "widget_test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QThread>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <future>
#include <cstring>
#include <limits>

namespace {

using varno::render::DxrFrame;
using varno::render::PathOptions;

ruvo::RenderMaterial glass()
{
    // The 0.9 transmission is read back from triangle 12 of the image snapshot, the first triangle
    // of the second box, so changing it here means changing that expectation too.
    ruvo::RenderMaterial m;
    m.name = "Clear glass";
    m.tint = QColor(230, 240, 255);
    m.transmission = 0.9;
    return m;
}

ruvo::RenderMaterial painted(QColor colour)
{
    // Roughness 0.8 and the red of the tint are expected again in the first triangle record, the
    // tint after conversion from sRGB to linear.
    ruvo::RenderMaterial m;
    m.name = "Paint";
    m.tint = colour;
    m.roughness = 0.8;
    return m;
}

class PathRenderTest : public wt::ViewportTest {
protected:
    // Two 100 mm boxes side by side, the second of glass; `settings` stored as
    // the project's render configuration.
    void setScene(varno::render::Settings settings, std::vector<ruvo::Entity> extra = {})
    {
        // The order of insertion matters to the tests. Object 0 is the painted box and gives
        // triangles 0 to 11, object 1 is the glass one and gives 12 to 23; extras follow, so the
        // indices 0 and 1 used in later commits keep their meaning.
        ruvo::ProjectData project;
        project.projectId = "path-render";
        project.objects.push_back(wt::box("wood", 0, 0, 0));
        project.objects.push_back(wt::box("pane", 300, 0, 0));
        project.objects[0].renderMaterial = "paint";
        project.objects[1].renderMaterial = "glass";
        for (ruvo::Entity& e : extra)
            project.objects.push_back(std::move(e));
        project.renderMaterials.insert("paint", painted(QColor(200, 40, 40)));
        project.renderMaterials.insert("glass", glass());
        // The settings travel inside the project as JSON, so they have to be written before the
        // reset, which moves the project away and leaves nothing here to change afterwards.
        project.renderConfiguration = ruvo::renderSettingsToJson(settings, false);
        document->reset(std::move(project));
        viewport->syncDocument();
        viewport->analyzeRenderScene();
        // The target is the middle of the pair: the boxes span x from 0 to 400 and y and z from 0
        // to 100. The view axis therefore passes through the gap between them and not through
        // either box.
        lookFront({200, 50, 50}, 800);
    }

    static varno::render::Settings noGround()
    {
        // A ground adds two triangles of its own to a snapshot. Without it the counts come from
        // the boxes alone, 12 triangles for each.
        varno::render::Settings s;
        s.ground = false;
        return s;
    }

    PathOptions options(int width, int height, std::uint32_t samples = 2) const
    {
        // Two samples and depth 3 lie inside the limits of the processor tracer; the test of bad
        // requests goes beyond them with 64 samples and with depth 7. Fields not set here keep the
        // defaults of PathOptions.
        PathOptions o;
        o.width = width;
        o.height = height;
        o.samples = samples;
        o.maxDepth = 3;
        return o;
    }

    QImage render(const PathOptions& o, std::function<void()> tick = {})
    {
        // The fixture's own flag is passed, so a tick callback or the test body can stop the
        // render by setting it. No progress callback is given; a test that wants the percentages
        // calls renderPathImage itself.
        return viewport->renderPathImage(o, cancel, {}, tick);
    }

    // Nothing in the fixture clears this flag again, so a test that sets it does so as its last
    // render. Each test gets a new fixture and starts with false.
    std::atomic<bool> cancel{false};
};

TEST_F(PathRenderTest, GlassIsTracedOnlyInImagesAndAnUnchangedModelKeepsItsSnapshot)
{
    setScene(noGround());
    // The first argument chooses between the snapshot for interactive frames (false) and the one
    // for images (true). Then come the byte budget, here 64 MiB, the texture side in pixels, and
    // whether vertex normals are wanted.
    const auto frameScene = viewport->snapshotDxrScene(false, 64u << 20, 256, false);
    const auto imageScene = viewport->snapshotDxrScene(true, 64u << 20, 256, false);
    ASSERT_TRUE(frameScene && imageScene) << viewport->rayTracingError().toStdString();
    // A box has six faces of two triangles. The frame snapshot holds the painted box only, 12
    // triangles, and the image snapshot holds both boxes, 24.
    EXPECT_EQ(frameScene->triangleCount(), 12u);
    EXPECT_EQ(imageScene->triangleCount(), 24u);
    EXPECT_EQ(imageScene->triangles.size(), 24u);
    // Word 0 of the texel array is there even when no texture is used. That is why a texture index
    // of 0 in a triangle can mean that it has none.
    EXPECT_EQ(imageScene->texels, std::vector<std::uint32_t>{0});
    // The paint is the first object's tint, linear; the glass carries its transmission.
    EXPECT_NEAR(imageScene->triangles[0].tint[0], varno::render::srgbToLinear(200.0f / 255.0f), 1e-5);
    EXPECT_NEAR(imageScene->triangles[0].roughness, 0.8f, 1e-6);
    EXPECT_NEAR(imageScene->triangles[12].transmission, 0.9f, 1e-6);

    // Moving the camera does not rebuild; changing the model does.
    lookFront({0, 0, 0}, 3000);
    // This compares the shared pointers, not the contents: the same arguments and an unchanged
    // model have to return the very same snapshot object. A rebuilt scene with equal triangles
    // would fail here.
    EXPECT_EQ(viewport->snapshotDxrScene(true, 64u << 20, 256, false), imageScene);
    document->commit("Move", [](ruvo::ProjectData& p) { p.objects[0].position.x = -500; });
    viewport->syncDocument();
    const auto moved = viewport->snapshotDxrScene(true, 64u << 20, 256, false);
    ASSERT_TRUE(moved);
    EXPECT_NE(moved, imageScene);
    float minX = 1e9f;
    // Positions are packed as x, y, z, so a step of three from index 0 visits the x values alone.
    // The moved box now starts at -500 and the glass one still at 300, which makes -500 the
    // smallest.
    for (std::size_t i = 0; i < moved->positions.size(); i += 3)
        minX = std::min(minX, moved->positions[i]);
    EXPECT_FLOAT_EQ(minX, -500.0f);
}

TEST_F(PathRenderTest, GroundAloneGivesTwoTrianglesAndBudgetsRefuseWithTheirTexts)
{
    varno::render::Settings settings;
    settings.ground = true;
    setScene(settings);
    // Resetting with a bare list of entities empties the model but leaves the render settings in
    // force. The same empty list gives two ground triangles here and a refusal below, where the
    // ground was switched off first.
    document->reset(std::vector<ruvo::Entity>{});
    viewport->syncDocument();
    const auto ground = viewport->snapshotDxrScene(true, 64u << 20, 256, false);
    ASSERT_TRUE(ground) << viewport->rayTracingError().toStdString();
    EXPECT_EQ(ground->triangleCount(), 2u);

    setScene(noGround());
    document->reset(std::vector<ruvo::Entity>{});
    viewport->syncDocument();
    EXPECT_FALSE(viewport->snapshotDxrScene(true, 64u << 20, 256, false));
    EXPECT_EQ(viewport->rayTracingError(), "No visible model triangles for ray tracing");

    setScene(noGround());
    // 24 triangles of 132 bytes need more than 3,000 bytes once a sixth goes to texels.
    EXPECT_FALSE(viewport->snapshotDxrScene(true, 3000, 256, false));
    // Of 3,000 bytes, 500 are set aside for texels. The remaining 2,500 hold 18 records of 132
    // bytes, fewer than the 24 needed, and the snapshot is refused as a whole, not cut short.
    EXPECT_EQ(viewport->rayTracingError(), "DXR model exceeds the current buffer budget");
}

TEST_F(PathRenderTest, TexturesArePackedOnceAndDroppedWhenOverTheirBudget)
{
    setScene(noGround());
    document->commit("Tiles", [](ruvo::ProjectData& p) {
        p.renderMaterials["paint"].albedo = "builtin:subway";
        p.objects[1].renderMaterial = "paint"; // both boxes share the texture
    });
    viewport->syncDocument();
    const auto scene = viewport->snapshotDxrScene(true, 64u << 20, 64, false);
    ASSERT_TRUE(scene) << viewport->rayTracingError().toStdString();
    // The array is the reserved word 0, then width and height, then 64 x 64 pixels of one word
    // each: 4,099 words. A second copy for the second box would add another 4,098. The first pixel
    // is therefore word 3.
    ASSERT_EQ(scene->texels.size(), 1u + 2 + 64 * 64);
    EXPECT_EQ(scene->texels[1], 64u);
    EXPECT_EQ(scene->texels[2], 64u);
    // A texture is referred to by the word at which its width stands. The only one here starts at
    // word 1, so the triangles of both boxes have to carry 1.
    for (const varno::render::DxrTriangle& t : scene->triangles)
        EXPECT_EQ(t.albedoTexture, 1);
    EXPECT_TRUE(varno::render::validTextureReferences(*scene));
    // Opaque texels, bytes R, G, B, A in memory order.
    EXPECT_EQ(scene->texels[3] >> 24, 255u);

    // A sixth of 90,000 bytes holds no 64 x 64 texture: it is left out, the model is not.
    const auto tight = viewport->snapshotDxrScene(true, 90'000, 64, false);
    // The numbers behind this case: a sixth is 15,000 bytes, while the pixels alone take 64 x 64 x
    // 4 = 16,384. The other 75,000 bytes have room for 568 triangles of 132 bytes, so the 24 of
    // the model still fit.
    ASSERT_TRUE(tight) << viewport->rayTracingError().toStdString();
    EXPECT_EQ(tight->texels, std::vector<std::uint32_t>{0});
    EXPECT_EQ(tight->triangleCount(), 24u);
    EXPECT_EQ(tight->triangles[0].albedoTexture, 0);
}

// Every field of the scene, byte for byte.
::testing::AssertionResult sameScene(const varno::render::DxrScene& a, const varno::render::DxrScene& b)
{
    if (a.positions != b.positions)
        return ::testing::AssertionFailure() << "positions differ (" << a.positions.size() << " / " << b.positions.size() << ")";
    if (a.normals != b.normals)
        return ::testing::AssertionFailure() << "normals differ";
    if (a.texels != b.texels)
        return ::testing::AssertionFailure() << "texels differ";
    // The sizes are compared first because the memcmp takes its length from the first scene alone;
    // with a shorter second array it would read past the end. Comparing bits also tells apart
    // values that compare equal as floats, such as 0 and -0.
    if (a.triangles.size() != b.triangles.size()
        || std::memcmp(a.triangles.data(), b.triangles.data(), a.triangles.size() * sizeof(varno::render::DxrTriangle)) != 0)
        return ::testing::AssertionFailure() << "triangle records differ";
    return ::testing::AssertionSuccess();
}

// The snapshot of a busy view, or the text it failed with.
struct SnapshotOutcome {
    // One of the two members is filled: a scene with an empty text, or a null scene with the
    // reason. The reason comes from the viewport's error text or from a caught exception.
    std::shared_ptr<const varno::render::DxrScene> scene;
    std::string error;
};

TEST_F(PathRenderTest, TheSnapshotIsTheSameOnOneAndOnAllThreads)
{
    // Hundreds of boxes with materials, textures, per-face colours and
    // materials, glass, a polygon mesh with normals and projected texture
    // coordinates, a section through two objects and a copy preview that
    // rotates three of them: enough work for every thread to take a part.
    varno::render::Settings settings;
    settings.ground = true;
    setScene(settings);
    document->commit("Busy", [](ruvo::ProjectData& p) {
        p.renderMaterials["paint"].albedo = "builtin:subway";
        p.renderMaterials["paint"].angle = 30;
        ruvo::RenderMaterial tile = painted(QColor(40, 160, 90));
        tile.roughnessMap = "builtin:subway";
        tile.width = 250;
        tile.offsetU = 0.25;
        p.renderMaterials.insert("tile", tile);
        // The boxes stand on a grid of 30 columns and 20 rows, 150 mm apart; the division i / 30
        // is an integer one and gives the row. The rules for materials overlap on purpose of
        // coverage: box 21 is divisible by 3 and by 7 and gets the paint, and box 143 gets both
        // face colours and face materials.
        for (int i = 0; i < 600; ++i) {
            ruvo::Entity e = wt::box(QStringLiteral("box-%1").arg(i), i % 30 * 150.0, i / 30 * 150.0, 200, 100, 100,
                                     60 + i % 5 * 20, QColor(100 + i % 150, 80, 200 - i % 90));
            if (i % 3 == 0)
                e.renderMaterial = "paint";
            else if (i % 7 == 0)
                e.renderMaterial = "glass";
            if (i % 11 == 0)
                e.faceColors = {{1, QColor(20, 20, 220)}, {3, QColor(20, 220, 20)}};
            if (i % 13 == 0)
                e.renderFaceMaterials = {{2, "tile"}, {4, "glass"}};
            p.objects.push_back(e);
        }
        // The grid has 24 x 24 squares of two triangles, 1,152 in all. That count returns in the
        // lower bound below, doubled because the preview also shows a copy of the grid.
        ruvo::Entity grid = vt::polygonMesh("grid", vt::squareGrid(24, 40.0), {-1200, -300, 0});
        grid.renderMaterial = "tile";
        grid.rotation = {0, 0, 20};
        p.objects.push_back(grid);
    });
    viewport->syncDocument();
    ruvo::SectionSettings cut;
    cut.enabled = true;
    cut.axis = 2;
    cut.offset = 35;
    cut.targetId = "box-44";
    viewport->setSection(cut);
    // The preview is written straight into the viewport's state, with no tool or mouse involved.
    // It includes box-44, which is also the target of the section, so cutting and copying meet in
    // one object.
    ruvo::TransformPreview& preview = viewport->transformState->transformPreview;
    preview.active = true;
    preview.copy = true;
    preview.ids = {"box-3", "box-44", "grid"};
    gp_Trsf turn;
    turn.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 0.5);
    // SetRotation defines the whole transform, including its translation, so the offset has to be
    // put in afterwards; in the other order it would be lost.
    turn.SetTranslationPart(gp_Vec(40, 900, 10));
    preview.transform = gp_GTrsf(turn);

    // This pool is shared by the whole process. Its thread limit is remembered here and put back
    // after each snapshot, or later work in the same run would go on with the limit chosen for the
    // comparison.
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    const auto snapshot = [&](int poolThreads, bool full, std::uint64_t budget, bool meshNormals) {
        pool.setMaxThreadCount(poolThreads);
        // The kept snapshots are dropped before each run. Otherwise the second run could be handed
        // the scene the first one built, and the comparison would hold a scene against itself.
        for (ruvo::DxrSceneSlot& slot : viewport->pathState->sceneSlots)
            slot = {};
        SnapshotOutcome outcome;
        // A failed snapshot can show in two ways, as a null scene with the viewport's error text
        // or as an exception. Both end up in the outcome, and catching here lets the thread limit
        // be restored below.
        try {
            outcome.scene = viewport->snapshotDxrScene(full, budget, 64, meshNormals);
            if (!outcome.scene)
                outcome.error = viewport->rayTracingError().toStdString();
        } catch (const std::exception& e) {
            outcome.error = e.what();
        }
        pool.setMaxThreadCount(threads);
        return outcome;
    };
    const auto compare = [&](bool full, std::uint64_t budget, bool meshNormals, const char* expectedError) {
        const SnapshotOutcome one = snapshot(1, full, budget, meshNormals);
        // At least four threads are asked for, so the second run is spread over several threads on
        // a machine with fewer cores too.
        const SnapshotOutcome all = snapshot(std::max(threads, 4), full, budget, meshNormals);
        EXPECT_EQ(one.error, expectedError);
        EXPECT_EQ(all.error, expectedError);
        // When a failure is expected both scenes are null and the two texts checked above are the
        // whole comparison. The scene returned is the one built on a single thread, null after a
        // failure, so callers that need it assert it first.
        if (one.scene && all.scene)
            EXPECT_TRUE(sameScene(*one.scene, *all.scene));
        return one.scene;
    };

    const auto image = compare(true, 256u << 20, true, "");
    // The bound is 7,200 + 2,304 = 9,504 triangles. It is deliberately a lower one, as the copied
    // boxes, the cut faces, the first two boxes and the ground come on top.
    ASSERT_TRUE(image);
    // 600 boxes, 3 of them copied, a grid of 1,152 triangles copied, cut faces and the ground.
    EXPECT_GT(image->triangleCount(), 600u * 12 + 1152 * 2);
    // With normals requested there is one for each vertex, so the arrays match in length; without
    // the request, as in the frame snapshot below, the array stays empty.
    EXPECT_EQ(image->normals.size(), image->positions.size());
    const auto frame = compare(false, 256u << 20, false, "");
    ASSERT_TRUE(frame);
    EXPECT_LT(frame->triangleCount(), image->triangleCount()); // no glass
    EXPECT_TRUE(frame->normals.empty());

    // The cut faces outnumber the faces they replace: a budget of one triangle
    // fewer than the objects give passes the pre-count and fills up in the
    // last object (the ground comes after the objects).
    const std::uint64_t fewer = image->triangleCount() - 3;
    // A triangle with normals takes 168 bytes: the 132 of before and 36 for three normals of three
    // floats. Multiplying by 6/5 makes up for the sixth that goes to texels. For 10 triangles,
    // 1,680 bytes become 2,016, and taking off 336 leaves 1,680 again. The loop condition states
    // what the budget must satisfy.
    std::uint64_t tight = fewer * 168 * 6 / 5;
    while ((tight - tight / 6) / 168 < fewer)
        ++tight;
    compare(true, tight, true, "DXR section or preview exceeds the current buffer budget");

    // Face ranges holding more triangles than the object's vertices (a face
    // listed twice) are written whole, on any number of threads.
    auto& objects = viewport->sceneRenderer.objects;
    // This changes the renderer's own mesh and not the document, so no sync may come between here
    // and the snapshots, and the doubled face stays in place for the checks that follow.
    ruvo::Mesh& listedTwice = objects.at(10).mesh;
    listedTwice.faceRanges.push_back(listedTwice.faceRanges.front());
    const auto twice = compare(true, 256u << 20, true, "");
    ASSERT_TRUE(twice);
    // The count of a range is in indices, three to a triangle: a box face of two triangles has a
    // count of 6, and listing it twice adds two triangles to the scene.
    EXPECT_EQ(twice->triangleCount(), image->triangleCount() + listedTwice.faceRanges.front().count / 3);

    // A fault in any object's part fails the whole snapshot, on any number of threads.
    objects.at(500).mesh.vertices.at(7).position[2] = std::numeric_limits<float>::quiet_NaN();
    // The two faults sit in objects far apart and are of different kinds, NaN in one and infinity
    // in the other. Whichever part of the work meets a fault first, the text has to be the same.
    objects.at(300).mesh.vertices.at(30).position[0] = std::numeric_limits<float>::infinity();
    compare(true, 256u << 20, true, "Model contains non-finite DXR triangle coordinates");
}

TEST_F(PathRenderTest, FrameOfAProcessorImage)
{
    // The 128 MiB set here must not reach the frame: the budget expected below is 1,073,741,824
    // bytes, which is 1 GiB.
    varno::render::Settings settings = noGround();
    settings.gpuBudgetMiB = 128;
    settings.sunEnabled = false;
    settings.sunTemperature = 8250;
    setScene(settings);
    document->commit("Lights", [](ruvo::ProjectData& p) {
        // The lights stand at x = 0, 100, 200 and 300, so the x value identifies a light in the
        // frame; the second one alone is a spot.
        for (int i = 0; i < 4; ++i) {
            ruvo::RenderLight light;
            light.id = QStringLiteral("light-%1").arg(i);
            light.position = {100.0 * i, 0, 500};
            light.spot = i == 1;
            p.renderLights.push_back(light);
        }
    });
    viewport->analyzeRenderScene();
    DxrFrame frame;
    ASSERT_TRUE(viewport->preparePathFrame(frame, QSize(64, 48), false, QSize()))
        << viewport->rayTracingError().toStdString();
    EXPECT_EQ(frame.gpuBufferBudget, 1'073'741'824u);
    EXPECT_EQ(frame.constants.width, 64u);
    EXPECT_EQ(frame.constants.height, 48u);
    // No sun: no sun radiance, while its colour still holds the tint (midway from 6500 K to 10000 K).
    EXPECT_EQ(frame.constants.sunRadiance[0], 0.0f);
    // 8250 K lies 1,750 K above 6500 K, half of the 3,500 K step. Red is thus halfway between 1
    // and 0.68, which is 0.84, and green halfway between 1 and 0.80, which is 0.90.
    EXPECT_NEAR(frame.constants.sunColour[0], 0.84f, 1e-5);
    EXPECT_NEAR(frame.constants.sunColour[1], 0.90f, 1e-5);
    EXPECT_NEAR(frame.constants.sunColour[2], 1.00f, 1e-5);
    ASSERT_EQ(frame.localLights.size(), 4u);
    EXPECT_EQ(frame.constants.localLightCount, 4u);
    // All four lights reach the list and the count, while the number used for reflections stops at
    // three.
    EXPECT_EQ(frame.constants.reflectionLocalLights, 3u);
    EXPECT_EQ(frame.constants.lightPositionRange[2][0], 200.0f);
    // The cone is stored as a cosine: the spot gets that of 30 degrees, the default angle since
    // none is set above. The other lights get -1, the cosine of 180 degrees, so that no direction
    // falls outside their cone.
    EXPECT_NEAR(frame.localLights[1].outerCone, std::cos(30.0 * M_PI / 180.0), 1e-6);
    EXPECT_EQ(frame.localLights[0].outerCone, -1.0f);
}

TEST_F(PathRenderTest, BadRequestsFailWithTheirTextsAndNoImage)
{
    setScene(noGround());
    struct Case {
        PathOptions options;
        const char* message;
    };
    PathOptions gpu = options(32, 32);
    gpu.dxr = true;
    PathOptions many = options(32, 32, 64);
    PathOptions deep = options(32, 32);
    deep.maxDepth = 7;
    // 15 and 4097 are the first sizes outside the range, one tested on the width and one on the
    // height. The cases after them use a valid size, so that the size check does not hide the
    // refusal being tested.
    const Case cases[] = {{options(15, 100), "Path tracing output must be between 16 and 4096 pixels per side"},
                          {options(100, 4097), "Path tracing output must be between 16 and 4096 pixels per side"},
                          {options(0, 0), "Path tracing output must be between 16 and 4096 pixels per side"},
                          {gpu, "This device does not support DXR 1.1. Choose CPU path tracing."},
                          {many, "Path tracing quality exceeds the selected device's limits"},
                          {deep, "Path tracing quality exceeds the selected device's limits"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(render(c.options).isNull()) << c.message;
        EXPECT_EQ(viewport->lastRenderError(), c.message);
        // The whole status object is compared, so a failed request may carry nothing beyond these
        // two entries, such as a size left from an earlier render.
        EXPECT_EQ(viewport->pathRenderStatus(), (QJsonObject{{"status", "failed"}, {"error", c.message}}));
    }
    // This comes last because the flag stays set for the rest of the test. A render that starts
    // with it set ends as cancelled, a status of its own and not a failure.
    cancel = true;
    EXPECT_TRUE(render(options(32, 32)).isNull());
    EXPECT_EQ(viewport->pathRenderStatus(), (QJsonObject{{"status", "cancelled"}, {"error", "Path tracing cancelled"}}));
}

// A render light held by the mouse is not yet in the project: no image is
// traced until the drag is let go of.
class PathRenderInputTest : public wt::ViewportInput<PathRenderTest> {};

TEST_F(PathRenderInputTest, ALightDragUnderWayRefusesTheImageUntilItEnds)
{
    setScene(noGround());
    ruvo::RenderLight lamp;
    lamp.id = QStringLiteral("lamp");
    lamp.position = {200, 50, 400};
    document->commit(QStringLiteral("Add light"),
                     [&lamp](ruvo::ProjectData& project) { project.renderLights.push_back(lamp); });
    viewport->setSnappingEnabled(false);
    viewport->grabFramebuffer();
    // The pointer positions are worked out once, before any drag: one on the lamp and one 30
    // pixels to its right. The callbacks below capture these locals by reference, which is fine as
    // long as they run inside this test.
    const QPointF at = screen(lamp.position);
    const QPointF to = at + QPointF(30, 0);
    const char* refusal = "Finish the current modeling or light operation before exporting";
    struct Case {
        const char* name;
        std::function<void()> begin, finish;
    };
    const Case cases[] = {
        {"button held",
         [&] {
             // The move is sent with the left button still held and no release, which leaves the
             // drag open when begin returns. The release belongs to finish.
             viewport->setTool(0);
             hover(at);
             mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
             mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
         },
         [&] { mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton); }},
        // The Move tool's drag goes on between clicks; Esc drops it.
        {"move tool",
         [&] {
             // The lamp is chosen by its id and not by clicking on it, so this case does not
             // depend on where the first one left it.
             viewport->selectRenderLight(lamp.id);
             viewport->setTool(9);
             click(at);
             hover(to);
         },
         [&] { key(Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.begin();
        // Without this check a begin that failed to start a drag would show up only later, as an
        // image where a refusal was expected.
        ASSERT_TRUE(viewport->selectionState->lightDrag);
        EXPECT_TRUE(render(options(32, 32)).isNull());
        EXPECT_EQ(viewport->lastRenderError(), refusal);
        EXPECT_EQ(viewport->pathRenderStatus(), (QJsonObject{{"status", "failed"}, {"error", refusal}}));
        // The refusal must not end or drop the drag as a side effect: finish still needs one to
        // close.
        EXPECT_TRUE(viewport->selectionState->lightDrag) << "the drag goes on";
        c.finish();
        ASSERT_FALSE(viewport->selectionState->lightDrag);
        const QImage image = render(options(32, 32));
        EXPECT_EQ(image.size(), QSize(32, 32)) << viewport->lastRenderError().toStdString();
    }
}

// A surface build the tool has handed to the CAD worker is an edit in progress too.
TEST_F(PathRenderInputTest, ASurfaceBuildUnderWayRefusesTheImageUntilItEnds)
{
    setScene(noGround());
    lookTop({600, 0, 0}, 2000);
    viewport->setTool(34);
    type(QStringLiteral("0,0,0"));
    type(QStringLiteral("0,400"));
    type(QStringLiteral("600,400"));
    // The one CAD worker is held, so the build waits until the gate opens.
    std::promise<void> gate;
    // The worker holds its own copy of the shared future, which keeps the state alive for it.
    // Should an assertion leave the test before the gate is opened, destroying the promise also
    // makes the future ready, so the worker does not stay blocked.
    std::shared_future<void> opened = gate.get_future().share();
    ruvo::cadWorkerPool()->start([opened] { opened.wait(); });
    key(Qt::Key_Return);
    // The build was queued behind the held worker, so it is certain to be pending here, however
    // fast the machine is.
    ASSERT_TRUE(viewport->surfaceState->directSurface.pendingJob);
    const char* refusal = "Finish the current modeling or light operation before exporting";
    EXPECT_TRUE(render(options(32, 32)).isNull());
    EXPECT_EQ(viewport->lastRenderError(), refusal);
    gate.set_value();
    // Opening the gate lets the worker go on to the build, whose result arrives some time later.
    // The image is requested only once that result is there, since until then the build still
    // counts as under way.
    ASSERT_TRUE(varno_test::waitUntil([&] { return viewport->surfaceState->directSurface.readyResult.has_value(); }));
    EXPECT_EQ(render(options(32, 32)).size(), QSize(32, 32)) << viewport->lastRenderError().toStdString();
}

TEST_F(PathRenderTest, NonFiniteVerticesFailTheRenderWithTheirText)
{
    setScene(noGround());
    // The fault goes into the renderer's mesh after the sync in setScene, so the document stays
    // valid and the error has to come from the check made while the triangles are collected.
    viewport->sceneRenderer.objects.at(0).mesh.vertices.at(4).position[1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(render(options(32, 32)).isNull());
    EXPECT_EQ(viewport->lastRenderError(), "Model contains non-finite DXR triangle coordinates");
    // The running flag has to be cleared on the failing path as well; left set, it would report an
    // export that is no longer there.
    EXPECT_FALSE(viewport->pathState->exportRunning);
}

TEST_F(PathRenderTest, CancelDuringTheRenderReturnsNoImage)
{
    setScene(noGround());
    int ticks = 0;
    // The flag is set from the first tick, so the render has already begun when it is cancelled.
    // The size and the 32 samples give it work left to abandon at that point.
    const QImage image = render(options(256, 256, 32), [&] {
        if (++ticks == 1)
            cancel = true;
    });
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(viewport->lastRenderError(), "Path tracing cancelled");
    EXPECT_EQ(viewport->pathRenderStatus().value("status"), QJsonValue("cancelled"));
}

// The daylight choice hands the tracer the shipped panorama, each texel the
// mean of the 2 × 2 pixels it covers, and camera rays that miss show it.
TEST_F(PathRenderTest, TheDaylightPanoramaIsTheTracedSky)
{
    varno::render::Settings settings = noGround();
    settings.hdrEnvironment = 1;
    setScene(settings);
    const auto environment = viewport->hdrEnvironment();
    ASSERT_TRUE(environment);
    // The tracer's panorama has half the width of the shipped one, 512 against 1,024, with four
    // floats for each texel.
    ASSERT_EQ(environment->width, 512);
    ASSERT_EQ(environment->height, 256);
    ASSERT_EQ(environment->texels.size(), 512u * 256u * 4u);
    const ruvo::HdrPanorama& sky = varno_test::daylightPanorama();
    ASSERT_EQ(sky.width, 1024);
    const auto pixel = [&sky](int x, int y, int k) { return sky.texels[(std::size_t(y) * sky.width + x) * 4 + k]; };
    // The zenith, the rows either side of the horizon and the ground.
    for (int row : {0, 127, 128, 200})
        for (int k = 0; k < 3; ++k) {
            // Column 37 covers the source columns 74 and 75. Row 127 covers the source rows 254
            // and 255 and row 128 covers 256 and 257, so a shift by one row at the horizon would
            // mix the two sides and show here.
            const int x = 2 * 37, y = 2 * row;
            const float mean = (pixel(x, y, k) + pixel(x + 1, y, k) + pixel(x, y + 1, k) + pixel(x + 1, y + 1, k)) / 4;
            EXPECT_NEAR(environment->texels[(std::size_t(row) * 512 + 37) * 4 + k], mean, 1e-5) << row << " " << k;
        }
    EXPECT_EQ(viewport->hdrEnvironment(), environment) << "built once for the same choice";

    // Looking up from high above the boxes, only sky is in sight.
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.target = {0.0, 0.0, 5000.0};
    pose.distance = 1000.0;
    pose.yaw = 0.0;
    pose.pitch = -40.0;
    pose.perspective = true;
    pose.fieldOfView = 50.0;
    viewport->setCameraPose(pose);
    const ruvo::Vec3 eye = viewport->orbitEye();
    const ruvo::Vec3 axis = pose.target - eye;
    // The elevation is computed from the eye and the target, not taken from the pitch, so the
    // expected radiance belongs to the direction really looked in. The assertion after it makes
    // sure that the camera points well up into the sky.
    const double elevation = std::asin(axis.z / ruvo::length(axis)) * 180.0 / M_PI;
    ASSERT_GT(elevation, 20.0);
    const auto middle = [this](int source) {
        varno::render::Settings s = noGround();
        s.hdrEnvironment = source;
        ruvo::ProjectData project = document->data();
        project.renderConfiguration = ruvo::renderSettingsToJson(s, false);
        document->reset(std::move(project));
        viewport->syncDocument();
        // Both sides are odd, so pixel (16, 10) is the exact middle, with 16 columns and 10 rows
        // on either side, and its ray runs along the view axis used for the elevation.
        const QImage image = render(options(33, 21));
        EXPECT_FALSE(image.isNull()) << viewport->lastRenderError().toStdString();
        return image.isNull() ? QColor() : image.pixelColor(16, 10);
    };
    const QColor traced = middle(1);
    const varno::render::Settings& effective = viewport->renderSettings();
    const std::array<double, 3> radiance = varno_test::daylightRadiance(elevation);
    std::vector<float> linear;
    // The expected colour takes the same route as a traced one: radiance at that elevation, times
    // the intensity in force, then the viewport's exposure and white balance. It is finished
    // before middle(0) runs below, as that call replaces the settings.
    for (double c : radiance)
        linear.push_back(float(c * effective.hdrIntensity));
    linear.push_back(1.0f);
    const QColor expected =
        ruvo::toneMapPathImage(linear, 1, 1, effective.exposure, effective.whiteBalance).pixelColor(0, 0);
    EXPECT_TRUE(wt::colourNear(traced, expected, 3));
    EXPECT_FALSE(wt::near(middle(0), expected, 12)) << "without the panorama";
}

TEST_F(PathRenderTest, RendersTheViewWithItsTextsAndSavesItWhole)
{
    setScene(noGround());
    std::vector<int> reported;
    bool runningMeanwhile = false;
    PathOptions o = options(48, 32);
    o.denoise = true;
    // The tick looks at the running flag while the render is under way, which cannot be seen from
    // outside the call. The flag has to be true at least once in there and false again after the
    // return.
    const QImage image = viewport->renderPathImage(
        o, cancel, [&](int p) { reported.push_back(p); },
        [&] { runningMeanwhile = runningMeanwhile || viewport->pathState->exportRunning; });
    ASSERT_FALSE(image.isNull()) << viewport->lastRenderError().toStdString();
    EXPECT_EQ(viewport->lastRenderError(), "");
    EXPECT_TRUE(runningMeanwhile);
    EXPECT_FALSE(viewport->pathState->exportRunning);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 100);
    // Equal neighbours pass this check, so a percentage may be reported twice but not go back.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(image.size(), QSize(48, 32));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.text("RenderBackend"), "CPU path tracing");
    EXPECT_EQ(image.text("PathSamples"), "2");
    EXPECT_EQ(image.text("PathDepth"), "3");
    EXPECT_FALSE(image.text("PathDenoiser").isEmpty());
    const QJsonObject status = viewport->pathRenderStatus();
    EXPECT_EQ(status.value("status"), QJsonValue("complete"));
    EXPECT_EQ(status.value("width"), QJsonValue(48));
    // The red box stands in the middle of the front view: the centre is red.
    const QColor centre = image.pixelColor(24 - 6, 16);
    // The sampled column is 18, six to the left of the middle. The camera aims at x = 200, in the
    // gap between the boxes, and the red one at x = 0 to 100 stands left of that.
    EXPECT_GT(centre.red(), centre.green() + 20) << centre.name().toStdString();

    o.denoise = false;
    const QImage plain = render(o);
    ASSERT_FALSE(plain.isNull());
    // The entry is left out altogether when no denoising was asked for, so its presence alone
    // tells whether the picture was denoised.
    EXPECT_FALSE(plain.textKeys().contains("PathDenoiser"));

    QTemporaryDir folder;
    const QString path = folder.filePath("view.png");
    QString error;
    ASSERT_TRUE(ruvo::savePathImage(image, path, error)) << error.toStdString();
    const QImage read(path);
    // A loaded PNG can come back in another pixel format, so it is converted before the
    // comparison. The text entries have to survive the file as well.
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), image);
    EXPECT_EQ(read.text("RenderBackend"), "CPU path tracing");
    EXPECT_EQ(read.text("PathSamples"), "2");
    // A save that cannot be completed leaves the earlier picture whole and no part file.
    {
        // The limit of 200 bytes applies inside this block only, so the reads after it are
        // unaffected. The picture saved here is the one without denoising, while the file must go
        // on matching the denoised one.
        varno_test::FileSizeLimit limit(200);
        EXPECT_FALSE(ruvo::savePathImage(plain, path, error));
    }
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), image);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"view.png"});
}

TEST(PathImageTone, WhiteBalanceTintFollowsTheTable)
{
    struct Case {
        float kelvin, r, g, b;
    };
    // 6500 K is neutral. Below it the blue and green fall, above it the red does; 1000 K gives the
    // same as 2000 K because the table ends there. Values between two entries are interpolated, as
    // 8250 K shows.
    for (const Case& c : {Case{2000, 1, 0.35f, 0.10f}, Case{1000, 1, 0.35f, 0.10f}, Case{6500, 1, 1, 1},
                          Case{8250, 0.84f, 0.90f, 1.0f}, Case{10000, 0.68f, 0.80f, 1.0f},
                          Case{2500, 1, 0.45f, 0.20f}}) {
        varno::render::Settings s;
        s.sunTemperature = c.kelvin;
        const std::array<float, 3> t = ruvo::whiteBalanceTint(s);
        EXPECT_NEAR(t[0], c.r, 1e-5) << c.kelvin;
        EXPECT_NEAR(t[1], c.g, 1e-5) << c.kelvin;
        EXPECT_NEAR(t[2], c.b, 1e-5) << c.kelvin;
    }
}

// The tone curve worked by hand: L = lum(c), Lm = L (1 + L/16) / (1 + L),
// saturated colours pulled towards Lm, then the sRGB transfer.
int expectedByte(double v)
{
    // Clamping first means that anything above 1 gives 255. For the grey of the next test, 0.53125
    // becomes about 0.7556 after the transfer, and times 255 that is 192.7, rounded to 193.
    v = std::clamp(v, 0.0, 1.0);
    const double e = v < 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return int(std::lround(e * 255));
}

TEST(PathImageTone, PixelsFollowTheCurveAndRowsAreTurnedTopFirst)
{
    // Two rows: the bottom row (first in the tracer's order) grey 1, the top row
    // a bright saturated red and a black pixel.
    const std::vector<float> pixels{1, 1, 1, 0, 0.5f, 0.5f, 0.5f, 0, 40, 0.2f, 0.1f, 0, 0, 0, 0, 0};
    // A pixel has four floats and the rows come bottom first, so the first two pixels of the list
    // are expected in image row 1 and the last two in row 0.
    const QImage image = ruvo::toneMapPathImage(pixels, 2, 2, 1.0f, 6500.0f);
    ASSERT_EQ(image.size(), QSize(2, 2));
    // Grey 1: L = 1, Lm = 0.53125, byte 193 in each channel.
    EXPECT_EQ(image.pixel(0, 1), qRgb(193, 193, 193));
    // For grey 0.5 the curve gives 0.5 x 1.03125 / 1.5 = 0.34375. The channels of a grey are equal
    // to its luminance, so the scaled value is Lm itself and there is no colour to pull in.
    const double l = 0.5, lm = l * (1 + l / 16) / (1 + l);
    EXPECT_EQ(image.pixel(1, 1), qRgb(expectedByte(lm), expectedByte(lm), expectedByte(lm)));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 0));
    // Bright red: m = c Lm / L has a channel far above 1, so t > 0 pulls it to grey.
    const double c[3] = {40, 0.2, 0.1};
    const double L = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    const double Lm = L * (1 + L / 16) / (1 + L);
    double m[3];
    for (int k = 0; k < 3; ++k)
        m[k] = c[k] * Lm / L;
    // Here L is about 8.65 and Lm about 1.38, which puts the red at about 6.38 and t at about
    // 0.81. Green rises from 0.03 to about 1.13 and is clamped, so the bright red comes out nearly
    // white.
    const double top = std::max({m[0], m[1], m[2]});
    const double t = std::clamp((top - 1) / (top + 0.25), 0.0, 1.0);
    const QRgb red = image.pixel(0, 0);
    EXPECT_EQ(qRed(red), expectedByte(m[0] + t * (Lm - m[0])));
    EXPECT_EQ(qGreen(red), expectedByte(m[1] + t * (Lm - m[1])));
    EXPECT_EQ(qBlue(red), expectedByte(m[2] + t * (Lm - m[2])));
    EXPECT_GT(qGreen(red), 150); // far towards grey
    // Exposure and a warm white balance scale the channels before the curve.
    const QImage warm = ruvo::toneMapPathImage({1, 1, 1, 0}, 1, 1, 1.0f, 3000.0f);
    // The balance works against the light: set for warm light of 3000 K, it holds back red and
    // lifts blue, so a neutral grey turns bluish.
    EXPECT_GT(qBlue(warm.pixel(0, 0)), qRed(warm.pixel(0, 0)));
}

TEST(PathJobs, ProgressNeverFallsAndTheLiveJobKeepsOnlyItsNewestImage)
{
    std::atomic<int> progress{0};
    std::vector<int> seen;
    // The 35 arrives after 40 and must be ignored, which is what keeps a late report from a slower
    // thread from turning the display back.
    for (int p : {40, 35, 60}) {
        ruvo::raiseProgress(progress, p);
        seen.push_back(progress.load());
    }
    EXPECT_EQ(seen, (std::vector<int>{40, 40, 60}));

    ruvo::LivePathJob job;
    varno::render::PathResult first, second;
    first.pixels = {1, 2, 3, 4};
    second.pixels = {5, 6, 7, 8};
    job.publish(first);
    // The second image replaces the first before anyone has taken it. Taking it empties the job,
    // so the next take finds nothing, and once the job is cancelled a further publish is dropped.
    job.publish(second);
    varno::render::PathResult taken;
    ASSERT_TRUE(job.take(taken));
    EXPECT_EQ(taken.pixels, second.pixels);
    EXPECT_FALSE(job.take(taken));
    job.cancel = true;
    job.publish(first);
    EXPECT_FALSE(job.hasResult.load());
}

TEST_F(PathRenderTest, LivePreviewWaitsForADxrDeviceThisComputerLacks)
{
    setScene(noGround());
    // Without a presentation view nothing starts; with one, a still view on a
    // computer without DXR starts no job either and shows the ordinary frame.
    EXPECT_EQ(viewport->prepareLivePathPreview("key", QSize(640, 480)), 0u);
    EXPECT_TRUE(viewport->pathState->liveStatus.isEmpty());
}

} // namespace

namespace {

// A 4 x 3 surface buffer of float planes: every pixel one value per plane,
// the bottom-left pixel another colour; depth 0.25 everywhere.
struct SurfaceBuffer {
    // The buffer owns its GL names and frees them in its destructor, so the same context has to be
    // current when it is made and when it is destroyed.
    QOpenGLExtraFunctions* gl = nullptr;
    GLuint framebuffer = 0;
    GLuint textures[4] = {};

    explicit SurfaceBuffer(QOpenGLExtraFunctions* functions) : gl(functions)
    {
        gl->glGenFramebuffers(1, &framebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl->glGenTextures(4, textures);
        // Planes 0 to 2 are 32-bit float colour attachments and plane 3 is the depth attachment.
        // Nearest filtering also makes the textures usable with a single level, as the default
        // minifying filter expects mipmaps.
        for (int i = 0; i < 4; ++i) {
            gl->glBindTexture(GL_TEXTURE_2D, textures[i]);
            gl->glTexImage2D(GL_TEXTURE_2D, 0, i == 3 ? GL_DEPTH_COMPONENT24 : GL_RGBA32F, 4, 3, 0,
                             i == 3 ? GL_DEPTH_COMPONENT : GL_RGBA, i == 3 ? GL_UNSIGNED_INT : GL_FLOAT, nullptr);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl->glFramebufferTexture2D(GL_FRAMEBUFFER, i == 3 ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0 + GLenum(i),
                                       GL_TEXTURE_2D, textures[i], 0);
        }
        const GLenum buffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
        // A new framebuffer draws to its first colour attachment alone. Without this call the
        // clears of planes 1 and 2 below would have no effect.
        gl->glDrawBuffers(3, buffers);
        const float colour[4] = {0.1f, 0.2f, 0.3f, 1.0f}, normal[4] = {0.5f, 0.5f, 1.0f, 0.6f},
                    world[4] = {100.0f, -200.0f, 3000.0f, 1.0f}, corner[4] = {1.0f, 2.0f, 3.0f, 1.0f};
        gl->glClearBufferfv(GL_COLOR, 0, colour);
        gl->glClearBufferfv(GL_COLOR, 1, normal);
        gl->glClearBufferfv(GL_COLOR, 2, world);
        const float depth = 0.25f;
        gl->glClearBufferfv(GL_DEPTH, 0, &depth);
        // The scissor limits the next clear to pixel (0, 0), which GL counts from the bottom left.
        // Only the colour plane is changed there, so this pixel keeps the normal, position and
        // depth of the others.
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(0, 0, 1, 1);
        gl->glClearBufferfv(GL_COLOR, 0, corner);
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~SurfaceBuffer()
    {
        gl->glDeleteTextures(4, textures);
        gl->glDeleteFramebuffers(1, &framebuffer);
    }
    // Stands in for the presentation's optical buffer, which the tracer reads.
    ruvo::OpticalSceneBuffer record() const
    {
        // The order here is not that of the array: the depth texture, index 3, comes before the
        // normals and the world positions. The record holds bare names and takes no ownership.
        return {framebuffer, textures[0], textures[3], textures[1], textures[2], QSize(4, 3)};
    }
};

class SurfaceReadbackTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        // The base has to create the viewport first, and the context must be current before the GL
        // functions are fetched and the buffer is built.
        wt::ViewportTest::SetUp();
        viewport->makeCurrent();
        surface = std::make_unique<SurfaceBuffer>(QOpenGLContext::currentContext()->extraFunctions());
        viewport->presentationState->gl.optical = surface->record();
    }
    void TearDown() override
    {
        viewport->makeCurrent();
        // The buffer is the test's own: the viewport must not delete it.
        viewport->presentationState->gl.optical = ruvo::OpticalSceneBuffer();
        // The buffer goes while the context is still current and before the base tears the
        // viewport down; after that its GL names could no longer be deleted.
        surface.reset();
        wt::ViewportTest::TearDown();
    }

    // Within half-float precision: a smaller transfer passes through the
    // 16-bit colour and normal textures.
    static void expectSample(const varno::render::DxrSurfaceSample& s, float r, float g, float b)
    {
        EXPECT_NEAR(s.radiance[0], r, 1e-3 * r);
        EXPECT_NEAR(s.radiance[1], g, 1e-3 * g);
        EXPECT_NEAR(s.radiance[2], b, 1e-3 * b);
        // The fourth radiance value carries the depth of 0.25, not the alpha of 1 that was cleared
        // into the colour plane. World positions are compared as full floats, since 3000 would
        // lose digits in a coarser format.
        EXPECT_NEAR(s.radiance[3], 0.25f, 1e-6);
        EXPECT_NEAR(s.normal[3], 0.6f, 1e-3);
        EXPECT_FLOAT_EQ(s.worldPosition[1], -200.0f);
        EXPECT_FLOAT_EQ(s.worldPosition[2], 3000.0f);
    }

    std::unique_ptr<SurfaceBuffer> surface;
};

TEST_F(SurfaceReadbackTest, SynchronousReadGivesOneSamplePerPixelFromTheBottomLeft)
{
    std::vector<varno::render::DxrSurfaceSample> samples;
    // A size of (-1, -1) asks for the full surface, 4 x 3 = 12 samples. Sample 0 is the
    // bottom-left pixel with its own colour and sample 11 the top-right one.
    ASSERT_TRUE(viewport->readDxrSurface(samples, QSize(-1, -1), false)) << viewport->rayTracingError().toStdString();
    ASSERT_EQ(samples.size(), 12u);
    expectSample(samples[0], 1, 2, 3);
    expectSample(samples[11], 0.1f, 0.2f, 0.3f);
    const QJsonObject status = viewport->pathState->surfaceTransferStatus;
    EXPECT_EQ(status.value("readback_complete"), QJsonValue(true));
    EXPECT_EQ(status.value("async_transfer"), QJsonValue(false));
    // 0x8cd5 is GL_FRAMEBUFFER_COMPLETE, so the status records that the buffer was readable when
    // it was read.
    EXPECT_EQ(status.value("read_framebuffer_status"), QJsonValue("0x8cd5"));
    const QJsonArray transfers = status.value("transfers").toArray();
    ASSERT_EQ(transfers.size(), 4);
    EXPECT_EQ(transfers.at(3).toObject(), (QJsonObject{{"surface", "depth"}, {"method", "framebuffer"}}));
    // The full size makes no transfer framebuffer.
    EXPECT_EQ(viewport->pathState->transferFramebuffer, 0u);

    // A smaller size goes through the transfer textures by a nearest blit.
    ASSERT_TRUE(viewport->readDxrSurface(samples, QSize(2, 2), false)) << viewport->rayTracingError().toStdString();
    // The centre of the first target pixel lies at x = 0.5 x 4 / 2 = 1.0 and y = 0.5 x 3 / 2 =
    // 0.75 in the source, which is pixel (1, 0), next to the coloured corner.
    ASSERT_EQ(samples.size(), 4u);
    // Nearest to the centres of the halved pixels: the corner pixel is not among them.
    for (const varno::render::DxrSurfaceSample& sample : samples)
        expectSample(sample, 0.1f, 0.2f, 0.3f);
    EXPECT_NE(viewport->pathState->transferFramebuffer, 0u);

    // Five columns are more than the four the surface has. A transfer may shrink the picture but
    // not enlarge it.
    EXPECT_FALSE(viewport->readDxrSurface(samples, QSize(5, 3), false));
    EXPECT_EQ(viewport->rayTracingError(), "Invalid DXR transfer dimensions");
    viewport->presentationState->gl.optical.depth = 0;
    EXPECT_FALSE(viewport->readDxrSurface(samples, QSize(-1, -1), false));
    EXPECT_EQ(viewport->rayTracingError(), "OpenGL DXR surface attachments are incomplete");
    // The samples of the earlier successful read must not survive the refusal, or a caller could
    // take them for the new frame.
    EXPECT_TRUE(samples.empty());
}

TEST_F(SurfaceReadbackTest, AsynchronousTransferHandsItsFrameOnOnlyForTheSameRenderState)
{
    std::vector<varno::render::DxrSurfaceSample> samples;
    ASSERT_TRUE(viewport->readDxrSurface(samples, QSize(-1, -1), true)) << viewport->rayTracingError().toStdString();
    // The asynchronous call only starts the copy and leaves a fence behind. The samples arrive
    // later, in the job, when the poll finds the fence passed.
    EXPECT_TRUE(samples.empty());
    ASSERT_NE(viewport->pathState->readbackFence, nullptr);
    // A pixel takes 52 bytes: three planes of four floats make 48, and the depth adds 4. Twelve
    // pixels need 624.
    EXPECT_EQ(viewport->pathState->readbackCapacity, 52u * 12);

    auto job = std::make_shared<ruvo::DxrJob>();
    // The key has to equal the one given to the poll below. That match decides whether the
    // finished copy is handed to the job or dropped.
    job->stateKey = "state";
    viewport->pathState->pendingCapture.job = job;
    viewport->pathState->pendingCapture.frame.constants.width = 4;
    viewport->pathState->pendingCapture.frame.constants.height = 3;
    // Waiting for the GPU here means that the fence has passed by the time of the poll, so a
    // single poll is enough and the test does not depend on timing.
    glFinish();
    viewport->pollDxrSurfaceTransfer("state");
    EXPECT_EQ(viewport->pathState->readbackFence, nullptr);
    EXPECT_EQ(viewport->pathState->dxrJob, job);
    QElapsedTimer wait;
    wait.start();
    // The job finishes on another thread, which sets done at the end. The wait stops after ten
    // seconds, and the assertion after it then fails instead of the test hanging.
    while (!job->done.load() && wait.elapsed() < 10000)
        QThread::msleep(5);
    ASSERT_TRUE(job->done.load());
    ASSERT_EQ(job->surface.size(), 12u);
    expectSample(job->surface[0], 1, 2, 3);
    // The frame was handed to the renderer, which checks it before any device.
    EXPECT_EQ(job->result.error, "Invalid DXR scene, image, or ray budget");

    // A smaller transfer reuses the buffer; a changed render state drops the capture quietly.
    ASSERT_TRUE(viewport->readDxrSurface(samples, QSize(2, 1), true));
    // Two pixels need 104 bytes and fit into the 624 already there, so the buffer keeps its size.
    EXPECT_EQ(viewport->pathState->readbackCapacity, 52u * 12);
    auto stale = std::make_shared<ruvo::DxrJob>();
    stale->stateKey = "old";
    viewport->pathState->pendingCapture.job = stale;
    glFinish();
    viewport->pollDxrSurfaceTransfer("new");
    EXPECT_EQ(viewport->pathState->readbackFence, nullptr);
    // The job handed over before stays current. Dropping the outdated capture clears its fence and
    // its pending job, yet it does not count as a failed readback.
    EXPECT_EQ(viewport->pathState->dxrJob, job);
    EXPECT_FALSE(viewport->pathState->asyncReadbackFailed);
    EXPECT_FALSE(viewport->pathState->pendingCapture.job);
}

} // namespace

namespace {

// The GL state a capture or an upload touches and must hand back unchanged.
struct UnpackState {
    GLint alignment = 0, rowLength = 0, skipRows = 0, activeTexture = 0, unpackBuffer = 0, readFramebuffer = 0;
    // The defaulted comparison covers all six values, so a field added here is checked by the
    // tests without further work, provided that read() fills it.
    bool operator==(const UnpackState&) const = default;

    static UnpackState read()
    {
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        UnpackState s;
        gl->glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.alignment);
        gl->glGetIntegerv(GL_UNPACK_ROW_LENGTH, &s.rowLength);
        gl->glGetIntegerv(GL_UNPACK_SKIP_ROWS, &s.skipRows);
        gl->glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
        gl->glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &s.unpackBuffer);
        gl->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
        return s;
    }
    // Values no upload would choose, so a leak shows.
    static UnpackState unusual()
    {
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
        gl->glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        gl->glActiveTexture(GL_TEXTURE5);
        // The result is read back from GL and not assembled from the numbers above, so it also
        // records the buffer and framebuffer bound at this moment.
        return read();
    }
    static void reset()
    {
        // These are the values GL starts with. The skipped rows need no reset, as unusual() sets
        // them to their initial 0.
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gl->glActiveTexture(GL_TEXTURE0);
    }
};

// Ray tracing is switched on by hand: the switch itself refuses it on a
// computer without a DXR adapter.
class SurfaceCaptureTest : public SurfaceReadbackTest {
protected:
    void SetUp() override
    {
        SurfaceReadbackTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only. Without this check
        // the lines below would go on with a surface that may not exist.
        if (HasFatalFailure())
            return;
        setObjects({wt::box("box", 0, 0, 0)});
        lookFront({50, 50, 50}, 800);
        viewport->makeCurrent();
        viewport->presentationState->hardwareRayTracing = true;
    }
    void TearDown() override
    {
        viewport->makeCurrent();
        // The unusual unpack values and the hand-set switch are undone first, so that the base
        // teardown and the viewport's own cleanup run in the ordinary state.
        UnpackState::reset();
        viewport->presentationState->hardwareRayTracing = false;
        SurfaceReadbackTest::TearDown();
    }

    const ruvo::DxrCompositeState& composite() const { return viewport->pathState->composite; }

    // A w x h result whose pixel i has radiance (i, 2i, 3i) and coverage 1.
    static varno::render::DxrFrameResult result(int w, int h, double bounceSamples = 0, double gpuMs = 0)
    {
        varno::render::DxrFrameResult r;
        r.width = w;
        r.height = h;
        // Each value can be told apart after the upload: pixel 1 has radiance (1, 2, 3), the
        // visibility of 0.5 goes to the indoor texture and the weight of 0.25 to the bounce
        // texture. The statistics matter too: the bounce count decides whether there is a bounce
        // texture, and the time sets the dispatch interval.
        r.pixels.resize(std::size_t(w) * std::size_t(h));
        for (std::size_t i = 0; i < r.pixels.size(); ++i) {
            r.pixels[i].radiance[0] = float(i);
            r.pixels[i].radiance[1] = float(2 * i);
            r.pixels[i].radiance[2] = float(3 * i);
            r.pixels[i].visibility[0] = 0.5f;
            r.pixels[i].weights[0] = 0.25f;
        }
        r.statistics = QJsonObject{{"diffuse_bounce_samples", bounceSamples}, {"gpu_submit_and_readback_ms", gpuMs}};
        return r;
    }

    // A job whose capture saw surface at sample 0 and background (depth 1) at sample 1.
    static std::shared_ptr<ruvo::DxrJob> job(const QByteArray& key, bool motion)
    {
        auto j = std::make_shared<ruvo::DxrJob>();
        j->key = key;
        j->stateKey = "state";
        j->motion = motion;
        j->surface.resize(2);
        for (int i = 0; i < 2; ++i) {
            j->surface[i].worldPosition[0] = 100.0f + float(i);
            j->surface[i].worldPosition[1] = 200.0f;
            j->surface[i].worldPosition[2] = 300.0f;
            j->surface[i].worldPosition[3] = 1.0f;
            j->surface[i].normal[2] = -1.0f;
        }
        j->surface[0].radiance[3] = 0.5f;
        j->surface[1].radiance[3] = 1.0f;
        return j;
    }

    static std::vector<float> texels(GLuint texture, int count)
    {
        // The buffer starts at -7, a value no test uploads, so texels that were not written stand
        // out. GL writes the whole level, so count must be at least the number of texels in the
        // texture.
        std::vector<float> out(std::size_t(count) * 4, -7.0f);
        QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
        f->glBindTexture(GL_TEXTURE_2D, texture);
        // glGetTexImage is not among Qt's common functions, which follow OpenGL ES, so it is
        // looked up by name in the current context.
        auto getTexImage = reinterpret_cast<void (*)(GLenum, GLint, GLenum, GLenum, void*)>(
            QOpenGLContext::currentContext()->getProcAddress("glGetTexImage"));
        getTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, out.data());
        f->glBindTexture(GL_TEXTURE_2D, 0);
        return out;
    }
};

TEST_F(SurfaceCaptureTest, WithoutAnAdapterNoFrameIsCapturedAndEachRefusalSaysWhy)
{
    ruvo::DxrCompositeState& c = viewport->pathState->composite;
    struct Case {
        const char* name;
        bool rayTracing;
        bool bypass;
        QString surfacePassError;
        bool usable;
        QString error;
    };
    const Case cases[] = {
        {"ray tracing off", false, false, {}, true, {}},
        {"auxiliary pass", true, true, {}, true, {}},
        {"surface pass failed", true, false, "Surface pass framebuffer incomplete", true,
         "Surface pass framebuffer incomplete"},
        {"surface unusable", true, false, {}, false, "No usable surface buffer for DXR"},
        // Interactive frames wait for a DXR device this computer lacks: no
        // readback, no job, and no error to show.
        {"no adapter", true, false, {}, true, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        viewport->presentationState->hardwareRayTracing = k.rayTracing;
        c.bypass = k.bypass;
        c.surfacePassError = k.surfacePassError;
        // Errors, transfer status and capture key are cleared for each case. A text left from the
        // case before, or a key that already equals this frame, would otherwise decide the
        // outcome.
        viewport->pathState->rayTracingError.clear();
        viewport->pathState->surfaceTransferStatus = {};
        c.captureKey.clear();
        EXPECT_FALSE(viewport->captureDxrSurface("frame", k.usable));
        EXPECT_EQ(viewport->rayTracingError(), k.error);
        EXPECT_EQ(viewport->renderBackendStatus().value("error").toString(), k.error);
        EXPECT_EQ(viewport->pathState->readbackFence, nullptr);
        EXPECT_FALSE(viewport->pathState->dxrJob);
        EXPECT_TRUE(viewport->pathState->surfaceTransferStatus.isEmpty());
        EXPECT_EQ(c.mapTexture, 0u);
        EXPECT_EQ(c.worldTexture, 0u);
    }
    // A still camera after the no-adapter decision is settled, and a second
    // look at the same frame still captures nothing.
    EXPECT_EQ(c.captureKey, "frame");
    EXPECT_FALSE(viewport->captureDxrSurface("frame", true));
    const QJsonObject status = viewport->renderBackendStatus();
    EXPECT_EQ(status.value("camera_moving"), QJsonValue(false));
    EXPECT_EQ(status.value("surface_readback_pending"), QJsonValue(false));
    EXPECT_EQ(status.value("motion_async_readback_available"), QJsonValue(true));
    EXPECT_EQ(status.value("motion_dispatch_interval_ms"), QJsonValue(55));
}

TEST_F(SurfaceCaptureTest, AnExportedFrameReadsItsSurfaceAndReportsTheMissingDevice)
{
    // An export cannot wait for a later frame, so with this flag the surface is read at once and
    // the missing device is reported as an error. Interactive frames stay silent about it, as the
    // test before shows.
    viewport->presentationState->exportingImage = true;
    const UnpackState before = UnpackState::unusual();
    EXPECT_FALSE(viewport->captureDxrSurface("export", true));
    viewport->presentationState->exportingImage = false;
    EXPECT_EQ(viewport->rayTracingError(), QString::fromUtf8(varno::render::kDxrUnavailable));
    // The surface was read at once, the renderer answered, nothing was uploaded.
    EXPECT_EQ(viewport->pathState->surfaceTransferStatus.value("readback_complete"), QJsonValue(true));
    EXPECT_EQ(viewport->pathState->surfaceTransferStatus.value("async_transfer"), QJsonValue(false));
    EXPECT_EQ(composite().mapTexture, 0u);
    EXPECT_TRUE(composite().resultKey.isEmpty());
    const QJsonObject status = viewport->renderBackendStatus();
    EXPECT_EQ(status.value("hardware_dispatch_completed"), QJsonValue(false));
    EXPECT_EQ(status.value("error").toString(), QString::fromUtf8(varno::render::kDxrUnavailable));
    // The call gives up halfway, after the readback, and still has to hand back the unpack values,
    // the active texture unit and the framebuffer binding as it found them.
    EXPECT_EQ(UnpackState::read(), before);
    EXPECT_TRUE(ruvo::drainGlErrors().isEmpty());
}

TEST_F(SurfaceCaptureTest, AnUploadedResultFillsTheCompositeTexturesAndHandsTheGlStateBack)
{
    const UnpackState before = UnpackState::unusual();
    auto motion = job("moving", true);
    ASSERT_TRUE(viewport->uploadDxrResult("moving", result(2, 1, 4, 200), motion.get()))
        << viewport->rayTracingError().toStdString();
    EXPECT_EQ(UnpackState::read(), before);
    // This is a reference into the viewport's state, so the checks after the later uploads see the
    // new values without fetching it again.
    const ruvo::DxrCompositeState& c = composite();
    ASSERT_NE(c.mapTexture, 0u);
    ASSERT_NE(c.worldTexture, 0u);
    ASSERT_NE(c.indoorTexture, 0u);
    EXPECT_NE(c.bounceTexture, 0u);
    const std::vector<float> map = texels(c.mapTexture, 2);
    EXPECT_EQ(map, (std::vector<float>{0, 0, 0, 1, 1, 2, 3, 1}));
    EXPECT_EQ(texels(c.indoorTexture, 2)[0], 0.5f);
    // Index 4 is the first channel of the second pixel, as a texel has four floats.
    EXPECT_EQ(texels(c.bounceTexture, 2)[4], 0.25f);
    // Left half: world positions, zero where the capture saw background;
    // right half: the capture's normals.
    const std::vector<float> world = texels(c.worldTexture, 4);
    EXPECT_EQ(std::vector<float>(world.begin(), world.begin() + 8), (std::vector<float>{100, 200, 300, 1, 0, 0, 0, 0}));
    // The texture is four texels wide for two samples. Index 10 is the z value of the third texel
    // and index 14 that of the fourth, so both normals are kept, including the one of the
    // background sample.
    EXPECT_EQ(world[10], -1.0f);
    EXPECT_EQ(world[14], -1.0f);
    EXPECT_EQ(c.resultKey, "moving");
    EXPECT_EQ(c.resultStateKey, "state");
    EXPECT_TRUE(c.resultIsMotion);
    EXPECT_EQ(c.frameStatistics.value("transfer_width"), QJsonValue(2));
    EXPECT_EQ(c.frameStatistics.value("motion_dispatch"), QJsonValue(true));
    // From 55 ms a 200 ms motion frame gives the 240 ms ceiling; from there a
    // 10 ms frame gives trunc(0.65 x 240 + 10 x 1.05) = 166 ms.
    EXPECT_EQ(c.motionDispatchInterval, 240);
    ASSERT_TRUE(viewport->uploadDxrResult("moving", result(2, 1, 0, 10), motion.get()));
    EXPECT_EQ(c.motionDispatchInterval, 166);
    // The second result reports no bounce samples, so the bounce texture of the first one has to
    // go and not be shown with the new frame.
    EXPECT_EQ(c.bounceTexture, 0u);

    // The exact frame is always usable; another view only while idle and
    // with the same render state, where the composite reprojects it.
    EXPECT_TRUE(viewport->hasUsableDxrResult("moving", false, "other"));
    EXPECT_TRUE(viewport->hasUsableDxrResult("turned", true, "state"));
    EXPECT_FALSE(viewport->hasUsableDxrResult("turned", false, "state"));
    EXPECT_FALSE(viewport->hasUsableDxrResult("turned", true, "changed"));

    // A refused result uploads nothing and leaves the older one in place.
    struct Failure {
        const char* name;
        varno::render::DxrFrameResult result;
        QString error;
    };
    varno::render::DxrFrameResult failed = result(2, 1);
    failed.error = QString::fromUtf8(varno::render::kDxrUnavailable);
    // The capture has two samples, so a result of three pixels does not fit it, and neither does
    // an empty one. The array is not const because each result is moved into the call.
    Failure failures[] = {{"renderer error", failed, QString::fromUtf8(varno::render::kDxrUnavailable)},
                          {"size", result(3, 1), "DXR returned no matching surface results"},
                          {"empty", result(0, 0), "DXR returned no matching surface results"}};
    for (Failure& f : failures) {
        SCOPED_TRACE(f.name);
        EXPECT_FALSE(viewport->uploadDxrResult("next", std::move(f.result), motion.get()));
        EXPECT_EQ(viewport->rayTracingError(), f.error);
        EXPECT_EQ(c.resultKey, "moving");
        EXPECT_EQ(c.mapTexture != 0, true);
        EXPECT_EQ(UnpackState::read(), before);
    }
    EXPECT_TRUE(ruvo::drainGlErrors().isEmpty());

    // Switching ray tracing off deletes the composite.
    viewport->setHardwareRayTracing(false);
    EXPECT_EQ(c.mapTexture, 0u);
    EXPECT_EQ(c.worldTexture, 0u);
    // The interval also returns to its starting 55 ms, so the pace learnt from earlier frames is
    // not carried over to the next time ray tracing is switched on.
    EXPECT_EQ(c.motionDispatchInterval, 55);
}

} // namespace
