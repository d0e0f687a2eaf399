/*
 * Checks the handles that a selection gizmo lays out around a bounding box, in its two layouts.
 * The last argument of rebuild picks the box layout, with handles on corners, edges and faces, or
 * the axis layout, with handles around the pivot. Both take the box, a placement, a length for the
 * axis handles and a function that projects world points to the screen. Handles are read by index,
 * so their order is part of what is tested: in the box layout 0 to 7 are corners, 8 to 19 edges,
 * 20 to 25 faces and 26 the pivot.
 */
#include "viewport/display/selection_gizmo.h"

#include <Standard_ConstructionError.hxx>
#include <gp_Trsf.hxx>

#include <gtest/gtest.h>

namespace {

using Kind = ruvo::GizmoHandleKind;

QPointF flat(const ruvo::Vec3& p)
{
    // Dropping z makes screen points equal to world x and y, so expected pixels can be read
    // straight from the positions.
    return {p.x, p.y};
}

// The sides differ (2, 4, 6), so a mix-up of axes shows in the numbers; the centre is (1, 2, 3).
const ruvo::Bounds box{{0, 0, 0}, {2, 4, 6}};

int count(const ruvo::SelectionGizmo& g, Kind kind)
{
    return static_cast<int>(std::count_if(g.handles.begin(), g.handles.end(),
                                          [kind](const ruvo::GizmoHandle& h) { return h.kind == kind; }));
}

TEST(SelectionGizmoTest, AxisLayoutNeedsEnabled)
{
    ruvo::SelectionGizmo gizmo;
    gizmo.pivot = {7, 7, 7};
    gizmo.rebuild(box, gp_GTrsf(), 1.0, flat, false);
    EXPECT_TRUE(gizmo.handles.empty());
    EXPECT_TRUE(gizmo.boxCorners.empty());
    // A rebuild of the disabled axis layout leaves the pivot as it was. The box layout below works
    // without enabled.
    EXPECT_EQ(gizmo.pivot, (ruvo::Vec3{7, 7, 7}));
    gizmo.rebuild(box, gp_GTrsf(), 1.0, flat, true);
    EXPECT_EQ(gizmo.handles.size(), 27u);
}

TEST(SelectionGizmoTest, BoxLayoutHandlesAndAnchors)
{
    ruvo::SelectionGizmo gizmo;
    gizmo.rebuild(box, gp_GTrsf(), 1.0, flat, true);
    ASSERT_EQ(gizmo.handles.size(), 27u);
    EXPECT_EQ(gizmo.pivot, (ruvo::Vec3{1, 2, 3}));
    EXPECT_EQ(count(gizmo, Kind::uniformScale), 8);
    EXPECT_EQ(count(gizmo, Kind::planeScale), 12);
    EXPECT_EQ(count(gizmo, Kind::axisScale), 6);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gizmo.handles[static_cast<std::size_t>(i)].kind, Kind::uniformScale);
    EXPECT_EQ(gizmo.handles.back().kind, Kind::pivot);
    EXPECT_FALSE(gizmo.handles.back().hasAnchor);

    const ruvo::GizmoHandle& minCorner = gizmo.handles[0];
    EXPECT_EQ(minCorner.position, (ruvo::Vec3{0, 0, 0}));
    // A handle scales about the point opposite to it: the corner at the minimum is anchored at the
    // maximum, and the face at x 0 at the centre of the face at x 2.
    EXPECT_EQ(minCorner.anchor, (ruvo::Vec3{2, 4, 6}));
    EXPECT_TRUE(minCorner.hasAnchor);
    // First face centre: the minimum x face.
    const ruvo::GizmoHandle& face = gizmo.handles[20];
    EXPECT_EQ(face.kind, Kind::axisScale);
    EXPECT_EQ(face.position, (ruvo::Vec3{0, 2, 3}));
    EXPECT_EQ(face.axis, 0);
    EXPECT_EQ(face.anchor, (ruvo::Vec3{2, 2, 3}));
    // First edge middle: x and y at their minimum, running along z.
    const ruvo::GizmoHandle& edge = gizmo.handles[8];
    EXPECT_EQ(edge.position, (ruvo::Vec3{0, 0, 3}));
    EXPECT_EQ(edge.axis, 2);
    EXPECT_EQ(edge.direction, (ruvo::Vec3{0, 0, 1}));
    EXPECT_EQ(gizmo.boxCorners.size(), 8u);
    // Corner 5 has x and z at their maximum and y at its minimum.
    EXPECT_EQ(gizmo.boxCorners[5], (ruvo::Vec3{2, 0, 6}));
    ASSERT_EQ(minCorner.screenPoints.size(), 1);
    EXPECT_EQ(minCorner.screenPoints[0], QPointF(0, 0));

    gizmo.useCustomPivot = true;
    gizmo.customPivot = {9, 9, 9};
    gizmo.rebuild(box, gp_GTrsf(), 1.0, flat, true);
    // The custom pivot replaces the opposite point as anchor. The last handle is the pivot itself,
    // which has no anchor, so the loop stops before it.
    for (std::size_t i = 0; i + 1 < gizmo.handles.size(); ++i)
        EXPECT_EQ(gizmo.handles[i].anchor, (ruvo::Vec3{9, 9, 9}));
    EXPECT_EQ(gizmo.handles.back().position, (ruvo::Vec3{9, 9, 9}));
}

