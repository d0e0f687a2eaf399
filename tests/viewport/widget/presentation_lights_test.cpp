#include "widget_test_support.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/records/performance_log.h"
#include "viewport/presentation/light_grid.h"
#include "viewport/presentation/occluder_grid.h"
#include "viewport/presentation/presentation_shaders.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

double luminance(const QColor& c)
{
    return 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue();
}

ruvo::RenderLight pointLight(const QString& id, ruvo::Vec3 at, double range, double strength = 3.0)
{
    ruvo::RenderLight light;
    light.id = id;
    light.position = at;
    light.range = range;
    light.strength = strength;
    light.temperature = 6500.0;
    return light;
}

class PresentationLightsTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        settings.sunEnabled = false;
        settings.ambient = 0.05f;
        settings.exposure = 1.0f;
        settings.whiteBalance = 6500.0f;
        settings.contactShadows = false;
        settings.ground = false;
        settings.autoExposure = false;
        settings.autoWhiteBalance = false;
    }

    void TearDown() override
    {
        ruvo::presentationSourceFilter() = {};
        ruvo::PerformanceLog::instance().setEnabled(false);
        wt::ViewportTest::TearDown();
    }

    void setScene(std::vector<ruvo::Entity> objects, std::vector<ruvo::RenderLight> lights)
    {
        ruvo::ProjectData project;
        project.objects = std::move(objects);
        project.renderLights = std::move(lights);
        document->reset(project);
        viewport->syncDocument();
    }

    // Standard view `view` onto `target` from `distance`.
    void lookFrom(int view, const ruvo::Vec3& target, double distance)
    {
        viewport->setStandardView(view);
        ruvo::CameraPose pose = viewport->cameraPose();
        pose.target = target;
        pose.distance = distance;
        viewport->setCameraPose(pose);
    }

    void lookDown(const ruvo::Vec3& target, double distance) { lookFrom(0, target, distance); }
    // The isometric view.
    void lookAcross(const ruvo::Vec3& target, double distance) { lookFrom(5, target, distance); }

    // Air without dust of `density`, scattering three times its light, marched in `steps`.
    void hazyAir(float density, int steps)
    {
        settings.volumetrics = true;
        settings.volumeDensity = density;
        settings.volumeStrength = 3.0f;
        settings.dustAmount = 0.0f;
        settings.volumeSteps = steps;
        viewport->setRenderSettings(settings, false);
    }

    // `count` lamps 1 m apart in rows of `columns` from (corner, corner) at 1.2 m.
    static std::vector<ruvo::RenderLight> lampRows(int count, int columns, double corner, double range, double strength)
    {
        std::vector<ruvo::RenderLight> lamps;
        for (int i = 0; i < count; ++i)
            lamps.push_back(pointLight(QStringLiteral("l%1").arg(i),
                                       {corner + 1000.0 * (i % columns), corner + 1000.0 * (i / columns), 1200.0}, range,
                                       strength));
        return lamps;
    }

    // Programs built from here on let `shader` visit every lamp at every point, without the cell grid.
    static void withoutCellGrid(const char* shader)
    {
        ruvo::presentationSourceFilter() = [shader](const char* name, const QByteArray& source) {
            QByteArray changed = source;
            return QByteArray(name) == shader ? changed.replace("if (lightCells == 0)", "if (true)") : source;
        };
    }

    // The largest difference of one channel between two images of one size.
    static int largestDifference(const QImage& a, const QImage& b)
    {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y);
                const QColor q = b.pixelColor(x, y);
                largest = std::max({largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                    std::abs(p.blue() - q.blue())});
            }
        return largest;
    }

    QColor at(const QImage& image, const ruvo::Vec3& point) const
    {
        const QPointF screen = viewport->projectToScreen(point);
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(static_cast<int>(screen.x() * ratio), static_cast<int>(screen.y() * ratio));
    }

    // A frame drawn from scratch, programs compiled again (after a source filter changes).
    QImage freshFrame()
    {
        viewport->makeCurrent();
        viewport->releaseRenderResources();
        viewport->doneCurrent();
        return frame();
    }

    varno::render::Settings settings;
};

