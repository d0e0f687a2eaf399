/*
 * Checks how a dimension anchor is tied to scene objects and what is measured or drawn from it.
 * Hand-built anchors cover pure measuring with an empty entity list, while makeDimensionAnchor
 * ties a point to an object, after which the tests alter that entity and resolve the same anchor
 * again. Measuring, labels and dimension lines all take the entity list together with the
 * dimension, so a lost reference shows up at the next call. The last test covers plain 2D hit
 * checks that need no scene.
 */
#include "model/document/dimension_anchors.h"

#include "model/records/scene_hierarchy.h"
#include "scene_support.h"

#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>

namespace ruvo {
namespace {

using scene_test::entity;

// Leaves the object id and references at their defaults, so the point stands for itself and
// resolves even against an empty entity list.
DimensionAnchor freeAnchor(const Vec3& point)
{
    DimensionAnchor anchor;
    anchor.point = point;
    return anchor;
}

ModelDimension dimension(DimensionKind kind, std::vector<DimensionAnchor> anchors)
{
    ModelDimension d;
    d.kind = kind;
    d.anchors = std::move(anchors);
    return d;
}

// The assertion guards the dereferences below it, but a fatal failure leaves just this helper; the
// calling test carries on.
void expectNear(const std::optional<Vec3>& a, const Vec3& b)
{
    ASSERT_TRUE(a.has_value());
    EXPECT_NEAR(a->x, b.x, 1e-6);
    EXPECT_NEAR(a->y, b.y, 1e-6);
    EXPECT_NEAR(a->z, b.z, 1e-6);
}

TEST(DimensionAnchors, FreeAnchorsMeasureByKind)
{
    const std::vector<Entity> none;
    const std::vector<DimensionAnchor> anchors{freeAnchor({0, 0, 0}), freeAnchor({300, 400, 0})};
    struct Case {
        DimensionKind kind;
        double value;
    };
    // The anchors differ by 300 in X and 400 in Y, so the straight distance is 500. Radius reads
    // that distance from centre to rim, and Diameter doubles it to 1000.
    for (const Case& c : {Case{DimensionKind::Horizontal, 300}, Case{DimensionKind::Vertical, 400},
                          Case{DimensionKind::Aligned, 500}, Case{DimensionKind::Radius, 500},
                          Case{DimensionKind::Diameter, 1000}}) {
        const auto value = measureDimension(none, dimension(c.kind, anchors));
        ASSERT_TRUE(value.has_value());
        EXPECT_DOUBLE_EQ(*value, c.value);
    }
    // The first anchor is the apex: rays to (1,0,0) and (0,1,0) span 90 degrees, whereas an apex
    // at the second point would give 45.
    const auto right = dimension(DimensionKind::Angular,
                                 {freeAnchor({0, 0, 0}), freeAnchor({1, 0, 0}), freeAnchor({0, 1, 0})});
    EXPECT_NEAR(*measureDimension(none, right), 90, 1e-12);
    EXPECT_EQ(dimensionLabel(none, right), "90.00°");
    auto degenerate = right;
    // With the second point on the apex one ray has zero length and no direction, so there is no
    // angle to report.
    degenerate.anchors[1] = degenerate.anchors[0];
    EXPECT_FALSE(measureDimension(none, degenerate).has_value());
    // Too few anchors also yield no value: Angular needs a third point, and Aligned needs a
    // second.
    EXPECT_FALSE(measureDimension(none, dimension(DimensionKind::Angular, anchors)).has_value());
    EXPECT_FALSE(measureDimension(none, dimension(DimensionKind::Aligned, {freeAnchor({})})).has_value());
}

TEST(DimensionAnchors, Labels)
{
    const std::vector<Entity> none;
    struct Case {
        DimensionKind kind;
        const char* unit;
        int precision;
        const char* label;
    };
    // The length is 1234.5 mm, converted before rounding: 123.45 cm prints as 123.5 and 1.2345 m
    // as 1.23. The diameter is 2469 mm, and 2469 / 25.4 gives 97.2 in. An upper-case unit is
    // printed as written with the number unscaled.
    for (const Case& c : {Case{DimensionKind::Aligned, "cm", 1, "123.5 cm"}, Case{DimensionKind::Aligned, "m", 2, "1.23 m"},
                          Case{DimensionKind::Radius, "mm", 0, "R 1235 mm"}, Case{DimensionKind::Diameter, "in", 1, "Ø 97.2 in"},
                          Case{DimensionKind::Aligned, "MM", 1, "1234.5 MM"}}) {
        ModelDimension d = dimension(c.kind, {freeAnchor({0, 0, 0}), freeAnchor({1234.5, 0, 0})});
        d.unit = c.unit;
        d.precision = c.precision;
        EXPECT_EQ(dimensionLabel(none, d), c.label);
    }
}

TEST(DimensionAnchors, CornerOfAFlatRectangleFollowsTheObject)
{
    std::vector<Entity> list{entity("R")};
    // The point is the far corner of a 600 by 400 rectangle, stored as fractions of its size:
    // 600/600 and 400/400 give (1, 1, 0).
    const DimensionAnchor anchor = makeDimensionAnchor(list, "R", {600, 400, 0});
    EXPECT_EQ(anchor.objectId, "R");
    EXPECT_TRUE(anchor.vertex);
    EXPECT_TRUE(anchor.normalized);
    EXPECT_EQ(anchor.point, (Vec3{1, 1, 0}));

    // A quarter turn about Z takes the local corner (600, 400) to (-400, 600); adding the position
    // gives (600, 600, 50).
    list[0].position = {1000, 0, 50};
    list[0].rotation = {0, 0, 90};
    expectNear(resolveDimensionAnchor(list, anchor), {600, 600, 50});
    list[0].position = {};
    list[0].rotation = {};
    // Because fractions are stored, a corner survives resizing: 1 times the new width of 800 moves
    // it to x = 800.
    list[0].width = 800;
    expectNear(resolveDimensionAnchor(list, anchor), {800, 400, 0});
}

TEST(DimensionAnchors, EdgeAnchorBreaksWhenItsEdgeChanges)
{
    Entity box = entity("B");
    box.height = 100;
    std::vector<Entity> list{box};
    // The point is the middle of a 600 long bottom edge, so the anchor keeps that edge's signature
    // and the parameter 0.5 instead of a corner.
    const DimensionAnchor anchor = makeDimensionAnchor(list, "B", {300, 0, 0});
    EXPECT_FALSE(anchor.vertex);
    EXPECT_EQ(anchor.edgeReference.size(), 64);
    EXPECT_NEAR(anchor.parameter, 0.5, 1e-9);
    // Moving the box leaves the edge signature matching, so the anchor follows it: 1000 + 300.
    list[0].position = {1000, 0, 0};
    expectNear(resolveDimensionAnchor(list, anchor), {1300, 0, 0});

    ModelDimension d = dimension(DimensionKind::Aligned, {anchor, freeAnchor({0, 0, 0})});
    // Widening the box changes the edge itself and its signature no longer matches. The anchor
    // then resolves to nothing instead of guessing a nearby point, and one broken anchor is enough
    // to spoil the whole dimension.
    list[0].width = 800;
    EXPECT_FALSE(resolveDimensionAnchor(list, anchor).has_value());
    EXPECT_EQ(dimensionLabel(list, d), "⚠ Missing reference");
    EXPECT_FALSE(linearDimensionGeometry(list, d).has_value());
    // A deleted object is reported with the same label as a changed edge.
    list.clear();
    EXPECT_EQ(dimensionLabel(list, d), "⚠ Missing reference");
}

TEST(DimensionAnchors, FaceAnchorsOnlyOnPlanarFaces)
{
    Entity box = entity("B");
    box.height = 100;
    Entity cylinder = entity("C", EntityKind::Circle);
    cylinder.height = 100;
    std::vector<Entity> list{box, cylinder, entity("G", EntityKind::Group)};
    // The middle of the top lies away from the edges, so the planar face is what gets referenced.
    const DimensionAnchor top = makeDimensionAnchor(list, "B", {300, 200, 100});
    EXPECT_EQ(top.faceReference.size(), 64);
    EXPECT_TRUE(top.edgeReference.isEmpty());
    expectNear(resolveDimensionAnchor(list, top), {300, 200, 100});

    // This point sits halfway up the cylinder's curved side. No face or edge reference is stored
    // there; the anchor falls back to normalized coordinates, which still resolve to the same
    // place.
    const DimensionAnchor side = makeDimensionAnchor(list, "C", {0, 100, 50});
    EXPECT_TRUE(side.faceReference.isEmpty());
    EXPECT_TRUE(side.edgeReference.isEmpty());
    EXPECT_TRUE(side.normalized);
    expectNear(resolveDimensionAnchor(list, side), {0, 100, 50});

    // A group gives the anchor nothing to attach to, so the result is a free anchor that keeps the
    // given point unchanged.
    const DimensionAnchor onGroup = makeDimensionAnchor(list, "G", {1, 2, 3});
    EXPECT_TRUE(onGroup.objectId.isEmpty());
    EXPECT_EQ(onGroup.point, (Vec3{1, 2, 3}));
}

TEST(DimensionAnchors, EdgeSignatureIgnoresOrientation)
{
    const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0));
    EXPECT_EQ(edgeSignature(edge), edgeSignature(TopoDS::Edge(edge.Reversed())));
    // The signature absorbs tiny coordinate noise: an end shifted by 1e-8 still matches, while a
    // shift of 1e-5 makes a different edge.
    EXPECT_NE(edgeSignature(edge), edgeSignature(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 1e-5))));
    EXPECT_EQ(edgeSignature(edge), edgeSignature(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 1e-8))));
}

