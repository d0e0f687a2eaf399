#include "widget_test_support.h"
#include "viewport/widget/viewport_walk_state.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_overlay.h"
#include "viewport/widget/viewport_overlay_state.h"

#include "geometry/exact/curve_shape.h"
#include "geometry/exact/entity_shape.h"
#include "model/records/performance_log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector3D>

#include <cstdlib>

namespace {

class OverlayTest : public wt::ViewportTest {
protected:
    // The view as the user sees it: the GL frame with the overlay widget
    // composed over it, as the window system shows the two.
    QImage screen()
    {
        QImage image = viewport->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(viewport->overlay->geometry(), viewport->rect());
        QPainter painter(&image);
        viewport->overlay->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    // Pixels near `colour` in the band of text rows [top, bottom] from x = 18 on.
    // Antialiased thin lines blend with the frame: compare the hue only.
    static ::testing::AssertionResult hueOf(const QColor& actual, const QColor& expected)
    {
        const int d = std::abs(actual.hsvHue() - expected.hsvHue());
        if (actual.hsvSaturation() > 80 && std::min(d, 360 - d) <= 12)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << actual.name().toStdString() << " has not the hue of "
                                             << expected.name().toStdString();
    }
    // Looking straight down on the origin, `size` mm visible.
    void lookDown(double size)
    {
        viewport->setStandardView(0);
        ruvo::CameraPose pose = viewport->cameraPose();
        pose.target = {0, 0, 0};
        pose.distance = size;
        viewport->setCameraPose(pose);
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::NoButton,
               Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport.get(), &event);
    }
    static int inkIn(const QImage& image, int top, int bottom, const QColor& colour, int right = 400)
    {
        int count = 0;
        for (int y = std::max(0, top); y <= std::min(image.height() - 1, bottom); ++y)
            for (int x = 18; x < std::min(right, image.width()); ++x)
                count += wt::near(image.pixelColor(x, y), colour, 24) ? 1 : 0;
        return count;
    }
};

TEST_F(OverlayTest, HeadsUpTextsStandOnTheirFixedBaselines)
{
    const QColor status("#CAD2DE");
    const QColor hint("#89929E");
    const QColor section("#FFC36C");
    QImage image = screen();
    ASSERT_EQ(image.size(), QSize(640, 480));
    EXPECT_GT(inkIn(image, 14, 27, status), 20);   // status line on the baseline y = 26
    EXPECT_EQ(inkIn(image, 30, 60, status), 0);    // nothing on the value line
    EXPECT_GT(inkIn(image, 448, 463, hint), 20);   // navigation hint 18 px above the bottom
    EXPECT_EQ(inkIn(image, 60, 73, section), 0);

    setObjects({wt::box("a", 0, 0, 0)});
    ruvo::SectionSettings cut;
    cut.enabled = true;
    cut.targetId = "a";
    viewport->setSection(cut);
    viewport->resize(700, 520);
    image = screen();
    EXPECT_GT(inkIn(image, 60, 73, section), 20);  // section label on y = 72
    EXPECT_GT(inkIn(image, 488, 503, hint), 20);   // the hint follows the bottom edge
    EXPECT_EQ(inkIn(image, 448, 463, hint), 0);

    // A tool message replaces the prompt line, in its own colour.
    viewport->showToolMessage(QString(200, QChar('W')));
    image = screen();
    EXPECT_GT(inkIn(image, 60, 73, QColor("#FF998E"), 700), 20);
}

TEST_F(OverlayTest, WalkModeShowsOnlyTheWalkReadout)
{
    viewport->walkState->walkCollision = false;
    viewport->setWalkMode(true);
    ASSERT_TRUE(viewport->walkState->walkMode);
    const QImage image = screen();
    EXPECT_GT(inkIn(image, 14, 27, QColor("#E5ECEF"), 600), 20);
    EXPECT_EQ(inkIn(image, 448, 463, QColor("#89929E")), 0); // no navigation hint
    viewport->setWalkMode(false);
}

TEST_F(OverlayTest, PerformanceOverlayEmptiesTheLogAndKeepsItWhenSwitchedOff)
{
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    log.setEnabled(true);
    log.record("stale", 1.0);
    unsetenv("RUVO_PERF_LOG");
    viewport->setPerformanceOverlay(true);
    EXPECT_TRUE(log.isEnabled());
    EXPECT_FALSE(log.timingsSnapshot().contains("stale"));
    const QImage image = screen();
    // The dark panel at (16, 90) with its first line in light blue.
    EXPECT_TRUE(wt::colourNear(image.pixelColor(20, 250), QColor(10, 15, 22), 16));
    EXPECT_GT(inkIn(image, 95, 112, QColor("#CDE7FA"), 600), 20);
    EXPECT_TRUE(viewport->overlayState->performanceText.startsWith("Developer Performance · "));
    EXPECT_TRUE(log.timingsSnapshot().contains("overlay_cpu"));
    EXPECT_TRUE(QSettings().value("performance/overlay").toBool());

    viewport->setPerformanceOverlay(false);
    EXPECT_FALSE(log.isEnabled());
    EXPECT_TRUE(log.timingsSnapshot().contains("overlay_cpu"));
}

TEST_F(OverlayTest, ReportIsWrittenWhenAViewportIsDestroyedWithThePathSet)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("perf.json");
    setenv("RUVO_PERF_LOG", path.toLocal8Bit().constData(), 1);
    {
        ruvo::Viewport second(*document);
        second.resize(320, 240);
        second.show();
        EXPECT_TRUE(ruvo::PerformanceLog::instance().isEnabled());
        second.grabFramebuffer();
    }
    unsetenv("RUVO_PERF_LOG");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_TRUE(report["timings"].toObject().contains("render_cpu"));
    EXPECT_EQ(report["cpu_usage_convention"].toString(), "process CPU, one busy core = 100%");
    EXPECT_TRUE(report["resource_runtime"].toObject().contains("geometry_workers"));
    ruvo::PerformanceLog::instance().setEnabled(false);
}