// A point light beside a box on a floor: the floor point whose path to the
// light crosses the box is darker than a point at the same distance and
// angle whose path is free, and the two match without shadows.
TEST_F(PresentationLightsTest, ALocalLightsShadowDarkensTheFloorBehindABox)
{
    setScene({wt::box("floor", -2000, -2000, -20, 4000, 4000, 20, QColor(200, 200, 200)),
              wt::box("box", -150, -150, 0, 300, 300, 600, QColor(200, 200, 200))},
             {pointLight(QStringLiteral("lamp"), {600.0, 0.0, 700.0}, 5000.0)});
    lookDown({0.0, 0.0, 0.0}, 4200.0);
    const ruvo::Vec3 behind{-600.0, 0.0, 0.0}; // the segment to the lamp passes x = 150 at z = 437.5, inside the box
    const ruvo::Vec3 free{600.0, 1200.0, 0.0}; // same distance and incidence, nothing in between
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage shadowed = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    EXPECT_EQ(viewport->presentationState->gl.localShadows.layerCount, 6);
    EXPECT_LT(luminance(at(shadowed, behind)), 0.5 * luminance(at(shadowed, free)))
        << at(shadowed, behind).name().toStdString() << " " << at(shadowed, free).name().toStdString();
    EXPECT_GT(luminance(at(shadowed, free)), 40.0);

    settings.localShadows = false;
    viewport->setRenderSettings(settings, false);
    const QImage open = frame();
    EXPECT_EQ(viewport->presentationState->gl.localShadows.texture, 0u);
    EXPECT_NEAR(luminance(at(open, behind)), luminance(at(open, free)), 6.0);
    EXPECT_TRUE(wt::colourNear(at(open, free), at(shadowed, free), 3));
}

// 64 lights of short range over a large floor: the cell grid visits only the
// lights that reach each point, and the picture is the one of the loop over all.
TEST_F(PresentationLightsTest, TheLightCellGridDrawsWhatTheLoopOverAllLightsDraws)
{
    setScene({wt::box("floor", -4000, -4000, -20, 8000, 8000, 20, QColor(200, 200, 200))},
             lampRows(64, 8, -3500.0, 1500.0, 0.4));
    lookDown({0.0, 0.0, 0.0}, 9000.0);
    settings.localShadows = false;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    log.setEnabled(true);
    log.clear();
    const QImage grid = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    EXPECT_EQ(log.countersSnapshot().value(QStringLiteral("light_grid_builds")), 1.0);
    EXPECT_GT(viewport->presentationState->gl.lightGrid.height, 1);

    withoutCellGrid("presentation.frag");
    const QImage all = freshFrame();
    ASSERT_EQ(grid.size(), all.size());
    EXPECT_LE(largestDifference(grid, all), 2);
    // The floor under a lamp is lit, between lamps less so: the lights are really there.
    EXPECT_GT(luminance(at(all, {-500.0, -500.0, 0.0})), luminance(at(all, {0.0, 0.0, 0.0})) + 5.0);
}

