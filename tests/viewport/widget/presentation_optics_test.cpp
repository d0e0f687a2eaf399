#include "widget_test_support.h"
#include "viewport/widget/path_jobs.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions_3_2_Core>
#include <QOpenGLShaderProgram>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

double redness(const QColor& c)
{
    return double(c.red()) / std::max(1.0, 0.5 * (c.green() + c.blue()));
}

class OpticsTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        viewport->resize(320, 240);
        frame();
        settings.exposure = 1.0f;
        settings.whiteBalance = 6500.0f;
        settings.autoExposure = false;
        settings.autoWhiteBalance = false;
        settings.contactShadows = false;
        settings.screenReflections = false;
        settings.bounce = 0.0f;
        settings.volumetrics = false;
        settings.sunAzimuth = -90.0f;
        settings.sunElevation = 60.0f;
        ruvo::PerformanceLog::instance().setEnabled(true);
        ruvo::PerformanceLog::instance().clear();
    }

    void TearDown() override
    {
        ruvo::PerformanceLog::instance().setEnabled(false);
        wt::ViewportTest::TearDown();
    }

    void setProject(std::vector<ruvo::Entity> objects, const QMap<QString, ruvo::RenderMaterial>& materials)
    {
        ruvo::ProjectData project;
        project.objects = std::move(objects);
        for (auto m = materials.cbegin(); m != materials.cend(); ++m)
            project.renderMaterials.insert(m.key(), m.value());
        document->reset(project);
        viewport->syncDocument();
    }

    void look(const ruvo::Vec3& target, double distance, double yaw, double pitch)
    {
        viewport->setStandardView(5);
        ruvo::CameraPose pose = viewport->cameraPose();
        pose.target = target;
        pose.distance = distance;
        pose.yaw = yaw;
        pose.pitch = pitch;
        viewport->setCameraPose(pose);
    }

    double counter(const char* name) const
    {
        return ruvo::PerformanceLog::instance().countersSnapshot().value(QString::fromLatin1(name));
    }

    QColor at(const QImage& image, const ruvo::Vec3& point) const
    {
        const QPointF screen = viewport->projectToScreen(point);
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(static_cast<int>(screen.x() * ratio), static_cast<int>(screen.y() * ratio));
    }

    // Whether the floor, at its middle and towards a corner, turned green from
    // `before` to `shown` (a green bounce reached it) or kept its colour.
    void expectFloorGreened(const QImage& before, const QImage& shown, bool green, const char* what) const
    {
        for (const ruvo::Vec3& point : {ruvo::Vec3{0.0, 0.0, 0.0}, ruvo::Vec3{600.0, -500.0, 0.0}}) {
            const QColor was = at(before, point);
            const QColor is = at(shown, point);
            if (green) {
                EXPECT_GT(is.green(), was.green() + 25) << what << ": " << is.name().toStdString() << " was "
                                                        << was.name().toStdString();
                EXPECT_GT(is.green() - was.green(), 2 * std::abs(is.red() - was.red())) << what;
            } else {
                EXPECT_LE(std::abs(is.green() - was.green()), 3) << what << ": " << is.name().toStdString() << " was "
                                                                 << was.name().toStdString();
            }
        }
    }

    // The optical buffer's linear colour where `point` lands in it.
    std::array<float, 4> opticalAt(const ruvo::Vec3& point)
    {
        const ruvo::PresentationResources& r = viewport->presentationState->gl;
        const QVector4D clip = viewport->cameraState->viewProjectionMatrix
            * QVector4D(float(point.x), float(point.y), float(point.z), 1.0f);
        const int x = static_cast<int>((clip.x() / clip.w() * 0.5f + 0.5f) * float(r.optical.size.width()));
        const int y = static_cast<int>((clip.y() / clip.w() * 0.5f + 0.5f) * float(r.optical.size.height()));
        std::array<float, 4> texel{-1.0f, -1.0f, -1.0f, -1.0f};
        viewport->makeCurrent();
        QOpenGLExtraFunctions& gl = *QOpenGLContext::currentContext()->extraFunctions();
        GLint read = 0;
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, r.optical.framebuffer);
        gl.glReadBuffer(GL_COLOR_ATTACHMENT0);
        gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, texel.data());
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
        viewport->doneCurrent();
        return texel;
    }

    varno::render::Settings settings;
};

// A mirror lying on the floor with a red box standing on its far edge, seen from above at an angle.
class MirrorCaptureTest : public OpticsTest {
protected:
    void SetUp() override
    {
        OpticsTest::SetUp();
        ruvo::RenderMaterial silvered;
        silvered.name = QStringLiteral("Mirror");
        silvered.mirror = true;
        silvered.roughness = 0.04;
        ruvo::Entity mirror = wt::box("mirror", -600, -600, 0, 1200, 1200, 6, QColor(128, 128, 128));
        mirror.renderMaterial = QStringLiteral("mirror");
        setProject({mirror, wt::box("red", -150, 350, 6, 300, 150, 400, QColor(220, 30, 30))},
                   {{QStringLiteral("mirror"), silvered}});
        look({0.0, 0.0, 0.0}, 2600.0, 0.0, 45.0);
        viewport->setRenderSettings(settings, false);
    }
};

