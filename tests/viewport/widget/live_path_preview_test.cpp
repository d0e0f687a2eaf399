/*
 * Drives the live path-traced preview by hand, from a block of float pixels to the blended
 * picture. The tests upload frames or publish them through a LivePathJob, then read the texture,
 * the view's state and the resolved image back. They write straight into the view's state objects,
 * so no path tracer has to run. GL calls need the view's context current, which SetUp provides and
 * some tests renew after calls into the view. Tables of cases run on one view, so a case starts
 * from what the one before left.
 */
#include "widget_test_support.h"
#include "model/records/render_light.h"
#include "viewport/widget/light_drag.h"
#include "viewport/widget/path_jobs.h"
#include "viewport/widget/view_geometry.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_ray_tracing.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_2_Core>

#include <gp_Trsf.hxx>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A shown view with its context current for the test's own GL calls.
class LivePathPreviewTest : public wt::ViewportTest {
protected:
    // The base SetUp comes first because viewport is used right after it. A failed assertion here
    // keeps the test body from running.
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        viewport->makeCurrent();
        // The functions are looked up in the current context, so this has to follow makeCurrent.
        ASSERT_TRUE(gl.initializeOpenGLFunctions());
        gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    }

    // A test may end with another context current, so the view's is made current again before the
    // base takes the view down.
    void TearDown() override
    {
        viewport->makeCurrent();
        wt::ViewportTest::TearDown();
    }

    // One colour repeated for every pixel, four floats each: 4 × 2 gives 32 floats, the count an
    // upload of that size has to bring.
    static std::vector<float> image(int width, int height, std::array<float, 4> colour)
    {
        std::vector<float> pixels;
        for (int i = 0; i < width * height; ++i)
            pixels.insert(pixels.end(), colour.begin(), colour.end());
        return pixels;
    }

    // Level 0 of the preview texture as RGBA floats, with its size.
    std::vector<float> previewTexels(QSize& size)
    {
        // The binding is remembered and put back, since the upload test checks the caller's own
        // texture binding around these reads.
        GLint bound = 0;
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        gl.glBindTexture(GL_TEXTURE_2D, viewport->pathState->liveTexture);
        // The size comes from GL and not from the view's state, so it is what the texture really
        // holds, and the buffer below fits it.
        GLint w = 0, h = 0;
        gl.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        gl.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        std::vector<float> texels(std::size_t(w) * std::size_t(h) * 4);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
        gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        size = QSize(w, h);
        return texels;
    }

    QOpenGLFunctions_3_2_Core gl;
    GLint maxTexture = 0;
};

