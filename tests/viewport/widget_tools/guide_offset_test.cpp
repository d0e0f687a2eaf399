// Guides pulled parallel to an edge through the real widget: from the selected
// edge by a typed distance, and from a Tape-measure drag off the edge.
#include "tests/viewport/widget_tools/tool_input_support.h"
#include "viewport/widget/viewport_guide_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/entity_shape.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

namespace {

using ruvo::Vec3;

class GuideOffsetTest : public wt::ToolInputTest {
protected:
    // A loose straight edge from (0, 0, 0) to (1000, 0, 0).
    void SetUp() override
    {
        ToolInputTest::SetUp();
        setObjects({wt::looseLine(QStringLiteral("line"), {0, 0, 0}, {1000, 0, 0})});
        lookTop({500, -300, 0}, 3000);
    }

    // The guide's line: a point on it and its unit direction.
    std::pair<Vec3, Vec3> guideLine(const ruvo::Entity& guide)
    {
        TopExp_Explorer edges(worldShape(guide), TopAbs_EDGE);
        EXPECT_TRUE(edges.More());
        BRepAdaptor_Curve curve(TopoDS::Edge(edges.Current()));
        const gp_Pnt a = curve.Value(curve.FirstParameter());
        const gp_Pnt b = curve.Value(curve.LastParameter());
        const Vec3 p{a.X(), a.Y(), a.Z()};
        const Vec3 d = Vec3{b.X(), b.Y(), b.Z()} - p;
        return {p, d / ruvo::length(d)};
    }

    const ruvo::Entity* newGuide()
    {
        for (const ruvo::Entity& e : objects())
            if (e.infiniteGuide)
                return &e;
        return nullptr;
    }
};

TEST_F(GuideOffsetTest, TypedDistanceFromTheSelectedEdge)
{
    // The whole object counts as its single edge; the offset goes across it in the work plane.
    viewport->selectObject(QStringLiteral("line"));
    viewport->setTool(26);
    ASSERT_TRUE(viewport->guideState->guideOffset.has_value());
    const std::vector<ruvo::Entity> before = objects();

    for (const char* refused : {"0", "1e-9", "300,10"}) {
        EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyNumbers(QString::fromLatin1(refused)); }))
            << refused;
        EXPECT_EQ(lastMessage, QStringLiteral("請輸入一個非零偏移距離 / Enter one nonzero offset")) << refused;
    }
    EXPECT_EQ(objects().size(), 1u);
    ASSERT_TRUE(viewport->guideState->guideOffset.has_value()); // a refusal keeps the offset pending

    type(QStringLiteral("300"));
    const ruvo::Entity* guide = newGuide();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->guide);
    EXPECT_EQ(guide->layer, QStringLiteral("GUIDES"));
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Create"));
    const auto [point, direction] = guideLine(*guide);
    EXPECT_NEAR(std::abs(direction.x), 1.0, 1e-12); // exactly parallel
    EXPECT_NEAR(direction.y, 0.0, 1e-12);
    EXPECT_NEAR(direction.z, 0.0, 1e-12);
    EXPECT_NEAR(std::abs(point.y), 300.0, 1e-9); // 300 mm across, in the work plane
    EXPECT_NEAR(point.z, 0.0, 1e-9);
    EXPECT_FALSE(viewport->guideState->guideOffset.has_value());
    EXPECT_EQ(viewport->toolState->tool, 26);
    expectOneUndoStep(before, 0, "typed offset guide");
}

