// The window right after a refresh that updated only what changed: an edit in
// the properties panel, its undo, an edit inside an open group and one in a
// component instance each show at once in the outliner row, the properties
// values, the displayed object, the hover pick, Tab's candidates and snapping;
// so do a hidden layer, a redo after two undos and another project opened;
// the inspector's text and the selection follow a group, an erase and their undo.
#include "tests/app/shell/shown_window_support.h"

#include "drawings/workspace/drawing_workspace.h"
#include "model/document/components.h"
#include "model/document/project_file.h"
#include "model/records/groups.h"
#include "model/records/render_settings.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

namespace {

using shell_test::ShownWindowTest;

// Works the window through its widgets, with row clicks, typed fields and shortcuts, and reads
// results mainly from what each part shows instead of from the document. A check that directly
// follows an action tests that the refresh has already reached that part.
class RefreshChangesTest : public ShownWindowTest {
protected:
    // The project seen from the top, 1600 mm across around (400, 0).
    ruvo::MainWindow& showTop(std::vector<ruvo::Entity> objects)
    {
        ruvo::MainWindow& main = shown(std::move(objects));
        // Screen positions depend on the window size, so the size is set before the camera; the
        // tests then turn world points into mouse positions.
        main.resize(1200, 800);
        look(*main.viewport, 0, {400, 0, 0}, 2500);
        return main;
    }

    static QString rowText(ruvo::MainWindow& main, const QString& id)
    {
        auto* tree = main.findChild<QTreeWidget*>(QStringLiteral("outliner"));
        // The iterator goes through nested rows too, so objects inside groups are found. The id
        // sits in the first column's user data, and a missing row gives a text of its own that
        // tests can compare with.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == id)
                return (*it)->text(0);
        return QStringLiteral("(no row)");
    }

