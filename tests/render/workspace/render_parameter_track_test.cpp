/*
 * Checks a slider that is paired with a spin box in a form row. The first test covers the static
 * arithmetic between slider positions and values; the others build a real row in a shown window
 * and drive it by mouse, by signals or through the editor. During a drag the value goes to the
 * preview hook and the label while the editor stays as it was, and release commits it once. The
 * pressed track is held in the static activeTrack, which outlives a single test.
 */
#include "render/workspace/render_parameter_track.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWidget>

namespace {

using ruvo::RenderParameterTrack;

// An exponent of 1 means a linear grid with one position per step: 360 / 0.1 = 3600, and 0.00499 /
// 0.00005 = 99.8 rounds to 100. The 40000 steps of the long range share 4000 positions, so
// position 1 is worth 10.
struct Mapping {
    const char* what;
    double minimum, maximum, step, exponent;
    int positions;
    int position;
    double value;
};

TEST(RenderParameterTrack, PositionsAndValuesFollowTheLinearGridOrThePowerCurve)
{
    // Fog range at position 500 of 1000: 0.5 cubed is 0.125, and 100 + 0.125 * 99900 = 12587.5
    // snaps to 12500. The snap goes to multiples of the step, not to steps counted from the
    // minimum, yet the start comes back as exactly 100.
    const Mapping cases[] = {
        {"azimuth centre", -180, 180, 0.1, 1, 3600, 1800, 0.0},
        {"azimuth first step", -180, 180, 0.1, 1, 3600, 1, -179.9},
        {"fog range half way snaps to whole steps", 100, 100000, 500, 3, 1000, 500, 12500},
        {"fog range near the end", 100, 100000, 500, 3, 1000, 999, 99500},
        {"fog range end", 100, 100000, 500, 3, 1000, 1000, 100000},
        {"fog range start", 100, 100000, 500, 3, 1000, 0, 100},
        {"gpu budget", 128, 4096, 128, 1.7, 1000, 500, 1408},
        {"shadow bias", 0.00001, 0.005, 0.00005, 1, 100, 0, 0.00001},
        {"long linear range", 0, 40000, 1, 1, 4000, 1, 10},
    };
    for (const Mapping& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RenderParameterTrack::positionCount(c.minimum, c.maximum, c.step, c.exponent), c.positions);
        EXPECT_NEAR(RenderParameterTrack::valueFor(c.position, c.minimum, c.maximum, c.step, c.positions, c.exponent),
                    c.value, 1e-9);
    }
    // Back from a value: the committed fog range sits at 499, the budget's 1408 at 514.
    EXPECT_EQ(RenderParameterTrack::positionFor(12500, 100, 100000, 1000, 3), 499);
    // (1408 - 128) / 3968 = 0.3226, whose 1.7th root is 0.514. Position 500 also gives 1408 above,
    // because neighbouring positions share one snapped value.
    EXPECT_EQ(RenderParameterTrack::positionFor(1408, 128, 4096, 1000, 1.7), 514);
    EXPECT_EQ(RenderParameterTrack::positionFor(100, 100, 100000, 1000, 3), 0);
    // An empty range has no span to divide by and must still give position 0.
    EXPECT_EQ(RenderParameterTrack::positionFor(5, 5, 5, 1, 1), 0);
}

class TrackRow : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = new QFormLayout(&page);
        editor = new QDoubleSpinBox;
        editor->setObjectName(QStringLiteral("renderExposure"));
        editor->setRange(0.1, 10);
        editor->setDecimals(2);
        editor->setSingleStep(0.05);
        editor->setSuffix(QStringLiteral(" x"));
        editor->setKeyboardTracking(false);
        editor->setValue(1.2);
        ruvo::makeParameterRow(form, QStringLiteral("Exposure"), editor, 1.0);
        // Listens only after the starting value is set and the row is built, so committed starts
        // empty.
        connect();
        page.resize(400, 60);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        // The track is found by the editor's object name plus Slider, and the editor's parent is
        // now the stack, so both lookups need the finished row.
        track = page.findChild<RenderParameterTrack*>(QStringLiteral("renderExposureSlider"));
        ASSERT_TRUE(track);
        stack = qobject_cast<QStackedWidget*>(editor->parentWidget());
        ASSERT_TRUE(stack);
    }

    void connect()
    {
        QObject::connect(editor, &QDoubleSpinBox::valueChanged, [this](double v) { committed.push_back(v); });
    }

    // Centre of the handle as the style places it. The option is filled by hand because QSlider
    // keeps initStyleOption protected; a press here takes hold of the handle rather than the
    // groove.
    QPoint grip() const
    {
        QStyleOptionSlider option;
        option.initFrom(track);
        option.orientation = track->orientation();
        option.minimum = track->minimum();
        option.maximum = track->maximum();
        option.sliderPosition = track->sliderPosition();
        option.sliderValue = track->value();
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        return track->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, track).center();
    }

    QWidget page;
    QFormLayout* form = nullptr;
    QDoubleSpinBox* editor = nullptr;
    RenderParameterTrack* track = nullptr;
    QStackedWidget* stack = nullptr;
    std::vector<double> committed;
};

