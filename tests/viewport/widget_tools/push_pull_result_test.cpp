// Push/Pull through the widget: whole curved faces of revolution, which have no
// frame at their centre, a patch outlined on such a face, the payload size that
// sends the exact work to the whole-list task, and a pushed face that has no
// counterpart in the result.
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_push_pull_state.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/document/selection_transforms.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepFeat_SplitShape.hxx>
#include <BRepLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <Geom2d_Line.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <numbers>

namespace {

using ruvo::Vec3;

const QString kNoCentreFrame =
    QStringLiteral("請先喺曲面畫封閉輪廓再推拉 / Draw a closed outline on the curved surface first");

ruvo::Entity brep(const QString& id, const TopoDS_Shape& shape)
{
    ruvo::Entity e = ruvo::makeBrepEntity(shape, id, QString(), {});
    e.id = id;
    return e;
}

// The cylinder's side split along a closed outline around the angle facing -Y:
// u and v span the patch in the side's own parameters.
TopoDS_Shape cylinderWithPatch(double radius, double height)
{
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(radius, height).Shape();
    TopoDS_Face side;
    for (TopExp_Explorer faces(cylinder, TopAbs_FACE); faces.More(); faces.Next())
        if (BRepAdaptor_Surface(TopoDS::Face(faces.Current())).GetType() == GeomAbs_Cylinder)
            side = TopoDS::Face(faces.Current());
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(side);
    const double u0 = 1.5 * std::numbers::pi - 0.3, u1 = 1.5 * std::numbers::pi + 0.3;
    const double v0 = height / 3.0, v1 = 2.0 * height / 3.0;
    const gp_Pnt2d corners[] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    BRepBuilderAPI_MakeWire wire;
    for (int i = 0; i < 4; ++i) {
        const gp_Pnt2d a = corners[i], b = corners[(i + 1) % 4];
        const Handle(Geom2d_Line) line = new Geom2d_Line(a, gp_Dir2d(gp_Vec2d(a, b)));
        TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(line, surface, 0.0, a.Distance(b)).Edge();
        BRepLib::BuildCurves3d(edge);
        wire.Add(edge);
    }
    BRepFeat_SplitShape split(cylinder);
    split.Add(wire.Wire(), side);
    split.Build();
    return split.Shape();
}

class PushPullResultTest : public wt::ViewportInput<> {
protected:
    void SetUp() override
    {
        wt::ViewportInput<>::SetUp();
        viewport->setTool(int(ruvo::Tool::PushPull));
    }
    double volume(const ruvo::Entity& e) { return ruvo::solidVolume(worldShape(e)); }
    bool press(QPointF at)
    {
        return viewport->runToolStep([&] { click(at); }) && !viewport->previewState->pickedElement.id.isEmpty();
    }
};

TEST_F(PushPullResultTest, WholeFaceOfRevolutionAsksForAnOutlineFirst)
{
    // Each face's centre of area lies on its axis, so no point of the surface
    // is nearest to it and the face has no frame to push along.
    const struct {
        const char* what;
        TopoDS_Shape shape;
        Vec3 front;         // a point of the curved face facing the camera
        std::optional<Vec3> top; // a point of a flat cap
    } cases[] = {
        {"cylinder", BRepPrimAPI_MakeCylinder(150, 300).Shape(), {0, -150, 150}, Vec3{0, 0, 300}},
        {"cone frustum", BRepPrimAPI_MakeCone(150, 80, 300).Shape(), {0, -115, 150}, Vec3{0, 0, 300}},
        {"sphere", BRepPrimAPI_MakeSphere(gp_Pnt(0, 0, 150), 150).Shape(), {0, -150, 150}, std::nullopt},
    };
    for (const auto& c : cases) {
        setObjects({brep(QStringLiteral("round"), c.shape)});
        lookFront({0, 0, 150}, 1200);
        viewport->grabFramebuffer();
        const std::vector<ruvo::Entity> before = objects();
        const std::size_t steps = document->undoIndex();

        click(screen(c.front));
        EXPECT_EQ(lastMessage, kNoCentreFrame) << c.what;
        EXPECT_TRUE(viewport->previewState->pickedElement.id.isEmpty()) << c.what;
        EXPECT_FALSE(viewport->previewState->pickFrame) << c.what;
        EXPECT_FALSE(viewport->previewState->firstPoint) << c.what;
        EXPECT_TRUE(viewport->selection.items.empty()) << c.what;
        // Neither a drag nor a typed distance does anything without a pick.
        hover(screen(c.front + Vec3{0, -80, 0}));
        EXPECT_FALSE(viewport->pushPullState->previewMesh) << c.what;
        viewport->runToolStep([this] { viewport->applyNumbers(QStringLiteral("20")); });
        EXPECT_TRUE(objects() == before) << c.what;
        EXPECT_EQ(document->undoIndex(), steps) << c.what;
        // A distance typed for the face already selected meets the same refusal.
        int curved = 0;
        const TopoDS_Shape placed = worldShape(objects().front());
        for (int i = 1; !curved; ++i)
            if (BRepAdaptor_Surface(TopoDS::Face(ruvo::subShape(placed, TopAbs_FACE, i))).GetType() != GeomAbs_Plane)
                curved = i;
        viewport->selection.select(ruvo::SelectionItem{QStringLiteral("round"), 1, curved}, false);
        EXPECT_FALSE(viewport->runToolStep([this] { viewport->applyNumbers(QStringLiteral("20")); })) << c.what;
        EXPECT_EQ(lastMessage, kNoCentreFrame) << c.what;
        EXPECT_TRUE(objects() == before) << c.what;
        EXPECT_EQ(document->undoIndex(), steps) << c.what;
        viewport->setFocus();
        key(Qt::Key_Escape);
        viewport->selection.items.clear();

        // The tool is still ready: a flat cap pushes as ever.
        if (c.top) {
            look(5, {0, 0, 150}, 1500);
            click(screen(*c.top));
            ASSERT_FALSE(viewport->previewState->pickedElement.id.isEmpty())
                << c.what << ": " << lastMessage.toStdString();
            type(QStringLiteral("50"));
            EXPECT_NEAR(ruvo::shapeBounds(worldShape(objects().front())).max.z, 350.0, 1e-6) << c.what;
            expectOneUndoStep(before, steps, c.what);
        }
        viewport->setFocus();
        key(Qt::Key_Escape);
    }
}

TEST_F(PushPullResultTest, PatchOutlinedOnACylinderPullsOutAlongItsMiddleNormal)
{
    const TopoDS_Shape shape = cylinderWithPatch(150, 300);
    ASSERT_TRUE(ruvo::checkExactShape(shape));
    setObjects({brep(QStringLiteral("drum"), shape)});
    lookFront({0, 0, 150}, 1200);
    viewport->grabFramebuffer();
    const std::vector<ruvo::Entity> before = objects();
    const double v0 = volume(before.front());

    ASSERT_TRUE(press(screen({0, -150, 150}))) << lastMessage.toStdString();
    ASSERT_TRUE(viewport->previewState->pickFrame);
    EXPECT_NEAR(ruvo::length(viewport->previewState->pickFrame->normal - Vec3{0, -1, 0}), 0.0, 1e-6);
    type(QStringLiteral("20"));
    ASSERT_EQ(objects().size(), 1u);
    const ruvo::Bounds grown = ruvo::shapeBounds(worldShape(objects().front()));
    EXPECT_NEAR(grown.min.y, -170.0, 1e-6);
    EXPECT_NEAR(grown.max.y, 150.0, 1e-6);
    EXPECT_GT(volume(objects().front()), v0 + 1.0);
    expectOneUndoStep(before, 0, "pulled patch");
}

// A mirror leaves the box's planes with left-handed axes; whichever axis it
// was mirrored in, its top face still pulls out by the typed distance.
TEST_F(PushPullResultTest, TopOfAMirroredBoxPullsOutByTheTypedDistance)
{
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<ruvo::Entity> mirrored{brep(QStringLiteral("box"), BRepPrimAPI_MakeBox(100, 100, 100).Shape())};
        ruvo::mirrorSelection(mirrored, {QStringLiteral("box")}, Vec3{50, 50, 50}, axis);
        setObjects(mirrored);
        look(5, {50, 50, 100}, 800);
        const std::vector<ruvo::Entity> before = objects();
        const double v0 = volume(before.front());
        ASSERT_NEAR(v0, 1e6, 1e-3) << axis;

        ASSERT_TRUE(press(screen({50, 50, 100}))) << axis << ": " << lastMessage.toStdString();
        type(QStringLiteral("10"));
        ASSERT_EQ(objects().size(), 1u) << axis;
        EXPECT_NEAR(volume(objects().front()) - v0, 100000, 1e-3) << axis << ": " << lastMessage.toStdString();
        const ruvo::Bounds pulled = ruvo::shapeBounds(worldShape(objects().front()));
        EXPECT_NEAR(pulled.max.z, 110.0, 1e-6) << axis;
        EXPECT_NEAR(pulled.min.z, 0.0, 1e-6) << axis;
        expectOneUndoStep(before, 0, "mirrored box");
    }
}

