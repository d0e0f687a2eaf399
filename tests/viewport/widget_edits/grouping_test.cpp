// Grouping, components and duplicate of selections that mix whole objects with
// faces and edges of other objects: the selected sub-geometry becomes objects
// of its own, so the result holds exactly what was selected.
#include "tests/viewport/widget_edits/edits_test_support.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/subshape_lookup.h"
#include "viewport/widget/viewport_grouping.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS.hxx>

namespace {

using et::Vec3;

// Runs grouping, component, duplicate and furniture commands on selections that mix whole objects
// with faces and edges, then inspects the parents, names and shapes in the document. A selected
// face or edge is first turned into an object of its own, and the new container then takes that
// piece, while whole objects keep their ids and only change parent. The edit context matters
// throughout, since it decides which objects a command accepts. After a successful command the
// result is found through the viewport's selection, because new objects get ids the tests cannot
// know beforehand.
class GroupingTest : public et::EditsTest {
protected:
    // The face of the box whose outward normal is +z (the top).
    int topFace(const ruvo::Entity& box)
    {
        const TopoDS_Shape shape = worldShape(box);
        const int count = ruvo::subShapeCount(shape, TopAbs_FACE);
        for (int i = 1; i <= count; ++i) {
            // Works for a box standing on z = 0 with a height of 100: only the top lies wholly
            // above 99, while the side faces reach down to 0.
            const ruvo::Bounds b = ruvo::shapeBounds(ruvo::subShape(shape, TopAbs_FACE, i));
            if (b.min.z > 99.0)
                return i;
        }
        // Face numbers start at 1, so 0 means that no face qualified.
        return 0;
    }
    double area(const TopoDS_Shape& shape)
    {
        GProp_GProps props;
        BRepGProp::SurfaceProperties(shape, props);
        // For surface properties the "mass" that OpenCASCADE computes is the area.
        return props.Mass();
    }
};

TEST_F(GroupingTest, GroupingAFaceCutsItOutOfItsBox)
{
    ruvo::Entity box = wt::box("box", 0, 0, 0, 100, 100, 100, QColor(10, 120, 200));
    box.layer = QStringLiteral("CARCASE");
    box.phase = QStringLiteral("Existing");
    setObjects({box});
    // The box has to be loaded once before its top face can be numbered. The colour is then keyed
    // by that number and the box loaded a second time.
    const int top = topFace(objects().front());
    ASSERT_GT(top, 0);
    box.faceColors = {{top, QColor(255, 0, 0)}}; // a painted top follows the face into its new object
    setObjects({box});
    const ruvo::ProjectData before = document->data();
    // Selects the face alone, not the box, which is what makes the grouping cut the box apart.
    viewport->selectFace(QStringLiteral("box"), top);

    ASSERT_TRUE(run([&] { viewport->groupSelection(); })) << lastMessage.toStdString();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Group"));
    const ruvo::Entity* group = document->find(viewport->selectedId());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->kind, ruvo::EntityKind::Group);
    // The box keeps the other five faces, outside the group.
    const ruvo::Entity* rest = document->find(QStringLiteral("box"));
    ASSERT_TRUE(rest);
    EXPECT_TRUE(rest->parentId.isEmpty());
    EXPECT_EQ(ruvo::subShapeCount(worldShape(*rest), TopAbs_FACE), 5);
    // Five remaining sides of 100 x 100 give 50,000; a larger area would mean that the top had
    // been copied instead of moved.
    EXPECT_NEAR(area(worldShape(*rest)), 5 * 100.0 * 100.0, 1e-6);
    // The group holds only the new face object, with the box's look.
    std::vector<const ruvo::Entity*> members;
    for (const ruvo::Entity& e : objects())
        if (e.parentId == group->id)
            members.push_back(&e);
    ASSERT_EQ(members.size(), 1u);
    const ruvo::Entity& face = *members.front();
    EXPECT_EQ(face.name, QStringLiteral("box"));
    EXPECT_EQ(face.color, QColor(10, 120, 200));
    EXPECT_EQ(face.layer, QStringLiteral("CARCASE"));
    EXPECT_EQ(face.phase, QStringLiteral("Existing"));
    const TopoDS_Shape faceShape = worldShape(face);
    EXPECT_EQ(ruvo::subShapeCount(faceShape, TopAbs_FACE), 1);
    EXPECT_NEAR(ruvo::shapeBounds(faceShape).min.z, 100.0, 1e-9);
    // Colours are keyed by face number, so the entry must move from the number the top had in the
    // box to 1, its number in the single-face object.
    EXPECT_EQ(face.faceColors, (QMap<int, QColor>{{1, QColor(255, 0, 0)}}));
    // The 0 relies on the undo index being 0 after setObjects, which makes the grouping the first
    // step.
    expectOneUndoStep(before, 0, "group a face");
}

