/*
 * Checks the outliner and the entity properties dock against the document and the view's
 * selection. A test builds entities, opens a window on them with withProject() and selects some;
 * the dock then fills its fields and picks its rows. Edits return to the document through Apply,
 * the visible and locked boxes, the panel command or a click in the tree, and the number and label
 * of undo steps show what was recorded. Refusals are read from the fixture's messages.
 */
#include "shell/shell_test_support.h"

#include "model/document/visibility.h"
#include "viewport/widget/viewport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QUuid>

namespace {

// Makes an entity with a fresh id, so tests can refer to it by id after the project has been
// loaded. Sizes keep their defaults, and tests that need a solid set a height themselves. The name
// goes through fromLatin1, so non-Latin text would come out garbled. An empty parent leaves the
// entity at the top level.
ruvo::Entity entity(ruvo::EntityKind kind, const char* name, const QString& parent = {})
{
    ruvo::Entity e;
    e.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    e.name = QString::fromLatin1(name);
    e.kind = kind;
    e.parentId = parent;
    return e;
}

// Adds lookups on the window's form and tree. They search anew at each call, so a test does not
// hold on to a tree item while the document changes.
class PanelsTest : public shell_test::WindowTest {
protected:

    static QString label(ruvo::MainWindow& main, QWidget* field)
    {
        // A field without a label, or with a label widget of another class, gives an empty string
        // here, so the comparison fails readably instead of crashing.
        auto* text = qobject_cast<QLabel*>(main.propertiesForm->labelForField(field));
        return text ? text->text() : QString();
    }
    static bool rowShown(ruvo::MainWindow& main, const char* key)
    {
        int row = -1;
        QFormLayout::ItemRole role{};
        // Finds the form row through the field's widget, so the tests do not depend on row
        // numbers. An unknown key makes at() throw.
        main.propertiesForm->getWidgetPosition(main.propertyFields.at(QString::fromLatin1(key)), &row, &role);
        return main.propertiesForm->isRowVisible(row);
    }
    static QTreeWidgetItem* row(ruvo::MainWindow& main, const QString& id)
    {
        // A wildcard match with the recursive flag returns items at each depth, so children of
        // groups are found as well. The entity id is kept in the user role of column 0; null means
        // that no row carries it.
        const auto found = main.outlinerTree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
        for (QTreeWidgetItem* item : found)
            if (item->data(0, Qt::UserRole).toString() == id)
                return item;
        return nullptr;
    }
};

TEST_F(PanelsTest, DocksHoldTheirFieldsUnderTheirNamesInBothLanguages)
{
    ruvo::MainWindow& main = open(true);
    auto* outliner = main.findChild<QDockWidget*>("outlinerDock");
    auto* properties = main.findChild<QDockWidget*>("propertiesDock");
    ASSERT_TRUE(outliner && properties);
    EXPECT_EQ(outliner->windowTitle(), "Outliner");
    EXPECT_EQ(properties->windowTitle(), "Entity properties · mm");
    EXPECT_EQ(main.dockWidgetArea(outliner), Qt::RightDockWidgetArea);
    EXPECT_EQ(main.outlinerTree->headerItem()->text(0), "Model / 物件");
    EXPECT_EQ(main.outlinerTree->headerItem()->text(1), QString::fromUtf8("顯示"));
    EXPECT_EQ(main.outlinerTree->selectionMode(), QAbstractItemView::ExtendedSelection);

    // Thirteen of the fields are named in the loop below; the other four are the band fields, of
    // which the first and last are checked.
    ASSERT_EQ(main.propertyFields.size(), 17u);
    for (const char* key : {"Width", "Depth", "Height", "Radius", "X", "Y", "Z", "RX", "RY", "RZ", "DX", "DY", "DZ"}) {
        QDoubleSpinBox* box = main.propertyFields.at(QString::fromLatin1(key));
        EXPECT_EQ(box->objectName(), key);
        EXPECT_EQ(label(main, box), key);
        EXPECT_EQ(box->decimals(), 6);
        EXPECT_EQ(box->maximum(), 10000000.0);
        // With keyboard tracking off, a spin box reports a typed number when editing ends and not
        // at each key, so half-typed sizes are not passed on.
        EXPECT_FALSE(box->keyboardTracking());
    }
    // Keys count from 0 and labels from 1, so "Band3" is shown as band 4.
    EXPECT_EQ(label(main, main.propertyFields.at("Band3")), "封邊 / Band 4 mm");
    EXPECT_EQ(main.propertyFields.at("Band0")->maximum(), 100.0);
    for (const char* name : {"entityName", "panelMaterial", "panelRole", "constructionPhase", "applyProperties",
             "entityInfo", "paintControls", "paintMode", "paintColor", "paintFaces", "paintEyedropper"})
        EXPECT_NE(main.findChild<QWidget*>(name), nullptr) << name;
    const QList<QAction*> menus = main.menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.last()->text(), "Window");
    EXPECT_EQ(menus.last()->menu()->actions().size(), 2);

