// Values typed into the measurements box through the real widget: the Tape's
// guide, a lone object turned about its own axis, the centre arc's degrees,
// polygon side counts, a typed light move and the refusals on the way.
#include "tests/viewport/widget_tools/tool_input_support.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_push_pull_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_draw_state.h"

#include "model/records/render_light.h"
#include "viewport/widget/gizmo_hits.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <numbers>

namespace {

using ruvo::Vec3;

// Drives the viewport's typed-value entry and checks what reaches the document. Most tests place
// objects, set a view and a tool, give the tool its points or selection with synthetic mouse
// events, and then enter text. Accepted text is judged by the resulting geometry and the newest
// undo label, refused text by lastMessage and an unchanged document. The document, the viewport's
// state objects and lastMessage are shared within a test, so the order matters: the view is set
// before screen() projects a point, and the tool and selection come before the typed text.
class TypedValuesTest : public wt::ToolInputTest {
protected:
    // The ends of the object's only edge.
    std::pair<Vec3, Vec3> edgeEnds(const ruvo::Entity& e)
    {
        // Explores the world-placed shape, so the ends come back in world coordinates. They follow
        // the curve's parameter, first parameter first, and the guide test relies on that order to
        // tell start from end.
        TopExp_Explorer edges(worldShape(e), TopAbs_EDGE);
        EXPECT_TRUE(edges.More());
        BRepAdaptor_Curve curve(TopoDS::Edge(edges.Current()));
        const gp_Pnt a = curve.Value(curve.FirstParameter());
        const gp_Pnt b = curve.Value(curve.LastParameter());
        return {{a.X(), a.Y(), a.Z()}, {b.X(), b.Y(), b.Z()}};
    }
    // Clears lastMessage first, so a message left by an earlier step cannot pass for this refusal.
    // It expects the step to report failure and hands back the message the step left.
    QString refusal(const QString& text)
    {
        lastMessage.clear();
        EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyNumbers(text); })) << text.toStdString();
        return lastMessage;
    }
};

// Compares each component to 1e-6 on its own, so a failure names the axis that is off.
void expectNear(const Vec3& a, const Vec3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-6) << what;
    EXPECT_NEAR(a.y, b.y, 1e-6) << what;
    EXPECT_NEAR(a.z, b.z, 1e-6) << what;
}

TEST_F(TypedValuesTest, TapeLengthAddsAGuideEdgeFromTheStartPoint)
{
    lookTop({0, 0, 0}, 4000);
    viewport->setTool(12);
    // With no start point picked a length has nothing to start from, so it is refused before any
    // guide is made.
    EXPECT_EQ(refusal(QStringLiteral("1200")), QStringLiteral("Pick a measurement start point"));
    EXPECT_TRUE(objects().empty());

    struct Case {
        const char* typed;
        std::optional<Vec3> toward; // the cursor after the start click, none: stays on it
        Vec3 end;
    };
    const Vec3 start{-500, 300, 0};
    // With the cursor still on the start point a length runs along +X: -500 + 1200 = 700. With the
    // cursor straight above, 50cm is 500 mm along +Y: 300 + 500 = 800. A minus sign reverses the
    // direction: -500 - 100 = -600.
    const Case cases[] = {{"1200", std::nullopt, {700, 300, 0}},
                          {"50cm", Vec3{-500, 1300, 0}, {-500, 800, 0}},
                          {"-100", std::nullopt, {-600, 300, 0}}};
    for (const Case& c : cases) {
        const std::vector<ruvo::Entity> before = objects();
        // Guides pile up from case to case, so both the object list and the undo index are taken
        // anew before each one.
        const std::size_t steps = document->undoIndex();
        viewport->setTool(12);
        click(screen(start));
        ASSERT_TRUE(viewport->previewState->firstPoint) << c.typed;
        // Read back after the click because the picked point can differ slightly from the
        // requested one, as a click lands on a pixel.
        const Vec3 from = *viewport->previewState->firstPoint;
        if (c.toward)
            hover(screen(*c.toward));
        type(QString::fromLatin1(c.typed));
        ASSERT_EQ(objects().size(), before.size() + 1) << c.typed;
        const ruvo::Entity& guide = objects().back();
        EXPECT_EQ(guide.name, QStringLiteral("Guide")) << c.typed;
        EXPECT_TRUE(guide.guide) << c.typed;
        EXPECT_EQ(document->steps().back().label, QStringLiteral("Create")) << c.typed;
        const auto [a, b] = edgeEnds(guide);
        const Vec3 shift = from - start; // the start click lands where the pick put it
        expectNear(a, from, c.typed);
        expectNear(b, c.end + shift, c.typed);
        // The distance is kept without its sign: the case typed as -100 leaves 100 here.
        EXPECT_NEAR(viewport->previewState->dragDistance, ruvo::length(c.end - start), 1e-9) << c.typed;
        // A finished guide clears the start point, so the next guide needs a click of its own.
        EXPECT_FALSE(viewport->previewState->firstPoint) << c.typed;
        expectOneUndoStep(before, steps, c.typed);
    }

    // A zero length makes no edge, and an angle no length: no guide, the start point kept.
    viewport->setTool(12);
    click(screen(start));
    const std::size_t count = objects().size();
    // The text is Open CASCADE's own message for a builder that made no shape, passed on
    // unchanged.
    EXPECT_EQ(refusal(QStringLiteral("0")), QStringLiteral("BRep_API: command not done"));
    EXPECT_EQ(refusal(QStringLiteral("30deg")), QStringLiteral("This tool needs a length"));
    EXPECT_TRUE(viewport->previewState->firstPoint);
    EXPECT_EQ(objects().size(), count);
}

