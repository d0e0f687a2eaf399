#include "widget_test_support.h"
#include "tests/support/daylight_sky.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_presentation_state.h"

#include "viewport/presentation/presentation_shaders.h"
#include "model/records/hdr_environment_bytes.h"
#include "model/records/performance_log.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScopeGuard>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

// The program's resources are registered by name, outside any namespace.
static void dropShippedResources()
{
    Q_CLEANUP_RESOURCE(environments);
}

static void restoreShippedResources()
{
    Q_INIT_RESOURCE(environments);
}

namespace {

using Rgb = std::array<double, 3>;

double luminance(const Rgb& c)
{
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}

double decode(int v)
{
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int encode(double c)
{
    c = std::clamp(c, 0.0, 1.0);
    const double e = c < 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::lround(e * 255.0));
}

// The shoulder of the photographic pass and its inverse (on luminance).
double shoulder(double l)
{
    return l * (1.0 + l / 16.0) / (1.0 + l);
}

double unshoulder(double m)
{
    return -8.0 * (1.0 - m) + std::sqrt(64.0 * (1.0 - m) * (1.0 - m) + 16.0 * m);
}

Rgb toneMapped(const Rgb& radiance)
{
    const double l = luminance(radiance);
    const double m = shoulder(l);
    Rgb c{};
    for (int i = 0; i < 3; ++i)
        c[i] = radiance[i] * m / std::max(l, 1e-6);
    return c;
}

// Illuminant of a colour temperature, from the white-balance table.
Rgb illuminant(double k)
{
    const double ks[] = {2000, 3000, 4500, 6500, 10000};
    const Rgb cs[] = {{1.0, 0.35, 0.10}, {1.0, 0.55, 0.30}, {1.0, 0.78, 0.58}, {1.0, 1.0, 1.0}, {0.68, 0.80, 1.0}};
    k = std::clamp(k, 2000.0, 10000.0);
    for (int i = 1; i < 5; ++i)
        if (k <= ks[i]) {
            const double t = (k - ks[i - 1]) / (ks[i] - ks[i - 1]);
            return {cs[i - 1][0] * (1 - t) + cs[i][0] * t, cs[i - 1][1] * (1 - t) + cs[i][1] * t,
                    cs[i - 1][2] * (1 - t) + cs[i][2] * t};
        }
    return cs[4];
}

Rgb gains(double k)
{
    const Rgb l = illuminant(k);
    const double y = luminance(l);
    return {y / l[0], y / l[1], y / l[2]};
}

// A grey box 200 x 200 x 300 mm standing on the origin, seen from above,
// under a low sun from +x: its shadow falls towards -x.
class PresentationTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        setObjects({wt::box("box", -100, -100, 0, 200, 200, 300, QColor(180, 180, 180))});
        viewport->setStandardView(0);
        ruvo::CameraPose pose = viewport->cameraPose();
        pose.target = {0.0, 0.0, 0.0};
        pose.distance = 2400.0;
        viewport->setCameraPose(pose);
        settings.sunAzimuth = 0.0f;
        settings.sunElevation = 20.0f;
        settings.exposure = 1.0f;
        settings.whiteBalance = 6500.0f;
        viewport->setRenderSettings(settings, false);
    }

    void TearDown() override
    {
        ruvo::presentationSourceFilter() = {};
        wt::ViewportTest::TearDown();
    }

    QColor at(const QImage& image, const ruvo::Vec3& point) const
    {
        const QPointF screen = viewport->projectToScreen(point);
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(static_cast<int>(screen.x() * ratio), static_cast<int>(screen.y() * ratio));
    }

    static Rgb rgb(const QColor& c) { return {double(c.red()), double(c.green()), double(c.blue())}; }

    varno::render::Settings settings;
};

TEST_F(PresentationTest, FloorIsDarkerInTheBoxShadowThanBesideIt)
{
    settings.ambient = 0.2f;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage image = frame();
    if (const char* keep = std::getenv("VARNO_KEEP_FRAME"))
        image.save(QString::fromLocal8Bit(keep));
    const QColor shadowed = at(image, {-450.0, 0.0, -10.0});
    const QColor open = at(image, {-450.0, 600.0, -10.0});
    const QColor sunSide = at(image, {450.0, 0.0, -10.0});
    EXPECT_LT(luminance(rgb(shadowed)), 0.75 * luminance(rgb(open)))
        << shadowed.name().toStdString() << " " << open.name().toStdString();
    EXPECT_LT(luminance(rgb(shadowed)), 0.75 * luminance(rgb(sunSide)));
    EXPECT_NEAR(luminance(rgb(open)), luminance(rgb(sunSide)), 12.0);
}