TEST_F(GroupingTest, AnObjectWithNothingLeftIsReplacedByItsPiece)
{
    // A single edge is the whole of this object, so cutting it out leaves no remainder.
    ruvo::Entity line = ruvo::makeBrepEntity(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0)).Edge(),
                                             QStringLiteral("line"), QString(), {});
    line.id = QStringLiteral("line");
    setObjects({line, wt::box("b", 300, 0, 0)});
    viewport->setSelection({{QStringLiteral("line"), 2, 1}, {QStringLiteral("b"), 0, 0}});
    ASSERT_TRUE(run([&] { viewport->makeComponentOfSelection(); })) << lastMessage.toStdString();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Make component"));
    // The old id must disappear, as otherwise an object without geometry would stay in the
    // document.
    EXPECT_FALSE(document->find(QStringLiteral("line")));
    const ruvo::Entity* instance = document->find(viewport->selectedId());
    ASSERT_TRUE(instance);
    EXPECT_FALSE(instance->componentId.isEmpty());
    EXPECT_EQ(document->find(QStringLiteral("b"))->parentId, instance->id);
    int edges = 0;
    // The piece has a new id but keeps the source's name, so it is found by name among the
    // children of the instance. The total of one edge shows that it was moved in exactly once.
    for (const ruvo::Entity& e : objects())
        if (e.parentId == instance->id && e.name == QStringLiteral("line"))
            edges += ruvo::subShapeCount(worldShape(e), TopAbs_EDGE);
    EXPECT_EQ(edges, 1);
}

TEST_F(GroupingTest, WholeObjectsInOneGroupAreGroupedThereButMixedLevelsAreRefused)
{
    ruvo::Entity outer(ruvo::EntityKind::Group);
    outer.id = QStringLiteral("outer");
    ruvo::Entity a = wt::box("a", 0, 0, 0);
    ruvo::Entity b = wt::box("b", 200, 0, 0);
    // Both boxes sit inside "outer" while "c" stays at the top level, which gives the two levels
    // that the refusal below needs.
    a.parentId = b.parentId = outer.id;
    ruvo::Entity c = wt::box("c", 400, 0, 0);
    setObjects({outer, a, b, c});

    // Top level is the context, yet the two boxes are grouped inside "outer".
    viewport->setSelection({{QStringLiteral("a"), 0, 0}, {QStringLiteral("b"), 0, 0}});
    ASSERT_TRUE(run([&] { viewport->groupSelection(); })) << lastMessage.toStdString();
    const ruvo::Entity* group = document->find(viewport->selectedId());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->parentId, QStringLiteral("outer"));
    // The edit context follows the new group into its parent, so that the selected group is at the
    // level being edited.
    EXPECT_EQ(viewport->selection.editContext, QStringLiteral("outer"));
    EXPECT_EQ(document->find(QStringLiteral("a"))->parentId, group->id);
    document->undo();
    viewport->syncDocument();
    // The context is cleared by hand so that the next case starts at the top level again; left on
    // "outer", it would put the selection in a different setting.
    viewport->selection.editContext.clear();

    // A face of "c" beside a whole object of the nested group: refused, nothing changed.
    const ruvo::ProjectData before = document->data();
    const std::size_t steps = document->undoIndex();
    // "c" belongs to the current context but "a" lies a level deeper, so no single parent could
    // hold both.
    viewport->setSelection({{QStringLiteral("c"), 1, 1}, {QStringLiteral("a"), 0, 0}});
    EXPECT_FALSE(run([&] { viewport->groupSelection(); }));
    EXPECT_EQ(lastMessage,
              QStringLiteral("請在目前群組內選取未鎖定的幾何。 / Select unlocked geometry in the current edit context"));
    EXPECT_TRUE(document->data() == before);
    EXPECT_EQ(document->undoIndex(), steps);
    viewport->setSelection({});
    EXPECT_FALSE(run([&] { viewport->groupSelection(); }));
    EXPECT_EQ(lastMessage, QStringLiteral("請先選取要建立群組／元件的幾何。 / Select geometry first"));
}