TEST_F(TypedValuesTest, RotateTurnsALoneObjectAboutItsOwnOriginAndAxis)
{
    // A box lying on its side: its own z axis is world -y, its origin at (1000, 0, 0).
    ruvo::Entity lying = wt::box(QStringLiteral("b"), 1000, 0, 0, 200, 100, 50);
    // The quarter turn about X lays the box down: its 100 depth runs up world Z and its 50 height
    // along world -Y. It fills x 1000 to 1200, y -50 to 0 and z 0 to 100.
    lying.rotation = {90, 0, 0};
    setObjects({lying});
    lookTop({1000, 0, 0}, 3000);
    const TopoDS_Shape shape = worldShape(objects().front());
    Bnd_Box before;
    BRepBndLib::Add(shape, before);

    viewport->setTool(10);
    viewport->selectObjects({QStringLiteral("b")});
    EXPECT_EQ(refusal(QStringLiteral("45mm")), QStringLiteral("Angles and scale factors cannot use length units"));
    // Tool and selection are set again, so the accepted angle does not depend on what the refused
    // entry left behind.
    viewport->setTool(10);
    viewport->selectObjects({QStringLiteral("b")});
    type(QStringLiteral("90deg"));
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Rotate"));
    // A quarter turn about the y-parallel axis through (1000, 0, 0): x extent becomes z extent.
    Bnd_Box after;
    BRepBndLib::Add(worldShape(objects().front()), after);
    double x0, y0, z0, x1, y1, z1, u0, v0, w0, u1, v1, w1;
    before.Get(x0, y0, z0, x1, y1, z1);
    after.Get(u0, v0, w0, u1, v1, w1);
    // The turn axis is parallel to world Y, so the y range must not change. BRepBndLib widens a
    // box by the shape's tolerances, which a comparison to 1e-4 absorbs.
    EXPECT_NEAR(v0, y0, 1e-4);
    EXPECT_NEAR(v1, y1, 1e-4);
    // The 200 along X becomes the height and the 100 of height becomes the width. Either sense of
    // turn passes, since only extents are compared.
    EXPECT_NEAR(w1 - w0, x1 - x0, 1e-4);
    EXPECT_NEAR(u1 - u0, z1 - z0, 1e-4);
    // The origin stays put: one corner of the box is still at it.
    EXPECT_TRUE(std::abs(u0 - 1000) < 1e-4 || std::abs(u1 - 1000) < 1e-4);
    EXPECT_TRUE(std::abs(w0) < 1e-4 || std::abs(w1) < 1e-4);
}