TEST_F(PresentationTest, ExposureAndWhiteBalanceMoveAPixelAsThePipelineSays)
{
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    settings.exposure = 0.5f;
    viewport->setRenderSettings(settings, false);
    const ruvo::Vec3 floor{-450.0, 600.0, -10.0};
    const QColor first = at(frame(), floor);
    // Undo the display encoding and the shoulder: the radiance times 0.5.
    Rgb shown{decode(first.red()), decode(first.green()), decode(first.blue())};
    const double mapped = luminance(shown);
    ASSERT_GT(mapped, 0.05);
    ASSERT_LT(mapped, 0.6);
    const double l = unshoulder(mapped);
    Rgb radiance{};
    for (int i = 0; i < 3; ++i)
        radiance[i] = shown[i] * l / mapped / 0.5;

    struct Case {
        float exposure;
        float kelvin;
    };
    for (const Case c : {Case{0.9f, 6500.0f}, Case{0.4f, 3000.0f}, Case{0.6f, 10000.0f}}) {
        settings.exposure = c.exposure;
        settings.whiteBalance = c.kelvin;
        viewport->setRenderSettings(settings, false);
        EXPECT_FALSE(viewport->renderSettings().autoExposure);
        const QColor shownNow = at(frame(), floor);
        const Rgb g = gains(c.kelvin);
        Rgb input{};
        for (int i = 0; i < 3; ++i)
            input[i] = radiance[i] * g[i] * c.exposure;
        const Rgb expected = toneMapped(input);
        ASSERT_LE(*std::max_element(expected.begin(), expected.end()), 1.0);
        EXPECT_NEAR(shownNow.red(), encode(expected[0]), 3) << c.exposure << " " << c.kelvin;
        EXPECT_NEAR(shownNow.green(), encode(expected[1]), 3) << c.exposure << " " << c.kelvin;
        EXPECT_NEAR(shownNow.blue(), encode(expected[2]), 3) << c.exposure << " " << c.kelvin;
    }
}

TEST_F(PresentationTest, ABrokenShaderRefusesTheSwitchAndTheModellingDisplayIsDrawn)
{
    const QImage modelling = frame();
    ruvo::presentationSourceFilter() = [](const char* name, const QByteArray& source) {
        return QByteArray(name) == "presentation.frag" ? source + "\nthis does not compile;\n" : source;
    };
    EXPECT_FALSE(viewport->setPresentationMode(true));
    EXPECT_TRUE(viewport->lastRenderError().startsWith(QStringLiteral("渲染 Shader 無法啟動："))) << viewport->lastRenderError().toStdString();
    EXPECT_FALSE(viewport->presentationMode());

    // A frame whose program fails later draws the modelling display instead.
    ruvo::presentationSourceFilter() = {};
    ASSERT_TRUE(viewport->setPresentationMode(true));
    const QImage presented = frame();
    viewport->makeCurrent();
    viewport->releaseRenderResources();
    viewport->doneCurrent();
    ruvo::presentationSourceFilter() = [](const char* name, const QByteArray& source) {
        return QByteArray(name) == "presentation.frag" ? source + "\nthis does not compile;\n" : source;
    };
    const QImage fallback = frame();
    EXPECT_TRUE(viewport->presentationMode());
    for (const ruvo::Vec3 point : {ruvo::Vec3{0.0, 0.0, 300.0}, ruvo::Vec3{-450.0, 600.0, -10.0}}) {
        EXPECT_TRUE(wt::colourNear(at(fallback, point), at(modelling, point), 2));
    }
    EXPECT_FALSE(wt::near(at(presented, {-450.0, 600.0, -10.0}), at(modelling, {-450.0, 600.0, -10.0}), 6));
}

TEST_F(PresentationTest, SwitchingOffReturnsTheModellingDisplay)
{
    const QImage modelling = frame();
    ASSERT_TRUE(viewport->setPresentationMode(true));
    frame();
    EXPECT_TRUE(viewport->setPresentationMode(false));
    EXPECT_EQ(viewport->presentationState->gl.sun.framebuffer, 0u);
    EXPECT_EQ(viewport->presentationState->gl.photographic.size, QSize(-1, -1));
    const QImage again = frame();
    EXPECT_TRUE(wt::colourNear(at(again, {-450.0, 600.0, -10.0}), at(modelling, {-450.0, 600.0, -10.0}), 2));
}