// One good frame first, then three refused ones and a last accepted one. After each, the texture
// name, the caller's GL state and the error flag are checked, whatever the answer was.
TEST_F(LivePathPreviewTest, AnUploadTakesExactlyItsSizesPixelsAndLeavesTheUnpackStateAsItFoundIt)
{
    // The blue of 2.0 has to survive the upload; the read-back further down would show a clamp to
    // 1.
    ASSERT_TRUE(viewport->uploadLivePreviewFrame(image(4, 2, {0.5f, 0.25f, 2.0f, 1.0f}), QSize(4, 2)));
    const GLuint texture = viewport->pathState->liveTexture;
    ASSERT_NE(texture, 0u);
    ASSERT_TRUE(gl.glIsTexture(texture));

    // What the caller had bound and set stays so, whatever the upload's answer.
    GLuint own = 0;
    // These values all differ from GL's defaults (unit 0, alignment 4, row length 0, no skip), so
    // an upload that resets the state instead of restoring it fails. Used during the upload, a row
    // length of 7 and a skip of 2 would also shift the pixels read.
    gl.glGenTextures(1, &own);
    gl.glActiveTexture(GL_TEXTURE3);
    gl.glBindTexture(GL_TEXTURE_2D, own);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    gl.glPixelStorei(GL_UNPACK_SKIP_PIXELS, 2);
    struct Case {
        const char* what;
        std::vector<float> pixels;
        QSize size;
        bool accepted;
    };
    // 9 × 11 pixels are 396 floats where 10 × 10 needs 400, and 31 floats fall one short of 4 × 2.
    // The third has the right count and fails by its width alone. The accepted case stays last
    // because it replaces the frame the refused ones are compared with.
    const std::vector<Case> cases = {
        {"99 pixels for 10 x 10", image(9, 11, {1.0f, 0.0f, 0.0f, 1.0f}), QSize(10, 10), false},
        {"one float short", std::vector<float>(4 * 4 * 2 - 1, 1.0f), QSize(4, 2), false},
        {"wider than the GPU takes", image(maxTexture + 1, 1, {1.0f, 0.0f, 0.0f, 1.0f}), QSize(maxTexture + 1, 1),
         false},
        {"a GL error left by someone else", image(2, 3, {0.75f, 1.5f, 0.125f, 0.5f}), QSize(2, 3), true},
    };
    for (const Case& c : cases) {
        if (c.accepted)
            gl.glEnable(0x7fff); // not a capability: leaves GL_INVALID_ENUM pending
        // The pending error is not the upload's own: it must neither make the upload fail nor
        // still be there afterwards.
        EXPECT_EQ(viewport->uploadLivePreviewFrame(c.pixels, c.size), c.accepted) << c.what;
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR)) << c.what;
        // An accepted frame of another size goes into the same texture object as well.
        EXPECT_EQ(viewport->pathState->liveTexture, texture) << c.what;
        GLint active = 0, bound = 0, alignment = 0, rowLength = 0, skipPixels = 0;
        gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        gl.glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        gl.glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        gl.glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
        EXPECT_EQ(active, GL_TEXTURE3) << c.what;
        EXPECT_EQ(GLuint(bound), own) << c.what;
        EXPECT_EQ(alignment, 1) << c.what;
        EXPECT_EQ(rowLength, 7) << c.what;
        EXPECT_EQ(skipPixels, 2) << c.what;
        // The case that is too wide skips this read-back; for it the name and state checks above
        // have to do.
        if (!c.accepted && c.size.width() <= maxTexture) {
            // A refused count leaves the frame on display as it was.
            gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
            QSize size;
            const std::vector<float> texels = previewTexels(size);
            EXPECT_EQ(size, QSize(4, 2)) << c.what;
            EXPECT_EQ(texels, image(4, 2, {0.5f, 0.25f, 2.0f, 1.0f})) << c.what;
        }
    }
    QSize size;
    // The channel values are short binary fractions, which half floats hold exactly too, so
    // comparing without a tolerance works.
    EXPECT_EQ(previewTexels(size), image(2, 3, {0.75f, 1.5f, 0.125f, 0.5f}));
    EXPECT_EQ(size, QSize(2, 3));
    // Back to GL's defaults before the view draws or uploads with this context again.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glDeleteTextures(1, &own);
    gl.glActiveTexture(GL_TEXTURE0);
}