TEST_F(TypedValuesTest, CentreArcTakesDegreesAndPolygonSidesReachThePrompt)
{
    lookTop({0, 0, 0}, 3000);
    viewport->drawState->arcMode = 2;
    viewport->setTool(4);
    click(screen({0, 0, 0}));
    // The first click is the centre. This one sets the radius of 300 and the starting direction
    // along +X.
    click(screen({300, 0, 0}));
    // The cursor stands at about 56 degrees from the start, so a sweep of exactly 90 can come only
    // from the typed value.
    hover(screen({200, 300, 0}));
    type(QStringLiteral("90°"));
    ASSERT_EQ(objects().size(), 1u) << lastMessage.toStdString();
    TopExp_Explorer edges(worldShape(objects().front()), TopAbs_EDGE);
    ASSERT_TRUE(edges.More());
    const BRepAdaptor_Curve arc(TopoDS::Edge(edges.Current()));
    // A circle's parameter is its angle in radians, so the parameter range is the sweep itself.
    EXPECT_NEAR(arc.LastParameter() - arc.FirstParameter(), 0.5 * std::numbers::pi, 1e-6);

    viewport->setTool(5);
    // The side count is taken before any point is placed: it changes the prompt and starts no
    // drawing.
    type(QStringLiteral("8s"));
    EXPECT_EQ(lastPrompt, QStringLiteral("Polygon · 8 sides"));
    EXPECT_FALSE(viewport->previewState->firstPoint);
    // 2 and 129 lie just outside the limits on either side, and 8.5 is refused for not being a
    // whole number.
    for (const char* bad : {"2s", "129s", "8.5s"})
        EXPECT_EQ(refusal(QString::fromLatin1(bad)), QStringLiteral("Polygon sides must be 3–128")) << bad;
}

TEST_F(TypedValuesTest, MoveToolMovesTheSelectedLightByTypedValues)
{
    ruvo::RenderLight light;
    light.id = QStringLiteral("lamp");
    light.position = {100, 200, 2400};
    document->commit(QStringLiteral("Add light"),
                     [&light](ruvo::ProjectData& project) { project.renderLights.push_back(light); });
    // Looks the light up by id in the document's present data at every call, so it reads the
    // position after the latest commit. An unknown id fails the test and yields the zero vector.
    const auto lamp = [this](const QString& id) {
        for (const ruvo::RenderLight& l : document->data().renderLights)
            if (l.id == id)
                return l.position;
        ADD_FAILURE() << id.toStdString();
        return Vec3{};
    };
    struct Case {
        const char* typed;
        int axisLock;
        Vec3 at;
    };
    // The cases build on one another. 500 without a lock goes along X, 100 + 500 = 600. 0.1m with
    // lock 3 goes along Z, 2400 + 100 = 2500. The triple is then added to that, giving (610, 180,
    // 2530).
    const Case cases[] = {{"500", 0, {600, 200, 2400}},
                          {"0.1m", 3, {600, 200, 2500}},
                          {"10,-20,30", 0, {610, 180, 2530}}};
    for (const Case& c : cases) {
        viewport->setTool(9);
        viewport->selectionState->selectedLightId = QStringLiteral("lamp");
        viewport->snapState->axisLock = c.axisLock;
        const std::size_t steps = document->undoIndex();
        type(QString::fromLatin1(c.typed));
        expectNear(lamp(QStringLiteral("lamp")), c.at, c.typed);
        EXPECT_EQ(document->undoIndex(), steps + 1) << c.typed;
        EXPECT_EQ(document->steps().back().label, QStringLiteral("Edit light control")) << c.typed;
    }
    // Moving a light edits its own record and adds nothing to the entities.
    EXPECT_TRUE(objects().empty());

    // In copy mode the copy moves and becomes the selected light.
    viewport->transformState->copyMode = true;
    // The copy ends 100 below the source's 2530, at 2430, while the source keeps its place.
    type(QStringLiteral("0,0,-100"));
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Copy light"));
    ASSERT_EQ(document->data().renderLights.size(), 2u);
    EXPECT_NE(viewport->selectionState->selectedLightId, QStringLiteral("lamp"));
    expectNear(lamp(viewport->selectionState->selectedLightId), {610, 180, 2430}, "copy");
    expectNear(lamp(QStringLiteral("lamp")), {610, 180, 2530}, "source");
    // Copy mode lasts for one move, so the next typed value would move the light instead of
    // copying again.
    EXPECT_FALSE(viewport->transformState->copyMode);

    const std::size_t steps = document->undoIndex();
    // Two numbers are neither one distance nor a full offset, so the entry is refused and the undo
    // index stays.
    EXPECT_EQ(refusal(QStringLiteral("1,2")), QStringLiteral("燈光移動：輸入距離或世界座標位移 ΔX,ΔY,ΔZ。"));
    EXPECT_EQ(document->undoIndex(), steps);
}