TEST_F(PresentationTest, RayTracingWithoutAResultDrawsTheRasterFrameAndFailsAnExportWithItsReason)
{
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage raster = frame();
    // Switched on by hand: the switch refuses it on a computer without a DXR
    // adapter. The presentation draws the surfaces for the tracer, which waits
    // for a device without complaint.
    viewport->presentationState->hardwareRayTracing = true;
    const QImage traced = frame();
    EXPECT_TRUE(viewport->rayTracingError().isEmpty()) << viewport->rayTracingError().toStdString();
    EXPECT_NE(viewport->presentationState->gl.optical.world, 0u);
    ASSERT_EQ(traced.size(), raster.size());
    EXPECT_TRUE(traced == raster);

    // The export hands its surfaces to the renderer, whose refusal fails it before the
    // surfaces are shaded; a raster export shades them once.
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    log.setEnabled(true);
    log.clear();
    const QImage exported = viewport->exportPresentationImage(QSize(64, 48), 0);
    EXPECT_TRUE(exported.isNull());
    EXPECT_EQ(viewport->lastRenderError(),
              QStringLiteral("RTX / DXR: ") + QString::fromUtf8(varno::render::kDxrUnavailable));
    EXPECT_FALSE(log.timingsSnapshot().contains(QStringLiteral("presentation_surfaces")));

    // A capture that fails without saying why still names ray tracing.
    viewport->pathState->rayTracingError.clear();
    viewport->pathState->composite.bypass = true;
    EXPECT_TRUE(viewport->exportPresentationImage(QSize(64, 48), 0).isNull());
    EXPECT_EQ(viewport->lastRenderError(), "RTX / DXR: No usable surface buffer for ray tracing");
    viewport->pathState->composite.bypass = false;

    viewport->presentationState->hardwareRayTracing = false;
    log.clear();
    EXPECT_FALSE(viewport->exportPresentationImage(QSize(64, 48), 0).isNull());
    EXPECT_EQ(log.timingsSnapshot().value(QStringLiteral("presentation_surfaces")).count, 1u);
    log.setEnabled(false);
    EXPECT_TRUE(frame() == raster);
}

// A live path-traced image on display gives way to the frame as soon as a
// button is held on the view: the frame advances the preview with its key.
TEST_F(PresentationTest, HoldingAButtonOnTheViewStopsTheLivePathPreview)
{
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    ruvo::ViewportPathState& path = *viewport->pathState;
    // Switched on by hand: the switch refuses it on a computer without a DXR adapter.
    viewport->presentationState->hardwareRayTracing = true;
    frame();
    // What a finished live job leaves on display.
    path.liveKey = "settled view";
    path.liveSamples = 24;
    path.liveStatus = QJsonObject{{"status", "displaying"}};
    const auto status = [&] { return viewport->renderBackendStatus().value(QStringLiteral("status")).toString(); };
    ASSERT_EQ(status(), QStringLiteral("path_preview"));
    const std::uint64_t generation = path.generation;

    const QPointF middle(viewport->width() / 2.0, viewport->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, middle, viewport->mapToGlobal(middle), Qt::MiddleButton,
                      Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(viewport.get(), &press);
    frame();
    EXPECT_EQ(path.liveSamples, 0);
    EXPECT_TRUE(path.liveKey.isEmpty());
    EXPECT_GT(path.generation, generation);
    EXPECT_NE(status(), QStringLiteral("path_preview"));
    QMouseEvent release(QEvent::MouseButtonRelease, middle, viewport->mapToGlobal(middle), Qt::MiddleButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport.get(), &release);
    viewport->presentationState->hardwareRayTracing = false;
}

// Letting go of a camera drag draws the resting view again at once while the live path
// preview is wanted, so the preview starts over from there without waiting for another event.
TEST_F(PresentationTest, ReleasingACameraDragRepaintsForTheLivePathPreview)
{
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    log.setEnabled(true);
    log.clear();
    const auto frames = [&] { return log.countersSnapshot().value(QStringLiteral("presentation_frames")); };
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
                          Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(viewport.get(), &event);
    };
    struct Case {
        const char* what;
        int tool;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"orbit with the middle button", 0, Qt::MiddleButton, Qt::NoModifier},
        {"pan with Shift and the middle button", 0, Qt::MiddleButton, Qt::ShiftModifier},
        {"the Orbit tool", 17, Qt::LeftButton, Qt::NoModifier},
        {"the Pan tool", 18, Qt::LeftButton, Qt::NoModifier},
    };
    ruvo::ViewportPathState& path = *viewport->pathState;
    for (const Case& c : cases) {
        viewport->setTool(c.tool);
        const ruvo::CameraPose before = viewport->cameraPose();
        const QPointF from(320, 240);
        send(QEvent::MouseButtonPress, from, c.button, c.button, c.modifiers);
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, from + QPointF(10 * step, 6 * step), Qt::NoButton, c.button, c.modifiers);
        // The drag's own repaints are drawn before the button comes up.
        const double dragged = frames();
        ASSERT_TRUE(varno_test::waitUntil([&] { return frames() > dragged; }, 5000)) << c.what;
        QCoreApplication::processEvents();
        EXPECT_FALSE(viewport->cameraPose() == before) << c.what << ": the drag moved no camera";
        path.liveKey = "the view while it moved";
        const double held = frames();
        send(QEvent::MouseButtonRelease, from + QPointF(40, 24), c.button, Qt::NoButton, c.modifiers);
        EXPECT_TRUE(path.liveKey.isEmpty()) << c.what;
        EXPECT_TRUE(varno_test::waitUntil([&] { return frames() > held; }, 5000)) << c.what << ": no repaint";
    }
    viewport->setTool(0);
    log.setEnabled(false);
}

