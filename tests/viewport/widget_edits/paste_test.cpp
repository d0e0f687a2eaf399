// Copy, paste placement and linear arrays through the real widget, checked on
// the document: each paste or array is one undo step with fresh ids.
#include "tests/viewport/widget_edits/edits_test_support.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "model/document/clipboard_selection.h"
#include "model/document/material_ids.h"
#include "model/document/project_document.h"
#include "model/records/render_material_json.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <QClipboard>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

namespace {

using et::Vec3;

// Used both to read back what a copy wrote and to offer hand-made bytes, so it has to be the type
// the widget looks for; under another type a paste is refused, as the plain text case below shows.
const QString format = QStringLiteral("application/x-solvane-selection");

using et::pngBytes;
using et::textureId;

// Replaces the whole clipboard with one entry, which lets a test offer contents that copySelection
// would not write.
void putOnClipboard(const QString& type, const QByteArray& bytes)
{
    auto* mime = new QMimeData;
    mime->setData(type, bytes);
    // The clipboard takes ownership of the mime object here, so it must not be deleted or reused
    // afterwards.
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

// Shared steps for the paste tests: fill the document, copy box "b", then look for what a paste
// added. Copies are recognised by name, because a paste keeps the name of its source but gives a
// new id.
class PasteTest : public et::EditsTest {
protected:
    // Box "b" painted with "wood" (which uses an embedded and a built-in
    // texture), and an unused material "stone" with a texture of its own.
    void setProject()
    {
        ruvo::ProjectData project;
        const QByteArray grain = pngBytes(Qt::darkYellow);
        const QByteArray speckle = pngBytes(Qt::gray);
        // Textures are stored under the id computed from their own bytes, so the albedo fields
        // below must use the same call to refer to them.
        project.renderTextures.insert(textureId(grain), grain);
        project.renderTextures.insert(textureId(speckle), speckle);
        ruvo::RenderMaterial wood;
        wood.name = QStringLiteral("Oak");
        wood.albedo = textureId(grain);
        // A built-in texture is named by its prefix and gets no entry in renderTextures, so a copy
        // of "wood" carries one embedded texture and not two.
        wood.normal = QStringLiteral("builtin:") + ruvo::builtinTextureNames().front();
        ruvo::RenderMaterial stone;
        stone.name = QStringLiteral("Stone");
        stone.albedo = textureId(speckle);
        project.renderMaterials.insert(QStringLiteral("wood"), wood);
        project.renderMaterials.insert(QStringLiteral("stone"), stone);
        ruvo::Entity b = wt::box("b", 0, 0, 0);
        b.renderMaterial = QStringLiteral("wood");
        project.objects = {b, wt::box("other", 0, 400, 0)};
        // The document is replaced directly, behind the widget's back, so the widget has to be
        // synced before anything is selected or clicked.
        document->reset(project);
        viewport->syncDocument();
        lookTop({300, 200, 0}, 2000);
    }
    // Needs an object with id "b" in the document. A failed ASSERT returns from this helper only,
    // so the calling test runs on and its own checks fail after it.
    void copyBox()
    {
        viewport->selectObjects({QStringLiteral("b")});
        ASSERT_TRUE(run([&] { viewport->copySelection(); })) << lastMessage.toStdString();
    }
    // The pointers refer to the elements of objects(), so they must be used before the document
    // changes again; the tests below read the bounds first and undo afterwards.
    std::vector<const ruvo::Entity*> pasted()
    {
        std::vector<const ruvo::Entity*> found;
        for (const ruvo::Entity& e : objects())
            if (e.name == QStringLiteral("b") && e.id != QStringLiteral("b"))
                found.push_back(&e);
        return found;
    }
};

// Follows a paste from preview to click. The copy hangs on its anchor, which for this box is the
// corner (0, 0, 0), so the lowest corner of the copy should land on the picked point.
TEST_F(PasteTest, ClickPlacesTheCopyAtThePickedPointAsOneUndoStep)
{
    setProject();
    copyBox();
    // Both are taken after the copy and before the paste, so the single step counted at the end
    // can only come from the paste.
    const ruvo::ProjectData before = document->data();
    const std::size_t steps = document->undoIndex();
    ASSERT_TRUE(run([&] { viewport->pasteFromClipboard(); })) << lastMessage.toStdString();
    EXPECT_TRUE(viewport->copyState->pastePlacement);
    EXPECT_EQ(viewport->toolState->tool, 9);
    EXPECT_EQ(lastMessage, QStringLiteral("Paste preview · click a snapped point to place · Enter accepts · Esc cancels"));
    EXPECT_EQ(document->undoIndex(), steps) << "the preview is not a step";

    // The copy lands on about x 600 to 700 and y 100 to 200, clear of "b" and of "other" at y 400,
    // so it stays a third object of its own.
    click(screen({600, 100, 0}));
    EXPECT_FALSE(viewport->copyState->pastePlacement);
    ASSERT_EQ(objects().size(), 3u);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Paste geometry"));
    const auto copies = pasted();
    ASSERT_EQ(copies.size(), 1u);
    const ruvo::Bounds box = bounds(*copies.front());
    // A click goes through screen pixels and snapping, hence the wide tolerance in x and y. Height
    // and size do not depend on the pixel hit and are held to 1e-6.
    EXPECT_NEAR(box.min.x, 600, 15);
    EXPECT_NEAR(box.min.y, 100, 15);
    EXPECT_NEAR(box.min.z, 0, 1e-6);
    EXPECT_NEAR(box.max.x - box.min.x, 100, 1e-6);
    EXPECT_EQ(viewport->selection.selectedIds(), QList<QString>{copies.front()->id});
    // The material came along under its content id.
    const QString content = copies.front()->renderMaterial;
    // The hash is computed from the earlier snapshot, where the material is still known only as
    // "wood". The copy refers to the hash even though "wood" exists in the same document.
    EXPECT_EQ(content, ruvo::renderMaterialHash(before.renderMaterials.value(QStringLiteral("wood"))));
    EXPECT_TRUE(document->data().renderMaterials.contains(content));
    expectOneUndoStep(before, steps, "paste");
}

// One typed number is a length along the line from the anchor to the cursor: with the cursor at
// (800, 0, 0), "150" gives (150, 0, 0). Three numbers are the offset itself, so "0,0,500" lifts
// the copy straight up although the cursor still points along X.
TEST_F(PasteTest, TypedValuesGiveTheDistanceTowardsTheCursorOrTheExactVector)
{
    setProject();
    copyBox();
    struct Case {
        const char* typed;
        Vec3 expectedMin;
    };
    // The cursor rests straight along +X of the anchor (0, 0, 0); the copies
    // stay clear of the source, so nothing joins them.
    const Case cases[] = {{"150", {150, 0, 0}}, {"0,0,500", {0, 0, 500}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(run([&] { viewport->pasteFromClipboard(); }));
        // The hover must come before typing, since a single number takes its direction from the
        // cursor.
        hover(screen({800, 0, 0}));
        type(QString::fromLatin1(c.typed));
        const auto copies = pasted();
        ASSERT_EQ(copies.size(), 1u) << c.typed;
        const ruvo::Bounds box = bounds(*copies.front());
        EXPECT_NEAR(box.min.x, c.expectedMin.x, 1e-6) << c.typed;
        EXPECT_NEAR(box.min.y, c.expectedMin.y, 1e-6) << c.typed;
        EXPECT_NEAR(box.min.z, c.expectedMin.z, 1e-6) << c.typed;
        // Removing the copy lets the next case expect exactly one again. The clipboard still holds
        // the box, so it is not copied a second time.
        document->undo();
        viewport->syncDocument();
    }
}

// Drawing locked to the work plane and looking level along it, open space
// gives the cursor no point. Typed values there place nothing, not even at the
// place an earlier point showed the copy; over the box's face the same values
// place it.
TEST_F(PasteTest, TypedValuesWithoutAPointUnderTheCursorPlaceNothing)
{
    setProject();
    copyBox();
    viewport->setFree3dDrawing(false);
    look(1, {300, 0, 200}, 1500);
    for (const bool overFace : {true, false}) {
        SCOPED_TRACE(overFace ? "over the face" : "in open space");
        const std::size_t steps = document->undoIndex();
        ASSERT_TRUE(run([&] { viewport->pasteFromClipboard(); })) << lastMessage.toStdString();
        // Both runs first rest on the middle of the box's face at y = 0, which makes the preview
        // valid. The open space run thus starts with an earlier point that must not be used once
        // the cursor has left it.
        hover(screen({50, 0, 50}));
        ASSERT_TRUE(viewport->transaction.previewValid) << lastMessage.toStdString();
        if (!overFace)
            hover(screen({300, 0, 500}));
        // Applying the numbers reports success in both runs, so only the document and the
        // placement state tell a placed copy from a refused one.
        ASSERT_TRUE(run([&] { viewport->applyNumbers(QStringLiteral("0,0,500")); })) << lastMessage.toStdString();
        if (!overFace) {
            EXPECT_EQ(document->undoIndex(), steps);
            EXPECT_TRUE(pasted().empty());
            // The preview stays open after the values placed nothing, so Escape has to end it
            // before the run is over.
            EXPECT_TRUE(viewport->copyState->pastePlacement);
            key(Qt::Key_Escape);
            continue;
        }
        const auto copies = pasted();
        ASSERT_EQ(copies.size(), 1u);
        const ruvo::Bounds box = bounds(*copies.front());
        EXPECT_NEAR(box.min.x, 0, 1e-6);
        EXPECT_NEAR(box.min.y, 0, 1e-6);
        EXPECT_NEAR(box.min.z, 500, 1e-6);
        document->undo();
        viewport->syncDocument();
    }
}

// Pastes twice from one copy. The objects must differ in id, while the material, stored under a
// hash of its content, is added only once.
TEST_F(PasteTest, TwoPastesGiveIndependentObjectsAndShareTheirMaterial)
{
    setProject();
    copyBox();
    // The clipboard holds the used material and its embedded texture only.
    const ruvo::ProjectData clip =
        ruvo::readProjectJson(QGuiApplication::clipboard()->mimeData()->data(format));
    // "stone" and its texture are in the document but not used by the box, so they must be missing
    // here.
    EXPECT_EQ(clip.renderMaterials.keys(), QList<QString>{QStringLiteral("wood")});
    EXPECT_EQ(clip.renderTextures.keys(), QList<QString>{clip.renderMaterials.first().albedo});
    EXPECT_NE(clip.projectId, document->data().projectId);

    // Each round starts a new paste from the same clipboard contents. Both vectors are measured
    // from the source's anchor, so the second copy lies at y 600 and not at 900.
    for (const char* typed : {"0,300,0", "0,600,0"}) {
        ASSERT_TRUE(run([&] { viewport->pasteFromClipboard(); }));
        type(QString::fromLatin1(typed));
    }
    const auto copies = pasted();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0]->id, copies[1]->id);
    EXPECT_EQ(copies[0]->renderMaterial, copies[1]->renderMaterial);
    // A new object starts at revision 1, whatever its source had reached.
    EXPECT_EQ(copies[0]->revision, 1u);
    // Two stored materials before, one shared content id added.
    EXPECT_EQ(document->data().renderMaterials.size(), 3);
    EXPECT_TRUE(document->data().renderTextures.contains(clip.renderMaterials.first().albedo));
}

// Covers geometry that arrives from a separate process instead of from this widget's own copy. The
// test is skipped where xclip cannot be found.
TEST_F(PasteTest, GeometryCopiedByAnotherProgramIsPasted)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "xclip is not installed";
    setProject();
    ruvo::ProjectData outside;
    ruvo::Entity shelf = wt::box("shelf", 1000, 1000, 0, 800, 300, 18);
    shelf.name = QStringLiteral("Shelf");
    outside.objects = {shelf};
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(ruvo::writeProjectJson(outside));
    // xclip reads the file by name in its own process, so buffered bytes must be written out
    // before it starts.
    file.flush();
    // xclip owns the clipboard until this process takes it back.
    QProcess xclip;
    // With -quiet xclip stays in the foreground, so this QProcess remains the one that serves the
    // clipboard and can be terminated later.
    xclip.start(QStringLiteral("xclip"),
                {"-quiet", "-selection", "clipboard", "-t", format, "-i", file.fileName()});
    ASSERT_TRUE(xclip.waitForStarted());
    QElapsedTimer wait;
    wait.start();
    // A change of clipboard owner reaches Qt through events, so they are processed while waiting.
    // After ten seconds the loop simply ends, and the paste attempt below decides the outcome.
    while (wait.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        if (mime && mime->hasFormat(format))
            break;
    }
    const std::size_t steps = document->undoIndex();
    const bool started = run([&] { viewport->pasteFromClipboard(); });
    // A zero vector leaves the shelf at its original coordinates, which is why the bounds below
    // are 1000 in x and 1000 + 300 = 1300 in y.
    if (started)
        type(QStringLiteral("0,0,0"));
    xclip.terminate();
    xclip.waitForFinished(2000);
    // Checked only after xclip has been stopped, because a failing ASSERT leaves the test at once.
    // xclip cannot be stopped earlier either, as it supplies the data while the paste runs.
    ASSERT_TRUE(started) << lastMessage.toStdString();
    EXPECT_EQ(document->undoIndex(), steps + 1);
    const ruvo::Entity* placed = named(QStringLiteral("Shelf"));
    ASSERT_TRUE(placed);
    EXPECT_NE(placed->id, QStringLiteral("shelf"));
    EXPECT_NEAR(bounds(*placed).min.x, 1000, 1e-6);
    EXPECT_NEAR(bounds(*placed).max.y, 1300, 1e-6);
}