TEST_F(MirrorCaptureTest, TheOpticalBufferShowsTheMirroredBoxOnTheMirror)
{
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    EXPECT_EQ(counter("opaque_mirror_depth_passes"), 1.0);
    EXPECT_EQ(viewport->presentationState->mirrorCaptureIds, QSet<QString>{QStringLiteral("mirror")});
    // The middle of the box's front mirrored in the plane z = 6 mm lies on the mirror.
    const std::array<float, 4> reflected = opticalAt({0.0, 350.0, 12.0 - 200.0});
    const std::array<float, 4> open = opticalAt({-400.0, -400.0, 6.0});
    EXPECT_GT(reflected[0], 2.0f * std::max(reflected[1], reflected[2]))
        << reflected[0] << " " << reflected[1] << " " << reflected[2];
    EXPECT_LT(open[0], 1.5f * std::max(open[1], open[2])) << open[0] << " " << open[1] << " " << open[2];

    // A frame whose mirror images come from the cache still draws the mirrors with them.
    viewport->presentationState->cachedFrameKey.clear();
    frame();
    EXPECT_EQ(counter("planar_mirror_cache_hits"), 1.0);
    EXPECT_EQ(counter("opaque_mirror_depth_passes"), 2.0);
    EXPECT_EQ(viewport->presentationState->mirrorCaptureIds.size(), 1);
    const std::array<float, 4> again = opticalAt({0.0, 350.0, 12.0 - 200.0});
    EXPECT_EQ(again, reflected);
}

TEST_F(OpticsTest, WithoutMirrorsNoCaptureRuns)
{
    ruvo::RenderMaterial glass;
    glass.name = QStringLiteral("Glass");
    glass.transmission = 1.0;
    ruvo::Entity pane = wt::box("pane", -150, -200, 0, 300, 6, 400, QColor(128, 128, 128));
    pane.renderMaterial = QStringLiteral("glass");
    setProject({pane, wt::box("back", -300, 200, 0, 600, 100, 600)}, {{QStringLiteral("glass"), glass}});
    look({0.0, 0.0, 200.0}, 2000.0, 0.0, 20.0);
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    EXPECT_EQ(counter("optical_scene_passes"), 1.0);
    EXPECT_TRUE(viewport->presentationState->mirrorCaptureIds.isEmpty());
    EXPECT_EQ(counter("opaque_mirror_depth_passes"), 0.0);
}

// Glass or a mirror turns the optical pass on only where it is shown: an object hidden, or
// shown only as a ghost of a hidden one, draws no pass of its own.
TEST_F(OpticsTest, OnlyAShownGlassOrMirrorAsksForTheOpticalPass)
{
    ruvo::RenderMaterial glass;
    glass.name = QStringLiteral("Glass");
    glass.transmission = 1.0;
    ruvo::RenderMaterial silvered;
    silvered.name = QStringLiteral("Mirror");
    silvered.mirror = true;
    struct Case {
        const char* what;
        QString material;
        bool onOneFace;
        bool visible;
        bool ghosts; // hidden objects drawn as ghosts
        bool pass;
    };
    const Case cases[] = {
        {"glass on a hidden object", QStringLiteral("glass"), false, false, false, false},
        {"glass on a ghosted object", QStringLiteral("glass"), false, false, true, false},
        {"a mirror face of a ghosted object", QStringLiteral("mirror"), true, false, true, false},
        {"glass on a shown object", QStringLiteral("glass"), false, true, false, true},
        {"glass on a shown object among ghosts", QStringLiteral("glass"), false, true, true, true},
        {"a mirror face of a shown object", QStringLiteral("mirror"), true, true, false, true},
    };
    look({0.0, 0.0, 200.0}, 2000.0, 0.0, 20.0);
    for (const Case& c : cases) {
        ruvo::Entity pane = wt::box("pane", -150, -200, 0, 300, 6, 400, QColor(128, 128, 128));
        if (c.onOneFace)
            pane.renderFaceMaterials.insert(6, c.material);
        else
            pane.renderMaterial = c.material;
        pane.visible = c.visible;
        setProject({pane, wt::box("back", -300, 200, 0, 600, 100, 600)},
                   {{QStringLiteral("glass"), glass}, {QStringLiteral("mirror"), silvered}});
        viewport->setHiddenPreview(c.ghosts);
        viewport->setRenderSettings(settings, false);
        const auto shown = std::find_if(viewport->sceneRenderer.objects.cbegin(), viewport->sceneRenderer.objects.cend(),
                                        [](const ruvo::DisplayObject& o) { return o.id == QStringLiteral("pane"); });
        ASSERT_EQ(shown != viewport->sceneRenderer.objects.cend(), c.visible || c.ghosts) << c.what;
        ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
        ruvo::PerformanceLog::instance().clear();
        for (int i = 0; i < 2; ++i) {
            viewport->presentationState->cachedFrameKey.clear();
            frame();
        }
        ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
        EXPECT_EQ(counter("presentation_frames"), 2.0) << c.what;
        EXPECT_EQ(counter("optical_scene_passes"), c.pass ? 2.0 : 0.0) << c.what;
        EXPECT_EQ(viewport->glState->graphicsInfo.value(QStringLiteral("optical_width")).toInt() > 0, c.pass)
            << c.what;
    }
    viewport->setHiddenPreview(false);
}