// The renderer status as the status line and the GPU diagnostics read it:
// which backend draws, why ray tracing waits, the quality ceilings of this
// computer (no DXR adapter: 0) and whether the indirect cache fits the scene.
TEST_F(PresentationTest, TheRendererStatusNamesItsBackendAndWhyRayTracingWaits)
{
    ruvo::ViewportPresentationState& p = *viewport->presentationState;
    ruvo::ViewportPathState& path = *viewport->pathState;
    const auto status = [&] { return viewport->renderBackendStatus(); };
    const auto text = [&](const char* key) { return status().value(QString::fromLatin1(key)).toString(); };
    const auto flag = [&](const char* key) { return status().value(QString::fromLatin1(key)).toBool(); };
    EXPECT_EQ(text("status"), QStringLiteral("off"));
    EXPECT_EQ(text("active_backend"), QStringLiteral("OpenGL raster"));
    EXPECT_FALSE(flag("requested"));
    EXPECT_TRUE(flag("live_path_enabled"));
    viewport->setLivePathPreview(false);
    EXPECT_FALSE(flag("live_path_enabled"));
    EXPECT_EQ(status().value(QStringLiteral("hardware_quality_ceiling")), QJsonValue(0));
    EXPECT_EQ(status().value(QStringLiteral("adaptive_live_quality_ceiling")), QJsonValue(0));

    // Switched on by hand: the switch refuses it on a computer without a DXR adapter.
    p.hardwareRayTracing = true;
    EXPECT_TRUE(flag("requested"));
    EXPECT_EQ(text("status"), QStringLiteral("waiting_for_live_render")) << "the modelling display";
    EXPECT_EQ(text("active_backend"), QStringLiteral("OpenGL raster"));
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    frame();
    EXPECT_EQ(text("status"), QStringLiteral("waiting_for_scene")) << "the frame's surfaces wait for a device";
    EXPECT_TRUE(text("error").isEmpty()) << text("error").toStdString();
    viewport->setDisplayMode(1);
    EXPECT_EQ(text("status"), QStringLiteral("waiting_for_live_render")) << "wireframe";
    viewport->setDisplayMode(0);

    // A composited frame, then the camera turned away from the view it was traced for.
    p.rayTracedFrameShown = true;
    path.composite.resultKey = "traced";
    path.composite.sourceViewProjection = viewport->cameraState->viewProjectionMatrix;
    EXPECT_EQ(text("status"), QStringLiteral("active"));
    EXPECT_TRUE(flag("hardware_ray_tracing_active"));
    EXPECT_EQ(text("active_backend"), QStringLiteral("OpenGL + DirectX Raytracing"));
    EXPECT_FALSE(flag("reprojecting_camera"));
    viewport->setDisplayMode(1);
    EXPECT_FALSE(flag("hardware_ray_tracing_active")) << "wireframe shows no ray-traced frame";
    EXPECT_EQ(text("active_backend"), QStringLiteral("OpenGL raster"));
    viewport->setDisplayMode(0);
    path.composite.sourceViewProjection.translate(10.0f, 0.0f, 0.0f);
    EXPECT_TRUE(flag("reprojecting_camera"));
    path.liveSamples = 12;
    EXPECT_EQ(text("status"), QStringLiteral("path_preview"));
    EXPECT_EQ(text("active_backend"), QStringLiteral("DirectX 12 DXR denoised path preview"));
    path.liveSamples = 0;

    // The indirect cache fits while the scene is the one it was built for; the camera is not part of that.
    EXPECT_FALSE(flag("live_indirect_cache_ready"));
    path.composite.probeTexture = 1; // a name, never drawn with
    path.composite.probeStateKey = viewport->renderStateKey();
    EXPECT_TRUE(flag("live_indirect_cache_ready"));
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.yaw += 30.0;
    viewport->setCameraPose(pose);
    EXPECT_TRUE(flag("live_indirect_cache_ready"));
    settings.sunAzimuth += 40.0f;
    viewport->setRenderSettings(settings, false);
    EXPECT_FALSE(flag("live_indirect_cache_ready"));
    path.composite.probeTexture = 0;

    // Switching ray tracing off forgets the composited frame: switched on
    // again, no frame counts as ray traced until one is drawn so.
    viewport->setHardwareRayTracing(false);
    EXPECT_EQ(text("status"), QStringLiteral("off"));
    p.hardwareRayTracing = true;
    EXPECT_FALSE(flag("hardware_ray_tracing_active"));
    EXPECT_NE(text("status"), QStringLiteral("active"));
    p.rayTracedFrameShown = false;
    p.hardwareRayTracing = false;
}