    // The language is chosen when a window is opened, so the other one needs a new window. Field
    // keys and object names stay the same in both; labels and titles change, while the tree's
    // header already carries both languages.
    window.reset();
    ruvo::MainWindow& chinese = open(false);
    EXPECT_EQ(label(chinese, chinese.propertyFields.at("Width")), QString::fromUtf8("闊 / X"));
    EXPECT_EQ(chinese.findChild<QDockWidget*>("outlinerDock")->windowTitle(), QString::fromUtf8("物件管理"));
    EXPECT_EQ(chinese.outlinerTree->headerItem()->text(0), "Model / 物件");
}

TEST_F(PanelsTest, TheFirstSelectedEntityFillsTheDockAndItsKindPicksTheRows)
{
    ruvo::Entity box = entity(ruvo::EntityKind::Rectangle, "Box");
    box.width = 720;
    box.height = 18;
    box.position = {10, 20, 30};
    ruvo::Entity line = entity(ruvo::EntityKind::Line, "Line");
    line.end = {1, 2, 3};
    ruvo::Entity group = entity(ruvo::EntityKind::Group, "Group");
    ruvo::MainWindow& main = withProject({box, line, group});

    // Order matters: the box comes first, so its name, sizes and rows are shown although a line is
    // selected too.
    main.viewport->selectObjects({box.id, line.id});
    EXPECT_EQ(main.nameEdit->text(), "Box");
    EXPECT_EQ(main.propertyFields.at("Width")->value(), 720.0);
    EXPECT_EQ(main.propertyFields.at("Y")->value(), 20.0);
    // A rectangle has no radius and no end point, so those rows are hidden and not merely
    // disabled.
    EXPECT_TRUE(rowShown(main, "Width") && rowShown(main, "Height") && !rowShown(main, "Radius") && !rowShown(main, "DX"));
    EXPECT_TRUE(main.visibleCheck->isChecked());
    // The inspector text of the selection: its description, then each item's measures.
    EXPECT_EQ(main.entityInfoLabel->text(), main.viewport->selectionInfo());
    EXPECT_TRUE(main.entityInfoLabel->text().startsWith("Selected: "));
    EXPECT_TRUE(main.entityInfoLabel->text().contains(box.id));

    main.viewport->selectObjects({line.id});
    // The end point {1, 2, 3} appears in the DX, DY and DZ rows, so DZ reads 3.
    EXPECT_EQ(main.propertyFields.at("DZ")->value(), 3.0);
    EXPECT_TRUE(rowShown(main, "DX") && !rowShown(main, "Width") && !rowShown(main, "Height"));

    main.viewport->selectObjects({group.id});
    // A group has no size of its own: its position and rotation rows stay, the size and end point
    // rows go.
    EXPECT_TRUE(rowShown(main, "X") && rowShown(main, "RZ") && !rowShown(main, "Width") && !rowShown(main, "DX"));

    main.viewport->selectObjects({});
    // With nothing selected the dock shows a hint, falls back to the default phase and disables
    // the controls that would need an entity.
    EXPECT_EQ(main.entityInfoLabel->text(), "Select an entity. All dimensions are stored in mm.");
    EXPECT_EQ(main.phaseCombo->currentText(), "New Construction");
    EXPECT_FALSE(main.phaseCombo->isEnabled());
    EXPECT_FALSE(main.visibleCheck->isEnabled());
    EXPECT_EQ(main.document.steps().size(), 0u) << "filling the dock never makes an undo step";
}

