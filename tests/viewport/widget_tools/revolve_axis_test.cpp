// The Revolve tool's axis taken from a clicked straight edge: the middle part
// of an edge in the profile plane is the axis, its ends and Shift give axis
// points, an edge out of the plane is refused.
#include "tests/viewport/widget_tools/tool_input_support.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"

#include <cmath>
#include <numbers>

namespace {

using ruvo::Vec3;

class RevolveAxisTest : public wt::ViewportInput<> {
protected:
    void SetUp() override
    {
        wt::ViewportInput<>::SetUp();
        setObjects({wt::standingProfile(), wt::looseLine(QStringLiteral("axis"), {0, 0, -100}, {0, 0, 300}),
                    wt::looseLine(QStringLiteral("behind"), {350, 200, -100}, {350, 200, 300})});
        lookFront({100, 0, 100}, 800);
        viewport->setWorkPlane(1, 0.0);
    }
    void startWithProfile()
    {
        viewport->selectObjects({QStringLiteral("profile")});
        viewport->setTool(int(ruvo::Tool::Revolve));
        ASSERT_FALSE(viewport->previewState->pickedElement.id.isEmpty()) << lastMessage.toStdString();
    }
    double solidVolume() { return std::abs(ruvo::solidVolume(worldShape(objects().back()))); }
    static double ring(double centroidDistance) { return 2.0 * std::numbers::pi * centroidDistance * 100.0 * 50.0; }
};

TEST_F(RevolveAxisTest, ClickedEdgeInTheProfilePlaneIsTheAxis)
{
    struct Case {
        const char* what;
        Vec3 click;              // the middle of an edge
        double centroidDistance; // of the profile from that edge (Pappus)
    };
    const Case cases[] = {{"separate line", {0, 0, 100}, 150.0}, {"profile's own edge", {100, 0, 25}, 50.0}};
    const std::vector<ruvo::Entity> before = objects();
    for (const Case& c : cases) {
        startWithProfile();
        // Hovering the edge offers it as the axis.
        hover(screen(c.click));
        EXPECT_TRUE(viewport->snapState->snapped) << c.what;
        EXPECT_EQ(viewport->snapState->snapLabel, QStringLiteral("點揀旋轉軸 / Pick axis")) << c.what;
        click(screen(c.click));
        ASSERT_TRUE(viewport->previewState->firstPoint && viewport->previewState->secondPoint)
            << c.what << ": " << lastMessage.toStdString();
        EXPECT_EQ(viewport->snapState->snapLabel, QStringLiteral("旋轉軸 / Axis")) << c.what;
        EXPECT_EQ(viewport->toolState->toolStage, 2) << c.what;
        EXPECT_TRUE(lastMessage.startsWith(QStringLiteral("已揀直邊做軸"))) << lastMessage.toStdString();
        // The axis is the whole edge, not the clicked point.
        EXPECT_NEAR(std::abs(viewport->previewState->secondPoint->z - viewport->previewState->firstPoint->z),
                    c.centroidDistance == 150.0 ? 400.0 : 50.0, 1e-6)
            << c.what;
        viewport->setFocus();
        key(Qt::Key_Return);
        ASSERT_EQ(objects().size(), before.size() + 1) << c.what << ": " << lastMessage.toStdString();
        EXPECT_EQ(objects().back().name, QStringLiteral("Revolved solid"));
        EXPECT_NEAR(solidVolume(), ring(c.centroidDistance), 1e-3 * ring(c.centroidDistance)) << c.what;
        EXPECT_EQ(document->steps().back().label, QStringLiteral("Revolve profile"));
        expectOneUndoStep(before, 0, c.what);
        document->undo();
        viewport->syncDocument();
    }
}

TEST_F(RevolveAxisTest, EdgeEndsShiftAndEdgesOutOfThePlane)
{
    startWithProfile();
    // An edge behind the profile plane cannot be the axis.
    click(screen({350, 200, 100}));
    EXPECT_EQ(lastMessage, QStringLiteral("旋轉軸直邊要同截面喺同一平面。 / The axis edge must lie in the profile plane."));
    EXPECT_FALSE(viewport->previewState->firstPoint);
    // With Shift the same click is an axis point, moved into the plane.
    click(screen({350, 200, 100}), Qt::ShiftModifier);
    ASSERT_TRUE(viewport->previewState->firstPoint) << lastMessage.toStdString();
    EXPECT_FALSE(viewport->previewState->secondPoint);
    EXPECT_NEAR(viewport->previewState->firstPoint->y, 0.0, 1e-6);
    EXPECT_NEAR(viewport->previewState->firstPoint->x, 350.0, 1.0);
    viewport->resetToolState();

    // Near an end of the edge the click gives an axis point; with one point
    // held, a click on the edge's middle is the second point, not the edge.
    startWithProfile();
    const QPointF top = screen({0, 0, 300});
    const QPointF bottom = screen({0, 0, -100});
    const QPointF towardsMiddle = (bottom - top) / std::hypot(bottom.x() - top.x(), bottom.y() - top.y());
    click(top + 3.0 * towardsMiddle);
    ASSERT_TRUE(viewport->previewState->firstPoint) << lastMessage.toStdString();
    EXPECT_FALSE(viewport->previewState->secondPoint);
    EXPECT_TRUE(lastMessage.startsWith(QStringLiteral("點旋轉軸第二點"))) << lastMessage.toStdString();
    click(screen({0, 0, 100}));
    ASSERT_TRUE(viewport->previewState->secondPoint) << lastMessage.toStdString();
    EXPECT_NEAR(viewport->previewState->secondPoint->z, 100.0, 2.0);
    EXPECT_NEAR(viewport->previewState->secondPoint->y, 0.0, 1e-6);
    const std::vector<ruvo::Entity> before = objects();
    type(QStringLiteral("90"));
    ASSERT_EQ(objects().size(), before.size() + 1) << lastMessage.toStdString();
    EXPECT_NEAR(solidVolume(), ring(150.0) / 4.0, 1e-3 * ring(150.0));
    expectOneUndoStep(before, 0, "two points");
}

} // namespace