// A box standing on a wide slab under sky light only, so that the sun's shadow does not
// darken its foot.
class ContactShadowTest : public PresentationTest {
protected:
    void SetUp() override
    {
        PresentationTest::SetUp();
        setObjects({wt::box("slab", -1500, -1500, -20, 3000, 3000, 20, QColor(200, 200, 200)),
                    wt::box("box", -150, -150, 0, 300, 300, 400, QColor(200, 200, 200))});
        viewport->setStandardView(5);
        ruvo::CameraPose pose = viewport->cameraPose();
        pose.target = {0.0, 0.0, 100.0};
        pose.distance = 1600.0;
        viewport->setCameraPose(pose);
        settings.sunEnabled = false;
        settings.ambient = 0.8f;
        settings.bounce = 0.0f;
        settings.screenReflections = false;
        settings.contactStrength = 1.0f;
    }

    // The switch thrown as the render workspace throws it: the settings in
    // effect with only the switch changed (a record whose exposure differs
    // from the one in effect would set the exposure by hand as well).
    QImage render(bool contact)
    {
        varno::render::Settings current = viewport->renderSettings();
        current.contactShadows = contact;
        viewport->setRenderSettings(current, false);
        return frame();
    }
};

TEST_F(ContactShadowTest, TheFloorDarkensAtTheBoxFootOnlyAndSwitchingItOffRestoresTheImage)
{
    settings.contactShadows = false;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage before = render(false);
    const QImage contact = render(true);
    EXPECT_GT(viewport->glState->graphicsInfo.value(QStringLiteral("optical_width")).toInt(), 0);
    const QImage after = render(false);
    if (const char* keep = std::getenv("VARNO_KEEP_FRAME")) {
        before.save(QString::fromLocal8Bit(keep) + QStringLiteral("-off.png"));
        contact.save(QString::fromLocal8Bit(keep) + QStringLiteral("-on.png"));
    }
    EXPECT_EQ(before, after);
    const auto ratio = [&](const ruvo::Vec3& p) {
        return luminance(rgb(at(contact, p))) / std::max(luminance(rgb(at(before, p))), 1.0);
    };
    // Away from the box the picture stays as it was: a contact shadow darkens contacts only.
    const double far = ratio({700.0, -700.0, 0.0});
    EXPECT_NEAR(far, 1.0, 0.005);
    EXPECT_NEAR(ratio({-700.0, -700.0, 0.0}), 1.0, 0.005);
    int darkened = 0;
    for (int y = 0; y < contact.height(); ++y)
        for (int x = 0; x < contact.width(); ++x)
            darkened += luminance(rgb(contact.pixelColor(x, y))) < luminance(rgb(before.pixelColor(x, y))) - 0.5;
    EXPECT_LT(darkened, contact.width() * contact.height() / 20) << "of " << contact.width() * contact.height();
    for (const ruvo::Vec3& foot : {ruvo::Vec3{0.0, -160.0, 0.0}, ruvo::Vec3{160.0, 0.0, 0.0}})
        EXPECT_LT(ratio(foot), 0.95 * far) << foot.x << "," << foot.y;
}

