// Push/Pull driven through the widget: the seams the drag preview merges,
// Ctrl keeping them, snapping onto another object along the push axis, the
// head-on drag of a curved face, and the pushed face selected after the exact
// commit, of small and of heavy objects.
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_push_pull_state.h"
#include "viewport/widget/viewport_snap_state.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"

#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <gp_Ax2.hxx>

#include <QTimer>

#include <cmath>
#include <numbers>

namespace {

using ruvo::Vec3;

ruvo::Entity brep(const QString& id, const TopoDS_Shape& shape)
{
    ruvo::Entity e = ruvo::makeBrepEntity(shape, id, QString(), {});
    e.id = id;
    return e;
}

class PushPullDragTest : public wt::ViewportInput<> {
protected:
    void SetUp() override
    {
        wt::ViewportInput<>::SetUp();
        viewport->setTool(int(ruvo::Tool::PushPull));
    }
    double volume(const ruvo::Entity& e) { return ruvo::solidVolume(worldShape(e)); }
    ruvo::Bounds bounds(const ruvo::Entity& e) { return ruvo::shapeBounds(worldShape(e)); }
    const ruvo::Entity& object(const char* id) { return *ruvo::findEntity(objects(), QString::fromLatin1(id)); }
    // The line segments of the preview mesh whose two ends coincide.
    int collapsedSegments()
    {
        int n = 0;
        const auto& lines = viewport->pushPullState->previewMesh->second.lineVertices;
        for (std::size_t i = 0; i + 1 < lines.size(); i += 2)
            n += lines[i].position == lines[i + 1].position ? 1 : 0;
        return n;
    }
    // Line segments the scene draws for the object's edges listed.
    int outlineSegments(const QString& id, const std::vector<std::int32_t>& edges)
    {
        for (const ruvo::DisplayObject& o : viewport->sceneRenderer.objects) {
            if (o.id != id)
                continue;
            int n = 0;
            for (const ruvo::MeshRange& r : o.mesh.edgeRanges)
                if (std::find(edges.begin(), edges.end(), r.index - 1) != edges.end())
                    n += int(r.count / 2);
            return n;
        }
        return -1;
    }
};

TEST_F(PushPullDragTest, DragMergesSeamsAlongThePushAndCtrlKeepsThem)
{
    struct Case {
        const char* what;
        ruvo::Entity entity;
        Vec3 top;           // a point on the pushed face
        std::size_t seams;  // of the face's edges
    };
    const Case cases[] = {
        {"box", wt::box("box", 0, 0, 0, 400, 300, 200), {200, 150, 200}, 4},
        {"cylinder", brep("cylinder", BRepPrimAPI_MakeCylinder(150, 200).Shape()), {0, 0, 200}, 1},
        {"cone frustum", brep("cone", BRepPrimAPI_MakeCone(150, 80, 200).Shape()), {0, 0, 200}, 0},
    };
    for (const Case& c : cases) {
        setObjects({c.entity});
        look(5, {0, 0, 150}, 1500);
        viewport->snapState->snapSettings.active = false; // the drag follows the push axis alone
        const std::vector<ruvo::Entity> before = objects();
        click(screen(c.top));
        ASSERT_FALSE(viewport->previewState->pickedElement.id.isEmpty()) << c.what << ": " << lastMessage.toStdString();
        hover(screen(c.top + Vec3{0, 0, 120}));
        ASSERT_TRUE(viewport->pushPullState->previewMesh) << c.what << ": " << lastMessage.toStdString();
        ASSERT_TRUE(viewport->pushPullState->seamEdges) << c.what;
        EXPECT_EQ(viewport->pushPullState->seamEdges->size(), c.seams) << c.what;
        EXPECT_TRUE(lastMessage.contains(QStringLiteral("無新增分件線 / Merge seam"))) << c.what;
        const int merged = outlineSegments(c.entity.id, *viewport->pushPullState->seamEdges);
        EXPECT_EQ(collapsedSegments(), merged) << c.what;
        EXPECT_EQ(merged > 0, c.seams > 0) << c.what;
        EXPECT_GT(viewport->previewState->dragDistance, 50.0) << c.what;
        EXPECT_TRUE(viewport->sceneObjects() == before) << c.what; // only the shown mesh moves

        // Ctrl alone keeps the seams and redraws the preview at once.
        viewport->setFocus();
        key(Qt::Key_Control, Qt::ControlModifier);
        EXPECT_TRUE(viewport->pushPullState->keepSeam) << c.what;
        ASSERT_TRUE(viewport->pushPullState->previewMesh) << c.what;
        EXPECT_EQ(collapsedSegments(), 0) << c.what;
        key(Qt::Key_Control, Qt::ControlModifier);
        EXPECT_FALSE(viewport->pushPullState->keepSeam) << c.what;
        EXPECT_EQ(collapsedSegments(), merged) << c.what;

        const double pulled = viewport->previewState->dragDistance;
        click(screen(c.top + Vec3{0, 0, 120}));
        ASSERT_EQ(objects().size(), 1u) << c.what << ": " << lastMessage.toStdString();
        EXPECT_NEAR(bounds(objects().front()).max.z, 200.0 + pulled, 1e-6) << c.what;
        EXPECT_EQ(document->steps().back().label, QStringLiteral("Push/Pull")) << c.what;
        expectOneUndoStep(before, 0, c.what);
    }
}

TEST_F(PushPullDragTest, DragSnapsOntoAnotherObjectAlongThePushAxis)
{
    setObjects({wt::box("a", 0, 0, 0, 400, 300, 200), wt::box("t", 600, 0, 0, 200, 300, 500)});
    look(5, {400, 150, 250}, 2000);
    const std::vector<ruvo::Entity> before = objects();
    const QPointF top = screen({200, 150, 200});
    click(top);
    ASSERT_EQ(viewport->previewState->pickedElement.id, QStringLiteral("a")) << lastMessage.toStdString();
    // The press selects the picked face.
    ASSERT_EQ(viewport->selection.items.size(), 1u);
    EXPECT_EQ(viewport->selection.items.front().kind, 1);
    EXPECT_EQ(viewport->selection.items.front().index, viewport->previewState->pickedElement.index);

    // Over the pushed face itself, as it was, the drag still follows the axis.
    hover(top + QPointF(0, -40));
    EXPECT_GT(viewport->previewState->dragDistance, 20.0) << lastMessage.toStdString();
    EXPECT_FALSE(viewport->snapState->snapLabel.contains(QStringLiteral("沿推拉方向")));

    // The other box's top corner: the push takes its height, shown on the push axis.
    const QPointF corner = screen({600, 0, 500});
    hover(corner);
    ASSERT_TRUE(viewport->snapState->snapped) << lastMessage.toStdString();
    EXPECT_TRUE(viewport->snapState->snapLabel.endsWith(QStringLiteral(" · 沿推拉方向")))
        << viewport->snapState->snapLabel.toStdString();
    EXPECT_EQ(viewport->snapState->currentSnapObjectId, QStringLiteral("t"));
    EXPECT_NEAR(viewport->previewState->dragDistance, 300.0, 1e-6);
    ASSERT_TRUE(viewport->previewState->currentPoint);
    EXPECT_NEAR(viewport->previewState->currentPoint->z, 500.0, 1e-6);
    // On the push axis through the pressed point.
    EXPECT_NEAR(viewport->previewState->currentPoint->x, viewport->previewState->firstPoint->x, 1e-6);
    EXPECT_NEAR(viewport->previewState->currentPoint->y, viewport->previewState->firstPoint->y, 1e-6);
    ASSERT_TRUE(viewport->snapState->currentSnapUnprojected);
    EXPECT_NEAR(ruvo::length(*viewport->snapState->currentSnapUnprojected - Vec3{600, 0, 500}), 0.0, 1e-6);
    EXPECT_TRUE(lastMessage.startsWith(QStringLiteral("Push/Pull · 結果 / Result: 向外 / Outward 300.000 mm")))
        << lastMessage.toStdString();

    click(corner);
    const ruvo::Entity& a = object("a");
    EXPECT_NEAR(bounds(a).max.z, 500.0, 1e-6);
    EXPECT_NEAR(volume(a), 400.0 * 300.0 * 500.0, 1e-3);
    // The commit selects the pushed face of the result, at its new height.
    ASSERT_EQ(viewport->selection.items.size(), 1u);
    const ruvo::SelectionItem& item = viewport->selection.items.front();
    EXPECT_EQ(item.objectId, QStringLiteral("a"));
    EXPECT_EQ(item.kind, 1);
    const ruvo::Bounds face = ruvo::shapeBounds(ruvo::subShape(worldShape(a), TopAbs_FACE, item.index));
    EXPECT_NEAR(face.min.z, 500.0, 1e-6);
    EXPECT_NEAR(face.max.z, 500.0, 1e-6);
    expectOneUndoStep(before, 0, "snapped push/pull");
}

TEST_F(PushPullDragTest, HeadOnCurvedFaceFollowsTheVerticalCursorMovement)
{
    // Half a cylinder on the +X side: its side face has a frame at its middle, facing +X.
    setObjects({brep("c", BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(0, -1, 0)), 150,
                                                   300, std::numbers::pi)
                              .Shape())});
    lookFront({0, 0, 150}, 1500);
    const std::vector<ruvo::Entity> before = objects();
    // Press on the side face, then look straight along its push direction.
    click(screen({60, -137.4, 150}));
    ASSERT_EQ(viewport->previewState->pickedElement.id, QStringLiteral("c")) << lastMessage.toStdString();
    ASSERT_EQ(viewport->previewState->pickedElement.kind, 1);
    ASSERT_TRUE(viewport->previewState->pickFrame);
    const Vec3 n = viewport->previewState->pickFrame->normal;
    ASSERT_LT(std::abs(n.z), 1e-9); // the side face's normal at its centre is horizontal
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.target = viewport->previewState->firstPoint.value();
    pose.pitch = 0;
    pose.yaw = std::atan2(n.x, -n.y) * 180.0 / std::numbers::pi;
    viewport->setCameraPose(pose);
    viewport->grabFramebuffer();
    ASSERT_GT(std::abs(ruvo::dot(viewport->viewDirection(), n)), 0.996);

    // The cylinder under the cursor is the pushed object: its snaps do not count.
    const QPointF a = screen(viewport->previewState->firstPoint.value());
    hover(a + QPointF(3, -20));
    const double up20 = viewport->previewState->dragDistance;
    EXPECT_GT(up20, 0.0) << lastMessage.toStdString();
    EXPECT_FALSE(viewport->snapState->snapped);
    // Its arcs meet the flat ends, which run along the radial push: seams. Its
    // straight edges meet the cut face across the push: none.
    ASSERT_TRUE(viewport->pushPullState->seamEdges);
    EXPECT_EQ(viewport->pushPullState->seamEdges->size(), 2u);
    hover(a + QPointF(3, -40));
    EXPECT_NEAR(viewport->previewState->dragDistance, 2.0 * up20, 1e-6);
    hover(a + QPointF(3, 10));
    EXPECT_NEAR(viewport->previewState->dragDistance, -0.5 * up20, 1e-6);
    EXPECT_EQ(viewport->pushPullState->positiveBasis, -1);
    hover(a + QPointF(3, -20));
    EXPECT_EQ(viewport->pushPullState->positiveBasis, 1);
    click(a + QPointF(3, -20));
    ASSERT_EQ(objects().size(), 1u) << lastMessage.toStdString();
    EXPECT_GT(volume(objects().front()), volume(before.front()) + 1.0); // pulled out of its side
    expectOneUndoStep(before, 0, "head-on push/pull");
}