// Each case must fail with a message and leave no placement, no active transaction, no changed
// data and no new undo step.
TEST_F(PasteTest, DamagedOrForeignClipboardDataIsRefusedAndNothingChanges)
{
    setProject();
    copyBox();
    const QByteArray good = QGuiApplication::clipboard()->mimeData()->data(format);
    // A well-formed project whose only object is hidden, so the refusal comes from visibility and
    // not from parsing.
    ruvo::ProjectData hiddenOnly;
    ruvo::Entity hidden = wt::box("h", 0, 0, 0);
    hidden.visible = false;
    hiddenOnly.objects = {hidden};
    struct Case {
        const char* what;
        QString type;
        QByteArray bytes;
        const char* message; // empty: the reader's own text
    };
    const Case cases[] = {
        {"plain text", QStringLiteral("text/plain"), "a box", "Clipboard has no varno geometry"},
        {"cut short", format, good.left(good.size() / 2), ""},
        {"not JSON", format, "\x89PNG\r\n", ""},
        {"empty project", format, ruvo::writeProjectJson(ruvo::ProjectData()), "No geometry to place"},
        {"nothing visible", format, ruvo::writeProjectJson(hiddenOnly), "Select visible geometry"},
    };
    const ruvo::ProjectData before = document->data();
    const std::size_t steps = document->undoIndex();
    for (const Case& c : cases) {
        viewport->setTool(1);
        putOnClipboard(c.type, c.bytes);
        // Cleared so that a message left by the previous case cannot pass for this one's.
        lastMessage.clear();
        EXPECT_FALSE(run([&] { viewport->pasteFromClipboard(); })) << c.what;
        EXPECT_FALSE(lastMessage.isEmpty()) << c.what;
        if (*c.message)
            EXPECT_EQ(lastMessage, QString::fromUtf8(c.message)) << c.what;
        EXPECT_FALSE(viewport->copyState->pastePlacement) << c.what;
        EXPECT_FALSE(viewport->transaction.active) << c.what;
        EXPECT_TRUE(document->data() == before) << c.what;
        EXPECT_EQ(document->undoIndex(), steps) << c.what;
    }
    // A refused empty project leaves the tool alone.
    putOnClipboard(format, ruvo::writeProjectJson(ruvo::ProjectData()));
    // Set after the clipboard is filled and right before the paste, so a switch to the placement
    // tool 9 would show in the last check.
    viewport->setTool(1);
    EXPECT_FALSE(run([&] { viewport->pasteFromClipboard(); }));
    EXPECT_EQ(viewport->toolState->tool, 1);
}