TEST_F(RevolveAxisTest, SolidTakesTheProfilesAppearanceAndLayer)
{
    // The profile as a whole brings its own colour and material; its face 1
    // picked alone brings that face's.
    const struct {
        const char* what;
        ruvo::SelectionItem item;
        QColor colour;
        const char* material;
    } cases[] = {{"whole profile", {QStringLiteral("profile"), 0, 0}, QColor(10, 20, 30), "object"},
                 {"its face", {QStringLiteral("profile"), 1, 1}, QColor(200, 100, 0), "face"}};
    ruvo::ProjectData project = document->data();
    ruvo::Entity& profile = project.objects.front();
    profile.color = QColor(10, 20, 30);
    profile.faceColors.insert(1, QColor(200, 100, 0));
    profile.renderMaterial = QStringLiteral("object");
    profile.renderFaceMaterials.insert(1, QStringLiteral("face"));
    profile.layer = QStringLiteral("Joinery");
    project.renderMaterials.insert(QStringLiteral("object"), ruvo::RenderMaterial());
    project.renderMaterials.insert(QStringLiteral("face"), ruvo::RenderMaterial());
    document->reset(project);
    viewport->syncDocument();
    for (const auto& c : cases) {
        viewport->selection.items = {c.item};
        viewport->setTool(int(ruvo::Tool::Revolve));
        ASSERT_EQ(viewport->previewState->pickedElement.kind, c.item.kind)
            << c.what << ": " << lastMessage.toStdString();
        click(screen({0, 0, 100}));
        viewport->setFocus();
        key(Qt::Key_Return);
        ASSERT_EQ(objects().back().name, QStringLiteral("Revolved solid")) << c.what << ": " << lastMessage.toStdString();
        EXPECT_EQ(objects().back().color, c.colour) << c.what;
        EXPECT_EQ(objects().back().renderMaterial, QString::fromLatin1(c.material)) << c.what;
        EXPECT_EQ(objects().back().layer, QStringLiteral("Joinery")) << c.what;
        document->undo();
        viewport->syncDocument();
    }
}