TEST_F(GroupingTest, DuplicateCopiesSubGeometryFirstThenWholeObjects)
{
    ruvo::Entity line = ruvo::makeBrepEntity(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 500, 0), gp_Pnt(100, 500, 0)).Edge(),
                                             QStringLiteral("line"), QString(), {});
    line.id = QStringLiteral("line");
    setObjects({wt::box("a", 0, 0, 0), wt::box("b", 300, 0, 0), line});
    const ruvo::ProjectData before = document->data();
    // The whole box is selected first on purpose: the expected copies below come in another order,
    // which shows that the order depends on the sort of item and not on the clicks.
    viewport->setSelection({{QStringLiteral("b"), 0, 0}, {QStringLiteral("a"), 1, 1}, {QStringLiteral("a"), 1, 2},
                            {QStringLiteral("line"), 2, 1}});
    ASSERT_TRUE(run([&] { viewport->duplicateSelection(); })) << lastMessage.toStdString();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Duplicate geometry"));
    // Duplicating switches to the Move tool with the copies selected, so they can be placed
    // straight away.
    EXPECT_EQ(viewport->toolState->tool, 9);
    const QList<QString> copies = viewport->selection.selectedIds();
    // Stops the test unless there are four copies, because the loop and the checks after it index
    // the list directly.
    ASSERT_EQ(copies.size(), 4);
    // A selected part that stands on its own is copied whole, before the single pieces.
    const QString names[] = {"Connected geometry copy", "Geometry copy", "Geometry copy", "b copy"};
    for (int i = 0; i < 4; ++i) {
        const ruvo::Entity* copy = document->find(copies[i]);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->name, names[i]);
        EXPECT_TRUE(copy->parentId.isEmpty());
    }
    EXPECT_EQ(ruvo::subShapeCount(worldShape(*document->find(copies[0])), TopAbs_EDGE), 1);
    EXPECT_EQ(ruvo::subShapeCount(worldShape(*document->find(copies[1])), TopAbs_FACE), 1);
    // The sources are unchanged.
    EXPECT_TRUE(*document->find(QStringLiteral("a")) == *ruvo::findEntity(before.objects, QStringLiteral("a")));
    expectOneUndoStep(before, 0, "duplicate mixed selection");
}

TEST_F(GroupingTest, DeleteSubShapesSkipsShapesItDoesNotHold)
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(100, 100, 100).Shape();
    const TopoDS_Shape other = BRepPrimAPI_MakeBox(gp_Pnt(500, 0, 0), 100, 100, 100).Shape();
    TopoDS_Shape shape = box;
    // The edge belongs to the other cube, so nothing matches. IsSame compares the underlying shape
    // and its location, which proves that the cube was not even rebuilt.
    ruvo::deleteSubShapes(shape, {ruvo::subShape(other, TopAbs_EDGE, 1)}, TopAbs_EDGE);
    EXPECT_TRUE(shape.IsSame(box));
    // A corner of the cube itself does match, so the variable now refers to a new shape while the
    // original stays available for comparison.
    ruvo::deleteSubShapes(shape, {ruvo::subShape(box, TopAbs_VERTEX, 1)}, TopAbs_VERTEX);
    EXPECT_FALSE(shape.IsSame(box));
    EXPECT_LT(ruvo::subShapeCount(shape, TopAbs_FACE), 6); // the faces at the corner went with it
}

