/*
 * Cuts triangles against the plane x = 0 and checks the exact corners that come back, since one
 * triangle can leave no piece, one or two. The helper gathers whatever clipTriangleToKeptSide
 * hands to its callback, so the order of pieces and corners is compared too.
 */
#include "render/walk/walk_section_clip.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ruvo::Vec3;
using ruvo::WalkNavigation;

std::vector<WalkNavigation::Triangle> clip(const WalkNavigation::Triangle& t)
{
    std::vector<WalkNavigation::Triangle> out;
    // Kept where x >= 0.
    ruvo::clipTriangleToKeptSide(t, [](const Vec3& p) { return p.x; }, [&](const auto& q) { out.push_back(q); });
    return out;
}

TEST(WalkSectionClip, KeepsTheTrianglePartOnTheKeptSide)
{
    const WalkNavigation::Triangle whole{Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{0, 10, 0}};
    EXPECT_EQ(clip(whole), (std::vector<WalkNavigation::Triangle>{whole})) << "a corner on the plane is kept";
    EXPECT_TRUE(clip({Vec3{-1, 0, 0}, Vec3{-10, 0, 0}, Vec3{-1, 10, 0}}).empty());

    // One corner kept: one smaller triangle.
    const auto one = clip({Vec3{10, 0, 0}, Vec3{-10, 0, 0}, Vec3{-10, 10, 0}});
    ASSERT_EQ(one.size(), 1u);
    // The edge from (-10, 10, 0) back to (10, 0, 0) crosses x = 0 halfway, which gives the corner
    // (0, 5, 0).
    EXPECT_EQ(one[0], (WalkNavigation::Triangle{Vec3{10, 0, 0}, Vec3{0, 0, 0}, Vec3{0, 5, 0}}));

    // Two corners kept: a quadrilateral as two fan triangles.
    const auto two = clip({Vec3{10, 0, 0}, Vec3{10, 10, 0}, Vec3{-10, 0, 0}});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], (WalkNavigation::Triangle{Vec3{10, 0, 0}, Vec3{10, 10, 0}, Vec3{0, 5, 0}}));
    EXPECT_EQ(two[1], (WalkNavigation::Triangle{Vec3{10, 0, 0}, Vec3{0, 5, 0}, Vec3{0, 0, 0}}));
}

} // namespace