// Counts, to see which of the two exact tasks ran.
class PushPullPayloadTest : public wt::ViewportInput<wt::CountedViewportTest> {
protected:
    void SetUp() override
    {
        wt::ViewportInput<wt::CountedViewportTest>::SetUp();
        viewport->setTool(int(ruvo::Tool::PushPull));
    }
    double counted(const char* name)
    {
        return ruvo::PerformanceLog::instance().countersSnapshot().value(QString::fromLatin1(name), 0.0);
    }
};

TEST_F(PushPullPayloadTest, PayloadAboveTheLimitIsPushedInTheWholeList)
{
    // The same box, its B-rep text padded to the size asked for.
    const ruvo::Entity plain = brep(QStringLiteral("box"), BRepPrimAPI_MakeBox(400, 300, 200).Shape());
    ASSERT_LT(plain.geometryData.size(), 131072);
    const struct {
        qsizetype bytes;
        bool wholeList;
    } cases[] = {{131072, false}, {131073, true}};
    for (const auto& c : cases) {
        ruvo::Entity box = plain;
        box.geometryData.append(QByteArray(c.bytes - box.geometryData.size(), '\n'));
        ASSERT_EQ(box.geometryData.size(), c.bytes);
        setObjects({box});
        look(5, {200, 150, 200}, 1500);
        click(screen({200, 150, 200}));
        ASSERT_EQ(viewport->previewState->pickedElement.id, QStringLiteral("box"))
            << c.bytes << ": " << lastMessage.toStdString();

        // Only the whole-list task meshes the result on the worker for the scene to take over.
        const double reused = counted("drawing_display_prepared_reused");
        const double commits = counted("exact_pushpull_commits");
        ASSERT_TRUE(viewport->runToolStep([this] {
            viewport->updatePreview(viewport->previewState->cursorPoint, std::vector<double>{-50});
        })) << c.bytes
            << ": " << lastMessage.toStdString();
        viewport->grabFramebuffer();
        EXPECT_EQ(counted("exact_pushpull_commits") - commits, 1.0) << c.bytes;
        EXPECT_EQ(counted("drawing_display_prepared_reused") - reused, c.wholeList ? 1.0 : 0.0) << c.bytes;
        EXPECT_TRUE(viewport->sceneRenderer.preparedObjects.empty()) << c.bytes;
        ASSERT_TRUE(viewport->transaction.previewValid) << c.bytes;
        const ruvo::Entity& pushed = viewport->transaction.previewEntities.front();
        EXPECT_NEAR(ruvo::solidVolume(ruvo::entityWorldShape(pushed)), 400.0 * 300.0 * 150.0, 1e-3) << c.bytes;
        ASSERT_EQ(viewport->previewState->previewHighlights.size(), 1u) << c.bytes;

        ASSERT_TRUE(viewport->runToolStep([this] { viewport->commitPreview(); })) << lastMessage.toStdString();
        EXPECT_NEAR(ruvo::shapeBounds(worldShape(objects().front())).max.z, 150.0, 1e-6) << c.bytes;
        ASSERT_EQ(viewport->selection.items.size(), 1u) << c.bytes;
        EXPECT_EQ(viewport->selection.items.front().kind, 1) << c.bytes;
    }
}