TEST_F(OverlayTest, DisplayCollectionsHoldEveryShapeAndTheBoxesOfShownObjects)
{
    EXPECT_TRUE(viewport->displayShapes().isEmpty());
    EXPECT_TRUE(viewport->visibleBoxes().isEmpty());
    setObjects({wt::box("a", 0, 0, 0, 100, 200, 300), wt::box("b", 500, 0, 0)});
    const auto shapes = viewport->displayShapes();
    const auto boxes = viewport->visibleBoxes();
    EXPECT_EQ(shapes.size(), 2);
    ASSERT_TRUE(boxes.contains("a"));
    EXPECT_NEAR(boxes["a"].max.y - boxes["a"].min.y, 200.0, 1e-6);
    EXPECT_NEAR(boxes["a"].max.z, 300.0, 1e-6);
    EXPECT_FALSE(shapes["b"].IsNull());
}

TEST_F(OverlayTest, SelectionBoxSnapMarkerAndDimensionColours)
{
    // A box dragged leftwards selects by crossing: green; rightwards: blue.
    viewport->inputState->boxSelecting = true;
    viewport->inputState->pressPosition = {400, 300};
    viewport->inputState->boxSelectionCorner = {300, 200};
    QImage image = screen();
    EXPECT_TRUE(hueOf(image.pixelColor(350, 300), QColor("#64D993")));
    viewport->inputState->boxSelectionCorner = {500, 400};
    image = screen();
    EXPECT_TRUE(hueOf(image.pixelColor(450, 300), QColor("#36A3FF")));
    viewport->inputState->boxSelecting = false;

    // The current point: a square of the marker size, green when snapped.
    lookFront({0, 0, 0}, 600);
    viewport->overlayState->crosshairSize = 0;
    viewport->previewState->currentPoint = ruvo::Vec3{0, 0, 0};
    const QPointF p = viewport->projectToScreen({0, 0, 0});
    image = screen();
    EXPECT_TRUE(wt::colourNear(image.pixelColor(p.toPoint() + QPoint(5, 0)), QColor("#FFD789"), 40));
    viewport->snapState->snapped = true;
    image = screen();
    EXPECT_TRUE(wt::colourNear(image.pixelColor(p.toPoint() + QPoint(5, 0)), QColor("#69E6AA"), 40));
    EXPECT_TRUE(wt::colourNear(image.pixelColor(p.toPoint() + QPoint(8, 0)), QColor("#182C26"), 40)); // the ring
    viewport->previewState->currentPoint.reset();
    viewport->snapState->snapped = false;

    // A model dimension between two free points, drawn in its own colour.
    ruvo::ModelDimension dimension;
    dimension.id = "d";
    dimension.color = QColor("#FF00FF");
    dimension.anchors = {ruvo::DimensionAnchor{{}, {-200, 0, 0}}, ruvo::DimensionAnchor{{}, {200, 0, 0}}};
    dimension.placement = {0, 0, 100};
    dimension.axisV = {0, 0, 1};
    ruvo::ProjectData project = document->data();
    project.dimensions.push_back(dimension);
    document->reset(project);
    viewport->syncDocument();
    image = screen();
    const QPointF onLine = viewport->projectToScreen({0, 0, 100});
    const QPointF onExtension = viewport->projectToScreen({-200, 0, 50});
    EXPECT_TRUE(hueOf(image.pixelColor(onLine.toPoint() + QPoint(40, 0)), QColor("#FF00FF")));
    EXPECT_TRUE(hueOf(image.pixelColor(onExtension.toPoint()), QColor("#FF00FF")));
}

