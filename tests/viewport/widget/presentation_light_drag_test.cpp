// Render lights dragged with real mouse events in the presentation display:
// the picture lights the floor from the live light during the drag (centre,
// aim and beam-rim drags and the Move tool's click-to-finish move) and shows
// at release what was committed; a release draws the next frame anew; the
// automatic exposure counts the frame's emitters, the dragged light's live
// copy and a strip's downward spots.
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/records/performance_log.h"
#include "model/records/render_light.h"

#include <QTimer>

namespace {

using ruvo::RenderLight;
using ruvo::Vec3;

double luminance(const QColor& c)
{
    return 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue();
}

double counter(const char* name)
{
    return ruvo::PerformanceLog::instance().countersSnapshot().value(QString::fromLatin1(name), 0.0);
}

// A spot 1.5 m over a wide floor in the dark, seen from above.
class PresentationLightDragTest : public wt::ViewportInput<> {
protected:
    void SetUp() override
    {
        ViewportInput::SetUp();
        settings.sunEnabled = false;
        settings.ambient = 0.03f;
        settings.exposure = 1.0f;
        settings.autoExposure = false;
        settings.autoWhiteBalance = false;
        settings.whiteBalance = 6500.0f;
        settings.contactShadows = false;
        settings.screenReflections = false;
        settings.bounce = 0.0f;
        settings.ground = false;
        settings.localShadows = false;
    }

    void TearDown() override
    {
        ruvo::PerformanceLog::instance().setEnabled(false);
        ViewportInput::TearDown();
    }

    void placeSpot(double elevation)
    {
        spot.id = QStringLiteral("spot");
        spot.name = QStringLiteral("Spot");
        spot.position = {0.0, 0.0, 1500.0};
        spot.spot = true;
        spot.strength = 4.0;
        spot.range = 6000.0;
        spot.temperature = 6500.0;
        spot.azimuth = 0.0;
        spot.elevation = elevation;
        spot.innerAngle = 30.0;
        spot.outerAngle = 60.0;
        ruvo::ProjectData project;
        project.objects = {wt::box("floor", -3000, -3000, -20, 6000, 6000, 20, QColor(200, 200, 200))};
        project.renderLights = {spot};
        document->reset(project);
        viewport->syncDocument();
        viewport->setSnappingEnabled(false);
        viewport->setRenderSettings(settings, false);
        lookTop({0.0, 0.0, 0.0}, 6000.0);
        ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    }

    QPointF handle(const RenderLight& light, int kind) { return wt::lightHandleAt(*viewport, light, kind); }

    RenderLight stored() { return document->data().renderLights.front(); }

    double floorAt(const QImage& image, const Vec3& point)
    {
        const QPointF p = screen(point);
        return luminance(image.pixelColor(static_cast<int>(p.x()), static_cast<int>(p.y())));
    }