    // A click on the object's outliner row: the whole object selected.
    static void selectRow(ruvo::MainWindow& main, const QString& id)
    {
        auto* tree = main.findChild<QTreeWidget*>(QStringLiteral("outliner"));
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == id) {
                // visualItemRect is in the tree viewport's coordinates, so a row scrolled out of
                // sight would put the click outside the widget.
                tree->scrollToItem(*it);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(*it).center());
                return;
            }
        // This marks the test as failed but does not stop it, so it is worth asserting the
        // selected id after the call.
        ADD_FAILURE() << "no row " << id.toStdString();
    }

    // False stands for an unselected row and for a missing one alike.
    static bool rowSelected(ruvo::MainWindow& main, const QString& id)
    {
        auto* tree = main.findChild<QTreeWidget*>(QStringLiteral("outliner"));
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == id)
                return (*it)->isSelected();
        return false;
    }

    // The x extent of the displayed object.
    static std::pair<double, double> shownX(ruvo::MainWindow& main, const QString& id)
    {
        // A result of (0, 0) means that no displayed object with topology has this id. The maximum
        // tells that apart from a box that starts at x = 0.
        for (const ruvo::DisplayObject& object : main.viewport->sceneRenderer.objects)
            if (object.id == id && object.topology)
                return {object.topology->bounds.min.x, object.topology->bounds.max.x};
        return {0.0, 0.0};
    }

    static QPointF screen(ruvo::MainWindow& main, const ruvo::Vec3& world)
    {
        return main.viewport->projectToScreen(world);
    }

    // The hover pick under a world point, then the pick Tab steps to.
    std::pair<QString, QString> hoverAndTab(ruvo::MainWindow& main, const ruvo::Vec3& world)
    {
        ruvo::Viewport& view = *main.viewport;
        // Moving in from 40 pixels away makes the second move a real change of position, so the
        // pick is made anew and is not one left from before the edit.
        mouse(view, QEvent::MouseMove, screen(main, world) + QPointF(40, 40), Qt::NoButton, Qt::NoButton);
        mouse(view, QEvent::MouseMove, screen(main, world), Qt::NoButton, Qt::NoButton);
        // Copied now because Tab changes the same hoverPick. The id is empty when nothing lies
        // under the point.
        const QString hovered = view.inputState->hoverPick.id;
        key(view, Qt::Key_Tab);
        return {hovered, view.inputState->hoverPick.id};
    }

    // Where the Line tool's cursor snaps near a world point.
    std::optional<ruvo::Vec3> snapNear(ruvo::MainWindow& main, const ruvo::Vec3& world)
    {
        ruvo::Viewport& view = *main.viewport;
        main.activateTool(1);
        // The cursor stops 3 and 2 pixels beside the point, so an exact match with a corner has to
        // come from snapping.
        mouse(view, QEvent::MouseMove, screen(main, world) + QPointF(3, -2), Qt::NoButton, Qt::NoButton);
        const std::optional<ruvo::Vec3> point = view.previewState->currentPoint;
        main.activateTool(0);
        return point;
    }

    // Types into a properties field as a user does: select all, the text, Enter.
    static void typeInto(ruvo::MainWindow& main, const char* field, const QString& text)
    {
        QWidget* widget = main.findChild<QWidget*>(QString::fromLatin1(field));
        ASSERT_TRUE(widget) << field;
        widget->setFocus();
        auto* line = qobject_cast<QLineEdit*>(widget);
        // A field is either a line edit itself or a widget with one inside, such as a spin box;
        // select all goes to whichever holds the text. Return ends the typing, and the tests then
        // call apply() to change the document.
        QTest::keyClick(line ? line : widget->findChild<QLineEdit*>(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(widget, text);
        QTest::keyClick(widget, Qt::Key_Return);
    }

    // A shortcut typed in the active window, the keyboard in the view.
    static void press(ruvo::MainWindow& main, Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QApplication::setActiveWindow(&main);
        // Takes the keyboard from a property field, where Ctrl+Z, Ctrl+A or Delete would edit the
        // text instead of the project.
        main.viewport->setFocus();
        QTest::keyClick(&main, code, modifiers);
    }

    static void undo(ruvo::MainWindow& main) { press(main, Qt::Key_Z, Qt::ControlModifier); }

    static QString inspector(ruvo::MainWindow& main)
    {
        return main.findChild<QLabel*>(QStringLiteral("entityInfo"))->text();
    }

    // One click applies the fields typed so far as one undo step, so a name and a width changed
    // together go back with a single undo.
    static void apply(ruvo::MainWindow& main)
    {
        auto* button = main.findChild<QPushButton*>(QStringLiteral("applyProperties"));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static double field(ruvo::MainWindow& main, const char* name)
    {
        return main.findChild<QDoubleSpinBox*>(QString::fromLatin1(name))->value();
    }
};

TEST_F(RefreshChangesTest, AnEditAndItsUndoShowEverywhereAtOnce)
{
    ruvo::MainWindow& main = showTop({wt::box("a", 0, 0, 0, 200, 200, 100), wt::box("b", 600, 0, 0, 200, 200, 100)});
    selectRow(main, "a");
    ASSERT_EQ(main.viewport->selectedId(), QStringLiteral("a"));

    typeInto(main, "Width", QStringLiteral("400"));
    typeInto(main, "entityName", QStringLiteral("Wide shelf"));
    apply(main);
    ASSERT_EQ(main.document.undoIndex(), 1u) << messages.join(QLatin1Char('\n')).toStdString();

    const ruvo::Vec3 grown{300, 100, 100}; // inside the wider box only
    const ruvo::Vec3 newCorner{400, 200, 100};
    EXPECT_TRUE(rowText(main, "a").endsWith(QStringLiteral("Wide shelf")));
    EXPECT_TRUE(rowSelected(main, "a"));
    EXPECT_FALSE(rowSelected(main, "b"));
    EXPECT_DOUBLE_EQ(field(main, "Width"), 400.0);
    EXPECT_DOUBLE_EQ(shownX(main, "a").second, 400.0);
    EXPECT_DOUBLE_EQ(shownX(main, "b").first, 600.0);
    EXPECT_EQ(hoverAndTab(main, grown), std::make_pair(QStringLiteral("a"), QStringLiteral("a")));
    const std::optional<ruvo::Vec3> snapped = snapNear(main, newCorner);
    ASSERT_TRUE(snapped);
    EXPECT_NEAR(snapped->x, 400.0, 1e-6);
    EXPECT_NEAR(snapped->y, 200.0, 1e-6);

    undo(main);
    ASSERT_EQ(main.document.undoIndex(), 0u);
    EXPECT_EQ(rowText(main, "a"), QStringLiteral("[Solid] a"));
    EXPECT_DOUBLE_EQ(field(main, "Width"), 200.0);
    EXPECT_DOUBLE_EQ(shownX(main, "a").second, 200.0);
    // After the undo x = 300 lies in the gap between a, which ends at 200, and b, which starts at
    // 600.
    EXPECT_TRUE(hoverAndTab(main, grown).first.isEmpty());
    const std::optional<ruvo::Vec3> after = snapNear(main, newCorner);
    // A point may still be found here; what must be gone is the corner, so both coordinates are
    // compared together.
    EXPECT_FALSE(after && std::abs(after->x - 400.0) < 1e-6 && std::abs(after->y - 200.0) < 1e-6);

    // Redo and a second edit of the same object after the undo: same revision, other size.
    typeInto(main, "Width", QStringLiteral("300"));
    apply(main);
    EXPECT_DOUBLE_EQ(shownX(main, "a").second, 300.0);
    EXPECT_EQ(hoverAndTab(main, {250, 100, 100}).first, QStringLiteral("a"));
}

TEST_F(RefreshChangesTest, AnEditInsideAnOpenGroupMovesOnlyItsObject)
{
    std::vector<ruvo::Entity> objects = groupedBox("g", "inner", 0);
    objects.push_back(wt::box("b", 600, 0, 0, 200, 200, 100));
    ruvo::MainWindow& main = showTop(objects);
    ruvo::Viewport& view = *main.viewport;
    // The double click opens the group, so that the row click below selects the box inside it and
    // the edit applies to that box.
    doubleClick(view, screen(main, {50, 50, 100}));
    ASSERT_EQ(view.selection.editContext, QStringLiteral("g"));
    selectRow(main, "inner");
    ASSERT_EQ(view.selectedId(), QStringLiteral("inner"));

    typeInto(main, "X", QStringLiteral("250"));
    apply(main);
    ASSERT_EQ(main.document.undoIndex(), 1u) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_DOUBLE_EQ(shownX(main, "inner").first, 250.0);
    EXPECT_DOUBLE_EQ(field(main, "X"), 250.0);
    EXPECT_TRUE(rowSelected(main, "inner"));
    // The box is 100 wide, so at X = 250 it reaches from 250 to 350 and covers 300; before the
    // move and after the undo it ends at 100.
    EXPECT_EQ(hoverAndTab(main, {300, 50, 100}).first, QStringLiteral("inner"));

    undo(main);
    EXPECT_DOUBLE_EQ(shownX(main, "inner").first, 0.0);
    EXPECT_DOUBLE_EQ(field(main, "X"), 0.0);
    EXPECT_TRUE(hoverAndTab(main, {300, 50, 100}).first.isEmpty());

    // Moving the closed group moves what it holds.
    key(view, Qt::Key_Escape);
    // The group must be closed again, because the click below is meant to select g and not the box
    // inside it.
    key(view, Qt::Key_Escape);
    click(view, screen(main, {50, 50, 100}));
    ASSERT_EQ(view.selectedId(), QStringLiteral("g"));
    typeInto(main, "Y", QStringLiteral("-500"));
    apply(main);
    // The spot where the box was hit, Y = 50, moves with the group to 50 - 500 = -450. The hover
    // names the inner object although the selection is the group.
    EXPECT_EQ(hoverAndTab(main, {50, -450, 100}).first, QStringLiteral("inner"));
    EXPECT_TRUE(hoverAndTab(main, {50, 50, 100}).first.isEmpty());
}

TEST_F(RefreshChangesTest, AComponentEditShowsInEveryInstance)
{
    ruvo::ProjectData project;
    std::vector<ruvo::Entity> objects = groupedBox("g", "part", 0);
    project.objects = objects;
    ruvo::makeComponent(project, QStringLiteral("g"));
    const QString copy = ruvo::duplicateEntities(project.objects, {QStringLiteral("g")}).front();
    // Looked up after the duplication, because adding entities can reallocate the vector and leave
    // an earlier pointer dangling.
    ruvo::Entity* copied = ruvo::findEntity(project.objects, copy);
    copied->position.x = 600.0;
    ruvo::MainWindow& main = showTop({});
    main.document.reset(project);
    main.refresh();
    ruvo::Viewport& view = *main.viewport;
    // The copy's child has an id of its own, so it is found through its parent.
    QString otherPart;
    for (const ruvo::Entity& entity : main.document.data().objects)
        if (entity.parentId == copy)
            otherPart = entity.id;
    ASSERT_FALSE(otherPart.isEmpty());
    // The copy stands at x = 600 and the part is 100 wide, hence 700; a width of 250 makes it 850
    // further down.
    EXPECT_DOUBLE_EQ(shownX(main, otherPart).second, 700.0);

    doubleClick(view, screen(main, {50, 50, 100}));
    selectRow(main, "part");
    ASSERT_EQ(view.selectedId(), QStringLiteral("part"));
    typeInto(main, "Width", QStringLiteral("250"));
    apply(main);
    ASSERT_EQ(main.document.undoIndex(), 1u) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_DOUBLE_EQ(shownX(main, "part").second, 250.0);
    // The other instance waits outside the open group; leaving shows it changed.
    key(view, Qt::Key_Escape);
    key(view, Qt::Key_Escape);
    ASSERT_TRUE(view.selection.editContext.isEmpty());
    EXPECT_DOUBLE_EQ(shownX(main, otherPart).second, 850.0);
    // x = 800 is past the old end at 700 and before the new one at 850, so the hit depends on the
    // copy's new shape.
    EXPECT_EQ(hoverAndTab(main, {800, 50, 100}).first, otherPart);

    undo(main);
    EXPECT_DOUBLE_EQ(shownX(main, otherPart).second, 700.0);
    EXPECT_TRUE(hoverAndTab(main, {800, 50, 100}).first.isEmpty());
}

TEST_F(RefreshChangesTest, AHiddenLayerARedoAfterTwoUndosAndAnOpenedProjectShowAtOnce)
{
    std::vector<ruvo::Entity> objects{wt::box("a", 0, 0, 0, 200, 200, 100), wt::box("b", 600, 0, 0, 200, 200, 100)};
    objects[1].layer = QStringLiteral("Shelves");
    ruvo::MainWindow& main = showTop(objects);
    // Reads the modified state from the title, so it also tests that the title has been brought up
    // to date.
    const auto modified = [&] { return main.windowTitle().contains(QStringLiteral(" *")); };

    // A layer hidden from its menu changes no entity, only what is shown.
    QMenu* layers = main.findChild<QMenu*>(QStringLiteral("layersMenu"));
    ASSERT_TRUE(layers);
    // The menu is not popped up here, so the signal that would come with it is sent by hand before
    // its actions are read.
    emit layers->aboutToShow();
    QAction* shelves = nullptr;
    for (QAction* each : layers->actions())
        if (each->text() == QStringLiteral("Shelves"))
            shelves = each;
    ASSERT_TRUE(shelves);
    shelves->trigger();
    EXPECT_EQ(hoverAndTab(main, {700, 100, 100}).first, QString());
    EXPECT_TRUE(modified());
    // Hiding the layer is an undo step of its own, and undoing it leads back to the unmodified
    // state.
    undo(main);
    EXPECT_EQ(hoverAndTab(main, {700, 100, 100}).first, QStringLiteral("b"));
    EXPECT_FALSE(modified());

    // Two edits, both undone, the first redone: only the first shows.
    selectRow(main, "a");
    typeInto(main, "Width", QStringLiteral("400"));
    apply(main);
    selectRow(main, "b");
    typeInto(main, "entityName", QStringLiteral("Top shelf"));
    typeInto(main, "Width", QStringLiteral("300"));
    apply(main);
    ASSERT_EQ(main.document.undoIndex(), 2u) << messages.join(QLatin1Char('\n')).toStdString();
    undo(main);
    undo(main);
    EXPECT_FALSE(modified());
    EXPECT_DOUBLE_EQ(shownX(main, "a").second, 200.0);
    main.redoAction->trigger();
    EXPECT_TRUE(modified());
    EXPECT_DOUBLE_EQ(shownX(main, "a").second, 400.0);
    // b ends at 600 + 200 = 800. Had the second edit come back as well, it would end at 900, and
    // the hover at 850 further down would find it.
    EXPECT_DOUBLE_EQ(shownX(main, "b").second, 800.0);
    EXPECT_EQ(rowText(main, "b"), QStringLiteral("[Solid] b"));
    EXPECT_EQ(hoverAndTab(main, {300, 100, 100}).first, QStringLiteral("a"));
    EXPECT_TRUE(hoverAndTab(main, {850, 100, 100}).first.isEmpty());
    // The selection outlasts both undos and the redo, and the panel shows b's own width, not the
    // 400 just given back to a.
    EXPECT_TRUE(rowSelected(main, "b"));
    EXPECT_DOUBLE_EQ(field(main, "Width"), 200.0);

    // Another project with the same ids and revisions replaces every row and object.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("other.ruvo"));
    ruvo::ProjectData other;
    // A refresh that compared ids and revisions alone would keep the old rows and shapes. Here a
    // is 500 wide, so the hover at 450 lies beyond the 400 it had before.
    other.objects = {wt::box("a", 0, 0, 0, 500, 200, 100), wt::box("b", 600, 0, 0, 200, 200, 100)};
    other.objects[0].name = QStringLiteral("Long bench");
    ruvo::saveProjectFile(path, other, false);
    answer = QMessageBox::Discard;
    main.runGuarded([&] { main.openPath(path); });
    ASSERT_EQ(main.currentPath, path) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(modified());
    EXPECT_TRUE(rowText(main, "a").endsWith(QStringLiteral("Long bench")));
    EXPECT_DOUBLE_EQ(shownX(main, "a").second, 500.0);
    EXPECT_EQ(hoverAndTab(main, {450, 100, 100}).first, QStringLiteral("a"));
}

TEST_F(RefreshChangesTest, TheInspectorAndSelectionFollowAGroupAnEraseAndTheirUndo)
{
    ruvo::MainWindow& main = showTop({wt::box("a", 0, 0, 0, 200, 200, 100), wt::box("b", 600, 0, 0, 200, 200, 100)});
    ruvo::Viewport& view = *main.viewport;
    selectRow(main, "a");
    EXPECT_TRUE(inspector(main).startsWith(QStringLiteral("Selected: 1 Solid / 實體"))) << inspector(main).toStdString();

    // Both grouped: the selected group is new, and the inspector names it.
    press(main, Qt::Key_A, Qt::ControlModifier);
    // G acts on the selection made by Ctrl+A, and the new group takes the place of a and b as the
    // selected object.
    press(main, Qt::Key_G);
    ASSERT_EQ(main.document.undoIndex(), 1u) << messages.join(QLatin1Char('\n')).toStdString();
    const QString group = view.selectedId();
    ASSERT_FALSE(group.isEmpty());
    EXPECT_NE(group, QStringLiteral("a"));
    EXPECT_TRUE(inspector(main).startsWith(QStringLiteral("Selected: 1 Group / 群組"))) << inspector(main).toStdString();
    EXPECT_TRUE(rowSelected(main, group));

    // Its undo takes the group and its selection away.
    undo(main);
    EXPECT_TRUE(view.selectedId().isEmpty());
    EXPECT_TRUE(view.selection.items.empty());
    // Asked from the view itself: the inspector label need not repeat this text when nothing is
    // selected, as the erase below shows.
    EXPECT_EQ(view.describeSelection(), QStringLiteral("Selected: None / 未選取"));

    // An erased object leaves the selection; its undo brings the object back unselected.
    selectRow(main, "b");
    ASSERT_EQ(view.selectedId(), QStringLiteral("b"));
    press(main, Qt::Key_Delete);
    ASSERT_EQ(main.document.data().objects.size(), 1u) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(view.selection.items.empty());
    EXPECT_EQ(rowText(main, "b"), QStringLiteral("(no row)"));
    EXPECT_FALSE(inspector(main).startsWith(QStringLiteral("Selected:")));
    undo(main);
    EXPECT_EQ(rowText(main, "b"), QStringLiteral("[Solid] b"));
    EXPECT_TRUE(view.selection.items.empty());
    selectRow(main, "b");
    EXPECT_TRUE(inspector(main).startsWith(QStringLiteral("Selected: 1 Solid / 實體"))) << inspector(main).toStdString();
}

TEST_F(RefreshChangesTest, TheLiveViewTakesAnOpenedProjectsRenderSetupAndTheEditedSceneAtOnce)
{
    ruvo::MainWindow& main = showTop({wt::box("a", 0, 0, 0, 200, 200, 100)});
    command(main, "liveRender");
    ASSERT_TRUE(main.viewport->presentationMode()) << main.viewport->lastRenderError().toStdString();
    // Draws one frame with the first scene, so that the open below has to replace values already
    // in use.
    main.viewport->grabFramebuffer();
    // Without the dock there is no settings panel to pass the exposure on; it has to reach the
    // view from the project itself.
    ASSERT_FALSE(main.findChild<QDockWidget*>(QStringLiteral("renderSettingsDock"))) << "no render workspace";

    // A 4 × 3 × 2.6 m room saved with its own exposure.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("room.ruvo"));
    ruvo::ProjectData room;
    room.objects = {wt::box("room", 0, 0, 0, 4000, 3000, 2600)};
    varno::render::Settings saved;
    saved.exposure = 1.75f;
    saved.autoExposure = false;
    room.renderConfiguration = ruvo::renderSettingsToJson(saved, false);
    ruvo::saveProjectFile(path, room, false);
    main.runGuarded([&] { main.openPath(path); });
    ASSERT_EQ(main.currentPath, path) << messages.join(QLatin1Char('\n')).toStdString();
    // Before the view draws again: what the presentation draws with is already the project's.
    EXPECT_FLOAT_EQ(main.viewport->renderSettings().exposure, 1.75f);
    // A function, so that each call reads the current analysis. The test draws no frame itself
    // before the checks, which leaves the refresh to bring the analysis up to date.
    const auto span = [&] { return main.viewport->presentationState->sceneAnalysis.spanMm; };
    // The span is the diagonal of the scene's box: about 5636 mm for 4000 × 3000 × 2600, and about
    // 8931 mm once the width is 8000.
    EXPECT_NEAR(span(), std::sqrt(4000.0 * 4000.0 + 3000.0 * 3000.0 + 2600.0 * 2600.0), 1.0);

    // An edit that widens the scene is analysed by the refresh as well.
    selectRow(main, "room");
    typeInto(main, "Width", QStringLiteral("8000"));
    apply(main);
    ASSERT_EQ(main.document.undoIndex(), 1u) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_NEAR(span(), std::sqrt(8000.0 * 8000.0 + 3000.0 * 3000.0 + 2600.0 * 2600.0), 1.0);
}

TEST_F(RefreshChangesTest, TheTitleFollowsOnceTheDrawingTabIsInStep)
{
    ruvo::MainWindow& main = showTop({wt::box("a", 0, 0, 0, 200, 200, 100)});
    QAction* plan = nullptr;
    for (QAction* each : main.findChildren<QAction*>())
        if (each->text() == QStringLiteral("Create plan"))
            plan = each;
    ASSERT_TRUE(plan);
    plan->trigger();
    ASSERT_EQ(main.document.data().drawings.size(), 1u) << messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(main.drawingWorkspace->isVisible());
    // Creating the plan changed the document. Marking it saved and refreshing gives a title
    // without an asterisk, against which the later change can be seen.
    main.document.markSaved();
    main.refresh();
    ASSERT_EQ(main.windowTitle(), QStringLiteral("Untitled — varno 1.0.0"));

    // An edit from the properties panel while the plan is on screen.
    auto* views = main.drawingWorkspace->findChild<QComboBox*>(QStringLiteral("drawingViews"));
    ASSERT_TRUE(views);
    QStringList titlesWhileDrawing;
    // The model emits this while rows are being added to the list of views, so the handler catches
    // the title as it stands at that moment.
    QObject::connect(views->model(), &QAbstractItemModel::rowsInserted, views,
        [&] { titlesWhileDrawing.append(main.windowTitle()); });
    const std::size_t steps = main.document.undoIndex();
    selectRow(main, "a");
    typeInto(main, "Width", QStringLiteral("400"));
    apply(main);
    ASSERT_EQ(main.document.undoIndex(), steps + 1) << messages.join(QLatin1Char('\n')).toStdString();
    // Without a recorded title the order could not be judged, and first() needs a list that is not
    // empty.
    ASSERT_FALSE(titlesWhileDrawing.isEmpty()) << "the shown plan was brought in line";
    // The document is modified by now but the title still lacks the asterisk, which proves that it
    // is set after the drawing tab.
    EXPECT_EQ(titlesWhileDrawing.first(), QStringLiteral("Untitled — varno 1.0.0"))
        << "the 2D tab is brought in line before the title";
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Untitled * — varno 1.0.0"));
}

} // namespace