// The guide the ray tracer matches its texels with: while ray tracing is on, the optical
// buffer keeps in a float texture where each pixel's surface lies and which way its face
// looks, nothing where it sees the sky, and the tracer reads that very buffer back.
TEST_F(OpticsTest, WhileRayTracingIsOnTheGuideHoldsWhereEachPixelsSurfaceLies)
{
    setProject({wt::box("floor", -1000, -1000, -20, 2000, 2000, 20, QColor(150, 150, 150)),
                wt::box("wall", -1000, 500, 0, 2000, 100, 800, QColor(150, 150, 150))},
               {});
    look({0.0, 0.0, 200.0}, 3000.0, 0.0, 30.0);
    settings.ground = false;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    ruvo::ViewportPresentationState& p = *viewport->presentationState;
    const ruvo::OpticalSceneBuffer& buffer = p.gl.optical;
    frame();
    EXPECT_EQ(counter("optical_scene_passes"), 0.0) << "nothing asks for the pass yet";

    p.hardwareRayTracing = true; // by hand: the switch refuses it on a computer without a DXR adapter
    frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    EXPECT_EQ(counter("optical_scene_passes"), 1.0);
    EXPECT_EQ(counter("optical_buffer_allocations"), 1.0);
    ASSERT_NE(buffer.world, 0u);
    const QSize size = buffer.size;
    ASSERT_GT(size.width(), 0);

    viewport->makeCurrent();
    QOpenGLFunctions_3_2_Core gl;
    ASSERT_TRUE(gl.initializeOpenGLFunctions());
    const auto read = [&](GLuint texture, GLenum format, int channels) {
        std::vector<float> texels(std::size_t(size.width()) * std::size_t(size.height()) * std::size_t(channels), -7.0f);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.glGetTexImage(GL_TEXTURE_2D, 0, format, GL_FLOAT, texels.data());
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        return texels;
    };
    GLint format = 0;
    gl.glBindTexture(GL_TEXTURE_2D, buffer.world);
    gl.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(format, GL_RGBA32F);
    const std::vector<float> world = read(buffer.world, GL_RGBA, 4);
    const std::vector<float> depth = read(buffer.depth, GL_DEPTH_COMPONENT, 1);
    const QMatrix4x4 inverse = viewport->cameraState->viewProjectionMatrix.inverted();
    // The faces in view: the floor's top and front, the wall's front and top, as
    // (axis, coordinate, code of the face normal: +z or -y).
    const float up = 2.0f + 1024.0f + 1024.0f * 2048.0f;
    const float towardsViewer = 2.0f + 1024.0f;
    struct Face {
        int axis;
        float at;
        float code;
    };
    const Face faces[] = {{2, 0.0f, up}, {1, -1000.0f, towardsViewer}, {1, 500.0f, towardsViewer}, {2, 800.0f, up}};
    int onFace[4] = {0, 0, 0, 0};
    int sky = 0, wrong = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(size.width()) + std::size_t(x);
            const QVector4D texel(world[4 * i], world[4 * i + 1], world[4 * i + 2], world[4 * i + 3]);
            if (depth[i] >= 1.0f) {
                ++sky;
                wrong += texel != QVector4D();
                continue;
            }
            // The surface point of this pixel's centre, from its depth.
            const QVector3D expected = inverse.map(QVector3D((float(x) + 0.5f) / float(size.width()) * 2.0f - 1.0f,
                                                             (float(y) + 0.5f) / float(size.height()) * 2.0f - 1.0f,
                                                             depth[i] * 2.0f - 1.0f));
            int face = -1;
            for (int f = 0; f < 4; ++f)
                if (std::abs(texel[faces[f].axis] - faces[f].at) < 0.5f && texel.w() == faces[f].code)
                    face = f;
            if (face >= 0)
                ++onFace[face];
            wrong += face < 0 || (texel.toVector3D() - expected).length() > 3.0f;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(onFace[0], size.width() * size.height() / 10) << "the floor";
    EXPECT_GT(onFace[2], size.width() * size.height() / 10) << "the wall";
    EXPECT_GT(sky, 0);

    // The tracer's surface buffer is this one: one sample per pixel from the bottom row up.
    std::vector<varno::render::DxrSurfaceSample> samples;
    ASSERT_TRUE(viewport->readDxrSurface(samples, QSize(-1, -1), false)) << viewport->rayTracingError().toStdString();
    ASSERT_EQ(samples.size(), std::size_t(size.width()) * std::size_t(size.height()));
    int differing = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        differing += !std::equal(samples[i].worldPosition, samples[i].worldPosition + 4, world.begin() + 4 * i);
    EXPECT_EQ(differing, 0);
    viewport->doneCurrent();

    // Without ray tracing the buffer is made again without the guide.
    p.hardwareRayTracing = false;
    settings.contactShadows = true;
    viewport->setRenderSettings(settings, false);
    frame();
    EXPECT_EQ(counter("optical_buffer_allocations"), 2.0);
    EXPECT_EQ(buffer.world, 0u);
    EXPECT_EQ(buffer.size, size);
}