// Escape must also empty the list of objects held for the preview, not just end the placement
// mode.
TEST_F(PasteTest, EscapeDiscardsThePreview)
{
    setProject();
    copyBox();
    const ruvo::ProjectData before = document->data();
    ASSERT_TRUE(run([&] { viewport->pasteFromClipboard(); }));
    hover(screen({500, 0, 0}));
    key(Qt::Key_Escape);
    EXPECT_FALSE(viewport->copyState->pastePlacement);
    EXPECT_TRUE(viewport->copyState->pasteObjects.empty());
    EXPECT_TRUE(document->data() == before);
}

// The typed vector counts in world axes although the open group is moved and turned by 90 degrees.
// The corner must end at world (0, 500, 0), which is (500, 1000, 0) inside the group. Storing the
// world position unchanged as a local one would put the box at x 400 to 500 and y 0 to 100.
TEST_F(PasteTest, PasteIntoAnOpenGroupIsExpressedRelativeToIt)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = QStringLiteral("g");
    group.position = {1000, 0, 0};
    group.rotation = {0, 0, 90};
    ruvo::Entity inner = wt::box("inner", 0, 0, 0);
    inner.parentId = QStringLiteral("g");
    setObjects({group, inner, wt::box("b", 0, 0, 0)});
    lookTop({300, 200, 0}, 3000);
    copyBox();
    // The box is copied from the top level first and the group entered afterwards, so the copy has
    // to change its parent as well as its coordinates.
    viewport->enterGroup(QStringLiteral("g"));
    ASSERT_TRUE(run([&] { viewport->pasteFromClipboard(); }));
    type(QStringLiteral("0,500,0"));
    const auto copies = pasted();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies.front()->parentId, QStringLiteral("g"));
    const ruvo::Bounds box = bounds(*copies.front());
    EXPECT_NEAR(box.min.x, 0, 1e-6);
    EXPECT_NEAR(box.min.y, 500, 1e-6);
}

