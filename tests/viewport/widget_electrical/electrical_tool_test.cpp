// The electrical point tool through real input on a wall in a real view:
// corner placement by typed height and distance, direct placement on faces,
// refusals, and rewriting placed symbols.
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_electrical_state.h"

#include "model/records/scene_hierarchy.h"

namespace {

using ruvo::Vec3;

// Drives the electrical tool with hovers, clicks and typed text over a scene of two objects, then
// checks the objects it adds. In wall-corner mode, which is on unless a test turns it off, a click
// stores a corner frame, a hover picks the side and typed text places the point and drops the
// frame. With the mode off, a click places a symbol at once on the face it hits. A placement
// appends a Group and its Brep child, so counts grow by two and the pair sits at the end of the
// list. Refusals show as false from runToolStep, with the text in lastMessage.
constexpr int electricalTool = 27;

// Holds the last two fields at 90.0 and 0.0, so metadata built here and compared with == can
// differ only in the kind and the existing flag.
ruvo::ElectricalMetadata kind(ruvo::ElectricalKind k, bool existing = false)
{
    return {k, existing, 90.0, 0.0};
}

class ElectricalToolTest : public wt::ViewportInput<> {
protected:
    void SetUp() override
    {
        wt::ViewportInput<>::SetUp();
        wallScene(); // the wall is 4 m long and 100 mm thick
        viewport->setTool(electricalTool);
    }