// A grid of probes of green light handed over as the tracer delivers one lights a grey floor
// through the probe program while the scene state they were computed for is this one; probes
// of another state, or a program that may not read them, leave the floor as it was.
TEST_F(OpticsTest, ProbesOfTheCurrentSceneStateLightTheFloorWithTheirGreenBounce)
{
    setProject({wt::box("floor", -1000, -1000, -20, 2000, 2000, 20, QColor(150, 150, 150))}, {});
    look({0.0, 0.0, 0.0}, 3000.0, 0.0, 50.0);
    settings.ground = false;
    settings.bounce = 1.0f;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    ruvo::ViewportPresentationState& p = *viewport->presentationState;
    ruvo::DxrCompositeState& c = viewport->pathState->composite;
    p.hardwareRayTracing = true; // by hand: the switch refuses it on a computer without a DXR adapter
    const QImage before = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();

    // 3 x 3 x 3 probes 1000 mm apart from (-1000, -1000, -500): the floor's top lies between the
    // lowest two layers, inside the grid, and nothing stands between it and the probes above.
    auto probes = std::make_shared<std::vector<varno::render::DxrProbe>>(27);
    for (varno::render::DxrProbe& probe : *probes)
        for (auto& texel : probe.texels) {
            texel[1] = 3.0f;
            texel[3] = 1.0e6f;
        }
    varno::render::DxrFrameResult result;
    result.probes = probes;
    for (int k = 0; k < 3; ++k)
        result.probeGrid[k] = 3;
    result.probeOrigin[0] = -1000.0f;
    result.probeOrigin[1] = -1000.0f;
    result.probeOrigin[2] = -500.0f;
    result.probeSpacing = 1000.0f;
    viewport->makeCurrent();
    viewport->uploadDxrResult(p.cachedFrameKey, std::move(result), nullptr); // probes only, no ray grid
    viewport->doneCurrent();
    ASSERT_NE(c.probeTexture, 0u);

    struct Case {
        const char* what;
        bool currentState;
        bool suspended;
        bool green;
    };
    for (const Case& k : {Case{"probes of another scene state", false, false, false},
                          Case{"probes of this scene state", true, false, true},
                          Case{"the raster program while ray tracing is suspended", true, true, false}}) {
        c.probeStateKey = k.currentState ? viewport->renderStateKey() : QByteArray("another scene state");
        p.rayTracingSuspended = k.suspended;
        ruvo::PerformanceLog::instance().clear();
        p.cachedFrameKey.clear();
        const QImage shown = frame();
        p.rayTracingSuspended = false;
        ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
        EXPECT_EQ(counter("indirect_probe_preview_frames"), k.green ? 1.0 : 0.0) << k.what;
        expectFloorGreened(before, shown, k.green, k.what);
    }
}

// A traced bounce fed as the tracer hands one over for this very frame: green indirect light
// on a 32 x 24 ray grid, matched to the floor through this frame's own guide, lights the grey
// floor when its samples are valid and the tracer gathered bounce samples at all.
TEST_F(OpticsTest, AValidTracedBounceOfTheFrameLightsTheFloorGreen)
{
    setProject({wt::box("floor", -1000, -1000, -20, 2000, 2000, 20, QColor(150, 150, 150))}, {});
    look({0.0, 0.0, 0.0}, 3000.0, 0.0, 50.0);
    settings.ground = false;
    settings.bounce = 1.0f;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    ruvo::ViewportPresentationState& p = *viewport->presentationState;
    p.hardwareRayTracing = true; // by hand: the switch refuses it on a computer without a DXR adapter
    const QImage before = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    const QByteArray frameKey = p.cachedFrameKey;
    ASSERT_FALSE(frameKey.isEmpty());

    struct Case {
        const char* what;
        float sampleClass; // 0.5 or more marks a valid bounce sample
        double bounceSamples;
        bool green;
    };
    for (const Case& k : {Case{"valid samples", 1.0f, 4.0, true}, Case{"invalid samples", 0.45f, 4.0, false},
                          Case{"no bounce gathered", 1.0f, 0.0, false}}) {
        constexpr int kWidth = 32;
        constexpr int kHeight = 24;
        varno::render::DxrFrameResult result;
        result.width = kWidth;
        result.height = kHeight;
        result.statistics.insert(QStringLiteral("diffuse_bounce_samples"), k.bounceSamples);
        result.pixels.resize(std::size_t(kWidth) * kHeight);
        for (varno::render::DxrPixelResult& pixel : result.pixels) {
            pixel.coverage = 1.0f; // the sun reaches it, as the shadow map says too
            pixel.weights[1] = 3.0f;
            pixel.pixelClass = k.sampleClass;
        }
        viewport->makeCurrent();
        ASSERT_TRUE(viewport->uploadDxrResult(frameKey, std::move(result), nullptr))
            << k.what << ": " << viewport->rayTracingError().toStdString();
        viewport->doneCurrent();
        p.cachedFrameKey.clear();
        const QImage shown = frame();
        ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
        ASSERT_EQ(p.cachedFrameKey, frameKey) << k.what;
        EXPECT_TRUE(p.rayTracedFrameShown) << k.what;
        expectFloorGreened(before, shown, k.green, k.what);
    }
}

// A glossy dark floor with a bright red box on it, seen from a low angle.
class ScreenReflectionTest : public OpticsTest {
protected:
    void SetUp() override
    {
        OpticsTest::SetUp();
        ruvo::RenderMaterial polished;
        polished.name = QStringLiteral("Polished");
        polished.roughness = 0.05;
        polished.tint = QColor(70, 70, 70);
        ruvo::Entity floor = wt::box("floor", -1500, -1500, -20, 3000, 3000, 20, QColor(70, 70, 70));
        floor.renderMaterial = QStringLiteral("polished");
        setProject({floor, wt::box("red", -200, -150, 0, 400, 300, 400, QColor(240, 30, 30))},
                   {{QStringLiteral("polished"), polished}});
        look({0.0, 0.0, 100.0}, 1800.0, 0.0, 14.0);
        settings.sunEnabled = false;
        settings.ambient = 0.9f;
        settings.ground = false;
    }

    QImage render(bool reflections)
    {
        settings.screenReflections = reflections;
        viewport->setRenderSettings(settings, false);
        return frame();
    }

    // Where the floor shows the reflection of `point`: the line from the eye to its mirror image crosses z = 0.
    ruvo::Vec3 reflectionOf(const ruvo::Vec3& point) const
    {
        const ruvo::Vec3 eye = viewport->orbitEye();
        const ruvo::Vec3 image{point.x, point.y, -point.z};
        const double t = eye.z / (eye.z - image.z);
        return {eye.x + (image.x - eye.x) * t, eye.y + (image.y - eye.y) * t, 0.0};
    }
};