// A copy placed against the face of its source joins it, pasted as when
// moved: one object holding one solid of both volumes.
TEST_F(PasteTest, ACopyPlacedAgainstItsSourceJoinsItAsAMoveCopyDoes)
{
    // Both ways of copying run through the same final hover and typed distance, so they must give
    // the same joined result.
    for (const bool paste : {true, false}) {
        SCOPED_TRACE(paste ? "paste" : "move copy");
        setObjects({wt::box("b", 0, 0, 0)});
        // Far enough that the box's corner lies off the gizmo's rings: a press
        // there is Move's first click, not a grab.
        lookTop({100, 50, 0}, 2000);
        viewport->selectObjects({QStringLiteral("b")});
        if (paste) {
            copyBox();
            ASSERT_TRUE(run([&] { viewport->pasteFromClipboard(); })) << lastMessage.toStdString();
        } else {
            viewport->setTool(9);
            // A tap of Ctrl, press and release, is sent. Copy mode is checked after the release,
            // so it has to stay on without the key being held.
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent ctrl(type, Qt::Key_Control, type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier);
                QApplication::sendEvent(viewport.get(), &ctrl);
            }
            ASSERT_TRUE(viewport->transformState->copyMode);
            // The first click picks the box's corner as the base point, the same point a paste
            // uses as its anchor, so the remaining steps fit both runs.
            click(screen({0, 0, 0}));
            ASSERT_TRUE(viewport->transaction.active) << lastMessage.toStdString();
        }
        // Straight along +X of the anchor at the box's corner, against its face x = 100.
        hover(screen({800, 0, 0}));
        // A distance of 100 along +X puts the copy at x 100 to 200, so it shares the face x = 100
        // with its source.
        type(QStringLiteral("100"));
        ASSERT_EQ(objects().size(), 1u) << lastMessage.toStdString();
        const TopoDS_Shape shape = ruvo::entityWorldShape(worldPlaced(objects().front()));
        TopTools_IndexedMapOfShape solids;
        TopExp::MapShapes(shape, TopAbs_SOLID, solids);
        // The map holds each solid once, so a count of 1 means the two boxes were fused and not
        // merely grouped in one object.
        EXPECT_EQ(solids.Extent(), 1);
        GProp_GProps props;
        BRepGProp::VolumeProperties(shape, props);
        // Without a density the mass is the volume: two cubes of 100 give 2 × 1,000,000. An
        // overlap or a lost half would show up here.
        EXPECT_NEAR(props.Mass(), 2e6, 1e-3);
        const ruvo::Bounds box = bounds(objects().front());
        EXPECT_NEAR(box.min.x, 0, 1e-6);
        EXPECT_NEAR(box.max.x, 200, 1e-6);
    }
}