TEST_F(GroupingTest, FurnitureAssembliesFromGroupsObjectsAndFaces)
{
    ruvo::Entity cabinet(ruvo::EntityKind::Group);
    cabinet.id = QStringLiteral("cabinet");
    ruvo::Entity door = wt::box("door", 0, 0, 0);
    // The door is inside the cabinet from the start, so it can later stand for a member of an
    // assembly that is selected in place of the assembly itself.
    door.parentId = cabinet.id;
    setObjects({cabinet, door, wt::box("solid", 300, 0, 0), wt::box("other", 600, 0, 0)});
    const std::size_t steps = document->undoIndex();

    // A single group carries the mark itself under the trimmed name.
    viewport->selectObject(QStringLiteral("cabinet"));
    ASSERT_TRUE(run([&] { viewport->makeFurniture(QStringLiteral("  Base cabinet  ")); })) << lastMessage.toStdString();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Create furniture assembly"));
    // The group keeps its id, so it was marked in place and not wrapped in a second group.
    EXPECT_EQ(viewport->selectedId(), QStringLiteral("cabinet"));
    EXPECT_TRUE(document->find(QStringLiteral("cabinet"))->furniture);
    EXPECT_EQ(document->find(QStringLiteral("cabinet"))->name, QStringLiteral("Base cabinet"));

    // A single solid is wrapped in a new group; a face is cut out into one first.
    viewport->selectObject(QStringLiteral("solid"));
    // A name of 160 characters is the longest accepted; the refusals below use 161 to test the
    // other side of the limit.
    ASSERT_TRUE(run([&] { viewport->makeFurniture(QString(160, QLatin1Char('n'))); })) << lastMessage.toStdString();
    const ruvo::Entity* wrapped = document->find(viewport->selectedId());
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->kind, ruvo::EntityKind::Group);
    EXPECT_EQ(document->find(QStringLiteral("solid"))->parentId, wrapped->id);
    // Only one face is selected, so the new assembly holds that cut-out piece and the box stays at
    // the top level without it.
    viewport->selectFace(QStringLiteral("other"), 1);
    ASSERT_TRUE(run([&] { viewport->makeFurniture(QStringLiteral("Panel")); })) << lastMessage.toStdString();
    const ruvo::Entity* panel = document->find(viewport->selectedId());
    ASSERT_TRUE(panel && panel->furniture);
    EXPECT_TRUE(document->find(QStringLiteral("other"))->parentId.isEmpty()); // the rest of the box stays out
    // Each of the three calls adds one undo step, even the last one, which both cuts the face out
    // and wraps it.
    EXPECT_EQ(document->undoIndex(), steps + 3);

    // Refusals leave everything as it was.
    const ruvo::ProjectData before = document->data();
    // In order: nothing selected, a name that is blank once trimmed, a name one character too
    // long, an object below the current edit level, and a selection that already contains an
    // assembly.
    const struct {
        std::vector<ruvo::SelectionItem> items;
        QString name;
        const char* message;
    } refused[] = {
        {{}, QStringLiteral("x"), "請先選取組成一件傢俬的群組／物件。"},
        {{{QStringLiteral("other"), 0, 0}}, QStringLiteral("   "), "傢俬名稱須為 1–160 個字元。"},
        {{{QStringLiteral("other"), 0, 0}}, QString(161, QLatin1Char('n')), "傢俬名稱須為 1–160 個字元。"},
        {{{QStringLiteral("door"), 0, 0}}, QStringLiteral("x"), "請在同一編輯層選取未鎖定的群組／物件。"},
        {{{QStringLiteral("cabinet"), 0, 0}, {QStringLiteral("other"), 0, 0}}, QStringLiteral("x"),
         "選取已包含獨立傢俬；請先取消其傢俬標記再合併。"},
    };
    for (const auto& c : refused) {
        viewport->setSelection(c.items);
        EXPECT_FALSE(run([&] { viewport->makeFurniture(c.name); })) << c.message;
        EXPECT_EQ(lastMessage, QString::fromUtf8(c.message));
        EXPECT_TRUE(document->data() == before) << c.message;
    }
    // The door is now at the level being edited, so the selection itself is valid. The refusal
    // comes from the context lying inside an assembly, which would nest one in another.
    viewport->selection.editContext = QStringLiteral("cabinet");
    viewport->setSelection({{QStringLiteral("door"), 0, 0}});
    EXPECT_FALSE(run([&] { viewport->makeFurniture(QStringLiteral("x")); }));
    EXPECT_EQ(lastMessage, QStringLiteral("目前已在一件傢俬內；請退出群組後設定整件傢俬。"));
    viewport->selection.editContext.clear();

    // Removing: nothing to remove, then a locked second assembly stops both.
    viewport->setSelection({{QStringLiteral("other"), 0, 0}});
    EXPECT_FALSE(run([&] { viewport->clearFurniture(); }));
    EXPECT_EQ(lastMessage, QStringLiteral("請先選取傢俬組件。"));
    document->transact(QStringLiteral("Lock"), [&](std::vector<ruvo::Entity>& entities) {
        ruvo::findEntity(entities, wrapped->id)->locked = true;
    });
    const ruvo::ProjectData locked = document->data();
    // Neither selected object carries the mark; the assemblies are found through the groups that
    // hold them. Comparing the whole document shows that the unlocked cabinet was not changed
    // ahead of the refusal.
    viewport->setSelection({{QStringLiteral("door"), 0, 0}, {QStringLiteral("solid"), 0, 0}});
    EXPECT_FALSE(run([&] { viewport->clearFurniture(); }));
    EXPECT_EQ(lastMessage, QStringLiteral("傢俬已鎖定，請先解鎖。"));
    EXPECT_TRUE(document->data() == locked);
    // With the locked assembly left out of the selection, the same command succeeds for the
    // cabinet, reached again through its door.
    viewport->setSelection({{QStringLiteral("door"), 0, 0}});
    ASSERT_TRUE(run([&] { viewport->clearFurniture(); })) << lastMessage.toStdString();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Remove furniture designation"));
    EXPECT_FALSE(document->find(QStringLiteral("cabinet"))->furniture);
    EXPECT_EQ(viewport->selectedId(), QStringLiteral("door")); // the selection stays
}

} // namespace