TEST_F(ScreenReflectionTest, TheFloorReflectsTheBoxNearItsFootAndSwitchingOffRestoresTheImage)
{
    settings.screenReflections = false;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage before = render(false);
    const QImage reflecting = render(true);
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    EXPECT_GT(viewport->glState->graphicsInfo.value(QStringLiteral("optical_width")).toInt(), 0);
    const QImage after = render(false);
    EXPECT_EQ(before, after);

    const ruvo::Vec3 near = reflectionOf({0.0, -150.0, 80.0});
    ASSERT_LT(near.y, -150.0);
    ASSERT_GT(near.y, -600.0);
    const ruvo::Vec3 aside{1100.0, near.y, 0.0};
    const double nearGain = redness(at(reflecting, near)) - redness(at(before, near));
    const double asideGain = redness(at(reflecting, aside)) - redness(at(before, aside));
    EXPECT_GT(nearGain, 0.15) << at(before, near).name().toStdString() << " " << at(reflecting, near).name().toStdString();
    EXPECT_LT(std::abs(asideGain), 0.05) << at(before, aside).name().toStdString() << " "
                                         << at(reflecting, aside).name().toStdString();
}

// The march length of the screen rays by the frame's budget.
TEST_F(ScreenReflectionTest, ReflectionStepsFollowTheFrameBudget)
{
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const auto stepsDrawn = [&] {
        frame();
        EXPECT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
        QOpenGLShaderProgram& program = *viewport->presentationState->gl.current;
        viewport->makeCurrent();
        GLint steps = -1;
        QOpenGLContext::currentContext()->extraFunctions()->glGetUniformiv(
            program.programId(), program.uniformLocation("reflectionSteps"), &steps);
        viewport->doneCurrent();
        return steps;
    };
    struct Case {
        int previewQuality;
        int steps;
    };
    settings.screenReflections = true;
    for (const Case c : {Case{1, 32}, Case{2, 56}, Case{3, 96}}) {
        settings.previewQuality = c.previewQuality;
        viewport->setRenderSettings(settings, false);
        EXPECT_EQ(stepsDrawn(), c.steps) << c.previewQuality;
    }

    // A walking camera that moves marches 24 steps even in a boosted frame.
    viewport->walkState->walkCollision = false;
    viewport->setWalkMode(true);
    ASSERT_TRUE(viewport->walkState->walkMode);
    // A light scene keeps no motion timer of its own; the frame reads the timer by its name.
    auto* motion = new QTimer(viewport.get());
    motion->setObjectName(QStringLiteral("walkRenderMotion"));
    motion->setSingleShot(true);
    motion->start(3600000); // still moving for the frame below
    EXPECT_EQ(stepsDrawn(), 24);
    motion->stop();
}

} // namespace

namespace {

// The floor mirror's picture with and without multisampled mirror images: the
// reflected red box lies where the box's front, mirrored in the plane z = 6 mm,
// projects; beside it the mirror shows no red.
TEST_F(MirrorCaptureTest, MultisampledMirrorImagesShowTheReflectionWhereItMustBe)
{
    struct Case {
        int antiAliasing;
        bool multisampled;
    };
    for (const Case c : {Case{4, true}, Case{0, false}}) {
        settings.antiAliasing = c.antiAliasing;
        viewport->setRenderSettings(settings, false);
        ruvo::PerformanceLog::instance().clear();
        ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
        const QImage image = frame();
        ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
        const ruvo::PresentationResources& r = viewport->presentationState->gl;
        const int planes = static_cast<int>(r.mirrorPlanes.size());
        ASSERT_GE(planes, 1);
        const QJsonObject& info = viewport->glState->graphicsInfo;
        if (c.multisampled) {
            ASSERT_GT(r.photographic.effectiveSamples, 1) << "the renderer offers no multisampling";
            EXPECT_EQ(r.mirrorSamples, std::min(r.photographic.effectiveSamples, 4));
            EXPECT_EQ(counter("planar_mirror_msaa_resolves"), double(planes));
        } else {
            EXPECT_EQ(r.mirrorSamples, 0);
            EXPECT_EQ(counter("planar_mirror_msaa_resolves"), 0.0);
        }
        EXPECT_EQ(info.value(QStringLiteral("planar_mirror_msaa_samples")).toInt(), r.mirrorSamples);
        EXPECT_EQ(counter("planar_mirror_scene_passes"), double(planes));
        // A view below 768 pixels a side gets images of its own size.
        EXPECT_EQ(info.value(QStringLiteral("planar_mirror_width")).toInt(), image.width());
        EXPECT_EQ(info.value(QStringLiteral("planar_mirror_height")).toInt(), image.height());
        // The middle of the box's front (y = 350, z = 206) mirrored in z = 6.
        const QColor reflected = at(image, {0.0, 350.0, 6.0 - 200.0});
        const QColor open = at(image, {-400.0, -400.0, 6.0});
        EXPECT_GT(reflected.red(), reflected.green() + 50) << c.antiAliasing << " " << reflected.name().toStdString();
        EXPECT_GT(reflected.red(), reflected.blue() + 50) << c.antiAliasing << " " << reflected.name().toStdString();
        EXPECT_LT(redness(open), 1.1) << c.antiAliasing << " " << open.name().toStdString();
        viewport->setPresentationMode(false);
    }
}

// Five mirror tiles at five heights, only their tops silvered: five candidate
// planes, the four largest drawn.
TEST_F(OpticsTest, FiveMirrorPlanesReportFiveCandidatesAndDrawFour)
{
    ruvo::RenderMaterial silvered;
    silvered.name = QStringLiteral("Mirror");
    silvered.mirror = true;
    std::vector<ruvo::Entity> tiles;
    const double sides[] = {300, 500, 200, 400, 350};
    for (int i = 0; i < 5; ++i) {
        ruvo::Entity tile = wt::box(QStringLiteral("tile%1").arg(i), -1500 + 650 * i, -sides[i] / 2, 0, sides[i],
                                    sides[i], 10 + 10 * i, QColor(128, 128, 128));
        tile.renderFaceMaterials.insert(6, QStringLiteral("mirror")); // the top face
        tiles.push_back(tile);
    }
    setProject(tiles, {{QStringLiteral("mirror"), silvered}});
    viewport->setStandardView(0);
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.target = {0.0, 0.0, 0.0};
    pose.distance = 5000.0;
    viewport->setCameraPose(pose);
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    const QJsonObject& info = viewport->glState->graphicsInfo;
    EXPECT_EQ(info.value(QStringLiteral("planar_mirror_candidates")).toInt(), 5);
    EXPECT_EQ(info.value(QStringLiteral("planar_mirror_active_planes")).toInt(), 4);
    EXPECT_EQ(counter("planar_mirror_scene_passes"), 4.0);
    const auto& planes = viewport->presentationState->gl.mirrorPlanes;
    ASSERT_EQ(planes.size(), 4u);
    // Largest first: tiles 1, 3, 4, 0; the 200 mm tile 2 (top at 30 mm) is left out.
    const double tops[] = {20, 40, 50, 10};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(planes[i].plane.z(), 1.0, 1e-5) << i;
        EXPECT_NEAR(planes[i].plane.w(), -tops[i], 1e-3) << i;
    }
    EXPECT_EQ(viewport->presentationState->mirrorCaptureIds.size(), 5);