    // These overloads hide the base ones, which take screen positions, hence the qualified call.
    void hover(const Vec3& world) { wt::ViewportInput<>::hover(screen(world)); }
    void click(const Vec3& world) { wt::ViewportInput<>::click(screen(world)); }
    // A typed value as the measurements box gives it; false on a refusal.
    bool type(const QString& text)
    {
        // Runs as a tool step so that an error from applyNumbers becomes false plus a message and
        // does not escape into the test.
        return viewport->runToolStep([&] { viewport->applyNumbers(text); });
    }
    // The world origin of the last placed point group.
    Vec3 lastPlacedOrigin()
    {
        for (auto it = objects().rbegin(); it != objects().rend(); ++it) {
            // A symbol child can carry metadata too, so the kind must be checked to get the group
            // and not its child.
            if (it->kind == ruvo::EntityKind::Group && it->electrical) {
                const gp_XYZ t = ruvo::worldTransform(objects(), it->id).TranslationPart();
                return {t.X(), t.Y(), t.Z()};
            }
        }
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and a zero point is returned.
        ADD_FAILURE() << "no electrical point";
        return {};
    }
};

void expectNear(const Vec3& a, const Vec3& b, double tolerance = 1e-6)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(ElectricalToolTest, CornerPlacementUsesTheKindsDefaultHeightAndTheChosenSide)
{
    // One number is the distance and leaves the height to the kind: "1500" gives 1300 high for a
    // switch and 200 for a socket. Two numbers are height, then distance: "450,200" with the
    // cursor on the left ends at lateral -200, height 450.
    struct Case {
        const char* name;
        ruvo::ElectricalKind kind;
        Vec3 sideHover;
        QString typed;
        double lateral; // signed, along the wall's x
        double height;
    } cases[] = {
        {"switch to the right", ruvo::ElectricalKind::SingleSwitch, {1300, 0, 300}, QStringLiteral("1500"), 1500, 1300},
        {"socket to the right", ruvo::ElectricalKind::SingleSocket, {1300, 0, 300}, QStringLiteral("1500"), 1500, 200},
        {"socket to the left, typed height", ruvo::ElectricalKind::DoubleSocket, {600, 0, 300},
         QStringLiteral("450,200"), -200, 450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewport->startElectricalPlacement(kind(c.kind));
        click({1000, 0, 300});
        ASSERT_TRUE(viewport->electricalState->cornerFrame.has_value()) << lastMessage.toStdString();
        // Copied, because placing the point clears the frame it comes from.
        const Vec3 corner = viewport->electricalState->cornerFrame->origin;
        EXPECT_NEAR(corner.y, 0.0, 1e-6);
        expectNear(viewport->electricalState->cornerFrame->xAxis, {1, 0, 0}, 1e-9);
        expectNear(viewport->electricalState->cornerFrame->yAxis, {0, 0, 1}, 1e-9);
        // The typed distance has no sign; this hover decides which way along the wall it runs.
        hover(c.sideHover);
        EXPECT_TRUE(lastMessage.startsWith(QStringLiteral("電位定位 · 高度 "))) << lastMessage.toStdString();
        const std::size_t steps = document->undoIndex();
        const std::size_t count = objects().size();
        ASSERT_TRUE(type(c.typed)) << lastMessage.toStdString();
        EXPECT_EQ(document->undoIndex(), steps + 1);
        ASSERT_EQ(objects().size(), count + 2);
        // The frame's x axis runs along the wall and its y axis is world Z, so the lateral
        // distance adds to x and the height to z.
        expectNear(lastPlacedOrigin(), corner + Vec3{c.lateral, 0, c.height});
        const ruvo::Entity& symbol = objects().back();
        EXPECT_EQ(symbol.kind, ruvo::EntityKind::Brep);
        EXPECT_EQ(symbol.parentId, objects()[objects().size() - 2].id);
        // Every point starts again from a new corner.
        EXPECT_FALSE(viewport->electricalState->cornerFrame.has_value());
        EXPECT_TRUE(lastMessage.endsWith(QStringLiteral(" · 已放置。再點牆角定位下一個電位；Space 返回選取。")));
    }
    // Two objects at the start and three placements make 8; undoing the last takes its group and
    // symbol away together, leaving 6.
    document->undo();
    viewport->syncDocument();
    EXPECT_EQ(objects().size(), 6u);
}

TEST_F(ElectricalToolTest, TypedValuesAtTheCornerAndRefusals)
{
    viewport->startElectricalPlacement(kind(ruvo::ElectricalKind::SingleSocket));
    EXPECT_FALSE(type(QStringLiteral("200,1500")));
    EXPECT_EQ(lastMessage, "請先點牆角作參考，再移鼠標定方向，輸入 高度,橫向距離。");

    // A corner click on the floor slab's top face is refused.
    click({2000, -1000, 0});
    EXPECT_FALSE(viewport->electricalState->cornerFrame.has_value());
    EXPECT_EQ(lastMessage, "牆角定位請先點垂直牆面上的參考角；地面電位可選「直接點放」。");

    click({1000, 0, 300});
    ASSERT_TRUE(viewport->electricalState->cornerFrame.has_value());
    const Vec3 corner = viewport->electricalState->cornerFrame->origin;
    const std::size_t count = objects().size();
    // No hover has followed the corner click, so "200,10" lacks a direction, "-5,10" has a
    // negative height and "1,2,3" has one number too many.
    for (const char* bad : {"200,10", "-5,10", "1,2,3"}) {
        EXPECT_FALSE(type(QString::fromLatin1(bad))) << bad;
        EXPECT_EQ(objects().size(), count) << bad;
    }
    EXPECT_FALSE(type(QStringLiteral("200,10")));
    EXPECT_EQ(lastMessage, "請先沿牆向左或右移動鼠標，選擇電位方向。");
    // The side is still missing here too, yet the message is about the values, so they are checked
    // before the direction.
    EXPECT_FALSE(type(QStringLiteral("-5,10")));
    EXPECT_EQ(lastMessage, "請輸入 高度,橫向距離（非負毫米），例如 200,1500。");
    ASSERT_TRUE(viewport->electricalState->cornerFrame.has_value()) << "a refusal keeps the corner";
    // A distance of zero needs no direction, so this is accepted without a hover and lands on the
    // corner itself.
    ASSERT_TRUE(type(QStringLiteral("0,0"))) << lastMessage.toStdString();
    expectNear(lastPlacedOrigin(), corner);
}

TEST_F(ElectricalToolTest, DirectPlacementLaysSymbolsOnTheFaceUnderTheCursor)
{
    viewport->electricalState->wallCornerMode = false;
    viewport->startElectricalPlacement(kind(ruvo::ElectricalKind::FloorSocket, true));
    const std::size_t count = objects().size();
    click({2000, -1000, 0});
    ASSERT_EQ(objects().size(), count + 2) << lastMessage.toStdString();
    const ruvo::Entity group = objects()[count];
    const gp_Trsf placed = ruvo::worldTransform(objects(), group.id);
    // On the floor the symbol's y axis runs along world Y and its plane is the slab top.
    const gp_XYZ y = gp_Vec(0, 1, 0).Transformed(placed).XYZ();
    EXPECT_NEAR(y.Y(), 1.0, 1e-9);
    EXPECT_NEAR(placed.TranslationPart().Z(), 0.0, 1e-6);
    // The suffix after the dot comes from the existing flag set above.
    EXPECT_EQ(group.name, "地面13A單蘇 · 原有");
    EXPECT_TRUE(lastMessage.endsWith(QStringLiteral(" · 可繼續點放；Space 返回選取。")));

    // A second click keeps placing, on the wall now, standing up it.
    click({3000, 0, 1000});
    ASSERT_EQ(objects().size(), count + 4);
    const gp_Trsf onWall = ruvo::worldTransform(objects(), objects()[count + 2].id);
    // On a wall the same symbol axis points up along world Z, and the origin stays in the wall's
    // face at y = 0.
    EXPECT_NEAR(gp_Vec(0, 1, 0).Transformed(onWall).Z(), 1.0, 1e-9);
    EXPECT_NEAR(onWall.TranslationPart().Y(), 0.0, 1e-6);
}

TEST_F(ElectricalToolTest, LockedTargetsAndSelectionEdits)
{
    std::vector<ruvo::Entity> entities = objects();
    // Object 0 is the wall that the click below hits.
    entities[0].locked = true;
    setObjects(entities);
    viewport->startElectricalPlacement(kind(ruvo::ElectricalKind::SingleSocket));
    click({1000, 0, 300});
    EXPECT_FALSE(viewport->electricalState->cornerFrame.has_value());
    EXPECT_EQ(lastMessage, "所指向物件已鎖定；請先解鎖。");

    entities[0].locked = false;
    setObjects(entities);
    viewport->electricalState->wallCornerMode = false;
    // Placement was not started again: the kind chosen before the refusal is still in force.
    click({1000, 0, 300});
    ASSERT_EQ(objects().size(), 4u);
    const QString groupId = objects()[2].id;
    const QString symbolId = objects()[3].id;

    // No electrical symbol is selected yet, so there is nothing to rewrite.
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyElectricalToSelection(); }));
    EXPECT_EQ(lastMessage, "請先選擇 3D 電掣／插座群組。");
    EXPECT_FALSE(viewport->selectedElectricalMetadata().has_value());

    // The symbol's child finds its group above it; the rewritten child keeps its id.
    viewport->selection.items = {ruvo::SelectionItem{symbolId, 0, 0}};
    ASSERT_EQ(viewport->selectedElectricalMetadata(), kind(ruvo::ElectricalKind::SingleSocket));
    // Sets the metadata that applyElectricalToSelection then writes; the selection has to survive
    // this call.
    viewport->startElectricalPlacement(kind(ruvo::ElectricalKind::TripleSwitch, true));
    const std::size_t steps = document->undoIndex();
    ASSERT_TRUE(viewport->runToolStep([&] { viewport->applyElectricalToSelection(); })) << lastMessage.toStdString();
    EXPECT_EQ(document->undoIndex(), steps + 1);
    // The symbol is rewritten in place: the count stays at 4 and both ids are kept, so references
    // to them still hold.
    ASSERT_EQ(objects().size(), 4u);
    EXPECT_EQ(objects()[3].id, symbolId);
    EXPECT_EQ(objects()[2].name, "三掣 · 原有");
    EXPECT_EQ(objects()[3].electrical, kind(ruvo::ElectricalKind::TripleSwitch, true));
    EXPECT_EQ(viewport->selectedElectricalMetadata(), kind(ruvo::ElectricalKind::TripleSwitch, true));
    EXPECT_EQ(objects()[2].id, groupId);
}

TEST_F(ElectricalToolTest, InvalidSettingsAreRefusedBeforePlacement)
{
    // Copied before the call, to show that refused settings do not replace the current ones.
    const ruvo::ElectricalMetadata before = viewport->electricalState->electricalMetadata;
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->startElectricalPlacement({ruvo::ElectricalKind(3), false, 0.5, 0}); }));
    EXPECT_EQ(lastMessage, "Invalid electrical symbol settings");
    EXPECT_EQ(viewport->electricalState->electricalMetadata, before);
}

} // namespace