TEST(DimensionAnchors, LinearDimensionLine)
{
    const std::vector<Entity> none;
    ModelDimension d = dimension(DimensionKind::Aligned, {freeAnchor({0, 0, 0}), freeAnchor({100, 0, 0})});
    // The dimension line runs parallel to the measured points and passes through the placement,
    // here 30 along +Y. The placement's X of 50 does not shift its ends.
    d.placement = {50, 30, 0};
    auto geometry = linearDimensionGeometry(none, d);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->lineStart, (Vec3{0, 30, 0}));
    EXPECT_EQ(geometry->lineEnd, (Vec3{100, 30, 0}));
    EXPECT_EQ(geometry->offsetDirection, (Vec3{0, 1, 0}));

    // The placement gives no sideways offset here, yet a line must still come back, lying on the
    // points themselves.
    d.placement = {500, 0, 0}; // on the line through both points
    geometry = linearDimensionGeometry(none, d);
    EXPECT_EQ(geometry->lineStart, (Vec3{0, 0, 0}));

    // Vertical keeps just the Y difference of 40, although the points are also 100 apart in X.
    d.kind = DimensionKind::Vertical;
    d.anchors[1] = freeAnchor({100, 40, 0});
    geometry = linearDimensionGeometry(none, d);
    EXPECT_EQ(geometry->lineEnd - geometry->lineStart, (Vec3{0, 40, 0}));

    d.kind = DimensionKind::Angular;
    EXPECT_FALSE(linearDimensionGeometry(none, d).has_value());
    d.kind = DimensionKind::Aligned;
    // A third anchor makes a linear dimension invalid, just as the Angular kind does with two.
    d.anchors.push_back(freeAnchor({}));
    EXPECT_FALSE(linearDimensionGeometry(none, d).has_value());
}

TEST(DimensionAnchors, ScreenRectangleTests)
{
    const QRectF rect(0, 0, 10, 10);
    EXPECT_TRUE(segmentIntersectsRect({-5, 5}, {15, 5}, rect));
    // Touching a single corner counts as a hit.
    EXPECT_TRUE(segmentIntersectsRect({10, 10}, {20, 20}, rect));
    // A segment wholly inside crosses no border, so a test of border crossings alone would miss
    // it.
    EXPECT_TRUE(segmentIntersectsRect({2, 2}, {3, 3}, rect));
    EXPECT_FALSE(segmentIntersectsRect({-5, -1}, {15, -1}, rect));
    // The triangle encloses the whole rectangle: none of its corners lie inside and no sides
    // cross, so containment has to be tested this way round as well.
    EXPECT_TRUE(triangleIntersectsRect({-100, -100}, {100, -100}, {0, 100}, rect));
    EXPECT_TRUE(triangleIntersectsRect({2, 2}, {3, 2}, {2, 3}, rect));
    EXPECT_FALSE(triangleIntersectsRect({20, 20}, {30, 20}, {20, 30}, rect));
}

} // namespace
} // namespace ruvo