    // Looking along +y 10 m to the right of them: every tile lies left of the view.
    look({10000.0, 0.0, 0.0}, 2000.0, 0.0, 5.0);
    frame();
    EXPECT_EQ(info.value(QStringLiteral("planar_mirror_candidates")).toInt(), 0);
    EXPECT_EQ(viewport->presentationState->gl.mirrorArray, 0u);
}

} // namespace

namespace {

// A copy preview shows the mirror both at its place and moved: moved sideways
// the two tops lie in one plane of twice the area, lifted they are two planes.
TEST_F(OpticsTest, ACopyPreviewsMirrorCountsAtItsPlaceAndMoved)
{
    ruvo::RenderMaterial silvered;
    silvered.name = QStringLiteral("Mirror");
    silvered.mirror = true;
    ruvo::Entity tile = wt::box(QStringLiteral("tile"), -200, -200, 0, 400, 400, 10, QColor(128, 128, 128));
    tile.renderFaceMaterials.insert(6, QStringLiteral("mirror")); // the top face
    setProject({tile}, {{QStringLiteral("mirror"), silvered}});
    viewport->setStandardView(0);
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.target = {500.0, 0.0, 0.0};
    pose.distance = 5000.0;
    viewport->setCameraPose(pose);
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    struct Case {
        gp_XYZ move;
        std::vector<double> tops;
        double area;
    };
    const Case cases[] = {{gp_XYZ(1000.0, 0.0, 0.0), {10.0}, 2.0 * 400.0 * 400.0},
                          {gp_XYZ(0.0, 0.0, 200.0), {10.0, 210.0}, 400.0 * 400.0}};
    for (const Case& c : cases) {
        ruvo::TransformPreview& preview = viewport->transformState->transformPreview;
        preview.active = true;
        preview.copy = true;
        preview.ids = {QStringLiteral("tile")};
        preview.transform = gp_GTrsf();
        preview.transform.SetTranslationPart(c.move);
        frame();
        ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
        const auto& planes = viewport->presentationState->gl.mirrorPlanes;
        ASSERT_EQ(planes.size(), c.tops.size()) << c.move.Z();
        for (std::size_t i = 0; i < planes.size(); ++i) {
            EXPECT_NEAR(planes[i].area, c.area, 1.0) << c.move.Z();
            EXPECT_TRUE(std::any_of(c.tops.begin(), c.tops.end(),
                                    [&](double top) { return std::abs(planes[i].plane.w() + top) < 1e-3; }))
                << planes[i].plane.w();
        }
    }
    viewport->transformState->transformPreview = ruvo::TransformPreview();
}

} // namespace