// The snap marker size of the snapping settings (set by the cursor and snap
// dialogs) sizes the marker of the current point, its ring when snapped and
// the squares on the control points of a selected curve.
TEST_F(OverlayTest, SnapMarkerSizeSettingSizesTheMarkerItsRingAndTheCurvePoints)
{
    ruvo::CurveDefinition definition;
    definition.mode = 1;
    definition.points = {{-250, -150, 0}, {-200, -120, 0}, {-150, -150, 0}};
    ruvo::Entity curve = ruvo::makeBrepEntity(ruvo::curveShape(definition), "Curve", {}, {});
    curve.id = "curve";
    curve.curve = definition;
    setObjects({wt::box("a", -100, -100, 0, 200, 200, 100), curve});
    lookDown(600);
    viewport->overlayState->crosshairSize = 0;
    viewport->snapState->snapSettings.markerSize = 40;
    viewport->setTool(2);
    const auto hover = [&](QPointF at) {
        mouse(QEvent::MouseMove, at);
        EXPECT_TRUE(viewport->previewState->currentPoint.has_value());
        return viewport->projectToScreen(*viewport->previewState->currentPoint).toPoint();
    };

    // Free: an amber square of side 40.
    QPoint p = hover({560, 240});
    ASSERT_FALSE(viewport->snapState->snapped);
    QImage image = screen();
    EXPECT_TRUE(wt::colourNear(image.pixelColor(p + QPoint(20, 0)), QColor("#FFD789"), 40));
    EXPECT_FALSE(wt::colourNear(image.pixelColor(p + QPoint(5, 0)), QColor("#FFD789"), 40));

    // Snapped to the box's corner: a green square inside a dark ring of radius 23, both over the face.
    p = hover(viewport->projectToScreen({-100, 100, 100}));
    ASSERT_TRUE(viewport->snapState->snapped);
    image = screen();
    EXPECT_TRUE(wt::colourNear(image.pixelColor(p + QPoint(20, 10)), QColor("#69E6AA"), 40));
    EXPECT_TRUE(wt::colourNear(image.pixelColor(p + QPoint(16, 16)), QColor("#182C26"), 24));

    // A selected curve under the Select tool: filled blue squares of side 40.
    viewport->setTool(0);
    viewport->selectObject("curve");
    image = screen();
    for (const ruvo::Vec3& point : definition.points)
        EXPECT_TRUE(wt::colourNear(image.pixelColor(viewport->projectToScreen(point).toPoint() + QPoint(15, 15)),
                                   QColor("#36A3FF"), 24));
}