TEST(SelectionGizmoTest, AxisLayoutAroundThePivot)
{
    ruvo::SelectionGizmo gizmo;
    gizmo.enabled = true;
    gizmo.rebuild(box, gp_GTrsf(), 10.0, flat, false);
    // Four per axis and the diagonal knob, then the pivot.
    ASSERT_EQ(gizmo.handles.size(), 14u);
    const ruvo::GizmoHandle& arrow = gizmo.handles[0];
    EXPECT_EQ(arrow.kind, Kind::axisArrow);
    // The length of 10 is added to the pivot's x: 1 + 10 = 11.
    EXPECT_EQ(arrow.position, (ruvo::Vec3{11, 2, 3}));
    ASSERT_EQ(arrow.screenPoints.size(), 2);
    EXPECT_EQ(arrow.screenPoints[0], QPointF(4.5, 2));
    const ruvo::GizmoHandle& square = gizmo.handles[1];
    EXPECT_EQ(square.direction, (ruvo::Vec3{0, 1, 0}));
    EXPECT_EQ(square.secondDirection, (ruvo::Vec3{0, 0, 1}));
    EXPECT_EQ(square.screenPoints.size(), 4);
    const ruvo::GizmoHandle& ring = gizmo.handles[2];
    // The first point is repeated at the end to close the ring, so 81 points make 80 segments.
    ASSERT_EQ(ring.screenPoints.size(), 81);
    EXPECT_EQ(ring.screenPoints.front(), ring.screenPoints.back());
    EXPECT_EQ(gizmo.handles[3].position, (ruvo::Vec3{1 + 1.22 * 10.0, 2, 3}));
    // Three axes with four handles take 0 to 11, which puts the diagonal knob at 12.
    const ruvo::GizmoHandle& diagonal = gizmo.handles[12];
    EXPECT_EQ(diagonal.kind, Kind::uniformScale);
    EXPECT_EQ(diagonal.direction, (ruvo::Vec3{1, 1, 1}));
    EXPECT_EQ(gizmo.handles.back().kind, Kind::pivot);

    gizmo.useCustomPivot = true;
    gizmo.customPivot = {-5, 0, 0};
    gizmo.rebuild(box, gp_GTrsf(), 10.0, flat, false);
    EXPECT_EQ(gizmo.handles[0].position, (ruvo::Vec3{5, 0, 0}));
}

TEST(SelectionGizmoTest, ScaledPlacementMovesPositionsButNotAxes)
{
    gp_Trsf t;
    t.SetScale(gp_Pnt(0, 0, 0), 2.0);
    // Must follow SetScale, which sets the translation anew. Points are doubled and then moved:
    // the centre (1, 2, 3) becomes (102, 4, 6).
    t.SetTranslationPart(gp_Vec(100, 0, 0));
    ruvo::SelectionGizmo gizmo;
    gizmo.rebuild(box, gp_GTrsf(t), 1.0, flat, true);
    EXPECT_EQ(gizmo.pivot, (ruvo::Vec3{102, 4, 6}));
    EXPECT_EQ(gizmo.handles[0].anchor, (ruvo::Vec3{104, 8, 12}));
    // Still length 1 in spite of the scale of 2, as directions are normalised.
    EXPECT_EQ(gizmo.handles[20].direction, (ruvo::Vec3{1, 0, 0}));
}

TEST(SelectionGizmoTest, FailuresLeaveNoHandlesOrSomeHandles)
{
    ruvo::SelectionGizmo gizmo;
    gizmo.rebuild(box, gp_GTrsf(), 1.0, flat, true);
    gp_GTrsf collapsed;
    // This matrix flattens y, so the y axis becomes a zero vector, which has no direction and
    // leads to the exception expected below.
    gp_Mat m(1, 0, 0, 0, 0, 0, 0, 0, 1);
    collapsed.SetVectorialPart(m);
    collapsed.SetTranslationPart(gp_XYZ(10, 20, 30));
    EXPECT_THROW(gizmo.rebuild(box, collapsed, 1.0, flat, true), Standard_ConstructionError);
    // The handles of the successful rebuild above must be gone, not left standing for the old box.
    EXPECT_TRUE(gizmo.handles.empty());
    EXPECT_TRUE(gizmo.boxCorners.empty());
    // The pivot is the new box's centre, placed, not the one of the rebuild before.
    EXPECT_EQ(gizmo.pivot, (ruvo::Vec3{11, 20, 33}));
    gizmo.enabled = true;
    gizmo.useCustomPivot = true;
    gizmo.customPivot = {-4, 5, 6};
    EXPECT_THROW(gizmo.rebuild(box, collapsed, 1.0, flat, false), Standard_ConstructionError);
    // A custom pivot is taken as given, without the placement.
    EXPECT_EQ(gizmo.pivot, (ruvo::Vec3{-4, 5, 6}));
    // The placement is valid here; the empty projection function is what throws when it is called.
    EXPECT_THROW(gizmo.rebuild(box, gp_GTrsf(), 1.0, {}, true), std::bad_function_call);
}

} // namespace