class LinearArrayTest : public et::EditsTest {};

// The count is the number of copies without the source: 3 copies spaced 600 apart add boxes at
// 600, 1200 and 1800, four objects in all. Afterwards the copies are selected and the source is
// not.
TEST_F(LinearArrayTest, CopiesAtEachMultipleOfTheSpacingAreSelected)
{
    setObjects({wt::box("b", 0, 0, 0)});
    const ruvo::ProjectData before = document->data();
    const std::size_t steps = document->undoIndex();
    viewport->selectObjects({QStringLiteral("b")});
    ASSERT_TRUE(run([&] { viewport->linearArray({600, 0, 0}, 3); })) << lastMessage.toStdString();
    ASSERT_EQ(objects().size(), 4u);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Linear copy array"));
    std::vector<double> xs;
    for (const ruvo::Entity& e : objects())
        xs.push_back(bounds(e).min.x);
    // Sorted so that the check does not depend on the order in which objects are stored.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<double>{0, 600, 1200, 1800}));
    EXPECT_EQ(viewport->selection.selectedIds().size(), 3);
    EXPECT_FALSE(viewport->selection.contains(QStringLiteral("b")));
    expectOneUndoStep(before, steps, "array");
}

// The counts 0 and 1001 lie just outside the allowed 1 to 1000. A spacing of 5e-8 is not exactly
// zero but is refused as if it were, so the zero check works with a tolerance.
TEST_F(LinearArrayTest, BadCountsSpacingsAndSelectionsAreRefused)
{
    setObjects({wt::box("b", 0, 0, 0)});
    const ruvo::ProjectData before = document->data();
    const char* range = "Array needs 1–1000 copies and a nonzero spacing vector";
    struct Case {
        Vec3 spacing;
        int count;
        bool select;
        const char* message;
    };
    const Case cases[] = {{{600, 0, 0}, 0, true, range},
                          {{600, 0, 0}, 1001, true, range},
                          {{0, 0, 0}, 3, true, range},
                          {{0, 0, 5e-8}, 3, true, range},
                          {{600, 0, 0}, 3, false, "Select geometry first"}};
    for (const Case& c : cases) {
        // Cleared in each round, otherwise the last case would still find "b" selected from the
        // one before.
        viewport->selection.items.clear();
        if (c.select)
            viewport->selectObjects({QStringLiteral("b")});
        EXPECT_FALSE(run([&] { viewport->linearArray(c.spacing, c.count); })) << c.count;
        EXPECT_EQ(lastMessage, QString::fromUtf8(c.message)) << c.count;
        EXPECT_TRUE(document->data() == before);
    }
}

