// Where a dragged brush stamps between two samples, and how large its circle
// is drawn.

#include "mesh/workbench/stroke_spacing.h"

#include <gtest/gtest.h>

using namespace ruvo;

TEST(StrokeSpacing, StampsFollowTheMoveInSteps)
{
    constexpr double radius = 10.0;
    struct Case {
        double move; // in radii
        std::size_t stamps;
    };
    // With radius 10, a move of 0.119 radii is 1.19 long and stamps nothing, while 1.4 radii gives
    // five stamps. Past some length between 2.0 and 2.5 radii the move is no longer filled in: one
    // stamp lands at its end.
    const Case cases[] = {{0.1, 0}, {0.119, 0}, {0.2, 1}, {1.4, 5}, {2.0, 7}, {2.5, 1}, {20.0, 1}};
    const Vec3 last{5.0, -3.0, 2.0};
    for (const Case& c : cases) {
        const Vec3 next = last + Vec3{c.move * radius, 0.0, 0.0};
        const std::vector<Vec3> centres = strokeStampCentres(last, next, radius);
        ASSERT_EQ(centres.size(), c.stamps) << c.move;
        if (!centres.empty())
            EXPECT_EQ(centres.back(), next) << c.move;
    }
    const std::vector<Vec3> chain = strokeStampCentres(last, last + Vec3{0, 14.0, 0}, radius);
    // Stamps are evenly spaced and leave out the start: 14 / 5 = 2.8 apart, so y runs -0.2, 2.6,
    // 5.4, 8.2, 11.
    for (std::size_t i = 0; i < chain.size(); ++i)
        EXPECT_NEAR(chain[i].y, -3.0 + 14.0 * (i + 1) / 5.0, 1e-12);
}

TEST(StrokeSpacing, BrushCircleStaysBetweenThreeAndFourHundredPixels)
{
    struct Case {
        double radius;
        double pixelLength;
        double expected;
    };
    // 65 / 10 * 25 gives 162.5; 0.25 is raised to 3 and 5000 cut to 400. A pixel length of zero
    // gives the upper limit.
    const Case cases[] = {{65.0, 10.0, 162.5}, {1.0, 100.0, 3.0}, {2000.0, 10.0, 400.0}, {65.0, 0.0, 400.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(brushCircleRadius(c.radius, c.pixelLength, 25.0), c.expected);
}