TEST_F(PushPullDragTest, HeavyObjectIsPushedAndMeshedOnTheWorker)
{
    // A prism over a 240-gon carries far more exact payload than the live limit.
    BRepBuilderAPI_MakePolygon polygon;
    for (int i = 0; i < 240; ++i) {
        const double t = 2 * std::numbers::pi * i / 240;
        polygon.Add(gp_Pnt(500 * std::cos(t), 500 * std::sin(t), 0));
    }
    polygon.Close();
    const TopoDS_Face base = BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face();
    const ruvo::Entity drum = brep("drum", BRepPrimAPI_MakePrism(base, gp_Vec(0, 0, 300)).Shape());
    ASSERT_GT(drum.geometryData.size(), 131072) << drum.geometryData.size();
    setObjects({drum});
    look(5, {0, 0, 300}, 2500);
    const std::vector<ruvo::Entity> before = objects();
    const double area = volume(drum) / 300.0;

    // An edit landing while the worker pushes refuses the result.
    click(screen({0, 0, 300}));
    ASSERT_EQ(viewport->previewState->pickedElement.id, QStringLiteral("drum")) << lastMessage.toStdString();
    QTimer::singleShot(0, [this] { document->add(wt::box(QStringLiteral("elsewhere"), 900, 0, 0)); });
    EXPECT_FALSE(viewport->runToolStep([this] { viewport->applyNumbers(QStringLiteral("-100")); }));
    EXPECT_EQ(lastMessage, QStringLiteral("Document changed during Push/Pull"));
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_TRUE(objects().front() == drum);
    EXPECT_EQ(document->undoIndex(), 1u);
    viewport->setFocus();
    key(Qt::Key_Escape);
    document->undo();
    viewport->syncDocument();
    ASSERT_TRUE(objects() == before);

    click(screen({0, 0, 300}));
    ASSERT_EQ(viewport->previewState->pickedElement.id, QStringLiteral("drum")) << lastMessage.toStdString();
    type(QStringLiteral("-100"));
    ASSERT_EQ(objects().size(), 1u) << lastMessage.toStdString();
    EXPECT_NEAR(volume(objects().front()), area * 200.0, 1e-3 * area);
    EXPECT_NEAR(bounds(objects().front()).max.z, 200.0, 1e-6);
    ASSERT_EQ(viewport->selection.items.size(), 1u);
    EXPECT_EQ(viewport->selection.items.front().kind, 1);
    const ruvo::Bounds face =
        ruvo::shapeBounds(ruvo::subShape(worldShape(objects().front()), TopAbs_FACE, viewport->selection.items.front().index));
    EXPECT_NEAR(face.min.z, 200.0, 1e-6);
    EXPECT_NEAR(face.max.z, 200.0, 1e-6);
    expectOneUndoStep(before, 0, "heavy push/pull");
}

} // namespace

