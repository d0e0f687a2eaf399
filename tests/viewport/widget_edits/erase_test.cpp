// Delete and Dissolve of faces, edges and points through the widget, checked
// on the document: one undo step each, refusals leave the model as it was.
#include "tests/viewport/widget_edits/edits_test_support.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_dimension_state.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/document/document.h"

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <QTimer>

namespace {

using et::Vec3;

// Erases parts of objects through the viewport and checks the topology left in the document, the
// messages and the undo history. Shapes built with OpenCASCADE are serialised into entities by
// this helper, loaded, and read back as world shapes for counting faces, edges and solids.
// Selection items hold an object id, a level (0 whole object, 1 face, 2 edge, 3 point) and a
// 1-based index into the shape. Those indices belong to one state of the shape, so they are looked
// up again after an edit. The erase flag chooses Dissolve when true and Delete when false.
ruvo::Entity brep(const QString& id, const TopoDS_Shape& shape)
{
    ruvo::Entity e(ruvo::EntityKind::Brep);
    e.id = id;
    e.name = id;
    e.geometryData = ruvo::writeBrep(shape);
    return e;
}

// Two 100 mm cubes side by side fused into one solid: its top, bottom, front
// and back are each split into two coplanar faces.
TopoDS_Shape splitBox()
{
    return BRepAlgoAPI_Fuse(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 100, 100, 100).Shape(),
                            BRepPrimAPI_MakeBox(gp_Pnt(100, 0, 0), 100, 100, 100).Shape())
        .Shape();
}

// 1-based index of the edge whose midpoint is `mid`.
int edgeAt(const TopoDS_Shape& shape, const gp_Pnt& mid)
{
    // The indexed map lists an edge shared by two faces once and numbers from 1, so the position
    // found can serve directly as the index of a selection item.
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopoDS_Edge edge = TopoDS::Edge(edges(i));
        // The midpoint is taken from the two end vertices, which is right for the straight edges
        // used here but would not be for a curved one.
        const gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(edge));
        const gp_Pnt b = BRep_Tool::Pnt(TopExp::LastVertex(edge));
        if (gp_Pnt((a.XYZ() + b.XYZ()) / 2).Distance(mid) < 1e-6)
            return i;
    }
    // Zero is never a valid index, so it marks "not found" and a caller can assert on it.
    return 0;
}

class EraseTest : public et::EditsTest {
protected:
    // Reads the document afresh on each call, so the result follows undo and redo. The object must
    // exist, as the looked-up pointer is dereferenced at once.
    TopoDS_Shape shapeOf(const QString& id) { return ruvo::entityWorldShape(worldPlaced(*document->find(id))); }
    int count(const QString& id, TopAbs_ShapeEnum type) { return ruvo::subShapeCount(shapeOf(id), type); }
    // Runs the erase on the items and checks one undo step that undo takes back.
    void eraseOnce(const std::vector<ruvo::SelectionItem>& items, bool dissolve, const char* label)
    {
        const ruvo::ProjectData before = document->data();
        const std::size_t steps = document->undoIndex();
        viewport->setSelection(items);
        // A failed assertion leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(run([&] { viewport->erase(dissolve); })) << lastMessage.toStdString();
        EXPECT_EQ(document->steps().back().label, QString::fromLatin1(label));
        // Face and edge numbers may mean something else after the erase, so neither the selection
        // nor the hovered pick may keep an old one. The pick goes back to no id and a distance of
        // 1e100.
        EXPECT_TRUE(viewport->selection.items.empty());
        EXPECT_TRUE(viewport->inputState->hoverPick.id.isEmpty());
        EXPECT_EQ(viewport->inputState->hoverPick.distance, 1e100);
        // Ends with the erase redone, so callers see the erased model afterwards and must undo it
        // themselves to start again from the original.
        expectOneUndoStep(before, steps, label);
    }
};

TEST_F(EraseTest, DissolvingTheSplitEdgeMergesTwoCoplanarFaces)
{
    setObjects({brep("s", splitBox())});
    // The fused box has ten faces, eight from the four split sides plus two ends; joining the two
    // halves of the top leaves nine.
    const int faces = count("s", TopAbs_FACE);
    // The seam on the top runs along y at x = 100, z = 100, so its midpoint is (100, 50, 100).
    const int top = edgeAt(shapeOf("s"), gp_Pnt(100, 50, 100));
    ASSERT_GT(top, 0);
    eraseOnce({{QStringLiteral("s"), 2, top}}, true, "Dissolve selected edges");
    EXPECT_EQ(lastMessage, QStringLiteral("已合併／移除所選共面分割邊。"));
    EXPECT_EQ(count("s", TopAbs_FACE), faces - 1);
    EXPECT_EQ(count("s", TopAbs_SOLID), 1);
    // The volume must stay that of a 200 x 100 x 100 block, 2,000,000 cubic millimetres, since
    // dissolving a coplanar split moves no surface.
    EXPECT_NEAR(ruvo::solidVolume(shapeOf("s")), 2e6, 1e-3);
    // An outer edge would open the solid: refused, the model unchanged.
    const ruvo::ProjectData before = document->data();
    // The edge at x = 0 separates the top from the end face at a right angle, so the two faces
    // cannot be merged. Its index is looked up on the new shape, because the first dissolve may
    // have renumbered the edges.
    viewport->setSelection({{QStringLiteral("s"), 2, edgeAt(shapeOf("s"), gp_Pnt(0, 50, 100))}});
    EXPECT_FALSE(run([&] { viewport->erase(true); }));
    EXPECT_TRUE(document->data() == before);
}