TEST(LightGridTest, ListsEveryLightThatCanReachACellAndNoSpotThatPointsAway)
{
    std::vector<ruvo::RenderLight> lights;
    for (int i = 0; i < 40; ++i)
        lights.push_back(pointLight(QStringLiteral("p%1").arg(i), {1000.0 * (i % 8), 1000.0 * (i / 8), 2400.0}, 400.0));
    ruvo::RenderLight up = pointLight(QStringLiteral("up"), {3500.0, 2000.0, 2400.0}, 3000.0);
    up.spot = true;
    up.elevation = 90.0;
    up.outerAngle = 40.0;
    lights.push_back(up);
    std::optional<ruvo::LightGridData> data = ruvo::packLightRecords(lights, {}, 16384);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->width, 9 * 41);
    ASSERT_TRUE(ruvo::lightGridWanted(*data, 41, 16384));
    ruvo::setLightGridGeometry(*data, lights);
    ruvo::appendLightGrid(*data, 41);
    const float* texels = reinterpret_cast<const float*>(data->bytes.constData());
    const QVector3D h(0.5f / data->scale.x(), 0.5f / data->scale.y(), 0.5f / data->scale.z());
    int spotCells = 0;
    for (int c = 0; c < ruvo::lightGridCellCount; ++c) {
        const int x = c % 16, y = (c / 16) % 16, z = c / 256;
        const QVector3D centre = data->origin + QVector3D(float(2 * x + 1) * h.x(), float(2 * y + 1) * h.y(), float(2 * z + 1) * h.z());
        const float* header = texels + 4 * (data->cells + c);
        std::vector<int> listed;
        for (int k = 0; k < int(header[1]); ++k)
            listed.push_back(int(texels[4 * int(header[0]) + k]));
        for (int i = 0; i < 41; ++i) {
            const ruvo::RenderLight& light = lights[static_cast<std::size_t>(i)];
            const QVector3D p(float(light.position.x), float(light.position.y), float(light.position.z));
            // Any point of the cell within range must find the light in the list.
            bool reaches = false;
            for (int corner = 0; corner < 8 && !reaches; ++corner) {
                const QVector3D q = centre + QVector3D((corner & 1) ? h.x() : -h.x(), (corner & 2) ? h.y() : -h.y(), (corner & 4) ? h.z() : -h.z());
                const QVector3D d = q - p;
                reaches = d.length() < float(light.range)
                    && (!light.spot || d.z() >= std::cos(float(light.outerAngle) / 2.0f * 3.14159265f / 180.0f) * d.length());
            }
            const bool inList = std::find(listed.begin(), listed.end(), i) != listed.end();
            if (reaches)
                EXPECT_TRUE(inList) << "cell " << c << " light " << i;
            if (light.spot && inList)
                ++spotCells;
            if (light.spot && inList)
                EXPECT_GT(centre.z() + h.length(), p.z()) << "a spot aiming up is listed below itself, cell " << c;
        }
    }
    EXPECT_GT(spotCells, 0);
}

TEST(LightGridTest, LocalShadowFacesShrinkWithinTheBudgetAndTheNearestLightsGoFirst)
{
    struct Case {
        int points;
        int spots;
        int size;
        int maxLayers;
        int faceSize;
        int layers;
    };
    for (const Case c : {Case{10, 0, 512, 2048, 512, 60}, Case{30, 0, 512, 2048, 256, 180}, Case{0, 1, 1024, 2048, 1024, 1},
                         Case{100, 1, 256, 2048, 256, 511}, Case{60, 0, 256, 256, 256, 252}}) {
        std::vector<ruvo::RenderLight> lights;
        for (int i = 0; i < c.points; ++i)
            lights.push_back(pointLight(QStringLiteral("p%1").arg(i), {100.0 * i, 0.0, 2400.0}, 5000.0));
        for (int i = 0; i < c.spots; ++i) {
            ruvo::RenderLight spot = pointLight(QStringLiteral("s%1").arg(i), {1e6, 0.0, 2400.0}, 5000.0);
            spot.spot = true;
            lights.push_back(spot);
        }
        const ruvo::LocalShadowLayout layout = ruvo::localShadowLayout(lights, c.size, 16384, c.maxLayers, {0.0, 0.0, 0.0});
        EXPECT_EQ(layout.faceSize, c.faceSize) << c.points;
        EXPECT_EQ(layout.layers, c.layers) << c.points;
        if (c.points == 100) {
            // The 85 nearest points, then the spot, ranked last, in one of the two layers left.
            ASSERT_EQ(layout.kept.size(), 86u);
            for (std::size_t i = 0; i < 85; ++i)
                EXPECT_EQ(layout.kept[i], i);
            EXPECT_EQ(layout.kept.back(), 100u);
        }
    }
}

} // namespace