// A finished image of the live job goes into the preview texture; one the GPU cannot take
// ends the preview for this view with the reason in its status.
TEST_F(LivePathPreviewTest, TheJobsImageIsShownOrItsFailedUploadIsReported)
{
    ruvo::ViewportPathState& path = *viewport->pathState;
    ruvo::ViewportPresentationState& p = *viewport->presentationState;
    // Stands in for a finished render: a new job with its image and sample count already
    // published. liveImageSize has to match the image, here width × 2 pixels.
    const auto publish = [&](int width, std::int64_t samples) {
        path.liveJob = std::make_shared<ruvo::LivePathJob>();
        path.liveImageSize = QSize(width, 2);
        varno::render::PathResult result;
        result.pixels = image(width, 2, {0.0f, 1.0f, 0.0f, 1.0f});
        result.statistics = QJsonObject{{"samples", qint64(samples)}};
        path.liveJob->publish(std::move(result));
    };

    // Not empty, so that the clearing by the first frame can be seen.
    p.cachedFrameKey = "before the first frame";
    publish(8, 4);
    ruvo::takeLivePathResult(*viewport);
    EXPECT_EQ(path.liveSamples, 4);
    EXPECT_EQ(path.liveStatus.value("status").toString(), QStringLiteral("displaying"));
    EXPECT_EQ(path.liveStatus.value("width").toInt(), 8);
    EXPECT_TRUE(p.cachedFrameKey.isEmpty()) << "the first frame replaces the cached picture";
    ASSERT_NE(path.liveTexture, 0u);
    // Later frames show through the cached picture's resolve, which reads the texture anew.
    p.cachedFrameKey = "showing the first frame";
    publish(8, 12);
    ruvo::takeLivePathResult(*viewport);
    EXPECT_EQ(path.liveSamples, 12);
    EXPECT_EQ(p.cachedFrameKey, QByteArray("showing the first frame"));

    // One pixel wider than the GPU allows, with the right number of floats, so only the upload can
    // refuse it.
    publish(maxTexture + 1, 20);
    // Held here because the view may let go of its job when the preview ends, and the cancel flag
    // is read afterwards.
    const std::shared_ptr<ruvo::LivePathJob> job = path.liveJob;
    ruvo::takeLivePathResult(*viewport);
    // Neither the 20 samples of the refused image nor the 12 of the one before stay on record.
    EXPECT_EQ(path.liveSamples, 0);
    EXPECT_TRUE(path.liveFallback);
    EXPECT_TRUE(job->cancel.load());
    EXPECT_EQ(path.liveStatus.value("status").toString(), QStringLiteral("fallback"));
    EXPECT_EQ(path.liveStatus.value("error").toString(), QStringLiteral("Could not upload the path preview image"));
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

// Leaving the presentation, losing the context and switching ray tracing off each free the
// preview texture, the surface transfer and the composite textures, and stop the preview.
TEST_F(LivePathPreviewTest, EveryWayOutOfRayTracingFreesItsTextures)
{
    ruvo::ViewportPathState& path = *viewport->pathState;
    ruvo::ViewportPresentationState& p = *viewport->presentationState;
    // glGenTextures only reserves a name; the texture exists from its first bind. Without that
    // bind glIsTexture would answer false from the start, and the checks after leaving would pass
    // with nothing freed.
    const auto texture = [&] {
        GLuint name = 0;
        gl.glGenTextures(1, &name);
        gl.glBindTexture(GL_TEXTURE_2D, name);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        return name;
    };
    struct Case {
        const char* what;
        std::function<void()> leave;
    };
    // The second case only emits the signal; the context itself lives on, so glIsTexture can still
    // be asked and the next case can use the same view.
    const Case cases[] = {
        {"presentation off", [&] { viewport->setPresentationMode(false); }},
        {"context teardown", [&] { emit viewport->context()->aboutToBeDestroyed(); }},
        {"ray tracing off", [&] { viewport->setHardwareRayTracing(false); }},
    };
    for (const Case& c : cases) {
        viewport->makeCurrent();
        // On later rounds this also shows that the presentation can be entered again after each
        // way out, the context signal included.
        ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
        // Entering the presentation may change what is current, and the GL calls below belong to
        // the view's context.
        viewport->makeCurrent();
        p.hardwareRayTracing = true; // by hand: the switch refuses it on a computer without a DXR adapter
        ASSERT_TRUE(viewport->uploadLivePreviewFrame(image(4, 4, {1.0f, 1.0f, 1.0f, 1.0f}), QSize(4, 4)));
        // The names and the job are copied before leaving, because the fields that hold them are
        // reset by it and could not be asked afterwards.
        const GLuint preview = path.liveTexture;
        path.liveKey = "settled view";
        path.liveSamples = 16;
        path.liveJob = std::make_shared<ruvo::LivePathJob>();
        const std::shared_ptr<ruvo::LivePathJob> job = path.liveJob;
        path.composite.mapTexture = texture();
        path.composite.probeTexture = texture();
        path.composite.cameraMoving = true;
        const GLuint traced[] = {path.composite.mapTexture, path.composite.probeTexture};
        // The framebuffer is never bound, so it has no object behind its name yet; the check below
        // looks only at the field going back to 0.
        gl.glGenFramebuffers(1, &path.transferFramebuffer);
        for (GLuint& name : path.transferTextures)
            name = texture();
        const std::vector<GLuint> transfer(std::begin(path.transferTextures), std::end(path.transferTextures));
        // Any real size will do, as long as it differs from the -1 × -1 expected after leaving.
        path.transferWidth = path.transferHeight = 64;
        p.rayTracedFrameShown = true;
        const std::uint64_t generation = path.generation;

        c.leave();

        viewport->makeCurrent();
        EXPECT_EQ(path.liveTexture, 0u) << c.what;
        EXPECT_FALSE(gl.glIsTexture(preview)) << c.what;
        EXPECT_TRUE(job->cancel.load()) << c.what;
        EXPECT_EQ(path.liveSamples, 0) << c.what;
        EXPECT_TRUE(path.liveKey.isEmpty()) << c.what;
        // Only growth is asked for; one way out may raise the generation more than once.
        EXPECT_GT(path.generation, generation) << c.what;
        for (GLuint name : traced)
            EXPECT_FALSE(gl.glIsTexture(name)) << c.what;
        for (GLuint name : transfer)
            EXPECT_FALSE(gl.glIsTexture(name)) << c.what;
        EXPECT_EQ(path.composite.mapTexture, 0u) << c.what;
        EXPECT_EQ(path.composite.probeTexture, 0u) << c.what;
        EXPECT_FALSE(path.composite.cameraMoving) << c.what;
        EXPECT_EQ(path.transferFramebuffer, 0u) << c.what;
        EXPECT_EQ(QSize(path.transferWidth, path.transferHeight), QSize(-1, -1)) << c.what;
        EXPECT_FALSE(p.rayTracedFrameShown) << c.what;
        // Set back by hand, as it was set by hand, so that each round begins with ray tracing off
        // and outside the presentation.
        p.hardwareRayTracing = false;
        viewport->setPresentationMode(false);
    }
}

// What a cached ray-traced result depends on: the scene and its lighting, not the camera,
// the size, the live quality, the air or a light being dragged.
TEST_F(LivePathPreviewTest, TheRenderStateKeyFollowsTheSceneAndItsLightingOnly)
{
    setObjects({wt::box("box", 0, 0, 0)});
    // Kept to be put back at the end; the cases below change the view's settings for good.
    varno::render::Settings settings = viewport->renderSettings();
    // Starts from the settings in force, not from the saved ones, so a case changes just its own
    // fields and the changes of earlier cases stay.
    const auto set = [&](const std::function<void(varno::render::Settings&)>& change) {
        varno::render::Settings s = viewport->renderSettings();
        change(s);
        viewport->setRenderSettings(s, false);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool changesKey;
    };
    // The order matters at the end: the walk floor and the opened door are tried while walking,
    // which the case before them switches on.
    const Case cases[] = {
        {"sun azimuth", [&] { set([](auto& s) { s.sunAzimuth += 20.0f; }); }, true},
        {"contact strength", [&] { set([](auto& s) { s.contactStrength = 0.2f; }); }, true},
        {"physical lighting", [&] { set([](auto& s) { s.physicalLighting = !s.physicalLighting; }); }, true},
        {"HDR intensity", [&] { set([](auto& s) { s.hdrIntensity = 2.0f; }); }, true},
        {"background", [&] { viewport->displayState->backgroundColor = QColor(10, 20, 30); }, true},
        {"section cut", [&] { viewport->sectionState->section.offset += 25.0; }, true},
        {"display revision", [&] { ++viewport->sceneRenderer.version; }, true},
        {"document revision", [&] {
             // The test does not call syncDocument after this commit; the key has to differ all
             // the same.
             document->commit(QStringLiteral("lamp"),
                              [](ruvo::ProjectData& project) {
                                  ruvo::RenderLight lamp;
                                  lamp.id = QStringLiteral("lamp");
                                  project.renderLights.push_back(lamp);
                              });
         }, true},
        {"camera", [&] {
             ruvo::CameraPose pose = viewport->cameraPose();
             pose.yaw += 30.0;
             viewport->setCameraPose(pose);
         }, false},
        {"view size", [&] { viewport->resize(500, 400); }, false},
        {"preview quality", [&] { set([](auto& s) { s.previewQuality = s.previewQuality == 3 ? 1 : 3; }); }, false},
        {"volumetric light", [&] { set([](auto& s) {
             // Flipping the switch makes this a real change whatever the setting was before.
             s.volumetrics = !s.volumetrics;
             s.volumeDensity = 0.5f;
             s.volumeStrength = 2.0f;
         }); }, false},
        {"antialiasing and budget", [&] { set([](auto& s) {
             s.antiAliasing = 8;
             s.gpuBudgetMiB = 256;
         }); }, false},
        {"a dragged light", [&] {
             // The dragged position is put into the selection state alone; the document still
             // holds the light as it was.
             ruvo::LightDrag drag;
             drag.live.position = {100.0, 200.0, 300.0};
             viewport->selectionState->lightDrag = drag;
         }, false},
        {"walk mode", [&] { viewport->walkState->walkMode = true; }, true},
        {"walk floor while walking", [&] { viewport->walkState->walkFloorZ += 120.0; }, true},
        {"a door opened while walking", [&] { viewport->walkState->walkDoors.insert(QStringLiteral("box"), gp_Trsf()); },
         true},
    };
    // Outside walk mode the floor is not part of it.
    viewport->walkState->walkFloorZ = 50.0;
    // With walk mode off, moving the floor from 50 to 80 must give the same key.
    QByteArray before = viewport->renderStateKey();
    viewport->walkState->walkFloorZ = 80.0;
    EXPECT_EQ(viewport->renderStateKey(), before) << "walk floor outside walk mode";
    for (const Case& c : cases) {
        // Taken anew for each case, so the comparison shows this change alone and not those piled
        // up before it.
        before = viewport->renderStateKey();
        c.change();
        // Checks both directions: a key that misses a change fails, and so does one that changes
        // without need.
        EXPECT_EQ(viewport->renderStateKey() != before, c.changesKey) << c.what;
    }
    viewport->selectionState->lightDrag.reset();
    viewport->walkState->walkDoors.clear();
    viewport->walkState->walkMode = false;
    viewport->setRenderSettings(settings, false);
}

// The live frame handed to the photographic resolve lights the surfaces it covers; the
// background and clear glass keep the raster picture.
TEST_F(LivePathPreviewTest, TheResolveBlendsTheLiveFrameOntoTheSurfacesOnly)
{
    ruvo::RenderMaterial glass;
    glass.name = QStringLiteral("Glass");
    glass.transmission = 1.0;
    glass.roughness = 0.04;
    ruvo::ProjectData project;
    project.objects = {wt::box("box", -300, -300, 0, 600, 600, 400, QColor(200, 200, 200)),
                       wt::box("pane", 400, -300, 0, 300, 20, 400, QColor(128, 128, 128))};
    // Refers to the key in renderMaterials, "glass", and not to the material's name, "Glass".
    project.objects[1].renderMaterial = QStringLiteral("glass");
    project.renderMaterials.insert(QStringLiteral("glass"), glass);
    document->reset(project);
    viewport->syncDocument();
    viewport->resize(320, 240);
    lookFront({150.0, 0.0, 200.0}, 1600.0);
    varno::render::Settings s = viewport->renderSettings();
    // Everything that could make two pictures of the same scene differ is switched off or given a
    // set value, so the plain resolve below can be compared with the view's own frame. The white
    // balance of 6500 is repeated in the resolve's settings and has to stay equal to it.
    s.ground = false;
    s.antiAliasing = 0;
    s.autoExposure = false;
    s.autoWhiteBalance = false;
    s.exposure = 1.0f;
    s.whiteBalance = 6500.0f;
    viewport->setRenderSettings(s, false);
    viewport->displayState->backgroundColor = QColor(40, 40, 160);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage raster = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();

    // A live frame at half size, all one bright green of full confidence.
    viewport->makeCurrent();
    const QSize size = raster.size();
    // The same halved numbers give the pixel count and the size, so they agree for odd sizes too.
    // Green at 4.0 is far brighter than the grey box, and the alpha of 1 is the confidence.
    ASSERT_TRUE(viewport->uploadLivePreviewFrame(image(size.width() / 2, size.height() / 2, {0.0f, 4.0f, 0.0f, 1.0f}),
                                                 QSize(size.width() / 2, size.height() / 2)));
    // A target of the test's own, as large as the view's picture, so the resolve can run twice
    // without touching what the view shows.
    GLuint target = 0, colour = 0, depth = 0;
    gl.glGenFramebuffers(1, &target);
    gl.glGenRenderbuffers(1, &colour);
    gl.glGenRenderbuffers(1, &depth);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, colour);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width(), size.height());
    gl.glBindRenderbuffer(GL_RENDERBUFFER, depth);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.width(), size.height());
    gl.glBindFramebuffer(GL_FRAMEBUFFER, target);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    const float distance = viewport->cameraState->cameraDistance;
    // For a camera distance of 1600 this is 100 * 1600 + 10000 = 170000.
    const float far = 100.0f * distance + 10000.0f;
    ruvo::PhotographicResolve resolve;
    resolve.target = target;
    resolve.renderSize = size;
    resolve.vertexArray = viewport->glState->vertexArray;
    resolve.perspective = viewport->cameraState->perspective;
    // A parallel view has no near plane in front of the eye; its range runs from -far to far.
    resolve.depthRange = QVector2D(resolve.perspective ? ruvo::nearPlaneDistance(distance) : -far, far);
    resolve.whiteBalance = 6500.0f;
    // Only the path texture differs between the calls, so a difference between the two pictures
    // comes from the live frame. The name 0 resolves without one.
    const auto resolved = [&](GLuint path) {
        resolve.pathTexture = path;
        viewport->presentationState->gl.resolvePhotographicFrame(gl, resolve);
        QImage picture(size, QImage::Format_RGBA8888);
        // Bound again for reading, since the resolve may leave another framebuffer bound.
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
        gl.glReadBuffer(GL_COLOR_ATTACHMENT0);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
        // GL delivers the bottom row first and QImage starts at the top, so the picture is turned
        // over before points are looked up in it.
        return picture.mirrored();
    };
    const QImage plain = resolved(0);
    const QImage refined = resolved(viewport->pathState->liveTexture);
    // The widget draws into a framebuffer of its own rather than 0, so that one is bound again
    // before the test's target is deleted.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, viewport->defaultFramebufferObject());
    gl.glDeleteFramebuffers(1, &target);
    gl.glDeleteRenderbuffers(1, &colour);
    gl.glDeleteRenderbuffers(1, &depth);

    // projectToScreen answers in widget units, the picture is in device pixels: at a scale of 1.5
    // a 320 wide view has 480 pixels, and x = 100 becomes 150.
    const auto at = [&](const QImage& picture, const ruvo::Vec3& point) {
        const QPointF screen = viewport->projectToScreen(point);
        return picture.pixelColor(static_cast<int>(screen.x() * size.width() / viewport->width()),
                                  static_cast<int>(screen.y() * size.height() / viewport->height()));
    };
    // The middle of the front face of the box, then of the pane (400 + 300 / 2 = 550), then a
    // point left of and above both.
    const ruvo::Vec3 box{0.0, -300.0, 200.0};
    const ruvo::Vec3 pane{550.0, -300.0, 200.0};
    const ruvo::Vec3 background{-700.0, 0.0, 800.0};
    // Shows that the test's own resolve reproduces the view's picture; without this, the
    // comparisons below would say little about the view.
    EXPECT_TRUE(wt::colourNear(at(plain, box), at(raster, box), 3));
    // The box is neutral grey, so a lead of more than 60 for green over both red and blue has to
    // come from the live frame.
    const QColor lit = at(refined, box);
    EXPECT_GT(lit.green(), lit.red() + 60) << lit.name().toStdString();
    EXPECT_GT(lit.green(), lit.blue() + 60) << lit.name().toStdString();
    // The live frame is green here as well, yet the glass and the background must match the
    // resolve made without it.
    for (const ruvo::Vec3& point : {pane, background})
        EXPECT_TRUE(wt::colourNear(at(refined, point), at(plain, point), 3)) << point.x;
}

} // namespace