TEST_F(ContactShadowTest, ARedBoxBouncesRedLightOntoTheFloorBesideIt)
{
    setObjects({wt::box("slab", -1500, -1500, -20, 3000, 3000, 20, QColor(200, 200, 200)),
                wt::box("box", -150, -150, 0, 300, 300, 400, QColor(230, 20, 20))});
    settings.contactShadows = false;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage dark = frame();
    settings.bounce = 1.0f;
    viewport->setRenderSettings(settings, false);
    const QImage bounced = frame();
    const auto redness = [](const QColor& c) { return double(c.red()) / std::max(c.green(), 1); };
    const ruvo::Vec3 near{0.0, -200.0, 0.0};
    const ruvo::Vec3 far{700.0, -700.0, 0.0};
    const double nearGain = redness(at(bounced, near)) - redness(at(dark, near));
    const double farGain = redness(at(bounced, far)) - redness(at(dark, far));
    EXPECT_GT(nearGain, 0.04) << at(dark, near).name().toStdString() << " " << at(bounced, near).name().toStdString();
    EXPECT_GT(nearGain, 5.0 * farGain) << nearGain << " " << farGain;
}

} // namespace

namespace {

// A red box behind a pale green glass pane, seen from the front.
class GlassTest : public PresentationTest {
protected:
    void SetUp() override
    {
        PresentationTest::SetUp();
        ruvo::ProjectData project;
        ruvo::Entity back = wt::box("back", -300, 200, 0, 600, 100, 600, QColor(220, 30, 30));
        ruvo::Entity pane = wt::box("pane", -150, -200, 100, 300, 6, 400, QColor(128, 128, 128));
        pane.renderMaterial = QStringLiteral("glass");
        ruvo::RenderMaterial glass;
        glass.name = QStringLiteral("Glass");
        glass.transmission = 1.0;
        glass.roughness = 0.04;
        glass.tint = QColor(170, 255, 170);
        project.renderMaterials.insert(QStringLiteral("glass"), glass);
        project.objects = {back, pane};
        document->reset(project);
        viewport->syncDocument();
        lookFront({0.0, 0.0, 300.0}, 1200.0);
        settings.ambient = 0.65f;
        settings.sunAzimuth = -90.0f;
        settings.sunElevation = 45.0f;
        viewport->setRenderSettings(settings, false);
    }
};

TEST_F(GlassTest, APaneShowsWhatIsBehindItTinted)
{
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage withGlass = frame();
    const QColor through = at(withGlass, {0.0, -200.0, 300.0});
    const QColor beside = at(withGlass, {250.0, 200.0, 300.0}); // the red box, no glass in front
    // The box shows through: red dominates, but the green tint takes red and blue away.
    EXPECT_GT(through.red(), through.blue() + 40) << through.name().toStdString();
    EXPECT_GT(through.red(), 60);
    EXPECT_LT(through.red(), beside.red()) << through.name().toStdString() << " " << beside.name().toStdString();
    EXPECT_GE(through.green() - beside.green(), -4);
    EXPECT_GT(viewport->glState->graphicsInfo.value(QStringLiteral("optical_width")).toInt(), 0);

    // A grey board behind the pane's left part: seen through the glass it takes
    // the tint's hue, beside the pane it stays grey.
    ruvo::ProjectData project = document->data();
    project.objects.push_back(wt::box("board", -300, 120, 0, 240, 30, 600, QColor(200, 200, 200)));
    document->reset(project);
    viewport->syncDocument();
    const QImage withBoard = frame();
    const QColor tinted = at(withBoard, {-110.0, -200.0, 300.0});
    const QColor grey = at(withBoard, {-230.0, 120.0, 300.0});
    // In linear light the pane multiplies what is behind it by its tint, (0.40, 1, 0.40)
    // here: green gains on red and blue, which keep their ratio.
    const auto linear = [](const QColor& c) { return Rgb{decode(c.red()), decode(c.green()), decode(c.blue())}; };
    const Rgb t = linear(tinted);
    const Rgb g = linear(grey);
    const double greenOverRed = (t[1] / t[0]) / (g[1] / g[0]);
    const double greenOverBlue = (t[1] / t[2]) / (g[1] / g[2]);
    const double redOverBlue = (t[0] / t[2]) / (g[0] / g[2]);
    EXPECT_GT(greenOverRed, 1.3) << tinted.name().toStdString() << " " << grey.name().toStdString();
    EXPECT_GT(greenOverBlue, 1.3) << tinted.name().toStdString() << " " << grey.name().toStdString();
    EXPECT_NEAR(redOverBlue, 1.0, 0.1) << tinted.name().toStdString() << " " << grey.name().toStdString();
}

} // namespace