TEST_F(GuideOffsetTest, TapeDragPullsAParallelGuide)
{
    viewport->setTool(12);
    ASSERT_TRUE(viewport->guideState->tapeCreatesGuides);
    const std::vector<ruvo::Entity> before = objects();

    // A press near an end measures instead of pulling a guide.
    mouse(QEvent::MouseMove, screen({2, 0, 0}), Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, screen({2, 0, 0}), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, screen({2, 0, 0}), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(viewport->guideState->guideOffset.has_value());
    EXPECT_TRUE(viewport->previewState->firstPoint.has_value());
    key(Qt::Key_Escape);

    drag(screen({600, 0, 0}), screen({600, -400, 0}));
    const ruvo::Entity* guide = newGuide();
    ASSERT_NE(guide, nullptr) << lastMessage.toStdString();
    const auto [point, direction] = guideLine(*guide);
    EXPECT_NEAR(std::abs(direction.x), 1.0, 1e-12);
    EXPECT_NEAR(point.y, -400.0, 10.0); // within a couple of pixels of the release
    EXPECT_NEAR(point.z, 0.0, 1e-6);
    EXPECT_NEAR(viewport->previewState->dragDistance, std::abs(point.y), 1e-6);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Create"));
    expectOneUndoStep(before, 0, "tape guide drag");
}

TEST_F(GuideOffsetTest, ClickOnTheEdgeLeavesTheOffsetPendingUntilAClickOrAValue)
{
    viewport->setTool(12);
    click(screen({500, 0, 0}));
    ASSERT_TRUE(viewport->guideState->guideOffset.has_value());
    EXPECT_EQ(objects().size(), 1u);

    // Locked along the edge itself there is no offset: no guide, a prompt, still pending.
    hover(screen({500, -200, 0}));
    key(Qt::Key_Right);
    click(screen({500, -200, 0}));
    EXPECT_EQ(objects().size(), 1u);
    EXPECT_EQ(lastMessage,
              QStringLiteral("請向直線另一側拉，或選另一條偏移軸 · Drag away from the source line or choose another axis"));
    ASSERT_TRUE(viewport->guideState->guideOffset.has_value());

    // Locked to Z the drag goes straight up from the edge.
    key(Qt::Key_Right); // unlock X
    key(Qt::Key_Up);
    EXPECT_EQ(viewport->snapState->axisLock, 3);
    type(QStringLiteral("250"));
    const ruvo::Entity* guide = newGuide();
    ASSERT_NE(guide, nullptr) << lastMessage.toStdString();
    const auto [point, direction] = guideLine(*guide);
    EXPECT_NEAR(std::abs(direction.x), 1.0, 1e-12);
    EXPECT_NEAR(point.y, 0.0, 1e-9);
    EXPECT_NEAR(std::abs(point.z), 250.0, 1e-9);
    EXPECT_EQ(document->undoIndex(), 1u);
}

TEST_F(GuideOffsetTest, OnlyAStraightSingleEdgeStartsAnOffset)
{
    ruvo::Entity box = wt::box(QStringLiteral("box"), 0, 200, 0);
    const TopoDS_Shape circle =
        BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 100.0)).Edge();
    ruvo::Entity arc = ruvo::makeBrepEntity(circle, QStringLiteral("circle"), QString(), {});
    arc.id = QStringLiteral("circle");
    setObjects({objects().front(), box, arc});
    const struct {
        ruvo::SelectionItem item;
        bool starts;
    } cases[] = {
        {{QStringLiteral("line"), 0, 0}, true},   // one edge: the whole object stands for it
        {{QStringLiteral("line"), 2, 1}, true},
        {{QStringLiteral("line"), 2, 2}, false},  // no such edge
        {{QStringLiteral("line"), 1, 1}, false},  // not an edge
        {{QStringLiteral("box"), 0, 0}, false},   // twelve edges
        {{QStringLiteral("box"), 2, 1}, true},
        {{QStringLiteral("circle"), 2, 1}, false}, // not straight
        {{QStringLiteral("missing"), 2, 1}, false},
    };
    for (const auto& c : cases) {
        viewport->resetToolState();
        viewport->setTool(26);
        EXPECT_EQ(viewport->offsetPreview(c.item, std::nullopt), c.starts)
            << c.item.objectId.toStdString() << " " << c.item.kind << " " << c.item.index;
        EXPECT_EQ(viewport->guideState->guideOffset.has_value(), c.starts);
    }
    // Escape drops a pending offset.
    ASSERT_TRUE(viewport->offsetPreview({QStringLiteral("line"), 0, 0}, std::nullopt));
    key(Qt::Key_Escape);
    EXPECT_FALSE(viewport->guideState->guideOffset.has_value());
}

TEST_F(GuideOffsetTest, InsideAnOpenGroupTheGuideJoinsThatGroup)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = QStringLiteral("g");
    group.position = {0, 0, 50};
    ruvo::Entity line = objects().front();
    line.parentId = group.id;
    line.position.z -= 50; // the same place in the world
    setObjects({group, line});
    viewport->enterGroup(QStringLiteral("g"));
    viewport->setSelection({{QStringLiteral("line"), 0, 0}});
    viewport->setTool(26);
    ASSERT_TRUE(viewport->guideState->guideOffset.has_value());
    type(QStringLiteral("-120"));
    const ruvo::Entity* guide = newGuide();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->parentId, QStringLiteral("g"));
    const auto [point, direction] = guideLine(*guide);
    EXPECT_NEAR(std::abs(direction.x), 1.0, 1e-12);
    EXPECT_NEAR(std::abs(point.y), 120.0, 1e-9);
    EXPECT_NEAR(point.z, 0.0, 1e-9);
}

} // namespace
