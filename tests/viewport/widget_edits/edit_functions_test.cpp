// Mirror through the widget, and the references that follow objects merged
// into others when a commit joins touching geometry.
#include "tests/viewport/widget_edits/edits_test_support.h"

#include "model/document/dimension_anchors.h"

namespace {

using et::Vec3;

// Drives mirror and typed Push/Pull through the viewport and checks the resulting document, its
// undo step and the message of each refusal. Between these sits a test that needs no widget: it
// remaps object ids directly on a project and follows every reference to a merged object. The
// widget tests share one pattern, which is to load objects, select, keep a copy of the project,
// run the step, then compare.
class EditFunctionsTest : public et::EditsTest {};

TEST_F(EditFunctionsTest, MirrorFlipsTheSelectionAboutItsBoxCentre)
{
    // The joint box spans x 0 to 400, so the mirror plane lies at x = 200: "a" moves from 0–100 to
    // 300–400 and "b" from 300–400 to 0–100. The y extent of "b" must stay at 200, as only x is
    // flipped.
    setObjects({wt::box("a", 0, 0, 0), wt::box("b", 300, 0, 0, 100, 200, 100)});
    const ruvo::ProjectData before = document->data();
    const std::size_t steps = document->undoIndex();
    viewport->selectObjects({QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_TRUE(run([&] { viewport->mirrorSelection(0); })) << lastMessage.toStdString();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Mirror objects"));
    EXPECT_NEAR(bounds(*document->find(QStringLiteral("a"))).min.x, 300, 1e-6);
    EXPECT_NEAR(bounds(*document->find(QStringLiteral("b"))).min.x, 0, 1e-6);
    EXPECT_NEAR(bounds(*document->find(QStringLiteral("b"))).max.y, 200, 1e-6);
    expectOneUndoStep(before, steps, "mirror");
    // The undo check ends with a redo, so this copy holds the mirrored model, which is the state
    // the refusals below must preserve.
    const ruvo::ProjectData mirrored = document->data();

    struct Case {
        std::vector<ruvo::SelectionItem> items;
        int axis;
        const char* message;
    };
    // The cases are an empty selection, a whole object mixed with a face of another, and a valid
    // selection with an axis number out of range.
    const Case cases[] = {{{}, 0, "請先選取要反轉的物件或群組。"},
                          {{{QStringLiteral("a"), 0, 0}, {QStringLiteral("b"), 1, 2}}, 0, "請選取整件物件或群組再鏡像反轉。"},
                          {{{QStringLiteral("a"), 0, 0}}, 3, "Invalid mirror axis"}};
    for (const Case& c : cases) {
        viewport->setSelection(c.items);
        EXPECT_FALSE(run([&] { viewport->mirrorSelection(c.axis); }));
        EXPECT_EQ(lastMessage, QString::fromUtf8(c.message));
        EXPECT_TRUE(document->data() == mirrored);
    }
}

TEST(ObjectIdRemap, ReferencesFollowTheMergedObject)
{
    ruvo::ProjectData project;
    project.objects = {wt::box("a", 0, 0, 0), wt::box("b", 100, 0, 0)};
    // The remap needs the geometry from before the merge to place the old anchors, so the objects
    // are copied before the list is replaced.
    const std::vector<ruvo::Entity> before = project.objects;
    ruvo::ModelDimension dimension;
    dimension.id = QStringLiteral("d");
    dimension.anchors = {ruvo::makeDimensionAnchor(before, QStringLiteral("a"), {0, 0, 100}),
                         ruvo::makeDimensionAnchor(before, QStringLiteral("b"), {200, 0, 100})};
    project.dimensions = {dimension};
    ruvo::DrawingView view;
    view.id = QStringLiteral("v");
    view.sources = {QStringLiteral("a"), QStringLiteral("b")};
    view.excludedIds = {QStringLiteral("a")};
    // Both keys become "b", so their lists must be joined. "a:edge:1" turns into "b:edge:1", the
    // repeated "b:edge:2" is kept once, and "ab:3" stays as it is because its id merely starts
    // with the same letter.
    view.autoDimensions = {{QStringLiteral("a"), {QStringLiteral("a:edge:1"), QStringLiteral("b:edge:2")}},
                           {QStringLiteral("b"), {QStringLiteral("b:edge:2"), QStringLiteral("ab:3")}}};
    view.dimensionEdits = {{QStringLiteral("a:edge:1"), ruvo::DimensionPresentation{}}};
    view.notes = {ruvo::DrawingNote{QStringLiteral("n"), QStringLiteral("text"), QStringLiteral("a")}};
    view.generatedSignature = "signature";
    project.drawings = {view};
    // The first batch names both objects and must shrink to a single "b"; the batch holding "c"
    // shows that ids outside the map are left alone.
    project.visibility.hiddenBatches = {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c")}};
    project.visibility.isolated = {QStringLiteral("a")};

    // "a" was merged into "b": the joined solid spans both boxes.
    project.objects = {wt::box("b", 0, 0, 0, 200, 100, 100)};
    project.remapObjectIds(before, {{QStringLiteral("a"), QStringLiteral("b")}});

    const ruvo::DimensionAnchor& moved = project.dimensions.front().anchors.front();
    EXPECT_EQ(moved.objectId, QStringLiteral("b"));
    // Resolving against the joined solid shows that the anchor still finds the old corner of "a"
    // at x 0, z 100, beyond merely carrying the new id.
    const std::optional<Vec3> point = ruvo::resolveDimensionAnchor(project.objects, moved);
    ASSERT_TRUE(point);
    EXPECT_NEAR(point->x, 0, 1e-6);
    EXPECT_NEAR(point->z, 100, 1e-6);
    EXPECT_EQ(project.dimensions.front().anchors.back(), dimension.anchors.back()) << "unmapped anchors stay";
    const ruvo::DrawingView& after = project.drawings.front();
    EXPECT_EQ(after.sources, QList<QString>{QStringLiteral("b")});
    EXPECT_EQ(after.excludedIds, QList<QString>{QStringLiteral("b")});
    const QMap<QString, QList<QString>> expected{
        {QStringLiteral("b"), {QStringLiteral("b:edge:1"), QStringLiteral("b:edge:2"), QStringLiteral("ab:3")}}};
    EXPECT_EQ(after.autoDimensions, expected);
    EXPECT_EQ(after.dimensionEdits.keys(), QList<QString>{QStringLiteral("b:edge:1")});
    EXPECT_EQ(after.notes.front().objectId, QStringLiteral("b"));
    // The signature is emptied, so the view no longer claims to match geometry that has since
    // changed.
    EXPECT_TRUE(after.generatedSignature.isEmpty());
    EXPECT_EQ(project.visibility.hiddenBatches,
              (std::vector<QStringList>{{QStringLiteral("b")}, {QStringLiteral("c")}}));
    EXPECT_EQ(project.visibility.isolated, QStringList{QStringLiteral("b")});
}

} // namespace

namespace {

TEST_F(EditFunctionsTest, TypedPushPullSetsTheThicknessOfOneSelectedPrimitive)
{
    setObjects({wt::box("r", 0, 0, 0, 600, 400, 18)});
    viewport->selectObjects({QStringLiteral("r")});
    viewport->setTool(6);
    const ruvo::ProjectData before = document->data();
    const std::size_t steps = document->undoIndex();
    // With a whole object selected there is no face to give a direction, so the number is a total
    // thickness: zero, a negative value and a pair of values are all refused with one message.
    for (const char* typed : {"0", "-5", "10,20"}) {
        EXPECT_FALSE(run([&] { viewport->applyNumbers(QString::fromLatin1(typed)); })) << typed;
        EXPECT_EQ(lastMessage,
                  QStringLiteral("Pick a face for signed Push/Pull; total primitive thickness must be positive"))
            << typed;
        EXPECT_TRUE(document->data() == before) << typed;
    }
    type(QStringLiteral("250"));
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Push/Pull"));
    ruvo::Entity changed = *document->find(QStringLiteral("r"));
    EXPECT_EQ(changed.height, 250.0);
    // Putting back the old thickness and revision on the copy lets one comparison cover all other
    // compared fields; a side effect on any of them fails the test.
    changed.height = 18.0;
    changed.revision = before.objects.front().revision;
    EXPECT_TRUE(changed == before.objects.front()) << "only the thickness changes";
    expectOneUndoStep(before, steps, "typed push/pull");
}

} // namespace