TEST_F(PushPullResultTest, PushedFaceWithoutCounterpartSelectsNoFace)
{
    // A step: pushing its low top down to the floor takes the low half away,
    // so the moved face lands where the result has no face.
    ShapeUpgrade_UnifySameDomain unify(
        BRepAlgoAPI_Fuse(BRepPrimAPI_MakeBox(200, 300, 100).Shape(),
                         BRepPrimAPI_MakeBox(gp_Pnt(200, 0, 0), 200, 300, 200).Shape())
            .Shape());
    unify.Build();
    setObjects({brep(QStringLiteral("step"), unify.Shape())});
    look(5, {200, 150, 100}, 1500);
    const std::vector<ruvo::Entity> before = objects();

    ASSERT_TRUE(press(screen({100, 150, 100}))) << lastMessage.toStdString();
    ASSERT_TRUE(viewport->runToolStep([this] {
        viewport->updatePreview(viewport->previewState->cursorPoint, std::vector<double>{-100});
    })) << lastMessage.toStdString();
    ASSERT_TRUE(viewport->transaction.previewValid);
    EXPECT_TRUE(viewport->previewState->previewHighlights.empty());
    EXPECT_TRUE(viewport->previewState->selectHighlightsOnCommit);

    ASSERT_TRUE(viewport->runToolStep([this] { viewport->commitPreview(); })) << lastMessage.toStdString();
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_NEAR(volume(objects().front()), 200.0 * 300.0 * 200.0, 1e-3);
    const ruvo::Bounds left = ruvo::shapeBounds(worldShape(objects().front()));
    EXPECT_NEAR(left.min.x, 200.0, 1e-6);
    EXPECT_TRUE(viewport->selection.items.empty()) << "a face without a counterpart selects nothing";
    expectOneUndoStep(before, 0, "step pushed away");
}

} // namespace