TEST_F(PanelsTest, ApplyIsOneUndoStepThatLeavesSizesAloneForAFaceSelection)
{
    ruvo::Entity box = entity(ruvo::EntityKind::Rectangle, "Box");
    box.height = 18;
    // One digit more than the six decimals the boxes hold. Apply writes back what the box shows,
    // so an untouched 33.3333333 is stored as 33.333333.
    box.rotation = {0, 0, 33.3333333};
    ruvo::MainWindow& main = withProject({box});
    main.viewport->selectObjects({box.id});
    // Name, width and phase are changed in the dock first and reach the document together at the
    // click, which is why one step is expected and not three.
    main.nameEdit->setText("Cabinet side");
    main.propertyFields.at("Width")->setValue(450);
    main.phaseCombo->setCurrentText("Existing");
    main.findChild<QPushButton*>("applyProperties")->click();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(main.document.steps().size(), 1u);
    EXPECT_EQ(main.document.steps().back().label, "Properties");
    const ruvo::Entity* applied = main.document.find(box.id);
    EXPECT_EQ(applied->name, "Cabinet side");
    EXPECT_EQ(applied->width, 450.0);
    EXPECT_EQ(applied->phase, "Existing");
    EXPECT_DOUBLE_EQ(applied->rotation.z, 33.333333);

    // Writes the selection directly to make it a face of the box instead of the whole object. The
    // dock is then refreshed by hand before its fields are read.
    main.viewport->selection.items = {{box.id, 1, 1}};
    main.updateProperties();
    EXPECT_FALSE(main.propertyFields.at("Width")->isEnabled());
    // A name can still be applied while a face is selected; the width of 450 and the height of 18
    // must come through unchanged. The entity is looked up again because the earlier pointer
    // predates this edit.
    main.nameEdit->setText("Face named");
    main.findChild<QPushButton*>("applyProperties")->click();
    EXPECT_EQ(main.document.find(box.id)->name, "Face named");
    EXPECT_EQ(main.document.find(box.id)->width, 450.0);
    EXPECT_EQ(main.document.find(box.id)->height, 18.0);
}

TEST_F(PanelsTest, ApplyWithNothingSelectedIsRefusedInTheGuardedBox)
{
    ruvo::MainWindow& main = withProject({entity(ruvo::EntityKind::Rectangle, "Box")});
    main.findChild<QPushButton*>("applyProperties")->click();
    // The refusal arrives as one message, and the undo history stays empty. The reason after the
    // prefix is left out of the comparison and printed on failure.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("Operation not completed: ")) << messages.first().toStdString();
    EXPECT_EQ(main.document.steps().size(), 0u);
}

TEST_F(PanelsTest, VisibleAndLockedAreUndoStepsOfTheirOwn)
{
    ruvo::Entity box = entity(ruvo::EntityKind::Rectangle, "Box");
    ruvo::MainWindow& main = withProject({box});
    main.viewport->selectObjects({box.id});
    // These boxes act as soon as they are toggled, without Apply, so each toggle makes a step with
    // its own label.
    main.visibleCheck->setChecked(false);
    ASSERT_EQ(main.document.steps().size(), 1u);
    EXPECT_EQ(main.document.steps().back().label, "Visibility");
    EXPECT_FALSE(main.document.find(box.id)->visible);
    main.lockedCheck->setChecked(true);
    ASSERT_EQ(main.document.steps().size(), 2u);
    EXPECT_EQ(main.document.steps().back().label, "Lock");
    EXPECT_TRUE(main.document.find(box.id)->locked);
    // Locking also closes the dock's own fields, so a locked entity cannot be renamed or moved
    // from here.
    EXPECT_FALSE(main.nameEdit->isEnabled());
    EXPECT_FALSE(main.propertyFields.at("X")->isEnabled());
}