namespace {

// A Radiance file of 16 x 8 texels in eight blocks: four quarters of the
// horizon around the vertical, each above and below the horizon in its own
// colour, so that a panorama shown turned, mirrored or upside down is seen.
struct PanoramaBlock {
    int azimuthQuarter; // 0 for -180..-90 degrees, 1 for -90..0, 2 for 0..90, 3 for 90..180
    bool upper;
};

Rgb blockRadiance(PanoramaBlock block)
{
    static const Rgb upper[] = {{0.5, 0.5, 0.5}, {0.9, 0.5, 0.9}, {1.0, 0.2, 0.2}, {0.2, 1.0, 0.2}};
    static const Rgb lower[] = {{0.3, 0.3, 0.3}, {0.2, 0.9, 0.9}, {0.2, 0.2, 1.0}, {1.0, 1.0, 0.1}};
    return block.upper ? upper[block.azimuthQuarter] : lower[block.azimuthQuarter];
}

QByteArray blockPanorama()
{
    QByteArray bytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 16\n");
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 16; ++column) {
            // Column c covers azimuths -180 + 22.5 c .. -180 + 22.5 (c + 1); row r polar angles 22.5 r .. 22.5 (r + 1).
            const Rgb c = blockRadiance({column / 4, row < 4});
            // Exponent 129: a mantissa m stands for m / 128.
            for (double channel : c)
                bytes.append(static_cast<char>(std::lround(channel * 128.0)));
            bytes.append(static_cast<char>(0x81));
        }
    return bytes;
}

// Looking along +y from a point above the box: the view's left half sees
// azimuths above 90 degrees, its right half below, its upper half the sky.
TEST_F(PresentationTest, AnHdrPanoramaShowsAsTheBackgroundTheWayItFaces)
{
    ruvo::ProjectData project = document->data();
    project.hdrImage = blockPanorama();
    document->reset(project);
    viewport->syncDocument();
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.target = {0.0, 3000.0, 1000.0};
    pose.distance = 1000.0;
    pose.yaw = 0.0;
    pose.pitch = 0.0;
    pose.perspective = true;
    pose.fieldOfView = 60.0;
    viewport->setCameraPose(pose);
    settings.hdrEnvironment = 2;
    settings.hdrBackground = true;
    settings.ground = false;
    settings.hdrIntensity = 0.65f;
    settings.autoExposure = false;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage image = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    const ruvo::Vec3 eye = viewport->orbitEye();
    struct Case {
        double azimuth;   // degrees from +x towards +y
        double elevation; // degrees above the horizon
        PanoramaBlock block;
    };
    for (const Case c : {Case{110.0, 12.0, {3, true}}, Case{70.0, 12.0, {2, true}}, Case{110.0, -12.0, {3, false}},
                         Case{70.0, -12.0, {2, false}}}) {
        const double a = c.azimuth * M_PI / 180.0;
        const double e = c.elevation * M_PI / 180.0;
        const ruvo::Vec3 far = eye + 50000.0 * ruvo::Vec3{std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
        const QColor shown = at(image, far);
        Rgb radiance = blockRadiance(c.block);
        for (double& channel : radiance)
            channel *= 0.65;
        const Rgb expected = toneMapped(radiance);
        EXPECT_NEAR(shown.red(), encode(expected[0]), 6) << c.azimuth << " " << c.elevation << " " << shown.name().toStdString();
        EXPECT_NEAR(shown.green(), encode(expected[1]), 6) << c.azimuth << " " << c.elevation;
        EXPECT_NEAR(shown.blue(), encode(expected[2]), 6) << c.azimuth << " " << c.elevation;
    }

    // The daylight choice shows the shipped panorama, row by row of its sky.
    settings.hdrEnvironment = 1;
    viewport->setRenderSettings(settings, false);
    const QImage daylight = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    for (double elevation : {3.0, 12.0, 24.0}) {
        const double e = elevation * M_PI / 180.0;
        const QColor shown = at(daylight, eye + 50000.0 * ruvo::Vec3{0.0, std::cos(e), std::sin(e)});
        const std::array<double, 3> sky = varno_test::daylightRadiance(elevation);
        const Rgb expected = toneMapped({sky[0] * 0.65, sky[1] * 0.65, sky[2] * 0.65});
        EXPECT_NEAR(shown.red(), encode(expected[0]), 6) << elevation << " " << shown.name().toStdString();
        EXPECT_NEAR(shown.green(), encode(expected[1]), 6) << elevation;
        EXPECT_NEAR(shown.blue(), encode(expected[2]), 6) << elevation;
    }
    // The upload gave the path tracer its environment from the same decode,
    // and releasing the view's GL resources forgets it.
    {
        const ruvo::ViewportPathState& traced = *viewport->pathState;
        ASSERT_TRUE(traced.dxrHdrEnvironment);
        EXPECT_EQ(traced.dxrHdrSource, 1);
        EXPECT_EQ(traced.dxrHdrBytes, ruvo::hdrEnvironmentBytes(1, {}));
        EXPECT_EQ(viewport->hdrEnvironment(), traced.dxrHdrEnvironment) << "decoded a second time";
        viewport->makeCurrent();
        viewport->releaseRenderResources();
        viewport->doneCurrent();
        EXPECT_FALSE(traced.dxrHdrEnvironment);
    }

    // A panorama that cannot be had fails the frame with the reason, and the
    // modelling display shows: here the shipped one, its resource taken away.
    const QColor corner = image.pixelColor(20, 20);
    settings.hdrEnvironment = 2;
    viewport->setRenderSettings(settings, false);
    frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    dropShippedResources();
    const auto restore = qScopeGuard(restoreShippedResources);
    settings.hdrEnvironment = 1;
    viewport->setRenderSettings(settings, false);
    const QImage fallback = frame();
    EXPECT_EQ(viewport->lastRenderError(), QStringLiteral("HDR 環境貼圖：Bundled HDR panorama is missing"));
    EXPECT_FALSE(wt::near(fallback.pixelColor(20, 20), corner, 20));
}

} // namespace

