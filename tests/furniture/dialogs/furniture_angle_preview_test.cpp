// The angle preview widget driven by mouse events on the widget itself.
#include "furniture/dialogs/furniture_angle_preview.h"
#include "furniture/generators/quick_cabinet.h"

#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

// Opaque background colour of the picture. QImage::pixel returns alpha along with the colour, so
// the leading ff byte matters when a pixel is compared with it.
constexpr QRgb paper = 0xfff5f2ed;

// Delivers the event synchronously, so the widget's handler has finished when this returns.
// `button` is the one that changed and `buttons` the ones held after the event, hence NoButton as
// `buttons` on a release and as `button` on a move.
void send(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, w.mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(&w, &event);
}

void click(QWidget& w, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    send(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
}

void drag(QWidget& w, QPointF from, QPointF to, Qt::MouseButton button = Qt::LeftButton)
{
    send(w, QEvent::MouseButtonPress, from, button, button);
    const int steps = 8;
    // Starts at 1 because the press was already at `from`, and ends exactly on `to`, so the
    // release adds no movement. A drag by (-100, 50) moves (-12.5, 6.25) per step.
    for (int i = 1; i <= steps; ++i)
        send(w, QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::NoButton, button);
    send(w, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        preview = std::make_unique<ruvo::FurnitureAnglePreview>();
        preview->resize(480, 360);
        preview->show();
    }

    // Waits until a frame newer than the one on screen has been adopted.
    bool nextFrame()
    {
        // The key is taken when the wait begins, so a frame adopted before this call does not
        // count and the wait would run out. Call it straight after the change that causes the
        // frame, with no event processing in between. The wait itself runs the event loop, which
        // lets a finished frame arrive.
        const qint64 before = preview->shownImage().cacheKey();
        return QTest::qWaitFor([&] { return !preview->shownImage().isNull() && preview->shownImage().cacheKey() != before; },
                               10000);
    }

    QRgb centrePixel() const
    {
        // Works in image pixels, which are device pixels, while centre() below gives widget
        // coordinates for mouse events. At a device pixel ratio of 2 the image is 960 × 720 for a
        // 480 × 360 widget, so the two must not be mixed.
        const QImage& image = preview->shownImage();
        return image.pixel(image.width() / 2, image.height() / 2);
    }

    QPointF centre() const { return QPointF(preview->width() / 2.0, preview->height() / 2.0); }

    std::unique_ptr<ruvo::FurnitureAnglePreview> preview;
};

TEST_F(PreviewTest, ClicksReportTheFaceThenThePartUnderThePointer)
{
    const ruvo::QuickCabinetResult cabinet = ruvo::generateQuickCabinet(ruvo::quickCabinetDefaults(0));
    preview->setModel(cabinet.project.objects, cabinet.rootId);
    ASSERT_TRUE(nextFrame());
    EXPECT_EQ(preview->shownImage().size(), QSize(480, 360) * preview->devicePixelRatioF());
    EXPECT_NE(centrePixel(), paper);

    QStringList events;
    // Both callbacks append to one list, so the checks cover their order as well: the face first,
    // then the id of the part.
    preview->faceClicked = [&](int face) { events.append(QStringLiteral("face %1").arg(face)); };
    preview->partClicked = [&](const QString& id) { events.append(id); };
    click(*preview, centre());
    ASSERT_EQ(events.size(), 2);
    EXPECT_TRUE(events[0].startsWith(QStringLiteral("face ")));
    const ruvo::Entity* picked = ruvo::findEntity(cabinet.project.objects, events[1]);
    ASSERT_TRUE(picked);
    EXPECT_TRUE(cabinet.frontIds.contains(picked->id)) << "the doors are in front";

    // Modified clicks report nothing; a corner of plain background neither.
    events.clear();
    click(*preview, centre(), Qt::ShiftModifier);
    click(*preview, centre(), Qt::ControlModifier);
    click(*preview, QPointF(2, 2));
    EXPECT_TRUE(events.isEmpty());

    // Hidden doors: the click reaches the carcass behind them.
    preview->setHiddenIds(cabinet.frontIds);
    ASSERT_TRUE(nextFrame());
    click(*preview, centre());
    ASSERT_EQ(events.size(), 2);
    EXPECT_FALSE(cabinet.frontIds.contains(events[1]));
    EXPECT_TRUE(ruvo::findEntity(cabinet.project.objects, events[1])->panel);
}

TEST_F(PreviewTest, DraggingOrbitsAndPansWithoutReportingAClick)
{
    const ruvo::QuickCabinetResult cabinet = ruvo::generateQuickCabinet(ruvo::quickCabinetDefaults(2));
    preview->setModel(cabinet.project.objects, cabinet.rootId);
    ASSERT_TRUE(nextFrame());
    int clicks = 0;
    // Keeps each reported pair, so the last one can be compared with the widget's final angles and
    // the count can later show that panning reports none.
    std::vector<std::pair<double, double>> angles;
    preview->partClicked = [&](const QString&) { ++clicks; };
    preview->angleChanged = [&](double yaw, double pitch) { angles.emplace_back(yaw, pitch); };

    drag(*preview, centre(), centre() + QPointF(-100, 50));
    EXPECT_EQ(clicks, 0);
    ASSERT_FALSE(angles.empty());
    // Every step of the drag counts once the first one passed the drag distance.
    ASSERT_LT(QApplication::startDragDistance(), 18);
    // Dragging 100 pixels left turns yaw from 45 to 85, and 50 pixels down raises pitch from 30 to
    // 50, at 0.4 degrees per pixel.
    EXPECT_NEAR(preview->yaw, 45 + 0.4 * 100, 1e-9);
    EXPECT_NEAR(preview->pitch, 30 + 0.4 * 50, 1e-9);
    EXPECT_EQ(angles.back(), std::make_pair(preview->yaw, preview->pitch));
    ASSERT_TRUE(nextFrame());

    // Pitch stops at 89 degrees; yaw stays within −180..180.
    drag(*preview, QPointF(10, 10), QPointF(10, 350));
    drag(*preview, QPointF(10, 10), QPointF(10, 350));
    // One such drag is 340 pixels, or 136 degrees, so the first already passes the limit from 50
    // and the second pushes against it. The comparison is exact because the value is clamped, not
    // approached.
    EXPECT_EQ(preview->pitch, 89);
    // Each drag is 460 pixels left, or 184 degrees. Six of them add 1104 degrees, so yaw leaves
    // the range unless it wraps.
    for (int turn = 0; turn < 6; ++turn)
        drag(*preview, QPointF(470, 100), QPointF(10, 100));
    EXPECT_GE(preview->yaw, -180);
    EXPECT_LE(preview->yaw, 180);

    // Panning with the right button moves the picture, not the angles.
    const std::size_t turns = angles.size();
    const double yaw = preview->yaw;
    ASSERT_TRUE(nextFrame());
    // A copy, not a reference: it keeps the old pixels when the widget adopts the next frame.
    const QImage before = preview->shownImage();
    drag(*preview, centre(), centre() + QPointF(120, 0), Qt::RightButton);
    ASSERT_TRUE(nextFrame());
    EXPECT_EQ(angles.size(), turns);
    EXPECT_EQ(preview->yaw, yaw);
    EXPECT_NE(preview->shownImage(), before);

    // The wheel zooms in: more of the frame is covered.
    auto covered = [&] {
        // Reads the shown image afresh on each call, so the same count serves before and after the
        // zoom. Sampling every fourth pixel both ways keeps it quick.
        const QImage& image = preview->shownImage();
        int n = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                n += image.pixel(x, y) != paper ? 1 : 0;
        return n;
    };
    const int wide = covered();
    for (int notch = 0; notch < 3; ++notch) {
        QWheelEvent wheel(centre(), preview->mapToGlobal(centre()), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(preview.get(), &wheel);
    }
    ASSERT_TRUE(nextFrame());
    EXPECT_GT(covered(), wide);
}

TEST_F(PreviewTest, HidingAGroupHidesItsDescendantsAndAnEqualListChangesNothing)
{
    ruvo::QuickCabinetResult cabinet = ruvo::generateQuickCabinet(ruvo::quickCabinetDefaults(4));
    preview->setModel(cabinet.project.objects, cabinet.rootId);
    ASSERT_TRUE(nextFrame());
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    // Switched on only after the first frame, so preparing the initial model is not counted. The
    // log is a shared instance and has to be switched off again before the test ends.
    log.setEnabled(true);
    log.clear();
    preview->setHiddenIds({cabinet.rootId});
    ASSERT_TRUE(nextFrame());
    const QImage& image = preview->shownImage();
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            ASSERT_EQ(image.pixel(x, y), paper);
    // The count is read right after this call. The 1 expected below belongs to the first
    // setHiddenIds; an equal list must not prepare the scene again.
    preview->setHiddenIds({cabinet.rootId});
    const auto prepared = log.timingsSnapshot().value(QStringLiteral("angle_preview_prepare")).count;
    log.setEnabled(false);
    EXPECT_EQ(prepared, 1u);
}

TEST_F(PreviewTest, CoincidentFacesShowTheLaterAndPickTheEarlier)
{
    ruvo::Entity root(ruvo::EntityKind::Group);
    ruvo::Entity first(ruvo::EntityKind::Rectangle);
    first.parentId = root.id;
    first.width = 600;
    first.depth = 400;
    first.height = 18;
    first.color = QColor(Qt::red);
    // A copy has the same box and also the same id, so it needs a new id before the two can be
    // told apart by a pick.
    ruvo::Entity second = first;
    second.id = ruvo::newId();
    second.color = QColor(Qt::blue);
    ruvo::Entity hiddenOne = first;
    hiddenOne.id = ruvo::newId();
    hiddenOne.visible = false;
    hiddenOne.position.z = 500;
    preview->setModel({root, first, second, hiddenOne}, root.id);
    ASSERT_TRUE(nextFrame());
    // Drawing and picking settle the tie in opposite ways: the later entity gives the colour, the
    // earlier one the id. The comparison is exact, so the face at the centre has to show the
    // entity's own colour unshaded.
    EXPECT_EQ(centrePixel(), QColor(Qt::blue).rgb());
    QString picked;
    preview->partClicked = [&](const QString& id) { picked = id; };
    click(*preview, centre());
    EXPECT_EQ(picked, first.id);
}

TEST_F(PreviewTest, ResizingRendersAtTheNewSizeAndClosingEndsEverything)
{
    const ruvo::QuickCabinetResult cabinet = ruvo::generateQuickCabinet(ruvo::quickCabinetDefaults(6));
    preview->setModel(cabinet.project.objects, cabinet.rootId);
    ASSERT_TRUE(nextFrame());
    // A minimum size would clamp the resize below, and the frame would never reach 300 × 200.
    preview->setMinimumSize(0, 0);
    preview->resize(300, 200);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return preview->shownImage().size() == QSize(300, 200) * preview->devicePixelRatioF(); }, 10000));

    // Close while a large frame renders: no callback afterwards, no waiting.
    preview->resize(2400, 1800);
    int calls = 0;
    preview->partClicked = [&](const QString&) { ++calls; };
    preview->angleChanged = [&](double, double) { ++calls; };
    preview->advanceFrame();
    preview->close();
    const qint64 shown = preview->shownImage().cacheKey();
    click(*preview, QPointF(150, 100));
    drag(*preview, QPointF(10, 10), QPointF(200, 10));
    // Gives results already queued a chance to arrive; a late frame would change the cache key and
    // a late callback the counter.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(preview->shownImage().cacheKey(), shown);
    QElapsedTimer clock;
    clock.start();
    // Only the destructor is timed. It must return within a second even though a 2400 × 1800 frame
    // was requested just before closing.
    preview.reset();
    EXPECT_LT(clock.elapsed(), 1000);
}

} // namespace
