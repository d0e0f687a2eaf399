// Aligned dimensions placed with the Dimension tool by real clicks, measured
// again after the object near them was scaled with the Scale tool.
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"

#include "model/document/dimension_anchors.h"
#include "viewport/tools/tool_kind.h"

#include <cmath>
#include <optional>

using namespace ruvo;

namespace {

class DimensionToolTest : public wt::ViewportInput<> {
protected:
    void SetUp() override
    {
        wt::ViewportInput<>::SetUp();
        if (HasFatalFailure())
            return;
        lookTop({100, 300, 0}, 1600);
    }

    // A flat 200 × 200 rectangle: its edges give the X and Y directions.
    static Entity rectangle()
    {
        Entity e(EntityKind::Rectangle);
        e.id = e.name = QStringLiteral("rectangle");
        e.width = 200;
        e.depth = 200;
        return e;
    }

    double rectangleWidth()
    {
        const Bounds b = shapeBounds(worldShape(objects().front()));
        return b.max.x - b.min.x;
    }
};

} // namespace

// An end that a parallel to the rectangle's edge only lined up stays a point
// in space: scaling the rectangle leaves that dimension as it was, while a
// dimension between the rectangle's corners follows them.
TEST_F(DimensionToolTest, OnlyEndsOnTheObjectFollowItWhenItIsScaled)
{
    struct Case {
        const char* name;
        Vec3 first;
        std::optional<Vec3> second; // none: 700 mm along X from the first end, by the parallel
        const char* secondLabel;
        std::optional<double> afterScaling; // none: unchanged
    };
    // Scaled by 2,1,1 about its centre (100, 100) the corners go to (-100, 0) and (300, 200).
    const Case cases[] = {{"open space, parallel", {-300, 600, 0}, std::nullopt, "Parallel", std::nullopt},
                          {"corners", {0, 0, 0}, Vec3{200, 200, 0}, "Endpoint", std::hypot(400.0, 200.0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setObjects({rectangle()});
        ASSERT_NEAR(rectangleWidth(), 200, 1e-6);
        viewport->setTool(int(Tool::Dimension));
        viewport->dimensionState->dimensionKind = 0;

        click(screen(c.first));
        ASSERT_EQ(viewport->dimensionState->dimensionAnchors.size(), 1u) << lastMessage.toStdString();
        ASSERT_TRUE(viewport->previewState->firstPoint);
        const Vec3 first = *viewport->previewState->firstPoint;
        const QPointF second = screen(c.second ? *c.second : first + Vec3{700, 0, 0});
        hover(second);
        ASSERT_TRUE(viewport->snapState->snapped);
        EXPECT_EQ(viewport->snapState->snapLabel, QString::fromLatin1(c.secondLabel));
        EXPECT_EQ(viewport->snapState->currentSnapObjectId, QStringLiteral("rectangle"));
        click(second);
        ASSERT_EQ(viewport->dimensionState->dimensionAnchors.size(), 2u) << lastMessage.toStdString();
        click(screen(first + Vec3{0, 150, 0}));
        ASSERT_EQ(document->data().dimensions.size(), 1u) << lastMessage.toStdString();
        const std::optional<double> before = measureDimension(objects(), document->data().dimensions.front());
        ASSERT_TRUE(before);
        if (!c.second)
            EXPECT_NEAR(*before, 700, 5);

        viewport->selectObjects({QStringLiteral("rectangle")});
        viewport->setTool(int(Tool::Scale));
        type(QStringLiteral("2,1,1"));
        ASSERT_NEAR(rectangleWidth(), 400, 1e-6);
        const std::optional<double> after = measureDimension(objects(), document->data().dimensions.front());
        ASSERT_TRUE(after);
        EXPECT_NEAR(*after, c.afterScaling ? *c.afterScaling : *before, 1e-6);
    }
}

// An end picked on a curved face lies on the cylinder and follows it when the
// cylinder is scaled.
TEST_F(DimensionToolTest, AnEndPickedOnACurvedFaceFollowsTheObject)
{
    Entity cylinder(EntityKind::Circle);
    cylinder.id = cylinder.name = QStringLiteral("cylinder");
    cylinder.radius = 100;
    cylinder.height = 200;
    setObjects({cylinder});
    look(5, {0, 0, 100}, 1200);
    viewport->setTool(int(Tool::Dimension));
    viewport->dimensionState->dimensionKind = 0;

    // Away from the seam and the rims, on the side facing the camera.
    const double angle = -70.0 * M_PI / 180.0;
    const QPointF onSide = screen({100 * std::cos(angle), 100 * std::sin(angle), 100});
    hover(onSide);
    ASSERT_EQ(viewport->snapState->snapLabel, QStringLiteral("On Face"));
    click(onSide);
    click(screen({500, -500, 0}));
    ASSERT_EQ(viewport->dimensionState->dimensionAnchors.size(), 2u) << lastMessage.toStdString();
    const std::optional<Vec3> picked = resolveDimensionAnchor(objects(), viewport->dimensionState->dimensionAnchors[0]);
    const std::optional<Vec3> free = resolveDimensionAnchor(objects(), viewport->dimensionState->dimensionAnchors[1]);
    ASSERT_TRUE(picked && free);
    click(screen({500, 0, 0}));
    ASSERT_EQ(document->data().dimensions.size(), 1u) << lastMessage.toStdString();

    viewport->selectObjects({QStringLiteral("cylinder")});
    viewport->setTool(int(Tool::Scale));
    type(QStringLiteral("2,1,1"));
    // Scaled about the cylinder's centre (0, 0, 100).
    const Vec3 moved{2 * picked->x, picked->y, picked->z};
    const std::optional<double> after = measureDimension(objects(), document->data().dimensions.front());
    ASSERT_TRUE(after);
    EXPECT_GT(std::abs(moved.x - picked->x), 20);
    EXPECT_NEAR(*after, length(*free - moved), 1e-2);
}