namespace {

// A sunlit floor seen from the front: the air in the sun beam adds light
// over it; without sun in the air, nothing is added.
TEST_F(PresentationLightsTest, VolumetricLightBrightensTheAirInASunBeam)
{
    setScene({wt::box("floor", -3000, -3000, -20, 6000, 6000, 20, QColor(120, 120, 120)),
              wt::box("post", -100, 1500, 0, 200, 200, 2600, QColor(120, 120, 120))},
             {});
    lookAcross({0.0, 0.0, 0.0}, 6000.0);
    settings.sunEnabled = true;
    settings.sunlight = 1.0f;
    settings.sunAzimuth = -60.0f;
    settings.sunElevation = 35.0f;
    settings.ambient = 0.2f;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage clear = frame();
    hazyAir(0.1f, 16);
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    log.setEnabled(true);
    log.clear();
    const QImage hazy = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    EXPECT_EQ(log.countersSnapshot().value(QStringLiteral("volumetric_frames")), 1.0);
    const ruvo::Vec3 floor{-800.0, -1500.0, 0.0};
    EXPECT_GT(luminance(at(hazy, floor)), luminance(at(clear, floor)) + 8.0)
        << at(hazy, floor).name().toStdString() << " " << at(clear, floor).name().toStdString();

    settings.volumetricSun = false;
    viewport->setRenderSettings(settings, false);
    const QImage dark = frame();
    EXPECT_LE(luminance(at(dark, floor)), luminance(at(clear, floor)) + 1.0);
    EXPECT_NE(viewport->presentationState->gl.volume.framebuffer, 0u);
    EXPECT_TRUE(viewport->setPresentationMode(false));
    EXPECT_EQ(viewport->presentationState->gl.volume.framebuffer, 0u);
    EXPECT_EQ(viewport->presentationState->gl.localShadows.texture, 0u);
}

TEST_F(PresentationLightsTest, ABrokenAirShaderFailsTheFrameWithItsText)
{
    setScene({wt::box("floor", -1000, -1000, -20, 2000, 2000, 20)}, {});
    lookDown({0.0, 0.0, 0.0}, 3000.0);
    settings.volumetrics = true;
    settings.sunEnabled = true;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true));
    ruvo::presentationSourceFilter() = [](const char* name, const QByteArray& source) {
        return QByteArray(name) == "volumetric_march.frag" ? source + "\nthis does not compile;\n" : source;
    };
    freshFrame();
    EXPECT_TRUE(viewport->lastRenderError().startsWith(QStringLiteral("體積光 Shader 無法啟動："))) << viewport->lastRenderError().toStdString();
}

} // namespace

