#include "widget_test_support.h"

#include "model/records/performance_log.h"

namespace {

using wt::colourNear;

class FrameTest : public wt::ViewportTest {};

TEST_F(FrameTest, BoxSeenFromTheFrontShowsItsFaceAtTheCentre)
{
    setObjects({wt::box("a", -100, -100, -100, 200, 200, 200)});
    lookFront({0, 0, 0}, 600);
    const QImage image = frame();
    ASSERT_FALSE(image.isNull());
    const QColor centre = pixel(image, {320, 240});
    // The front face (normal -Y) under the fixed head-light.
    EXPECT_FALSE(colourNear(centre, viewport->backgroundColor, 20));
    EXPECT_GT(centre.red(), centre.blue() + 60);
    // Far outside the box the background shows.
    EXPECT_TRUE(colourNear(pixel(image, {20, 20}), viewport->backgroundColor, 10));
}

} // namespace
