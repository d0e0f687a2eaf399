// Radius and diameter dimensions placed with the Dimension tool on a circular edge.
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_dimension_state.h"

#include "model/document/dimension_anchors.h"

#include <BRepPrimAPI_MakeCylinder.hxx>

#include <cmath>

using namespace ruvo;

namespace {

// One click on a circular edge is enough to measure it, and a second click places the dimension.
// The fixture shows a cylinder and a box from above with the Dimension tool active, so that both
// round and straight edges can be clicked. The tests set the dimension kind in the viewport's
// state, click through projected world points, and then read the result from the document or the
// refusal from the tool message.
class CircleDimensionTest : public wt::ViewportInput<> {
protected:
    void SetUp() override
    {
        wt::ViewportInput<>::SetUp();
        if (HasFatalFailure())
            return;
        // Radius 50 and height 80 from the origin put the centre of the top rim at (0, 0, 80),
        // which the first test checks.
        Entity cylinder = makeBrepEntity(BRepPrimAPI_MakeCylinder(50.0, 80.0).Shape(), "cylinder", QString(), {});
        cylinder.id = "cylinder";
        // The box covers x from 150 to 250, clear of the cylinder, and supplies the straight edge
        // for the refusal.
        setObjects({cylinder, wt::box("box", 150, -50, 0)});
        lookTop({75, 0, 40}, 500);
        viewport->setTool(13);
    }
};

} // namespace

TEST_F(CircleDimensionTest, RadiusAndDiameterMeasureTheCircleFromItsCentre)
{
    struct Case {
        int kind;
        const char* label;
        double value;
    };
    for (const Case& c : {Case{4, "R 50.00 mm", 50.0}, Case{5, "Ø 100.00 mm", 100.0}}) {
        SCOPED_TRACE(c.label);
        // Drops anchors left from the previous pass; the kind is set afterwards, so the reset
        // cannot affect it.
        viewport->resetToolState();
        viewport->dimensionState->dimensionKind = c.kind;
        const std::vector<Entity> before = objects();
        const std::size_t steps = document->undoIndex();
        // The radius dimension stays in the document when the diameter pass starts, so counts are
        // compared with the state before each pass.
        const std::size_t count = document->data().dimensions.size();
        // The top rim away from the seam, which lies at angle 0.
        click(screen({0, 50, 80}));
        // A single press on the rim sets both anchors, the centre being the first; the tool
        // message explains a refusal.
        ASSERT_EQ(viewport->dimensionState->dimensionAnchors.size(), 2u)
            << viewport->toolState->toolMessage.toStdString();
        click(screen({-120, 120, 80}));
        ASSERT_EQ(document->data().dimensions.size(), count + 1);
        const ModelDimension& made = document->data().dimensions.back();
        EXPECT_EQ(int(made.kind), c.kind);
        const auto centre = resolveDimensionAnchor(objects(), made.anchors.at(0));
        ASSERT_TRUE(centre);
        EXPECT_NEAR(length(*centre - Vec3{0, 0, 80}), 0.0, 1e-6);
        EXPECT_NEAR(*measureDimension(objects(), made), c.value, 1e-6);
        // The label is read as UTF-8 because the diameter sign is not ASCII.
        EXPECT_EQ(dimensionLabel(objects(), made), QString::fromUtf8(c.label));
        EXPECT_EQ(document->steps().back().label, QStringLiteral("Dimension"));
        EXPECT_EQ(document->undoIndex(), steps + 1);
        // The dimension is kept beside the objects, so adding one must leave the objects as they
        // were.
        EXPECT_TRUE(objects() == before);
    }
}

TEST_F(CircleDimensionTest, AStraightEdgeOrNoEdgeIsRefused)
{
    struct Case {
        Vec3 at;
        const char* message;
    };
    // The first point is the middle of the box's top edge at y = -50, the second lies beside both
    // solids, so each has its own message.
    for (const Case& c : {Case{{200, -50, 100}, "Select a circle or arc edge"},
             Case{{-200, -200, 0}, "Pick a circular edge for radius / diameter"}}) {
        for (int kind : {4, 5}) {
            SCOPED_TRACE(c.message);
            viewport->resetToolState();
            viewport->dimensionState->dimensionKind = kind;
            // Cleared first, so the text compared below can only come from this click.
            viewport->toolState->toolMessage.clear();
            click(screen(c.at));
            EXPECT_EQ(viewport->toolState->toolMessage, QString::fromUtf8(c.message));
            EXPECT_TRUE(viewport->dimensionState->dimensionAnchors.empty());
            EXPECT_TRUE(document->data().dimensions.empty());
        }
    }
    // The same press measures an aligned dimension from the straight edge as before.
    viewport->dimensionState->dimensionKind = 0;
    click(screen({200, -50, 100}));
    // An aligned dimension takes one anchor per pick and still waits for its second point.
    EXPECT_EQ(viewport->dimensionState->dimensionAnchors.size(), 1u);
}