TEST_F(EraseTest, DeletingFacesOrAPointOpensTheSolid)
{
    ruvo::Entity box = wt::box("b", 0, 0, 0, 600, 400, 18);
    // The metadata is set so that its loss can be seen: once the box is an open surface it may no
    // longer be described as a panel.
    box.panel = ruvo::PanelMetadata{};
    setObjects({box});
    eraseOnce({{QStringLiteral("b"), 1, 1}, {QStringLiteral("b"), 1, 2}}, false, "Delete selection");
    EXPECT_EQ(lastMessage, QStringLiteral("已更新邊／面拓撲，保留其餘幾何；目前為開放曲面。"));
    EXPECT_EQ(count("b", TopAbs_FACE), 4);
    EXPECT_EQ(count("b", TopAbs_SOLID), 0);
    EXPECT_FALSE(document->find(QStringLiteral("b"))->panel.has_value());
    // Brings the closed box back, so that the point deletion below starts from six faces again.
    document->undo();
    viewport->syncDocument();

    // Three faces of a box meet at each corner, so removing the point leaves 6 - 3 = 3.
    eraseOnce({{QStringLiteral("b"), 3, 1}}, false, "Delete selection");
    EXPECT_EQ(lastMessage, QStringLiteral("已更新邊／面拓撲，保留其餘幾何；目前為開放曲面。"));
    EXPECT_EQ(count("b", TopAbs_FACE), 3) << "the faces at the point go with it";
}

TEST_F(EraseTest, EveryFaceAndEdgeSelectedRemovesTheWholeObject)
{
    setObjects({brep("b", BRepPrimAPI_MakeBox(100, 100, 100).Shape()), wt::box("keep", 500, 0, 0)});
    std::vector<ruvo::SelectionItem> all;
    // A box has 6 faces and 12 edges. Selecting all of them by number leaves nothing to keep, so
    // the object itself must go instead of staying behind empty.
    for (int face = 1; face <= 6; ++face)
        all.push_back({QStringLiteral("b"), 1, face});
    for (int edge = 1; edge <= 12; ++edge)
        all.push_back({QStringLiteral("b"), 2, edge});
    eraseOnce(all, false, "Delete selection");
    EXPECT_EQ(lastMessage, QStringLiteral("已刪除所選幾何。"));
    EXPECT_FALSE(document->find(QStringLiteral("b")));
    EXPECT_TRUE(document->find(QStringLiteral("keep")));
}

TEST_F(EraseTest, DeletingEveryLineOfALooseLineObjectRemovesIt)
{
    // Two separate edges in a compound, with no face between them, form an object made of lines
    // alone.
    BRep_Builder builder;
    TopoDS_Compound lines;
    builder.MakeCompound(lines);
    builder.Add(lines, BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0)).Edge());
    builder.Add(lines, BRepBuilderAPI_MakeEdge(gp_Pnt(0, 50, 0), gp_Pnt(100, 50, 0)).Edge());
    setObjects({brep("l", lines), wt::box("keep", 500, 0, 0)});
    // Delete and Dissolve must agree here, since no face depends on these lines; only the undo
    // label differs.
    for (bool dissolve : {false, true}) {
        eraseOnce({{QStringLiteral("l"), 2, 1}, {QStringLiteral("l"), 2, 2}}, dissolve,
                  dissolve ? "Dissolve selected edges" : "Delete selection");
        EXPECT_FALSE(document->find(QStringLiteral("l")));
        EXPECT_TRUE(document->find(QStringLiteral("keep")));
        // Restores the lines for the second pass, as the helper leaves them erased.
        document->undo();
        viewport->syncDocument();
    }
}

TEST_F(EraseTest, DissolveRefusesObjectsPointsAndFacesByTheFirstOffendingItem)
{
    setObjects({brep("s", splitBox())});
    const int edge = edgeAt(shapeOf("s"), gp_Pnt(100, 50, 100));
    const ruvo::SelectionItem whole{QStringLiteral("s"), 0, 0};
    const ruvo::SelectionItem point{QStringLiteral("s"), 3, 1};
    const ruvo::SelectionItem face{QStringLiteral("s"), 1, 1};
    const ruvo::SelectionItem line{QStringLiteral("s"), 2, edge};
    struct Case {
        std::vector<ruvo::SelectionItem> items;
        const char* message;
    };
    // The message follows the order of selection. In {line, face, point} the line is acceptable
    // and the face comes next, so the face message wins; in {point, face} the point is met first.
    const Case cases[] = {{{whole}, "Dissolve requires edges, not entire objects"},
                          {{line, point}, "Dissolve 只適用於線；刪除點請按 Delete。"},
                          {{line, face, point}, "Eraser dissolves edges; use Delete to remove selected faces"},
                          {{point, face}, "Dissolve 只適用於線；刪除點請按 Delete。"}};
    const ruvo::ProjectData before = document->data();
    for (const Case& c : cases) {
        viewport->setSelection(c.items);
        EXPECT_FALSE(run([&] { viewport->erase(true); }));
        EXPECT_EQ(lastMessage, QString::fromUtf8(c.message));
        EXPECT_TRUE(document->data() == before);
        EXPECT_EQ(viewport->selection.items, c.items) << "a refusal keeps the selection";
    }
}