TEST_F(TypedValuesTest, AnchoringFromTheSelectionRefusesWhatItCannotUse)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = QStringLiteral("g");
    ruvo::Entity inner = wt::box(QStringLiteral("in"), 500, 0, 0);
    inner.parentId = QStringLiteral("g");
    setObjects({wt::box(QStringLiteral("b"), 0, 0, 0, 200, 100, 50), group, inner});
    lookTop({100, 50, 0}, 2000);
    const std::vector<ruvo::Entity> before = objects();
    const QString face = QStringLiteral("Select a face first");
    const QString point = QStringLiteral("這個工具需要線或面；請先點選目標幾何，不能對單點推拉、偏移或圓角。");
    struct Case {
        int tool;
        std::vector<ruvo::SelectionItem> selected;
        const char* typed;
        QString message;
    };
    // A selection item holds an object id, a kind and an index; kind 0 is the whole object, 1 a
    // face, 2 an edge and 3 a vertex. The third case pairs an edge with a vertex, and the vertex
    // alone is enough for the refusal. The last two have a usable face, so there it is the typed
    // value that is refused.
    const Case cases[] = {
        {6, {}, "20", face},
        {7, {{QStringLiteral("g"), 0, 0}}, "20", face},
        {8, {{QStringLiteral("b"), 2, 1}, {QStringLiteral("b"), 3, 1}}, "R5", point},
        {6, {{QStringLiteral("b"), 1, 1}}, "10,20", QStringLiteral("Push/Pull needs one distance")},
        {6, {{QStringLiteral("b"), 1, 1}}, "5deg", QStringLiteral("This tool needs a length")},
    };
    for (const Case& c : cases) {
        viewport->setTool(c.tool);
        // Writing the items directly tells the viewport nothing, so selectionChanged is called by
        // hand before the value is typed.
        viewport->selection.items = c.selected;
        viewport->selectionChanged();
        EXPECT_EQ(refusal(QString::fromLatin1(c.typed)), c.message) << c.tool << " " << c.typed;
        EXPECT_TRUE(objects() == before) << c.typed;
        EXPECT_EQ(document->undoIndex(), 0u) << c.typed;
    }

    // A tool interrupted by Pan waits for Space before it takes values.
    viewport->selection.items.clear();
    viewport->selectionChanged();
    viewport->setTool(1);
    // This click puts the tool in the middle of its work; switching away then records it as
    // interrupted.
    click(screen({0, -300, 0}));
    viewport->setTool(18);
    ASSERT_TRUE(viewport->toolState->interruptedTool);
    EXPECT_EQ(refusal(QStringLiteral("500")),
              QStringLiteral("先按空白鍵繼續原本工具，再輸入尺寸 / Press Space to resume before entering dimensions"));
    EXPECT_TRUE(objects() == before);
}

TEST_F(TypedValuesTest, FilletOfAWholeSheetRoundsTheCornersOfItsFace)
{
    ruvo::Entity sheet(ruvo::EntityKind::Rectangle);
    sheet.id = QStringLiteral("s");
    sheet.width = 400;
    sheet.depth = 300;
    // With no height the rectangle is a flat face, so the radius applies to its four corners.
    sheet.height = 0;
    setObjects({sheet});
    lookTop({200, 150, 0}, 2000);
    viewport->selectObjects({QStringLiteral("s")});
    viewport->setTool(8);
    type(QStringLiteral("R20"));
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Fillet"));
    GProp_GProps props;
    BRepGProp::SurfaceProperties(worldShape(objects().front()), props);
    // Each corner loses a 20 by 20 square less a quarter disc, (1 - π/4) · 400 or about 85.8. Four
    // of them take about 343 from 120000.
    EXPECT_NEAR(props.Mass(), 400.0 * 300.0 - 4 * (1 - std::numbers::pi / 4) * 20 * 20, 1e-3);
}