namespace {

// A mirror lying on the floor with a red box standing on its far edge, seen
// from above at an angle: the box's reflection lies on the mirror.
TEST_F(PresentationTest, AFloorMirrorShowsTheRedBoxWhereItsReflectionMustBe)
{
    ruvo::ProjectData project;
    ruvo::Entity mirror = wt::box("mirror", -600, -600, 0, 1200, 1200, 6, QColor(128, 128, 128));
    mirror.renderMaterial = QStringLiteral("mirror");
    ruvo::RenderMaterial silvered;
    silvered.name = QStringLiteral("Mirror");
    silvered.mirror = true;
    silvered.roughness = 0.04;
    silvered.tint = QColor(255, 255, 255);
    project.renderMaterials.insert(QStringLiteral("mirror"), silvered);
    project.objects = {mirror, wt::box("red", -150, 350, 6, 300, 150, 400, QColor(220, 30, 30))};
    document->reset(project);
    viewport->syncDocument();
    viewport->setStandardView(5);
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.target = {0.0, 0.0, 0.0};
    pose.distance = 2600.0;
    viewport->setCameraPose(pose);
    settings.sunAzimuth = -90.0f;
    settings.sunElevation = 60.0f;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage image = frame();
    if (const char* keep = std::getenv("VARNO_KEEP_MIRROR"))
        image.save(QString::fromLocal8Bit(keep));
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    // The box's middle mirrored in the plane z = 6 mm, seen where the mirror is.
    const QColor reflected = at(image, {0.0, 425.0, 12.0 - 150.0});
    const QColor elsewhere = at(image, {-400.0, -400.0, 6.0});
    EXPECT_GT(reflected.red(), reflected.green() + 50) << reflected.name().toStdString();
    EXPECT_GT(reflected.red(), reflected.blue() + 50) << reflected.name().toStdString();
    EXPECT_LT(elsewhere.red(), elsewhere.green() + 30) << elsewhere.name().toStdString();
    // The slab's top and the two 6 mm sides that face the eye (yaw 40°) are mirror planes in view.
    EXPECT_EQ(viewport->glState->graphicsInfo.value(QStringLiteral("planar_mirror_candidates")).toInt(), 3);
    EXPECT_EQ(viewport->glState->graphicsInfo.value(QStringLiteral("planar_mirror_active_planes")).toInt(), 3);
}

} // namespace