TEST_F(PanelsTest, OnlyASolidProfileBecomesAFurniturePanel)
{
    // No height is set, which makes this a flat outline and not a solid; the board below differs
    // by its 18 mm.
    ruvo::Entity flat = entity(ruvo::EntityKind::Rectangle, "Flat");
    ruvo::Entity board = entity(ruvo::EntityKind::Rectangle, "Board");
    board.height = 18;
    ruvo::MainWindow& main = withProject({flat, board});
    main.viewport->selectObjects({flat.id});
    // makePanel() reports a refusal by throwing. runGuarded() catches that and turns it into the
    // message that is read next.
    main.runGuarded([&] { main.makePanel(); });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().endsWith("Select a solid panel profile first")) << messages.first().toStdString();

    main.viewport->selectObjects({board.id});
    // Called without the guard, so an unexpected refusal fails the test as an exception instead of
    // hiding among the messages.
    main.makePanel();
    const ruvo::Entity* panel = main.document.find(board.id);
    ASSERT_TRUE(panel->panel.has_value());
    EXPECT_EQ(panel->panel->role, "Custom Panel");
    // Making a panel changes more than the panel data: the entity also moves to the furniture
    // layer, the dock shows its cut size, and its tree prefix becomes "[Panel]".
    EXPECT_EQ(panel->layer, "FURNITURE_PANEL");
    EXPECT_EQ(main.document.steps().back().label, "Furniture panel");
    EXPECT_TRUE(main.entityInfoLabel->text().contains("開料 / Cut: "));
    EXPECT_EQ(row(main, board.id)->text(0), "[Panel] Board");
}

TEST_F(PanelsTest, TheOutlinerFollowsGroupsVisibilityAndSelection)
{
    ruvo::Entity group = entity(ruvo::EntityKind::Group, "Kitchen");
    ruvo::Entity inside = entity(ruvo::EntityKind::Rectangle, "Door", group.id);
    inside.height = 18;
    ruvo::Entity flat = entity(ruvo::EntityKind::Rectangle, "Rug");
    ruvo::MainWindow& main = withProject({group, inside, flat});
    // Three entities give two top-level rows, since the door sits under its group.
    ASSERT_EQ(main.outlinerTree->topLevelItemCount(), 2);
    QTreeWidgetItem* top = main.outlinerTree->topLevelItem(0);
    EXPECT_EQ(top->text(0), "[Group] Kitchen");
    ASSERT_EQ(top->childCount(), 1);
    // The prefix follows the shape: the door with a height of 18 is a solid, while the rug without
    // one is plain geometry.
    EXPECT_EQ(top->child(0)->text(0), "[Solid] Door");
    EXPECT_TRUE(top->isExpanded());
    EXPECT_EQ(main.outlinerTree->topLevelItem(1)->text(0), "[Geometry] Rug");

    // Rows select objects; filling the tree does not.
    row(main, flat.id)->setSelected(true);
    EXPECT_EQ(main.viewport->selectedId(), flat.id);
    // Refreshing the window must not disturb the selection in the view, even though the rows are
    // filled again.
    main.refresh();
    EXPECT_EQ(main.viewport->selectedId(), flat.id);

    // A click on the eye hides the object on the next turn, as one undo step.
    main.outlinerTree->itemClicked(row(main, group.id), 0);
    // Visibility changes are deferred, so pending work has to run before "no step" proves
    // anything.
    settle();
    EXPECT_EQ(main.document.steps().size(), 0u);
    main.outlinerTree->itemClicked(row(main, group.id), 1);
    // Still visible right after the click: the change is made when settle() lets the event loop
    // run, not inside the click.
    EXPECT_TRUE(main.document.find(group.id)->visible);
    settle();
    ASSERT_EQ(main.document.steps().size(), 1u);
    EXPECT_EQ(main.document.steps().back().label, "Outliner visibility");
    EXPECT_FALSE(main.document.find(group.id)->visible);
    // Fetched after the change so that the item shows the new state. The group was the one hidden,
    // yet the door's row turns italic and grey as well, while the rug outside the group keeps its
    // normal font.
    QTreeWidgetItem* door = row(main, inside.id);
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->font(0).italic()) << "hidden through its group";
    EXPECT_EQ(door->foreground(0).color(), QColor("#89929E"));
    EXPECT_FALSE(row(main, flat.id)->font(0).italic());
    // The tooltip may hold several lines; the first one offers the reverse action once the object
    // is hidden.
    EXPECT_EQ(row(main, group.id)->toolTip(1).section('\n', 0, 0), QString::fromUtf8("點擊恢復物件 / Unhide"));
}

} // namespace
