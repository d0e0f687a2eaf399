// Where the view draws world points: the projection every overlay layer,
// pick and snap uses, and the visible piece of an infinite line.
#include "tests/viewport/widget/widget_test_support.h"

#include "viewport/widget/screen_projection.h"
#include "viewport/widget/viewport_camera_state.h"

#include <cmath>

namespace {

class ScreenProjectionTest : public wt::ViewportTest {
protected:
    // Perspective, looking along +Y at the origin from 1 m away.
    void lookAlongY()
    {
        lookFront({0, 0, 0}, 1000);
        ruvo::CameraPose pose = viewport->cameraPose();
        pose.perspective = true;
        pose.fieldOfView = 60;
        viewport->setCameraPose(pose);
    }
    const QMatrix4x4& matrix() const { return viewport->cameraState->viewProjectionMatrix; }
};

TEST_F(ScreenProjectionTest, TargetAtTheCentreAndAPointBehindTheEyeMirrored)
{
    lookAlongY();
    const QPointF centre = viewport->projectToScreen({0, 0, 0});
    EXPECT_NEAR(centre.x(), viewport->width() / 2.0, 1e-2);
    EXPECT_NEAR(centre.y(), viewport->height() / 2.0, 1e-2);
    // Right of the target shows right of the centre; behind the eye it is not
    // rejected but lands on the other side, with a negative clip w.
    const ruvo::Vec3 eye = viewport->pickRay(centre).origin;
    EXPECT_GT(viewport->projectToScreen({100, 0, 0}).x(), centre.x());
    const ruvo::Vec3 behind{eye.x + 100, eye.y - 1000, eye.z};
    EXPECT_LT(viewport->projectToScreen(behind).x(), centre.x());
    EXPECT_LT(ruvo::clipW(matrix(), behind), 0.0f);
    // The pick ray through a pixel comes back to that pixel.
    const QPointF corner(40, 30);
    const ruvo::PickRay ray = viewport->pickRay(corner);
    const QPointF back = viewport->projectToScreen(ray.origin + 1000.0 * ray.direction);
    EXPECT_NEAR(back.x(), corner.x(), 0.05);
    EXPECT_NEAR(back.y(), corner.y(), 0.05);
}

TEST_F(ScreenProjectionTest, AnInfiniteLineIsClippedToTheView)
{
    lookAlongY();
    const int w = viewport->width();
    const int h = viewport->height();
    // A horizontal line through the target runs from edge to edge.
    const auto across = ruvo::clipLineToFrustum({0, 0, 0}, {1, 0, 0}, matrix(), w, h);
    ASSERT_TRUE(across);
    EXPECT_NEAR(std::min(across->first.x(), across->second.x()), 0.0, 0.05);
    EXPECT_NEAR(std::max(across->first.x(), across->second.x()), w, 0.05);
    EXPECT_NEAR(across->first.y(), h / 2.0, 0.05);
    // A line along the view ends on the centre pixel; one beside the view and
    // a direction too short to have one show nothing.
    const auto along = ruvo::clipLineToFrustum({0, 0, 0}, {0, 1, 0}, matrix(), w, h);
    ASSERT_TRUE(along);
    EXPECT_NEAR(along->first.x(), w / 2.0, 0.05);
    EXPECT_FALSE(ruvo::clipLineToFrustum({0, 0, 5000}, {1, 0, 0}, matrix(), w, h));
    EXPECT_FALSE(ruvo::clipLineToFrustum({0, 0, 0}, {1e-8, 0, 0}, matrix(), w, h));
}

} // namespace