namespace {

TEST(OccluderGridTest, AWallHidesABoxBehindItAndNothingEdgeOn)
{
    QMatrix4x4 vp;
    vp.perspective(60.0f, 4.0f / 3.0f, 10.0f, 100000.0f);
    vp.lookAt({-2000, 0, 1600}, {0, 0, 1600}, {0, 0, 1});
    ruvo::OccluderGrid grid;
    // The face x = 0 of a wall as two triangles sharing a diagonal.
    const QVector3D a(0, -3000, 0), b(0, 3000, 0), c(0, 3000, 2700), d(0, -3000, 2700);
    ruvo::rasterizeOccluder(grid, {a, b, c, a, c, d}, vp);
    EXPECT_TRUE(ruvo::occludedByGrid(grid, {{500, -200, 0}, {900, 200, 800}}, vp));
    EXPECT_FALSE(ruvo::occludedByGrid(grid, {{-900, -200, 0}, {-500, 200, 800}}, vp)); // in front of the wall
    EXPECT_FALSE(ruvo::occludedByGrid(grid, {{-2100, -100, 1500}, {-1900, 100, 1700}}, vp)); // around the eye

    ruvo::OccluderGrid edgeOn;
    const QVector3D e(-1000, 0, 0), f(1000, 0, 0), g(1000, 0, 3200), h(-1000, 0, 3200);
    ruvo::rasterizeOccluder(edgeOn, {e, f, g, e, g, h}, vp);
    EXPECT_TRUE(std::all_of(edgeOn.depth.begin(), edgeOn.depth.end(), [](float v) { return std::isinf(v); }));
    // Two triangles without a shared edge are no quadrilateral.
    ruvo::OccluderGrid loose;
    ruvo::rasterizeOccluder(loose, {a, b, c, a, d, QVector3D(0, 0, 100)}, vp);
    EXPECT_TRUE(std::all_of(loose.depth.begin(), loose.depth.end(), [](float v) { return std::isinf(v); }));
}

// Two rooms with a wall between: walking in the first, the frame draws the
// same picture without the 320 objects of the room behind the wall.
TEST_F(PresentationLightsTest, WalkOcclusionDrawsTheSameImageWithFewerDraws)
{
    std::vector<ruvo::Entity> objects{wt::box("floor", -4000, -3000, -20, 8000, 6000, 20, QColor(180, 170, 160)),
                                      wt::box("wall", 0, -3000, 0, 100, 6000, 2700, QColor(230, 230, 225)),
                                      wt::box("chair", -1200, -300, 0, 400, 400, 800, QColor(150, 60, 40))};
    for (int i = 0; i < 320; ++i)
        objects.push_back(wt::box(QStringLiteral("b%1").arg(i), 400 + 150 * (i % 20), -2500 + 300 * (i / 20), 0, 100, 100,
                                  300 + 20 * (i % 7), QColor(60, 90, 160)));
    setScene(objects, {});
    settings.sunEnabled = true;
    settings.ambient = 0.4f;
    viewport->setRenderSettings(settings, false);
    ruvo::CameraPose orbit = viewport->cameraPose();
    orbit.target = {-2200.0, 0.0, 0.0};
    viewport->setCameraPose(orbit);
    viewport->walkState->walkCollision = false;
    viewport->setWalkMode(true);
    ASSERT_TRUE(viewport->walkState->walkMode);
    // Face +x, towards the wall.
    ruvo::CameraPose best = viewport->cameraPose();
    double bestX = -2.0;
    for (double yaw = 0.0; yaw < 360.0; yaw += 90.0) {
        ruvo::CameraPose pose = viewport->cameraPose();
        pose.yaw = yaw;
        viewport->setCameraPose(pose);
        const ruvo::Vec3 eye = viewport->orbitEye();
        const double x = (pose.target.x - eye.x) / std::max(1.0, ruvo::length(pose.target - eye));
        if (x > bestX) {
            bestX = x;
            best = pose;
        }
    }
    viewport->setCameraPose(best);
    ASSERT_GT(bestX, 0.9);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    viewport->noteWalkMotion();
    auto* motion = viewport->findChild<QTimer*>(QStringLiteral("walkRenderMotion"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(motion, nullptr);
    motion->start(3600000); // still moving for the frames below

    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    log.setEnabled(true);
    const auto drawsOf = [&](bool occlusion, QImage& image) {
        viewport->presentationState->walkOcclusion = occlusion;
        viewport->presentationState->cachedFrameKey.clear();
        log.clear();
        image = frame();
        const QMap<QString, double> counters = log.countersSnapshot();
        return std::pair{counters.value(QStringLiteral("presentation_surface_draws")), counters.value(QStringLiteral("walk_occluded"))};
    };
    QImage all, culled;
    const auto [allDraws, noneOccluded] = drawsOf(false, all);
    const auto [culledDraws, occluded] = drawsOf(true, culled);
    motion->stop();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    EXPECT_EQ(noneOccluded, 0.0);
    EXPECT_GE(occluded, 300.0);
    EXPECT_LT(culledDraws, allDraws - 300.0) << culledDraws << " " << allDraws;
    ASSERT_EQ(all.size(), culled.size());
    int differing = 0;
    for (int y = 0; y < all.height(); ++y)
        for (int x = 0; x < all.width(); ++x)
            differing += !wt::near(all.pixelColor(x, y), culled.pixelColor(x, y), 1);
    EXPECT_EQ(differing, 0);
    // The chair in front of the wall is drawn in both.
    EXPECT_GT(at(culled, {-1000.0, 0.0, 400.0}).red(), at(culled, {-1000.0, 0.0, 400.0}).blue() + 30);

    // A glass wall hides nothing.
    ruvo::ProjectData project = document->data();
    ruvo::RenderMaterial glass;
    glass.name = QStringLiteral("Glass");
    glass.transmission = 1.0;
    project.renderMaterials.insert(QStringLiteral("glass"), glass);
    for (ruvo::Entity& entity : project.objects)
        if (entity.id == QStringLiteral("wall"))
            entity.renderMaterial = QStringLiteral("glass");
    document->reset(project);
    viewport->syncDocument();
    viewport->noteWalkMotion();
    motion->start(3600000);
    QImage through;
    const auto [glassDraws, glassOccluded] = drawsOf(true, through);
    motion->stop();
    EXPECT_LT(glassOccluded, 50.0); // only boxes behind other boxes
    EXPECT_GT(glassDraws, culledDraws + 300.0);
}

} // namespace

namespace {

// Sixty lamps of which forty reach every floor point (ten lie below the floor, ten out of
// range): picking the lamps that reach a point and shading them in chunks draws what shading
// every listed lamp draws, whatever the chunk size.
TEST_F(PresentationLightsTest, EveryLampThatReachesAPointIsShadedOnce)
{
    std::vector<ruvo::RenderLight> lamps;
    for (int i = 0; i < 60; ++i) {
        const double x = -700.0 + 350.0 * (i % 5);
        const ruvo::Vec3 at = i < 40 ? ruvo::Vec3{x, -600.0 + 150.0 * (i / 5), 900.0}
                            : i < 50 ? ruvo::Vec3{x, 0.0, -600.0}
                                     : ruvo::Vec3{x, 3000.0, 900.0};
        lamps.push_back(pointLight(QStringLiteral("l%1").arg(i), at, i < 50 ? 4000.0 : 1000.0, 0.1));
    }
    settings.localShadows = false;
    settings.screenReflections = false;
    settings.bounce = 0.0f;
    setScene({wt::box("floor", -1500, -1500, -20, 3000, 3000, 20, QColor(200, 200, 200))}, lamps);
    lookDown({0.0, 0.0, 0.0}, 3200.0);
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage shipped = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    EXPECT_GT(viewport->presentationState->gl.lightGrid.height, 1); // the cell lists are in use

    const auto variant = [&](const char* from, const char* to) {
        ruvo::presentationSourceFilter() = [from, to](const char* name, const QByteArray& source) {
            QByteArray changed = source;
            return QByteArray(name) == "presentation.frag" ? changed.replace(from, to) : source;
        };
        return freshFrame();
    };
    const QImage everyListed = variant("if (dot(toLight, toLight) < origin.w * origin.w && dot(geometricN, toLight) > 0.0)",
                                       "if (true)");
    const QImage smallChunks = variant("found <= 12", "found <= 0");
    for (const ruvo::Vec3& p : {ruvo::Vec3{0.0, 0.0, 0.0}, ruvo::Vec3{600.0, 300.0, 0.0}, ruvo::Vec3{-1200.0, 1200.0, 0.0}}) {
        EXPECT_TRUE(wt::colourNear(at(shipped, p), at(everyListed, p), 1)) << p.x << "," << p.y;
        EXPECT_TRUE(wt::colourNear(at(shipped, p), at(smallChunks, p), 1)) << p.x << "," << p.y;
    }
    // The lamps shape the picture: bright under them, dim at the far corner.
    EXPECT_GT(luminance(at(shipped, {0.0, 0.0, 0.0})), luminance(at(shipped, {-1200.0, 1200.0, 0.0})) + 30.0);
}

} // namespace

namespace {

ruvo::RenderLight spotLight(const QString& id, ruvo::Vec3 at, double azimuth, double elevation)
{
    ruvo::RenderLight light = pointLight(id, at, 6000.0, 3.0);
    light.spot = true;
    light.azimuth = azimuth;
    light.elevation = elevation;
    light.innerAngle = 100.0;
    light.outerAngle = 120.0;
    light.sourceRadius = 40.0;
    return light;
}

// A spot over an open floor, straight down and at a slant: the filtered lamp
// shadow leaves every lit floor point of a 100 mm grid as bright as with
// shadows off (taps compared without carrying the receiver's depth along its
// plane darken the slanted beam's floor here).
TEST_F(PresentationLightsTest, ASpotsShadowFilterDoesNotDarkenAnOpenFloor)
{
    const ruvo::RenderLight lamps[] = {spotLight(QStringLiteral("down"), {0.0, 0.0, 1500.0}, 0.0, -90.0),
                                       spotLight(QStringLiteral("slant"), {0.0, -1800.0, 500.0}, 90.0, -20.0)};
    settings.localShadowSize = 512;
    for (const ruvo::RenderLight& lamp : lamps) {
        setScene({wt::box("floor", -2000, -2000, -20, 4000, 4000, 20, QColor(200, 200, 200))}, {lamp});
        lookDown({0.0, 0.0, 0.0}, 4200.0);
        settings.localShadows = true;
        viewport->setRenderSettings(settings, false);
        ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
        const QImage shadowed = frame();
        ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
        ASSERT_EQ(viewport->presentationState->gl.localShadows.layerCount, 1);
        settings.localShadows = false;
        viewport->setRenderSettings(settings, false);
        const QImage open = frame();
        int lit = 0;
        for (int x = -1000; x <= 1000; x += 100)
            for (int y = -1200; y <= 1600; y += 100) {
                const ruvo::Vec3 p{double(x), double(y), 0.0};
                if (luminance(at(open, p)) < 20.0)
                    continue; // outside the beam
                ++lit;
                EXPECT_TRUE(wt::colourNear(at(shadowed, p), at(open, p), 2)) << lamp.id.toStdString() << " " << x << "," << y;
            }
        EXPECT_GT(lit, 200) << lamp.id.toStdString();
        viewport->setPresentationMode(false);
    }
}

// The same spot straight down with a box beside its axis: the floor point whose
// path to the lamp crosses the box is darker than a point at the same distance
// and incidence with a free path; without shadows the two match.
TEST_F(PresentationLightsTest, ASpotsShadowDarkensTheFloorBehindABox)
{
    setScene({wt::box("floor", -2000, -2000, -20, 4000, 4000, 20, QColor(200, 200, 200)),
              wt::box("box", 450, -150, 0, 300, 300, 600, QColor(200, 200, 200))},
             {spotLight(QStringLiteral("down"), {0.0, 0.0, 1500.0}, 0.0, -90.0)});
    lookDown({0.0, 0.0, 0.0}, 4200.0);
    const ruvo::Vec3 behind{900.0, 0.0, 0.0}; // the path to the lamp enters the box's side at z = 750 and leaves at 250
    const ruvo::Vec3 free{0.0, -900.0, 0.0};
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage shadowed = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    EXPECT_LT(luminance(at(shadowed, behind)), 0.5 * luminance(at(shadowed, free)))
        << at(shadowed, behind).name().toStdString() << " " << at(shadowed, free).name().toStdString();
    EXPECT_GT(luminance(at(shadowed, free)), 40.0);
    settings.localShadows = false;
    viewport->setRenderSettings(settings, false);
    const QImage open = frame();
    EXPECT_NEAR(luminance(at(open, behind)), luminance(at(open, free)), 4.0);
    EXPECT_TRUE(wt::colourNear(at(open, free), at(shadowed, free), 2));
}

} // namespace

namespace {

// Thirty-two short lamps in hazy air: the march visits the lamps of each
// sample's cell, and the air shows what visiting every lamp shows.
TEST_F(PresentationLightsTest, TheAirsLampsThroughTheCellGridScatterWhatEveryLampScatters)
{
    setScene({wt::box("floor", -3000, -3000, -20, 6000, 6000, 20, QColor(120, 120, 120))},
             lampRows(32, 6, -2500.0, 1400.0, 0.5));
    lookAcross({0.0, 0.0, 600.0}, 7000.0);
    settings.localShadows = false;
    settings.screenReflections = false;
    settings.bounce = 0.0f;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage clear = frame();
    hazyAir(0.2f, 8);
    const QImage grid = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    EXPECT_GT(viewport->presentationState->gl.lightGrid.height, 1); // the cell lists are in use

    withoutCellGrid("volumetric_march.frag");
    // Switching the display off and on again drops the air's programs, so they are built anew.
    ASSERT_TRUE(viewport->setPresentationMode(false));
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage all = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    ASSERT_EQ(grid.size(), all.size());
    EXPECT_LE(largestDifference(grid, all), 2);
    double brighter = 0.0;
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x)
            brighter = std::max(brighter, luminance(grid.pixelColor(x, y)) - luminance(clear.pixelColor(x, y)));
    EXPECT_GT(brighter, 10.0); // the lamps really light the air
}

} // namespace