// With one face selected instead of a whole object, the array makes new objects that hold just
// that face. They belong to the open group, and the box itself is not repeated.
TEST_F(LinearArrayTest, AFaceBecomesArrayGeometryInsideTheOpenGroup)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = QStringLiteral("g");
    ruvo::Entity b = wt::box("b", 0, 0, 0);
    b.parentId = QStringLiteral("g");
    setObjects({group, b});
    viewport->enterGroup(QStringLiteral("g"));
    viewport->setSelection({{QStringLiteral("b"), 1, 1}});
    ASSERT_TRUE(run([&] { viewport->linearArray({0, 0, 250}, 2); })) << lastMessage.toStdString();
    int made = 0;
    for (const ruvo::Entity& e : objects()) {
        // Skips the group and the source box, so only what the array made is counted.
        if (e.name != QStringLiteral("Array geometry"))
            continue;
        ++made;
        EXPECT_EQ(e.parentId, QStringLiteral("g"));
        EXPECT_EQ(ruvo::subShapeCount(ruvo::entityWorldShape(worldPlaced(e)), TopAbs_FACE), 1);
    }
    EXPECT_EQ(made, 2);
}

// What the copy writer puts on the clipboard for mixed selections.
class CopyTest : public et::EditsTest {};

// The second number of an item is 0 for a whole object, 1 for a face and 2 for an element without
// faces. "child" is already covered by its group and face 3 by the whole box, so neither may
// appear twice. Three single elements remain: one face of "painted" and two elements of "edged".
TEST_F(CopyTest, RootsConnectedPartsAndSingleElementsAreCopiedOnce)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = QStringLiteral("g");
    group.name = QStringLiteral("g");
    group.position = {0, 0, 500};
    ruvo::Entity child = wt::box("child", 0, 0, 0);
    child.parentId = QStringLiteral("g");
    ruvo::Entity painted = wt::box("painted", 300, 0, 0);
    // The key 2 is the same face number that the selection picks on "painted", so the copied face
    // has a colour different from its object's.
    painted.faceColors.insert(2, QColor(10, 200, 30));
    setObjects({group, child, wt::box("whole", 600, 0, 0), painted, wt::box("edged", 900, 0, 0)});
    ruvo::SelectionManager selection;
    selection.items = {{QStringLiteral("g"), 0, 0},       {QStringLiteral("child"), 0, 0},
                       {QStringLiteral("whole"), 0, 0},   {QStringLiteral("whole"), 1, 3},
                       {QStringLiteral("painted"), 1, 2}, {QStringLiteral("edged"), 2, 1},
                       {QStringLiteral("edged"), 2, 2}};
    const ruvo::ProjectData clip = ruvo::clipboardProject(document->data(), selection);
    QStringList names;
    for (const ruvo::Entity& e : clip.objects)
        names.append(e.name);
    // Group with its child once, the whole box once, then one entity per element.
    EXPECT_EQ(names, (QStringList{"g", "child", "whole", "Copied geometry", "Copied geometry", "Copied geometry"}))
        << names.join(',').toStdString();
    EXPECT_TRUE(clip.objects[0].parentId.isEmpty());
    // The group keeps its own position, so its child needs no change and still points to it by the
    // old id.
    EXPECT_NEAR(clip.objects[0].position.z, 500, 1e-9);
    EXPECT_EQ(clip.objects[1].parentId, QStringLiteral("g"));
    EXPECT_EQ(clip.objects[3].color, QColor(10, 200, 30)) << "the face's own colour";
    EXPECT_EQ(ruvo::subShapeCount(ruvo::entityWorldShape(clip.objects[3]), TopAbs_FACE), 1);
    // This element comes from "edged". The colour of "painted" serves for comparison because only
    // one of its faces was coloured, leaving the object's own colour as a plain box has it.
    EXPECT_EQ(clip.objects[4].color, painted.color);
    EXPECT_EQ(ruvo::subShapeCount(ruvo::entityWorldShape(clip.objects[4]), TopAbs_FACE), 0);
}

} // namespace