namespace {

// A red wall standing behind a small floor mirror (top at z = 6 mm, 600 mm square), beside
// four larger mirror strips that take the four planar images.
class SmallMirrorTest : public OpticsTest {
protected:
    void SetUp() override
    {
        OpticsTest::SetUp();
        ruvo::RenderMaterial silvered;
        silvered.name = QStringLiteral("Mirror");
        silvered.mirror = true;
        silvered.roughness = 0.04;
        std::vector<ruvo::Entity> objects;
        ruvo::Entity small = wt::box(QStringLiteral("small"), -300, -300, 0, 600, 600, 6, QColor(128, 128, 128));
        small.renderFaceMaterials.insert(6, QStringLiteral("mirror")); // the top face
        objects.push_back(small);
        const double strips[] = {-1400, -1200, 1050, 1250};
        for (int i = 0; i < 4; ++i) {
            ruvo::Entity strip = wt::box(QStringLiteral("strip%1").arg(i), strips[i], -1500, 0, 150, 3000, 8 + 2 * i,
                                         QColor(128, 128, 128));
            strip.renderFaceMaterials.insert(6, QStringLiteral("mirror"));
            objects.push_back(strip);
        }
        objects.push_back(wt::box("wall", -300, 350, 0, 600, 150, 400, QColor(220, 30, 30)));
        setProject(objects, {{QStringLiteral("mirror"), silvered}});
        look({0.0, 0.0, 0.0}, 2600.0, 0.0, 45.0);
        viewport->setRenderSettings(settings, false);
    }
};

// The small mirror has no planar image and finds the wall with a screen ray.
TEST_F(SmallMirrorTest, AMirrorBeyondThePlanarImagesShowsTheWallItFaces)
{
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage image = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    const QJsonObject& info = viewport->glState->graphicsInfo;
    ASSERT_EQ(info.value(QStringLiteral("planar_mirror_candidates")).toInt(), 5);
    for (const ruvo::PlanarMirrorPlane& plane : viewport->presentationState->gl.mirrorPlanes)
        ASSERT_GT(std::abs(plane.plane.w() + 6.0f), 0.5f) << "the small mirror took a planar image";

    // The middle of the wall's front (y = 350, z = 200) mirrored in z = 6; near the mirror's
    // front edge the reflected rays pass over the wall into the sky.
    const QColor reflected = at(image, {0.0, 350.0, 6.0 - 194.0});
    const QColor sky = at(image, {-250.0, -250.0, 6.0});
    EXPECT_GT(reflected.red(), reflected.green() + 50) << reflected.name().toStdString();
    EXPECT_GT(reflected.red(), reflected.blue() + 50) << reflected.name().toStdString();
    EXPECT_LT(redness(sky), 1.1) << sky.name().toStdString();
}

// A traced reflection fed as the tracer hands one over: green on the mirror on a 32 x 24 ray
// grid traced from this very view (or from a hair beside it, which counts as a reprojected
// frame), matched to the surfaces either through the guide of the frame it was traced for or
// through this frame's own. The small mirror, which has no planar
// image, shows it instead of the wall its screen rays find; the wall itself stays as it was.
TEST_F(SmallMirrorTest, ATracedReflectionReplacesTheScreenRaysOnAMirror)
{
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    ruvo::ViewportPresentationState& p = *viewport->presentationState;
    p.hardwareRayTracing = true; // by hand: the switch refuses it on a computer without a DXR adapter
    const QImage raster = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    const QByteArray frameKey = p.cachedFrameKey;
    ASSERT_FALSE(frameKey.isEmpty());

    constexpr int kWidth = 32;
    constexpr int kHeight = 24;
    const QMatrix4x4 viewProjection = viewport->cameraState->viewProjectionMatrix;
    const QMatrix4x4 inverse = viewProjection.inverted();
    // Where the ray through a texel's centre meets the mirror's plane z = 6.
    const auto onMirrorPlane = [&](int x, int y) {
        const float nx = (float(x) + 0.5f) / kWidth * 2.0f - 1.0f;
        const float ny = (float(y) + 0.5f) / kHeight * 2.0f - 1.0f;
        const QVector3D near = inverse.map(QVector3D(nx, ny, -1.0f));
        const QVector3D far = inverse.map(QVector3D(nx, ny, 1.0f));
        return near + (far - near) * ((6.0f - near.z()) / (far.z() - near.z()));
    };
    const auto onMirror = [](const QVector3D& hit) { return std::abs(hit.x()) < 300.0f && std::abs(hit.y()) < 300.0f; };
    // What the tracer's capture of this view saw: the small mirror's top, facing +z.
    const auto capturedJob = [&](const QMatrix4x4& sourceViewProjection) {
        const ruvo::Vec3 eye = viewport->orbitEye();
        auto job = std::make_shared<ruvo::DxrJob>();
        job->key = "an earlier frame";
        job->stateKey = viewport->renderStateKey();
        job->viewProjection = sourceViewProjection;
        job->eye[0] = float(eye.x);
        job->eye[1] = float(eye.y);
        job->eye[2] = float(eye.z);
        if (!viewport->cameraState->perspective) {
            const QVector3D target(viewport->cameraState->cameraTarget[0], viewport->cameraState->cameraTarget[1],
                                   viewport->cameraState->cameraTarget[2]);
            const QVector3D along = (QVector3D(job->eye[0], job->eye[1], job->eye[2]) - target).normalized();
            job->parallelDirection[0] = along.x();
            job->parallelDirection[1] = along.y();
            job->parallelDirection[2] = along.z();
        }
        job->surface.resize(std::size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const QVector3D hit = onMirrorPlane(x, y);
                if (!onMirror(hit))
                    continue; // background, as the sample's default depth says
                varno::render::DxrSurfaceSample& sample = job->surface[std::size_t(y) * kWidth + std::size_t(x)];
                sample.radiance[3] = 0.5f;
                const float world[4] = {hit.x(), hit.y(), 6.0f, 2.0f + 1024.0f + 1024.0f * 2048.0f};
                const float normal[4] = {0.5f, 0.5f, 1.0f, -0.04f}; // a mirror of roughness 0.04
                std::copy_n(world, 4, sample.worldPosition);
                std::copy_n(normal, 4, sample.normal);
            }
        }
        return job;
    };
    // A source camera a hair to the side: the reflection lands where it did,
    // but the frame counts as one drawn from another view.
    QMatrix4x4 aside;
    aside.translate(0.0005f, 0.0f, 0.0f);
    struct Case {
        const char* what;
        bool sourceGuide;
        QMatrix4x4 source;
        double reprojected;
    };
    for (const Case& c : {Case{"the guide of the frame it was traced for", true, viewProjection, 0.0},
                          Case{"the guide of a frame traced from beside this view", true, aside * viewProjection, 1.0},
                          Case{"this frame's own guide", false, viewProjection, 0.0}}) {
        varno::render::DxrFrameResult result;
        result.width = kWidth;
        result.height = kHeight;
        result.pixels.resize(std::size_t(kWidth) * kHeight);
        // Green where the mirror was traced; the other surfaces got no reflection.
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                varno::render::DxrPixelResult& pixel = result.pixels[std::size_t(y) * kWidth + std::size_t(x)];
                if (onMirror(onMirrorPlane(x, y))) {
                    pixel.radiance[0] = 0.0f;
                    pixel.radiance[1] = 4.0f;
                    pixel.radiance[2] = 0.0f;
                }
                pixel.coverage = 1.0f;
            }
        }
        const std::shared_ptr<ruvo::DxrJob> job = c.sourceGuide ? capturedJob(c.source) : nullptr;
        viewport->makeCurrent();
        ASSERT_TRUE(viewport->uploadDxrResult(job ? job->key : frameKey, std::move(result), job.get()))
            << c.what << ": " << viewport->rayTracingError().toStdString();
        viewport->doneCurrent();
        ruvo::PerformanceLog::instance().clear();
        p.cachedFrameKey.clear();
        const QImage traced = frame();
        ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
        ASSERT_EQ(p.cachedFrameKey, frameKey) << c.what;
        EXPECT_TRUE(p.rayTracedFrameShown) << c.what;
        EXPECT_EQ(counter("dxr_reprojected_frames"), c.reprojected) << c.what;

        const ruvo::Vec3 mirrored{0.0, 350.0, 6.0 - 194.0};
        const QColor before = at(raster, mirrored);
        const QColor after = at(traced, mirrored);
        EXPECT_GT(before.red(), before.green() + 50) << before.name().toStdString();
        EXPECT_GT(after.green(), after.red() + 50) << c.what << " " << after.name().toStdString();
        EXPECT_GT(after.green(), after.blue() + 50) << c.what << " " << after.name().toStdString();
        const ruvo::Vec3 wall{0.0, 350.0, 200.0};
        EXPECT_TRUE(wt::colourNear(at(traced, wall), at(raster, wall), 3)) << c.what;
    }
    p.hardwareRayTracing = false;
}