TEST_F(PushPullDragTest, LockedObjectsRefuseThePush)
{
    // A flat rectangle pulled out only gets a height, yet locked it refuses like a solid.
    const struct {
        const char* what;
        double height;
    } cases[] = {{"flat rectangle", 0.0}, {"box", 100.0}};
    for (const auto& c : cases) {
        ruvo::Entity locked = wt::box(QStringLiteral("locked"), 0, 0, 0, 200, 200, c.height);
        locked.locked = true;
        setObjects({locked});
        lookTop({50, 50, c.height}, 1000);
        const std::vector<ruvo::Entity> before = objects();
        const std::size_t steps = document->undoIndex();
        click(screen({50, 50, c.height}));
        ASSERT_EQ(viewport->previewState->pickedElement.id, QStringLiteral("locked"))
            << c.what << ": " << lastMessage.toStdString();
        EXPECT_FALSE(viewport->runToolStep([this] { viewport->applyNumbers(QStringLiteral("30")); })) << c.what;
        EXPECT_EQ(lastMessage, QStringLiteral("Object is locked")) << c.what;
        EXPECT_TRUE(objects() == before) << c.what;
        EXPECT_EQ(document->undoIndex(), steps) << c.what;
        viewport->setFocus();
        key(Qt::Key_Escape);
    }
}

TEST_F(PushPullDragTest, EditLandingDuringASmallPushRefusesItsResult)
{
    setObjects({wt::box("box", 0, 0, 0, 400, 300, 200)});
    look(5, {0, 0, 150}, 1500);
    const std::vector<ruvo::Entity> before = objects();
    click(screen({200, 150, 200}));
    ASSERT_EQ(viewport->previewState->pickedElement.id, QStringLiteral("box")) << lastMessage.toStdString();
    // The edit runs inside the wait for the worker, before the result is taken.
    QTimer::singleShot(0, [this] { document->add(wt::box(QStringLiteral("elsewhere"), 900, 0, 0)); });
    EXPECT_FALSE(viewport->runToolStep([this] { viewport->applyNumbers(QStringLiteral("-100")); }));
    EXPECT_EQ(lastMessage, QStringLiteral("Document changed during geometry operation"));
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_TRUE(objects().front() == before.front());
    EXPECT_EQ(document->undoIndex(), 1u);
}
