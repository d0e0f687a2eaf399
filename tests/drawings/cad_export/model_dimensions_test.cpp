/*
 * These tests decide which 3D model dimensions appear in a 2D view and with what measurement. A
 * project with one dimension per rule is passed to addAutoDimensions for a front and a plan view,
 * and the resulting keys, warnings and projected positions are checked. A dimension is either
 * converted, skipped silently or skipped with a warning, and the expected lists tell these
 * outcomes apart.
 */
#include "drawings/cad_export/auto_dimensions.h"

#include "drawings/views/view_choices.h"
#include "drawings/views/view_frame.h"
#include "model/records/project_data.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ruvo;

namespace {

// With an empty object id the anchor is a free point, so no reference has to be found for it.
DimensionAnchor at(Vec3 point, const QString& object = {})
{
    DimensionAnchor a;
    a.point = point;
    a.objectId = object;
    return a;
}

// The default axes span the X-Z plane, which the front view shows undistorted. Placement and text
// offset are fixed because the position checks below rely on them.
ModelDimension dimension(const char* id, DimensionKind kind, std::vector<DimensionAnchor> anchors, Vec3 u = {1, 0, 0},
                         Vec3 v = {0, 0, 1})
{
    ModelDimension m;
    m.id = id;
    m.kind = kind;
    m.anchors = std::move(anchors);
    m.axisU = u;
    m.axisV = v;
    m.placement = {500, 0, 300};
    m.textOffset = {0, 0, 50};
    m.color = QColor("#AABBCC");
    return m;
}

// The one curve has "drawn" as its source. That makes the object count as present in the view,
// while "offscreen" exists in the project but has no curve.
DrawingDocument generated(const ProjectData& p, int type)
{
    DrawingDocument d;
    d.view = newDrawingView(p, type, {});
    d.view.include3DDimensions = true;
    DrawingCurve c;
    c.source = "drawn";
    c.end = {1, 0};
    d.curves.push_back(c);
    return d;
}

// Gives the difference as a vector, not a length, so x and y are checked separately.
QPointF distance(QPointF a, QPointF b)
{
    return a - b;
}

} // namespace

TEST(ModelDimensions, DimensionsParallelToTheViewKeepTheirMeasurement)
{
    ProjectData p;
    Entity drawn(EntityKind::Rectangle);
    drawn.id = "drawn";
    drawn.width = drawn.depth = drawn.height = 100;
    Entity offscreen = drawn;
    offscreen.id = "offscreen";
    p.objects = {drawn, offscreen};
    ModelDimension hiddenInFront = dimension("nofront", DimensionKind::Aligned, {at({0, 0, 0}), at({200, 0, 0})});
    // It lies in the front plane but is limited to Plan, so the front view omits it without a
    // warning. The plan omits it too, because its plane is not parallel to that view.
    hiddenInFront.viewVisibility = {"Plan"};
    // "deep" runs 500 into the view, so its true length of about 1118 would be drawn as 1000; it
    // is refused with a warning. "deleted" points to an unknown object and warns as well. "floor",
    // "elsewhere" and the three-anchor "three" are left out silently, while the angle "open", with
    // two anchors instead of three, warns.
    p.dimensions = {
        dimension("width", DimensionKind::Aligned, {at({0, 0, 0}), at({1000, 0, 0})}),
        dimension("floor", DimensionKind::Aligned, {at({0, 0, 0}), at({0, 800, 0})}, {1, 0, 0}, {0, 1, 0}),
        hiddenInFront,
        dimension("deep", DimensionKind::Aligned, {at({0, 0, 0}), at({1000, 500, 0})}),
        dimension("deleted", DimensionKind::Aligned, {at({0, 0, 0}), at({0, 0, 0}, "gone")}),
        dimension("elsewhere", DimensionKind::Aligned, {at({0, 0, 0}), at({0, 0, 0}, "offscreen")}),
        dimension("three", DimensionKind::Aligned, {at({0, 0, 0}), at({10, 0, 0}), at({20, 0, 0})}),
        dimension("round", DimensionKind::Diameter, {at({100, 0, 100}), at({150, 0, 100})}),
        dimension("bend", DimensionKind::Radius, {at({100, 0, 100}), at({100, 0, 130})}),
        dimension("corner", DimensionKind::Angular, {at({0, 0, 0}), at({100, 0, 0}), at({0, 0, 100})}),
        dimension("open", DimensionKind::Angular, {at({0, 0, 0}), at({100, 0, 0})}),
    };

    DrawingDocument front = generated(p, DrawingFront);
    addAutoDimensions(p, front);
    QStringList keys;
    for (const DrawingDimension& d : front.dimensions)
        keys.append(dimensionKey(d));
    EXPECT_EQ(keys, (QStringList{"3D:width", "3D:round", "3D:bend", "3D:corner"}));
    EXPECT_EQ(front.warnings, (QStringList{"3D dimension cannot preserve measurement in this view: deep",
                                           "Missing 3D dimension reference: deleted",
                                           "3D dimension cannot preserve measurement in this view: open"}));

    const DrawingViewFrame frame = drawingViewFrame(p, front.view);
    const DrawingDimension& width = front.dimensions[0];
    EXPECT_EQ(width.kind, DimensionLinear);
    EXPECT_NEAR(width.measuredValue(), 1000, 1e-9);
    EXPECT_EQ(width.color, "#aabbcc");
    // The generated dimension has no id of its own; its link to the model shows only in the key
    // "3D:width".
    EXPECT_EQ(width.id, "");
    // The drawn dimension line runs where the 3D one does, the text where its text does.
    const QPointF lineStart = projectToView({0, 0, 300}, frame);
    EXPECT_NEAR(width.dimensionLine().p1().x(), lineStart.x(), 1e-9);
    EXPECT_NEAR(width.dimensionLine().p1().y(), lineStart.y(), 1e-9);
    // The text belongs at height 350: placement 300 plus text offset 50.
    const QPointF text = distance(width.textPosition(), projectToView({500, 0, 350}, frame));
    EXPECT_NEAR(text.x(), 0, 1e-9);
    EXPECT_NEAR(text.y(), 0, 1e-9);
    EXPECT_EQ(front.dimensions[1].kind, DimensionDiameter);
    EXPECT_EQ(front.dimensions[1].offset, 40);
    // The anchors are the centre and a point 50 away, so the diameter is 100.
    EXPECT_NEAR(front.dimensions[1].measuredValue(), 100, 1e-9);
    EXPECT_EQ(front.dimensions[2].kind, DimensionRadius);
    EXPECT_EQ(front.dimensions[2].offset, 40);
    EXPECT_EQ(front.dimensions[3].kind, DimensionAngle);
    // The first anchor is the corner, with one leg along X and one along Z. Measuring at either
    // other anchor would give 45.
    EXPECT_NEAR(front.dimensions[3].measuredValue(), 90, 1e-9);

    DrawingDocument plan = generated(p, DrawingTop);
    addAutoDimensions(p, plan);
    ASSERT_EQ(plan.dimensions.size(), 1u);
    EXPECT_EQ(dimensionKey(plan.dimensions[0]), "3D:floor");

    DrawingDocument off = generated(p, DrawingFront);
    off.view.include3DDimensions = false;
    addAutoDimensions(p, off);
    EXPECT_TRUE(off.dimensions.empty());
    // Switched off, the step does not even look for missing references, so "deleted" raises no
    // warning.
    EXPECT_TRUE(off.warnings.isEmpty());
}