// A clear glass pane lying on a grey floor in front of a red box, seen from low down, where
// the pane reflects a good part of what it faces.
TEST_F(OpticsTest, GlassMixesInTheWallItReflects)
{
    ruvo::RenderMaterial glass;
    glass.name = QStringLiteral("Glass");
    glass.transmission = 1.0;
    glass.roughness = 0.04;
    ruvo::Entity pane = wt::box("pane", -700, -700, 0, 1400, 1000, 6, QColor(128, 128, 128));
    pane.renderMaterial = QStringLiteral("glass");
    setProject({wt::box("floor", -1500, -1500, -20, 3000, 3000, 20, QColor(150, 150, 150)), pane,
                wt::box("red", -300, 350, 0, 600, 150, 400, QColor(230, 30, 30))},
               {{QStringLiteral("glass"), glass}});
    look({0.0, 0.0, 100.0}, 1800.0, 0.0, 14.0);
    settings.sunEnabled = false;
    settings.ambient = 0.9f;
    settings.ground = false;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage image = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();

    // Where the pane shows the box's front mirrored in z = 6, and where its reflection passes beside the box.
    const ruvo::Vec3 eye = viewport->orbitEye();
    const auto onPane = [&](const ruvo::Vec3& point) {
        const ruvo::Vec3 image{point.x, point.y, 12.0 - point.z};
        const double t = (eye.z - 6.0) / (eye.z - image.z);
        return ruvo::Vec3{eye.x + (image.x - eye.x) * t, eye.y + (image.y - eye.y) * t, 6.0};
    };
    const ruvo::Vec3 mirrored = onPane({0.0, 350.0, 200.0});
    ASSERT_GT(mirrored.y, -700.0);
    ASSERT_LT(mirrored.y, 300.0);
    const ruvo::Vec3 beside{550.0, mirrored.y, 6.0};
    const QColor reflecting = at(image, mirrored);
    const QColor plain = at(image, beside);
    EXPECT_GT(redness(reflecting) - redness(plain), 0.12)
        << reflecting.name().toStdString() << " " << plain.name().toStdString();
    EXPECT_LT(redness(plain), 1.1) << plain.name().toStdString();
}

// The preview quality measurement times four renders that each draw the mirrors again.
TEST_F(MirrorCaptureTest, EveryMeasuredRenderDrawsTheMirrorImagesAgain)
{
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    frame();
    const double planes = double(viewport->presentationState->gl.mirrorPlanes.size());
    ASSERT_GE(planes, 1.0);
    ruvo::PerformanceLog::instance().clear();
    const QJsonObject answer = viewport->measurePreviewQuality();
    ASSERT_FALSE(answer.contains(QStringLiteral("error"))) << answer.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_EQ(counter("planar_mirror_scene_passes"), 4.0 * planes);
    EXPECT_EQ(counter("planar_mirror_cache_hits"), 0.0);
    // The next frame on screen draws its own images, not the measurement's.
    EXPECT_TRUE(viewport->presentationState->gl.mirrorKey.isEmpty());
    frame();
    EXPECT_EQ(counter("planar_mirror_scene_passes"), 5.0 * planes);
}

} // namespace