namespace {

// What a paste inserts, without the view: material ids, known definitions, links.
TEST(PastePreparation, MaterialsDefinitionsAndLinksOfThePastedProject)
{
    ruvo::ProjectData clip;
    ruvo::RenderMaterial oak;
    oak.name = QStringLiteral("Oak");
    clip.renderMaterials.insert(QStringLiteral("m"), oak);
    ruvo::Entity kept = wt::box("kept", 0, 0, 0);
    kept.renderMaterial = QStringLiteral("m");
    // "ghost" has no entry in renderMaterials, so this face reference and the one on "lost" both
    // point nowhere.
    kept.renderFaceMaterials = {{2, QStringLiteral("ghost")}};
    ruvo::Entity lost = wt::box("lost", 300, 0, 0);
    lost.renderMaterial = QStringLiteral("ghost");
    lost.locked = true;
    lost.revision = 9;
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = QStringLiteral("g");
    group.componentId = QStringLiteral("def");
    ruvo::Entity member = wt::box("member", 0, 500, 0);
    member.parentId = QStringLiteral("g");
    member.memberId = QStringLiteral("m1");
    clip.objects = {kept, lost, group, member};
    clip.definitions = {ruvo::ComponentDefinition{QStringLiteral("def"), QStringLiteral("Shelf"), {}},
                        ruvo::ComponentDefinition{QStringLiteral("new"), QStringLiteral("Door"), {}}};

    const ruvo::PasteSet paste = ruvo::preparePaste(clip, {}, QString());
    ASSERT_EQ(paste.objects.size(), 4u);
    const QString content = ruvo::renderMaterialHash(oak);
    EXPECT_EQ(paste.objects[0].renderMaterial, content);
    // Looking up a missing key yields an empty string, so this holds whether the entry was removed
    // or only emptied.
    EXPECT_TRUE(paste.objects[0].renderFaceMaterials.value(2).isEmpty()) << "an unknown id is dropped";
    EXPECT_TRUE(paste.objects[1].renderMaterial.isEmpty());
    EXPECT_FALSE(paste.objects[1].locked);
    EXPECT_EQ(paste.objects[1].revision, 1u);
    EXPECT_EQ(paste.materials.keys(), QList<QString>{content});
    // Fresh ids, the member still under its (renamed) group and its link kept.
    QSet<QString> ids;
    for (const ruvo::Entity& e : paste.objects)
        ids.insert(e.id);
    // A set drops duplicates, so four entries for four objects prove that the ids differ.
    EXPECT_EQ(ids.size(), 4);
    EXPECT_FALSE(ids.contains(QStringLiteral("kept")));
    // The parent id must be renamed together with the group's own id, or the member would point to
    // a group that is not in the pasted set.
    EXPECT_EQ(paste.objects[3].parentId, paste.objects[2].id);
    EXPECT_EQ(paste.objects[3].memberId, QStringLiteral("m1"));
    EXPECT_EQ(paste.objects[2].componentId, QStringLiteral("def"));
    // The member is left out because its parent is pasted too; roots lists only objects without a
    // parent in the set.
    EXPECT_EQ(paste.roots, (QList<QString>{paste.objects[0].id, paste.objects[1].id, paste.objects[2].id}));
    // The anchor is the lowest corner of everything pasted. The boxes span x 0 to 400 and y 0 to
    // 600, so a centre would have given 200 and 300.
    EXPECT_EQ(paste.anchor.x, 0.0);
    EXPECT_EQ(paste.anchor.y, 0.0);

    ruvo::ProjectData target;
    target.definitions = {ruvo::ComponentDefinition{QStringLiteral("def"), QStringLiteral("Mine"), {}}};
    ruvo::mergePasteResources(target, paste.materials, paste.textures, paste.definitions);
    // "def" was there already and only "new" is added, which makes two and not three.
    ASSERT_EQ(target.definitions.size(), 2u);
    EXPECT_EQ(target.definitions[0].name, QStringLiteral("Mine")) << "a known definition is not replaced";
    EXPECT_EQ(target.definitions[1].id, QStringLiteral("new"));
    EXPECT_TRUE(target.renderMaterials.contains(content));

    // Typed values: three are the vector, one a length along the offset.
    const Vec3 along = ruvo::pasteOffset({0, 30, 40}, {100});
    // The offset (0, 30, 40) is 50 long, so a typed 100 doubles it to (0, 60, 80).
    EXPECT_NEAR(along.y, 60, 1e-12);
    EXPECT_NEAR(along.z, 80, 1e-12);
    // A zero offset has no direction to follow, so the length is laid along +X instead of dividing
    // by zero.
    EXPECT_EQ(ruvo::pasteOffset({0, 0, 0}, {5}).x, 5.0);
    EXPECT_EQ(ruvo::pasteOffset({1, 2, 3}, {7, 8, 9}).y, 8.0);
}

} // namespace

namespace {

// The largest count that the range allows. Boxes 10 wide at a spacing of 20 leave gaps of 10, so
// none of them touch, and the source makes 1001 objects.
TEST_F(LinearArrayTest, AThousandCopiesAreAccepted)
{
    setObjects({wt::box("b", 0, 0, 0, 10, 10, 10)});
    viewport->selectObjects({QStringLiteral("b")});
    ASSERT_TRUE(run([&] { viewport->linearArray({20, 0, 0}, 1000); })) << lastMessage.toStdString();
    EXPECT_EQ(objects().size(), 1001u);
    // The last stored object is the farthest copy, at 1000 × 20 = 20000, so copies are added in
    // order of distance.
    EXPECT_NEAR(bounds(objects().back()).min.x, 20000, 1e-6);
}

} // namespace