TEST_F(TypedValuesTest, GumballRingsAndScaleGripsTakeDegreesAndFactors)
{
    lookTop({100, 50, 0}, 2000);
    const struct {
        int tool;
        ruvo::GizmoHandleKind kind;
        int axis;
        const char* typed;
        Vec3 size;
    } cases[] = {{0, ruvo::GizmoHandleKind::axisRing, 2, "90deg", {100, 200, 50}},
                 {0, ruvo::GizmoHandleKind::axisScale, 0, "2x", {400, 100, 50}}};
    for (const auto& c : cases) {
        setObjects({wt::box(QStringLiteral("b"), 0, 0, 0, 200, 100, 50)});
        viewport->setTool(c.tool);
        viewport->selectObjects({QStringLiteral("b")});
        // A press on the handle's centre or one of its drawn points that hits it.
        viewport->updateGizmo();
        std::optional<QPointF> at;
        for (const ruvo::GizmoHandle& handle : viewport->transformState->gizmo.handles) {
            // The last condition ends the search once a point is found, so the first matching
            // handle wins.
            if (handle.kind != c.kind || handle.axis != c.axis || at)
                continue;
            QPointF centre;
            for (const QPointF& p : handle.screenPoints)
                centre += p / double(handle.screenPoints.size());
            QList<QPointF> candidates = handle.screenPoints;
            candidates.prepend(centre);
            for (const QPointF& p : candidates) {
                // Handles can overlap on screen, so a drawn point counts only if the hit test
                // there returns the wanted kind and axis.
                const auto hit = ruvo::nearestGizmoHandle(viewport->transformState->gizmo, p);
                if (!at && hit && hit->kind == c.kind && hit->axis == c.axis)
                    at = p;
            }
        }
        ASSERT_TRUE(at) << c.typed;
        mouse(QEvent::MouseMove, *at, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, *at, Qt::LeftButton, Qt::LeftButton);
        ASSERT_TRUE(viewport->transformState->activeGizmoHandle) << c.typed;
        mouse(QEvent::MouseMove, *at + QPointF(20, 20), Qt::NoButton, Qt::LeftButton);
        // Typed with the button still down, so the value replaces the dragged amount. The release
        // that follows must not commit again, which the undo index of 1 confirms.
        type(QString::fromLatin1(c.typed));
        mouse(QEvent::MouseButtonRelease, *at + QPointF(20, 20), Qt::LeftButton, Qt::NoButton);
        const ruvo::Bounds b = ruvo::shapeBounds(worldShape(objects().front()));
        EXPECT_NEAR(b.max.x - b.min.x, c.size.x, 1e-6) << c.typed;
        EXPECT_NEAR(b.max.y - b.min.y, c.size.y, 1e-6) << c.typed;
        EXPECT_NEAR(b.max.z - b.min.z, c.size.z, 1e-6) << c.typed;
        EXPECT_EQ(document->undoIndex(), 1u) << c.typed;
    }
}

TEST_F(TypedValuesTest, PushPullDistanceFollowsTheDragSideUnlessSigned)
{
    const struct {
        const char* typed;
        double drag; // screen pixels up from the pressed point
        double top;  // the pushed face's height afterwards
    } cases[] = {{"20", 30, 220}, {"20", -30, 180}, {"+20", -30, 220}, {"-20", 30, 180}};
    for (const auto& c : cases) {
        setObjects({wt::box(QStringLiteral("b"), 0, 0, 0, 400, 300, 200)});
        look(5, {200, 150, 200}, 1500);
        viewport->setTool(6);
        const QPointF top = screen({200, 150, 200});
        mouse(QEvent::MouseMove, top, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, top, Qt::LeftButton, Qt::LeftButton);
        ASSERT_TRUE(viewport->transaction.active) << c.typed << ": " << lastMessage.toStdString();
        // Screen y grows downwards, so a positive drag is subtracted to move the cursor up.
        mouse(QEvent::MouseMove, top - QPointF(0, c.drag), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(viewport->pushPullState->positiveBasis, c.drag > 0 ? 1 : -1) << c.typed;
        type(QString::fromLatin1(c.typed));
        mouse(QEvent::MouseButtonRelease, top - QPointF(0, c.drag), Qt::LeftButton, Qt::NoButton);
        ASSERT_EQ(objects().size(), 1u) << c.typed;
        EXPECT_NEAR(ruvo::shapeBounds(worldShape(objects().front())).max.z, c.top, 1e-6) << c.typed << " " << c.drag;
        EXPECT_EQ(document->undoIndex(), 1u) << c.typed;
    }
}

} // namespace