// Before a surface is picked for drawing on it, the Curve tool shows its square
// at the cursor and no stroke; once one is picked the stroke shows instead.
TEST_F(OverlayTest, SurfaceStrokesReplaceTheCurvePolygonOnlyOnAPickedSurface)
{
    setObjects({wt::box("a", -100, -100, 0, 200, 200, 100)});
    lookDown(600);
    viewport->overlayState->crosshairSize = 0;
    viewport->snapState->snapSettings.markerSize = 30; // clear of the curve's 6 px squares
    viewport->snapState->snapSettings.active = false;
    viewport->setSurfaceDrawing(true);
    viewport->setTool(20);
    const QColor polygon("#79C9EE");
    const QColor stroke("#36A3FF");
    // Pixels of the polygon's hue on the rows of a 6 px square's top and bottom
    // sides around p (clear of a stroke along p's row), and of the stroke along the row y.
    const auto squareInk = [&](const QImage& image, QPoint p) {
        int count = 0;
        for (const int dy : {-4, -3, 3, 4})
            for (int dx = -4; dx <= 4; ++dx)
                count += hueOf(image.pixelColor(p + QPoint(dx, dy)), polygon) ? 1 : 0;
        return count;
    };
    const auto rowInk = [&](const QImage& image, int y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += wt::near(image.pixelColor(x, y), stroke, 30) ? 1 : 0;
        return count;
    };

    // Stale strokes from an earlier surface are not drawn while none is picked.
    const int row = viewport->projectToScreen({0, 250, 0}).toPoint().y();
    viewport->setProperty("surfaceStrokePreview",
                          QVariantList{QVariant(QVariantList{QVector3D(-400, 250, 0), QVector3D(400, 250, 0)})});
    const QPointF off(560, 400);
    mouse(QEvent::MouseMove, off);
    ASSERT_TRUE(viewport->previewState->currentPoint.has_value());
    QImage image = screen();
    EXPECT_GT(squareInk(image, viewport->projectToScreen(*viewport->previewState->currentPoint).toPoint()), 4);
    EXPECT_LT(rowInk(image, row), 20);

    // On the picked top face the stroke follows the cursor and the square is gone.
    const QPointF first = viewport->projectToScreen({-50, 0, 100});
    const QPointF second = viewport->projectToScreen({50, 0, 100});
    mouse(QEvent::MouseMove, first);
    mouse(QEvent::MouseButtonPress, first, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, first, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(viewport->surfaceDrawingPicked());
    mouse(QEvent::MouseMove, second);
    image = screen();
    EXPECT_GT(rowInk(image, first.toPoint().y()), 60);
    EXPECT_EQ(squareInk(image, first.toPoint()), 0);
}

TEST_F(OverlayTest, InfiniteGuideRunsAcrossTheViewInItsStateColour)
{
    ruvo::Entity guide(ruvo::EntityKind::Line);
    guide.id = "guide";
    guide.position = {0, 0, 50};
    guide.end = {100, 0, 0};
    guide.guide = true;
    guide.infiniteGuide = true;
    setObjects({guide});
    lookFront({0, 0, 0}, 600);
    const int row = static_cast<int>(std::lround(viewport->projectToScreen({0, 0, 50}).y()));
    auto inkNear = [&](const QImage& image, int from, int to, const char* colour) {
        int count = 0;
        for (int x = from; x < to; ++x)
            for (int y = row - 1; y <= row + 1; ++y)
                count += hueOf(image.pixelColor(x, y), QColor(colour)) ? 1 : 0;
        return count;
    };
    QImage image = screen();
    EXPECT_GT(inkNear(image, 0, 60, "#C4A773"), 5); // dashed, from edge to edge
    EXPECT_GT(inkNear(image, 580, 640, "#C4A773"), 5);
    viewport->inputState->hoverPick.id = "guide";
    image = screen();
    EXPECT_GT(inkNear(image, 0, 640, "#35D7E8"), 100);
    viewport->selectObject("guide");
    image = screen();
    EXPECT_GT(inkNear(image, 0, 640, "#36A3FF"), 100);
}

TEST_F(OverlayTest, HoveredEdgeIsHighlightedUnlessItsObjectIsSelected)
{
    setObjects({wt::box("a", -100, -100, -100, 200, 200, 200)});
    lookFront({0, 0, 0}, 600);
    const ruvo::DisplayObject& object = viewport->sceneRenderer.objects.front();
    // The bottom front edge: both ends at y = -100, z = -100.
    int index = 0;
    QPointF middle;
    for (const ruvo::MeshRange& range : object.mesh.edgeRanges) {
        const auto& a = object.mesh.lineVertices[range.first].position;
        const auto& b = object.mesh.lineVertices[range.first + range.count - 1].position;
        if (a[1] == -100.0f && b[1] == -100.0f && a[2] == -100.0f && b[2] == -100.0f) {
            index = range.index;
            middle = viewport->projectToScreen({(a[0] + b[0]) / 2.0, -100, -100});
        }
    }
    ASSERT_GT(index, 0);
    viewport->inputState->hoverPick = ruvo::ViewportPick{"a", 2, index, {0, -100, -100}, 100.0};
    const QColor highlight("#35D7E8");
    EXPECT_TRUE(wt::colourNear(screen().pixelColor(middle.toPoint()), highlight, 40));

    // Under a live move the highlight follows the preview.
    viewport->transformState->transformPreview.active = true;
    viewport->transformState->transformPreview.ids = {"a"};
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(0, 0, 60));
    viewport->transformState->transformPreview.transform = gp_GTrsf(shift);
    const QPoint moved = viewport->projectToScreen({0, -100, -40}).toPoint();
    QImage image = screen();
    EXPECT_TRUE(wt::colourNear(image.pixelColor(moved), highlight, 40));
    EXPECT_FALSE(wt::colourNear(image.pixelColor(middle.toPoint()), highlight, 40));
    viewport->transformState->transformPreview = ruvo::TransformPreview{};

    // With the section cut on, the highlight stops at the plane on the kept side.
    ruvo::SectionSettings cut;
    cut.enabled = true;
    cut.axis = 0;
    cut.offset = 100.0; // the box's own frame starts at its corner: the plane runs through x = 0
    cut.targetId = "a";
    viewport->setSection(cut);
    viewport->inputState->hoverPick = ruvo::ViewportPick{"a", 2, index, {0, -100, -100}, 100.0};
    image = screen();
    const QPoint kept = viewport->projectToScreen({-50, -100, -100}).toPoint();
    const QPoint removed = viewport->projectToScreen({50, -100, -100}).toPoint();
    // On the X axis the kept side is below the offset.
    EXPECT_TRUE(wt::colourNear(image.pixelColor(kept), highlight, 40));
    EXPECT_FALSE(wt::colourNear(image.pixelColor(removed), highlight, 40));

    viewport->setSection(ruvo::SectionSettings{});
    viewport->selectObject("a");
    EXPECT_FALSE(wt::colourNear(screen().pixelColor(middle.toPoint()), highlight, 40));
}