TEST_F(TrackRow, DraggingPreviewsWithoutChangingTheEditorAndReleaseCommitsOnce)
{
    std::vector<double> previews;
    int releases = 0;
    track->previewHook = [&previews](double v) { previews.push_back(v); };
    track->releaseHook = [&releases] { ++releases; };
    // (10 - 0.1) / 0.05 = 198 positions.
    EXPECT_EQ(track->maximum(), 198);
    const QPoint start = grip();
    QTest::mousePress(track, Qt::LeftButton, {}, start);
    EXPECT_EQ(RenderParameterTrack::activeTrack, track);
    EXPECT_EQ(stack->currentIndex(), 1);
    QTest::mouseMove(track, start + QPoint(30, 0));
    QTest::mouseMove(track, start + QPoint(60, 0));
    ASSERT_FALSE(previews.empty());
    EXPECT_DOUBLE_EQ(editor->value(), 1.2);
    EXPECT_TRUE(committed.empty());
    EXPECT_GT(track->liveValue, 1.2);
    auto* label = qobject_cast<QLabel*>(stack->widget(1));
    EXPECT_EQ(label->text(), QString::number(track->liveValue, 'f', 2) + QStringLiteral(" x"));
    QTest::mouseRelease(track, Qt::LeftButton, {}, start + QPoint(60, 0));
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(RenderParameterTrack::activeTrack.isNull());
    EXPECT_EQ(stack->currentIndex(), 0);
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_DOUBLE_EQ(committed[0], previews.back());
    EXPECT_DOUBLE_EQ(editor->value(), previews.back());
}

TEST_F(TrackRow, SilentValuesMoveTheHandleAndEnablingFollowsTheEditor)
{
    ruvo::setSpinValueSilently(editor, 5.05);
    EXPECT_TRUE(committed.empty());
    // 5.05 lies 4.95 above the minimum, or 99 steps of 0.05, so the handle goes to 99 although no
    // change was signalled.
    EXPECT_EQ(track->value(), RenderParameterTrack::positionFor(5.05, 0.1, 10, 198, 1));
    editor->setEnabled(false);
    EXPECT_FALSE(track->isEnabled());
    editor->setEnabled(true);
    EXPECT_TRUE(track->isEnabled());
    // Typing applies once, and the handle follows.
    editor->setValue(2.0);
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_EQ(track->value(), RenderParameterTrack::positionFor(2.0, 0.1, 10, 198, 1));
    // A spin box outside a row only takes its value.
    QSpinBox loose;
    ruvo::setSpinValueSilently(&loose, 7);
    EXPECT_EQ(loose.value(), 7);
}

TEST_F(TrackRow, AnotherPressedTrackStaysRegisteredWhenTheFirstIsReleased)
{
    auto* other = new QSpinBox;
    other->setObjectName(QStringLiteral("renderGpuBudget"));
    other->setRange(128, 4096);
    other->setSingleStep(128);
    other->setValue(1024);
    ruvo::makeIntegerParameterRow(form, QStringLiteral("Budget"), other, 1.7);
    auto* second = page.findChild<RenderParameterTrack*>(QStringLiteral("renderGpuBudgetSlider"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->maximum(), 1000);
    // Emitted by hand because one mouse cannot hold two tracks. Releasing the first must leave
    // activeTrack alone once it points to the second.
    emit track->sliderPressed();
    emit second->sliderPressed();
    emit track->sliderReleased();
    EXPECT_EQ(RenderParameterTrack::activeTrack, second);
    emit second->sliderReleased();
    EXPECT_TRUE(RenderParameterTrack::activeTrack.isNull());
    // A page step on the integer track commits a whole multiple of the step.
    second->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(other->value() % 128, 0);
}

} // namespace
