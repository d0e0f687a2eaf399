/*
 * Checks three helpers of the drawing tools: setting a frame's axes from two rough directions,
 * building an ellipse face in a frame, and merging hits into a selection. The helpers treat bad
 * input differently: unusable axes leave the frame as it was, while unusable semi-axes throw.
 */
#include "geometry/exact/entity_shape.h"
#include "viewport/tools/profile_frame.h"
#include "viewport/tools/selection_toggle.h"

#include <BRepAdaptor_Curve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Elips.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

using ruvo::FaceFrame;
using ruvo::SelectionItem;
using ruvo::Vec3;

void expectNear(const Vec3& a, const Vec3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-12) << what;
    EXPECT_NEAR(a.y, b.y, 1e-12) << what;
    EXPECT_NEAR(a.z, b.z, 1e-12) << what;
}

TEST(ProfileFrame, SetFrameAxesOrthonormalisesOrLeavesTheFrame)
{
    FaceFrame frame;
    // x is scaled to (0,1,0). y = (0,3,4) loses its 3 along x, leaving (0,0,4), which scales to
    // (0,0,1). The normal x × y is then (1,0,0).
    ruvo::setFrameAxes(frame, {5, 0, 0}, {0, 2, 0}, {0, 3, 4});
    expectNear(frame.origin, {5, 0, 0}, "origin");
    expectNear(frame.xAxis, {0, 1, 0}, "x");
    expectNear(frame.yAxis, {0, 0, 1}, "y loses its part along x");
    expectNear(frame.normal, {1, 0, 0}, "n = x × y");

    const FaceFrame before = frame;
    // None of these pairs spans a plane. The new origin (9,9,9) must be rejected together with the
    // axes, so the frame is never half updated.
    const struct {
        Vec3 x, y;
        const char* what;
    } unchanged[] = {{{0, 0, 0}, {0, 1, 0}, "zero x"},
                     {{1, 0, 0}, {0, 0, 1e-8}, "tiny y"},
                     {{1, 0, 0}, {-3, 0, 0}, "parallel"}};
    for (const auto& c : unchanged) {
        ruvo::setFrameAxes(frame, {9, 9, 9}, c.x, c.y);
        expectNear(frame.origin, before.origin, c.what);
        expectNear(frame.xAxis, before.xAxis, c.what);
        expectNear(frame.normal, before.normal, c.what);
    }
}

TEST(ProfileFrame, EllipseFaceHasItsSemiAxesAlongTheFrame)
{
    FaceFrame frame; // XY
    const struct {
        double a, b;
        // Direction of the longer semi-axis. In the second case b = 400 exceeds a = 150, so the
        // major axis runs along the frame's y; gp_Elips requires the major radius to be at least
        // the minor one.
        Vec3 major;
    } cases[] = {{300, 200, {1, 0, 0}}, {150, 400, {0, 1, 0}}};
    for (const auto& c : cases) {
        const TopoDS_Face face = ruvo::makeEllipseFace(frame, {10, 20, 0}, c.a, c.b);
        EXPECT_NEAR(ruvo::surfaceArea(face), std::numbers::pi * c.a * c.b, 1e-3);
        TopExp_Explorer edges(face, TopAbs_EDGE);
        ASSERT_TRUE(edges.More());
        const BRepAdaptor_Curve curve(TopoDS::Edge(edges.Current()));
        ASSERT_EQ(curve.GetType(), GeomAbs_Ellipse);
        const gp_Elips ellipse = curve.Ellipse();
        EXPECT_NEAR(ellipse.MajorRadius(), std::max(c.a, c.b), 1e-9);
        EXPECT_NEAR(ellipse.MinorRadius(), std::min(c.a, c.b), 1e-9);
        const gp_Dir x = ellipse.XAxis().Direction();
        // The dot product is taken as an absolute value because the axis may point either way
        // along its line.
        EXPECT_NEAR(std::abs(x.X() * c.major.x + x.Y() * c.major.y), 1.0, 1e-12);
        EXPECT_NEAR(ellipse.Location().X(), 10, 1e-12);
    }
    // Equal semi-axes give a circle face.
    const TopoDS_Face circle = ruvo::makeEllipseFace(frame, {0, 0, 0}, 250, 250);
    TopExp_Explorer edge(circle, TopAbs_EDGE);
    EXPECT_EQ(BRepAdaptor_Curve(TopoDS::Edge(edge.Current())).GetType(), GeomAbs_Circle);

    // NaN is listed because it fails every ordered comparison, so a check for values at or below
    // zero would not catch it.
    for (const auto& bad : {std::pair{0.0, 10.0}, std::pair{10.0, -1.0}, std::pair{std::nan(""), 10.0}}) {
        try {
            ruvo::makeEllipseFace(frame, {0, 0, 0}, bad.first, bad.second);
            ADD_FAILURE() << "accepted " << bad.first << ", " << bad.second;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "橢圓需要兩個正數半軸 / Enter two positive ellipse semi-axes");
        }
    }
}

TEST(SelectionToggle, MergesHitsIntoTheSelection)
{
    // face shares the id "a" with item a and differs in the other two fields, so comparing ids
    // alone would confuse them.
    const SelectionItem a{"a", 0, 0}, b{"b", 0, 0}, c{"c", 0, 0}, face{"a", 1, 2};
    using Items = std::vector<SelectionItem>;
    const struct {
        Items current, hits;
        bool toggle;
        Items expected;
        const char* what;
    } cases[] = {
        {{a, b}, {c}, false, {c}, "plain hits replace"},
        {{a, b}, {}, false, {}, "plain empty hits empty the selection"},
        {{}, {b, a}, true, {b, a}, "toggle on an empty selection takes the hits in order"},
        {{a, b, c}, {}, true, {a, b, c}, "toggle with no hits changes nothing"},
        {{a, face, b}, {b, a, c}, true, {face, c}, "selected hits leave, the rest append in hit order"},
        {{a}, {face}, true, {a, face}, "an item differs by kind and index"},
    };
    for (const auto& t : cases) {
        // Both lists are copied because the call changes both: current receives the result and
        // hits ends up empty, with or without toggle. For {a, face, b} and hits {b, a, c}, b and a
        // leave, face keeps its place and c is appended.
        Items current = t.current;
        Items hits = t.hits;
        ruvo::toggleSelection(current, hits, t.toggle);
        EXPECT_EQ(current, t.expected) << t.what;
        EXPECT_TRUE(hits.empty()) << t.what;
    }
}

} // namespace