TEST_F(OverlayTest, PickLabelBesideTheCursorAndTheScaleSelectionBox)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = "g";
    ruvo::Entity inner = wt::box("a", -100, -100, -100, 200, 200, 200);
    inner.parentId = "g";
    setObjects({group, inner});
    lookFront({0, 0, 0}, 600);

    // Hovering shows what a click would take, beside the cursor.
    QMouseEvent move(QEvent::MouseMove, QPointF(320, 240), viewport->mapToGlobal(QPointF(320, 240)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport.get(), &move);
    ASSERT_EQ(viewport->inputState->hoverPick.id, "a");
    QImage image = screen();
    int label = 0;
    for (int y = 212; y <= 227; ++y)
        for (int x = 332; x < 480; ++x)
            label += wt::near(image.pixelColor(x, y), QColor("#8ED8FF"), 24) ? 1 : 0;
    EXPECT_GT(label, 20);

    // With the Scale tool the selection gets a dashed amber box over its outline.
    viewport->inputState->hoverPick = ruvo::ViewportPick{};
    const QPointF top = viewport->projectToScreen({0, -100, 100});
    viewport->setTool(11);
    viewport->selectObject("g");
    image = screen();
    int amber = 0;
    for (int x = static_cast<int>(top.x()) - 80; x <= static_cast<int>(top.x()) + 80; ++x)
    {
        // Pale amber blends with the blue outline under it: red stays above blue.
        const QColor c = image.pixelColor(x, static_cast<int>(std::lround(top.y())));
        amber += c.red() > c.blue() + 20 && c.green() > c.blue() ? 1 : 0;
    }
    EXPECT_GT(amber, 20);
}

TEST_F(OverlayTest, PresentedFrameRecordsTheLatencyOfThePendingInput)
{
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    log.setEnabled(true);
    log.reset();
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport.get(), &move);
    EXPECT_GT(viewport->overlayState->pendingEventTime, 0.0);
    QEventLoop loop;
    QObject::connect(viewport.get(), &QOpenGLWidget::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    viewport->update();
    loop.exec();
    EXPECT_EQ(viewport->overlayState->pendingEventTime, 0.0);
    EXPECT_EQ(log.timingsSnapshot().value("event_to_present").count, 1u);
    EXPECT_EQ(log.timingsSnapshot().value("mouse_event").count, 1u);
    log.setEnabled(false);
}

} // namespace