TEST_F(EraseTest, ASelectedLightThenADimensionIsDeletedBeforeAnyGeometry)
{
    ruvo::ProjectData project;
    project.objects = {wt::box("b", 0, 0, 0)};
    ruvo::RenderLight lamp;
    lamp.id = QStringLiteral("lamp");
    project.renderLights = {lamp};
    ruvo::ModelDimension dimension;
    dimension.id = QStringLiteral("d");
    dimension.anchors = {ruvo::DimensionAnchor{QString(), {0, 0, 0}}, ruvo::DimensionAnchor{QString(), {100, 0, 0}}};
    project.dimensions = {dimension};
    document->reset(project);
    viewport->syncDocument();
    // The box stays selected throughout while a light and a dimension are marked as well, so all
    // three compete for the same command.
    viewport->selectObjects({QStringLiteral("b")});
    viewport->dimensionState->selectedDimensionId = QStringLiteral("d");
    viewport->selectionState->selectedLightId = QStringLiteral("lamp");
    // Dissolve would refuse a whole object, yet the call succeeds, which shows that the light is
    // handled before the selected geometry is examined.
    ASSERT_TRUE(run([&] { viewport->erase(true); })) << lastMessage.toStdString();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Delete light"));
    EXPECT_TRUE(document->data().renderLights.empty());
    EXPECT_TRUE(viewport->selectionState->selectedLightId.isEmpty());
    EXPECT_EQ(document->data().dimensions.size(), 1u);
    // With the light gone the same command reaches the dimension. The box is still present and
    // selected at the end, so each call removes one kind of thing.
    ASSERT_TRUE(run([&] { viewport->erase(false); })) << lastMessage.toStdString();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Delete dimension"));
    EXPECT_TRUE(document->data().dimensions.empty());
    EXPECT_TRUE(viewport->dimensionState->selectedDimensionId.isEmpty());
    EXPECT_TRUE(viewport->selection.contains(QStringLiteral("b")));
    EXPECT_EQ(objects().size(), 1u);
}

// A compound of many cubes: its stored text is far above the background limit.
TopoDS_Shape manyBoxes()
{
    BRep_Builder builder;
    TopoDS_Compound boxes;
    builder.MakeCompound(boxes);
    // The cubes are 100 wide and placed every 200, so they never touch and each contributes its
    // own faces to the stored text.
    for (int i = 0; i < 150; ++i)
        builder.Add(boxes, BRepPrimAPI_MakeBox(gp_Pnt(i * 200.0, 0, 0), 100, 100, 100).Shape());
    return boxes;
}

TEST_F(EraseTest, LargeObjectsAreErasedInTheBackgroundAndGuardedByTheRevision)
{
    ruvo::Entity big = brep("big", manyBoxes());
    // Guards the premise of the test: if the stored text became shorter, the erase could run
    // directly and the background path would go untested.
    ASSERT_GT(big.geometryData.size(), 131072);
    setObjects({big, wt::box("other", 0, 500, 0)});
    const int faces = count("big", TopAbs_FACE);
    eraseOnce({{QStringLiteral("big"), 1, 1}}, false, "Delete selection");
    EXPECT_EQ(count("big", TopAbs_FACE), faces - 1);
    document->undo();
    viewport->syncDocument();

    // An edit that lands while the work runs makes the result stale.
    viewport->setSelection({{QStringLiteral("big"), 1, 1}});
    // A zero timer fires when the event loop next runs, which here is while the erase waits for
    // its background work. The edit therefore lands between the start of the work and its commit.
    QTimer::singleShot(0, [this] {
        document->transact(QStringLiteral("Elsewhere"), [](std::vector<ruvo::Entity>& entities) {
            // The object moved is "other", not the one being erased: any change to the document
            // makes the result stale, even one that does not touch its source.
            entities.back().position.x += 1.0;
        });
    });
    EXPECT_FALSE(run([&] { viewport->erase(false); }));
    EXPECT_EQ(lastMessage, QStringLiteral("Document changed during deletion"));
    // The face count and the last undo label together show that the stale result was dropped whole
    // and that the other edit was kept.
    EXPECT_EQ(count("big", TopAbs_FACE), faces);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Elsewhere"));
}

} // namespace
