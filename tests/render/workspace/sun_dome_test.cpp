/*
 * Drives the sun dome widget with simulated mouse and key events and records its three callbacks.
 * A drag along the arc reports previews, then one commit and one previewEnded at release, while
 * Escape ends the drag with no commit. Arrow keys commit at once, without previews. Tests that
 * drag without calling setSun rely on the starting direction, azimuth 35 and elevation 40.
 */
#include "render/workspace/sun_dome.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <vector>

namespace {

using ruvo::SunDome;

class DomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests take their press points from the widget's own geometry, so it gets its size
        // before it is shown.
        dome.resize(dome.sizeHint());
        dome.preview = [this](double a, double e) { previews.push_back({a, e}); };
        dome.commit = [this](double a, double e) { commits.push_back({a, e}); };
        dome.previewEnded = [this] { ++ended; };
        dome.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dome));
    }

    SunDome dome;
    std::vector<std::pair<double, double>> previews, commits;
    int ended = 0;
};

TEST_F(DomeTest, DraggingTheSunAlongTheArcPreviewsThenCommitsOnceAtRelease)
{
    EXPECT_EQ(dome.objectName(), QStringLiteral("renderSunDome"));
    EXPECT_EQ(dome.sizeHint(), QSize(290, 182));
    const QPoint sun = dome.sunPoint().toPoint();
    const QPoint target = dome.arcPoint(35.0, 75.0).toPoint();
    QTest::mousePress(&dome, Qt::LeftButton, {}, sun);
    EXPECT_EQ(dome.drag(), SunDome::Arc);
    QTest::mouseMove(&dome, target);
    EXPECT_FALSE(previews.empty());
    EXPECT_TRUE(commits.empty());
    QTest::mouseRelease(&dome, Qt::LeftButton, {}, target);
    EXPECT_EQ(dome.drag(), SunDome::None);
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(commits.size(), 1u);
    // Mouse events land on whole pixels, so the elevation may miss 75 slightly, while an arc drag
    // must not change the azimuth at all.
    EXPECT_NEAR(commits[0].second, 75.0, 1.5);
    EXPECT_DOUBLE_EQ(commits[0].first, 35.0);
    // The elevation is kept on the 0.1 degree grid.
    EXPECT_NEAR(commits[0].second * 10.0, std::round(commits[0].second * 10.0), 1e-9);
}

TEST_F(DomeTest, EscapeRestoresThePressDirectionAndNeverCommits)
{
    const QPoint sun = dome.sunPoint().toPoint();
    QTest::mousePress(&dome, Qt::LeftButton, {}, sun);
    QTest::mouseMove(&dome, dome.arcPoint(35.0, 10.0).toPoint());
    // Confirms that the drag really moved the sun, so the return to 40 below means something.
    EXPECT_LT(dome.shownElevation(), 30.0);
    QTest::keyClick(&dome, Qt::Key_Escape);
    EXPECT_EQ(dome.drag(), SunDome::None);
    EXPECT_DOUBLE_EQ(dome.shownElevation(), 40.0);
    EXPECT_EQ(ended, 1);
    // The button is still down after Escape; letting it go must not commit the cancelled drag.
    QTest::mouseRelease(&dome, Qt::LeftButton, {}, sun);
    EXPECT_TRUE(commits.empty());
}

TEST_F(DomeTest, APressFarFromSunRingAndArcIsNotTaken)
{
    QTest::mousePress(&dome, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(dome.drag(), SunDome::None);
    QTest::mouseRelease(&dome, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(previews.empty());
    EXPECT_EQ(ended, 0);
}

TEST_F(DomeTest, DraggingTheRingTurnsTheArc)
{
    const QPoint ring = dome.ringPoint(200.0).toPoint();
    QTest::mousePress(&dome, Qt::LeftButton, {}, ring);
    EXPECT_EQ(dome.drag(), SunDome::Direction);
    QTest::mouseRelease(&dome, Qt::LeftButton, {}, ring);
    ASSERT_EQ(commits.size(), 1u);
    // 200 degrees is reported as 200 - 360 = -160.
    EXPECT_NEAR(commits[0].first, -160.0, 3.0);
    EXPECT_DOUBLE_EQ(commits[0].second, 40.0);
}

TEST_F(DomeTest, ArrowKeysStepAndWrapTheAngles)
{
    struct Case {
        double azimuth, elevation;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double wantAzimuth, wantElevation;
    };
    // Shift steps by 10 degrees, a plain key by 1. Azimuth wraps: 179.5 + 10 = 189.5 becomes
    // -170.5, yet exactly 180 stays 180. Elevation stops at its ends instead: 175 + 10 gives 180,
    // and 0.5 - 1 gives 0.
    const Case cases[] = {
        {179.5, 40, Qt::Key_Right, Qt::ShiftModifier, -170.5, 40},
        {170, 40, Qt::Key_Right, Qt::ShiftModifier, 180, 40},
        {0, 175, Qt::Key_Up, Qt::ShiftModifier, 0, 180},
        {0, 0.5, Qt::Key_Down, Qt::NoModifier, 0, 0},
        {-179.5, 40, Qt::Key_Left, Qt::NoModifier, 179.5, 40},
    };
    for (const Case& c : cases) {
        commits.clear();
        dome.setSun(c.azimuth, c.elevation, true);
        QTest::keyClick(&dome, c.key, c.modifiers);
        ASSERT_EQ(commits.size(), 1u);
        EXPECT_NEAR(commits[0].first, c.wantAzimuth, 1e-9) << c.azimuth;
        EXPECT_NEAR(commits[0].second, c.wantElevation, 1e-9) << c.elevation;
    }
    EXPECT_TRUE(previews.empty());
    EXPECT_EQ(ended, 0);
}

TEST_F(DomeTest, SettingsDuringADragLeaveTheDirectionButFollowTheSunSwitch)
{
    QTest::mousePress(&dome, Qt::LeftButton, {}, dome.sunPoint().toPoint());
    const double dragged = dome.shownElevation();
    // While the button is down the new angles are ignored, so 100 and 120 must not show.
    dome.setSun(100.0, 120.0, false);
    EXPECT_DOUBLE_EQ(dome.shownElevation(), dragged);
    EXPECT_DOUBLE_EQ(dome.shownAzimuth(), 35.0);
    dome.hide();
    EXPECT_EQ(dome.drag(), SunDome::None);
    EXPECT_EQ(ended, 1);
    // A widget this small leaves hardly any room for the arc, and the sun's place must still be
    // finite.
    dome.resize(10, 10);
    EXPECT_TRUE(std::isfinite(dome.sunPoint().x()));
}

} // namespace