    varno::render::Settings settings;
    RenderLight spot;
};

TEST_F(PresentationLightDragTest, TheFloorIsLitFromTheDraggedLightWhileTheButtonIsHeld)
{
    struct Case {
        const char* name;
        double elevation;  // of the spot before the drag
        int handle;        // pressed with the Select tool, or the centre with the Move tool
        bool moveTool;     // the Move tool's click-to-finish move
        Vec3 to;           // where the pressed handle is taken, world
        Vec3 brighter;     // floor point lit only by the dragged light
        Vec3 darker;       // floor point lit only by the stored light (or none)
    };
    const Case cases[] = {
        // The centre moves 1.2 m along +x in its horizontal drag plane.
        {"centre", -90.0, ruvo::LightCentre, false, {1200.0, 0.0, 1500.0}, {1200.0, 0.0, 0.0}, {-300.0, 0.0, 0.0}},
        // Aimed along -x instead of +x: the beam's floor spot crosses over.
        {"aim", -60.0, ruvo::LightAim, false, {-336.0, 0.0, 918.0}, {-866.0, 0.0, 0.0}, {866.0, 0.0, 0.0}},
        // The rim taken to three times its distance from the centre widens the cone to 120 degrees.
        {"rim", -90.0, ruvo::LightBeamRim, false, {0.0, 0.0, 0.0}, {1300.0, 0.0, 0.0}, {}},
        {"move tool", -90.0, ruvo::LightCentre, true, {-1200.0, 600.0, 1500.0}, {-1200.0, 600.0, 0.0}, {300.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeSpot(c.elevation);
        const QImage before = frame();
        ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
        ASSERT_LT(floorAt(before, c.brighter), 40.0);
        if (c.darker != Vec3{})
            ASSERT_GT(floorAt(before, c.darker), 100.0);

        const QPointF centre = screen(spot.position);
        click(centre); // selects the light, so all its handles can be taken
        ASSERT_EQ(viewport->selectionState->selectedLightId, spot.id);
        // Drawn once more after the click's release: the drag must change the
        // frame itself, not only come after a release that dropped the kept one.
        EXPECT_NEAR(floorAt(frame(), c.brighter), floorAt(before, c.brighter), 2.0);
        const QPointF from = handle(spot, c.handle);
        const QPointF to = c.handle == ruvo::LightBeamRim ? centre + 3.0 * (from - centre) : screen(c.to);
        if (c.moveTool) {
            viewport->setTool(9);
            viewport->selectRenderLight(spot.id);
            click(from); // the first click takes the light, the next one puts it down
            ASSERT_TRUE(viewport->selectionState->lightDrag);
            frame();
            mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::NoButton);
        } else {
            mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
            mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        }
        ASSERT_TRUE(viewport->selectionState->lightDrag);
        const QImage during = frame();
        EXPECT_EQ(stored(), spot) << "the project keeps the stored light during the drag";
        EXPECT_GT(floorAt(during, c.brighter), floorAt(before, c.brighter) + 40.0);
        if (c.darker != Vec3{})
            EXPECT_LT(floorAt(during, c.darker), floorAt(before, c.darker) - 40.0);

        if (c.moveTool)
            click(to);
        else
            mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        ASSERT_FALSE(viewport->selectionState->lightDrag);
        EXPECT_NE(stored(), spot);
        const QImage committed = frame();
        for (const Vec3& p : {c.brighter, c.darker})
            EXPECT_NEAR(floorAt(committed, p), floorAt(during, p), 2.0) << p.x << "," << p.y;
        viewport->setTool(0);
        viewport->setPresentationMode(false);
    }
}

TEST_F(PresentationLightDragTest, AReleaseDrawsTheNextFrameAnew)
{
    for (const bool walking : {false, true}) {
        SCOPED_TRACE(walking ? "walking" : "modelling");
        placeSpot(-90.0);
        if (walking) {
            viewport->walkState->walkCollision = false;
            viewport->setWalkMode(true);
            ASSERT_TRUE(viewport->walkState->walkMode);
        }
        ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
        log.setEnabled(true);
        frame();
        log.clear();
        frame();
        EXPECT_EQ(counter("photographic_frame_cache_hits"), 1.0) << "nothing changed: the kept frame is shown";
        // A click that changes nothing but is let go of: on the empty floor,
        // or in the walk on no door.
        const QPointF at = walking ? QPointF(8.0, 8.0) : screen({2000.0, 2000.0, 0.0});
        const ruvo::CameraPose pose = viewport->cameraPose();
        click(at);
        ASSERT_EQ(viewport->cameraPose(), pose);
        log.clear();
        const QImage after = frame();
        EXPECT_EQ(counter("photographic_frame_cache_hits"), 0.0);
        EXPECT_EQ(counter("presentation_frames"), 1.0);
        if (!walking)
            EXPECT_GT(floorAt(after, {0.0, 0.0, 0.0}), 60.0);
        viewport->setWalkMode(false);
        viewport->setPresentationMode(false);
    }
}

// The walking camera: letting go of the last held key draws the frame anew,
// and a moving frame in lit air is counted.
TEST_F(PresentationLightDragTest, WalkingInLitAirIsCountedAndStoppingDrawsAnew)
{
    placeSpot(-90.0);
    settings.volumetrics = true;
    viewport->setRenderSettings(settings, false);
    viewport->walkState->walkCollision = false;
    viewport->setWalkMode(true);
    ASSERT_TRUE(viewport->walkState->walkMode);
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    log.setEnabled(true);
    // A light scene keeps no motion timer of its own; the frame reads the timer by its name.
    auto* motion = new QTimer(viewport.get());
    motion->setObjectName(QStringLiteral("walkRenderMotion"));
    motion->setSingleShot(true);
    motion->start(3600000); // still moving for the frames below
    log.clear();
    frame();
    EXPECT_EQ(counter("moving_volume_frames"), 1.0);
    settings.volumetrics = false;
    viewport->setRenderSettings(settings, false);
    log.clear();
    frame();
    EXPECT_EQ(counter("moving_volume_frames"), 0.0);
    motion->stop();

    frame();
    log.clear();
    frame();
    EXPECT_EQ(counter("photographic_frame_cache_hits"), 1.0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
    QApplication::sendEvent(viewport.get(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
    QApplication::sendEvent(viewport.get(), &release);
    ASSERT_TRUE(viewport->walkState->walkKeys.isEmpty());
    motion->stop();
    log.clear();
    frame();
    EXPECT_EQ(counter("photographic_frame_cache_hits"), 0.0);
}

// Automatic exposure over a grey floor in even ambient light: the floor far
// from every light is lit by the ambient alone, so its brightness shows the
// exposure the frame was drawn with. A post at one corner gives the scene its
// height, which puts the exposure's probe point 932 mm over the middle.
class AutomaticExposureTest : public PresentationLightDragTest {
protected:
    void place(const std::vector<RenderLight>& lights)
    {
        ruvo::ProjectData project;
        project.objects = {wt::box("floor", -3000, -3000, -20, 6000, 6000, 20, QColor(200, 200, 200)),
                           wt::box("post", 2800, 2800, 0, 200, 200, 2700, QColor(200, 200, 200))};
        project.renderLights = lights;
        document->reset(project);
        viewport->syncDocument();
        viewport->setSnappingEnabled(false);
        settings.ambient = 0.5f;
        settings.autoExposure = true;
        settings.exposure = viewport->renderSettings().exposure; // a changed exposure would turn the automatic one off
        viewport->setRenderSettings(settings, false);
        lookTop({0.0, 0.0, 0.0}, 6000.0);
        ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    }
    const Vec3 unlit{-2000.0, 1500.0, 0.0}; // beyond the range of every light below
};

// A strip lights downwards through its spot emitters: one under the probe
// point leaves the exposure as it is without it, one above lowers it.
TEST_F(AutomaticExposureTest, AStripCountsByItsDownwardEmitters)
{
    // Each range ends short of the unlit floor.
    const struct { const char* name; double height, range; bool darker; } cases[] = {
        {"under the probe", 400.0, 1500.0, false}, {"over the probe", 2400.0, 3000.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderLight strip;
        strip.id = QStringLiteral("strip");
        strip.position = {0.0, 0.0, c.height};
        strip.linearLength = 1200.0;
        strip.strength = 20.0;
        strip.range = c.range;
        strip.temperature = 6500.0;
        strip.enabled = false;
        place({strip});
        const QImage off = frame();
        ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
        strip.enabled = true;
        place({strip});
        const QImage on = frame();
        const Vec3 under{0.0, 0.0, 0.0};
        EXPECT_GT(floorAt(on, under) - floorAt(on, unlit), floorAt(off, under) - floorAt(off, unlit) + 5.0)
            << "the strip lights the floor under it";
        if (c.darker)
            EXPECT_LT(floorAt(on, unlit), floorAt(off, unlit) - 5.0);
        else
            EXPECT_NEAR(floorAt(on, unlit), floorAt(off, unlit), 1.0);
        viewport->setPresentationMode(false);
    }
}

// The lamp held over the middle lowers the exposure before it is let go of.
TEST_F(AutomaticExposureTest, TheDraggedLampCountsWhileTheButtonIsHeld)
{
    RenderLight lamp;
    lamp.id = QStringLiteral("lamp");
    lamp.position = {2000.0, -1500.0, 1000.0};
    lamp.spot = true;
    lamp.strength = 20.0;
    lamp.range = 2000.0;
    lamp.temperature = 6500.0;
    place({lamp});
    const QImage before = frame();
    ASSERT_TRUE(viewport->lastRenderError().isEmpty()) << viewport->lastRenderError().toStdString();
    const QPointF from = screen(lamp.position);
    const QPointF to = screen({0.0, 0.0, 1000.0});
    mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(viewport->selectionState->lightDrag);
    const QImage during = frame();
    EXPECT_LT(floorAt(during, unlit), floorAt(before, unlit) - 5.0);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    ASSERT_NE(stored().position, lamp.position);
    EXPECT_NEAR(floorAt(frame(), unlit), floorAt(during, unlit), 1.0) << "as committed";
}

} // namespace
