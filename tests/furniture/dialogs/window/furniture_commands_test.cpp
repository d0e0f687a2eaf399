// The Quick Cabinet and door hinge commands from the main window, driven by
// clicks and keys on the real widgets, and their results in the document.
#include "tests/app/shell/shown_window_support.h"
#include "tests/furniture/joiner_checks.h"
#include "tests/support/system_wheel.h"

#include "furniture/dialogs/door_settings_dialog.h"
#include "furniture/dialogs/quick_cabinet_dialog.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_copy_state.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace {

using shell_test::ShownWindowTest;

// Runs `step` once a widget that `find` answers is up (a modal dialog or a
// pop-up menu), from inside the loop that shows it. The poll ends with the
// window that owns it at the latest.
void whenShown(QObject* owner, std::function<QWidget*()> find, std::function<void(QWidget&)> step)
{
    // The window owns the timer, so a poll whose widget never appears ends with that window.
    auto* poll = new QTimer(owner);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, find = std::move(find), step = std::move(step)] {
        QWidget* shown = find();
        if (!shown || !shown->isVisible())
            return;
        // Stopped before the step runs, because steps wait in event loops of their own and the
        // timer would start the same step again from inside them. deleteLater instead of delete:
        // the functor being executed belongs to this timer's connection and has to outlive the
        // step.
        poll->stop();
        poll->deleteLater();
        step(*shown);
    });
    poll->start();
}

// Returns a finder for whenShown. The name is captured by value because the finder runs long after
// this call has returned. A modal widget with another name gives null, so the poll goes on.
std::function<QWidget*()> modal(const QString& name)
{
    return [name]() -> QWidget* {
        QWidget* w = QApplication::activeModalWidget();
        return w && w->objectName() == name ? w : nullptr;
    };
}

// Answers null for a popup that is not a menu, such as a combo box list. That is what allows
// clickEntry to cast without a check.
QWidget* popup()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Clicks the entry with this text in the menu that is up.
void clickEntry(QWidget& shown, const QString& text)
{
    // The entry is clicked at its place in the menu rather than triggered, so an entry that is
    // disabled or not laid out cannot pass unnoticed.
    auto& menu = static_cast<QMenu&>(shown);
    for (QAction* entry : menu.actions()) {
        if (entry->text() == text) {
            ASSERT_TRUE(entry->isEnabled()) << text.toStdString();
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(entry).center());
            return;
        }
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
    // Without an entry to click nothing else would close the menu, and the caller would wait for
    // it in vain.
    menu.close();
}

// Opens the Furniture menu from the menu bar and clicks one of its entries.
void furnitureMenu(ruvo::MainWindow& main, const QString& entry)
{
    QMenuBar* bar = main.menuBar();
    QAction* furniture = nullptr;
    for (QAction* each : bar->actions())
        if (each->text() == QStringLiteral("Furniture"))
            furniture = each;
    ASSERT_NE(furniture, nullptr);
    // Armed before the click, because the entry has to be chosen from inside the event loop that
    // runs while the menu is up.
    whenShown(&main, popup, [entry](QWidget& menu) { clickEntry(menu, entry); });
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(furniture).center());
    // Returns only when no popup is left, so the caller's checks see the state after the command
    // and not the open menu.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 5000));
}

void typeInto(QAbstractSpinBox* box, const QString& text)
{
    QLineEdit* edit = box->findChild<QLineEdit*>();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(box, Qt::Key_Return);
}

TEST_F(ShownWindowTest, AQuickCabinetIsChosenSizedAndPlacedWithAClickInTheView)
{
    ruvo::MainWindow& main = shown({});
    // Baseline for the undo history. The checks below compare with it, so they hold whatever the
    // window did while starting.
    const std::size_t steps = main.document.undoIndex();
    // The Board tool with its panel is running when the cabinet is chosen.
    main.command(QStringLiteral("tool_28"))->trigger();
    QWidget* boardPanel = main.findChild<QWidget*>(QStringLiteral("boardDrawingControls"));
    ASSERT_TRUE(boardPanel && boardPanel->isVisible());
    QString summary;
    // Captures locals by reference. That holds because the dialog runs within the toolbar click
    // further down, so the step is over before this function goes on.
    whenShown(&main, modal(QStringLiteral("quickCabinetDialog")), [&](QWidget& w) {
        auto& dialog = static_cast<ruvo::QuickCabinetDialog&>(w);
        QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("cabinetPreset0")), Qt::LeftButton);
        typeInto(dialog.findChild<QDoubleSpinBox*>(QStringLiteral("cabinetWidth")), QStringLiteral("2000"));
        QPushButton* place = dialog.findChild<QPushButton*>(QStringLiteral("placeCabinet"));
        // Typing the width makes the result pending and disables Place. The wait covers the
        // delayed generation; a click before that would be lost.
        EXPECT_TRUE(QTest::qWaitFor([&] { return place->isEnabled(); }, 5000));
        // Read before Place is clicked, because the dialog and its label may be gone afterwards.
        // The text is checked once the toolbar click has returned.
        summary = dialog.findChild<QLabel*>(QStringLiteral("cabinetSummary"))->text();
        QTest::mouseClick(place, Qt::LeftButton);
    });
    auto* toolbar = main.findChild<QToolBar*>(QStringLiteral("modellingToolbar"));
    ASSERT_NE(toolbar, nullptr);
    // The button that shows the action on the toolbar. Clicking it, instead of triggering the
    // action, also covers that the button is present and enabled.
    QWidget* button = toolbar->widgetForAction(main.command(QStringLiteral("quickCabinet")));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);

    EXPECT_EQ(summary, QStringLiteral("12 independent boards · Outside 2000 × 600 × 2400 mm\n"
                                      "Clear bay 973.000 · Clear shelf height 776.000 · Body board depth 571.000 mm"));
    // Accepting the dialog only hands the piece to the view as a pending paste. The document
    // changes with the click that puts it down.
    ASSERT_TRUE(main.viewport->copyState->pastePlacement) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(main.document.undoIndex(), steps) << "nothing is committed before the click";
    // The piece follows the cursor under the Move tool, which the window shows.
    EXPECT_TRUE(main.command(QStringLiteral("tool_9"))->isChecked());
    EXPECT_FALSE(main.command(QStringLiteral("tool_28"))->isChecked());
    EXPECT_EQ(main.hintLabel->text(), QStringLiteral("Move between points · Shift bypasses snaps · world dx,dy,dz"));
    EXPECT_EQ(main.measurementInput->placeholderText(), QStringLiteral("900,0,0"));
    EXPECT_FALSE(boardPanel->isVisible());

    // The click on the ground puts the piece's corner there.
    const ruvo::Vec3 target{1000, 1500, 0};
    // Turns the world point into view coordinates, so the click goes through the same picking on
    // the ground as a user's click.
    click(*main.viewport, main.viewport->projectToScreen(target));
    ASSERT_FALSE(main.viewport->copyState->pastePlacement);
    // Exactly one new step: the group and its boards are committed together, so the single undo at
    // the end can remove them all.
    ASSERT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Paste geometry"));

    const std::vector<ruvo::Entity>& objects = main.document.data().objects;
    // The twelve boards named in the summary and the group that holds them. The group comes first,
    // and its name is the one from the dialog.
    ASSERT_EQ(objects.size(), 13u);
    const ruvo::Entity& root = objects.front();
    EXPECT_EQ(root.kind, ruvo::EntityKind::Group);
    EXPECT_EQ(root.name, QStringLiteral("Wardrobe"));
    EXPECT_TRUE(root.furniture);
    // Starts inside out, with the minimum above the maximum, so the first box united replaces both
    // corners and the origin does not slip into the result.
    ruvo::Bounds all{{1e100, 1e100, 1e100}, {-1e100, -1e100, -1e100}};
    for (const joiner::Board& b : joiner::boards(objects)) {
        EXPECT_EQ(b.entity->parentId, root.id);
        all.unite(b.box);
    }
    // The sizes must be exact, 2000 from the typed width and the rest from the preset. The corner
    // below may be 20 mm off, because it comes from a point on the screen, but it must lie on the
    // ground.
    EXPECT_NEAR(all.max.x - all.min.x, 2000, 1e-6);
    EXPECT_NEAR(all.max.y - all.min.y, 600, 1e-6);
    EXPECT_NEAR(all.max.z - all.min.z, 2400, 1e-6);
    EXPECT_NEAR(all.min.x, target.x, 20);
    EXPECT_NEAR(all.min.y, target.y, 20);
    EXPECT_NEAR(all.min.z, 0, 1e-6);
    joiner::expectJoinable(objects);

    main.undoAction->trigger();
    EXPECT_TRUE(main.document.data().objects.empty());
}

TEST_F(ShownWindowTest, ACancelledOrFailedQuickCabinetCommitsNothing)
{
    ruvo::MainWindow& main = shown({});
    QString issue;
    whenShown(&main, modal(QStringLiteral("quickCabinetDialog")), [&](QWidget& w) {
        auto& dialog = static_cast<ruvo::QuickCabinetDialog&>(w);
        QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("cabinetPreset1")), Qt::LeftButton);
        typeInto(dialog.findChild<QDoubleSpinBox*>(QStringLiteral("cabinetDepth")), QStringLiteral("5"));
        QLabel* label = dialog.findChild<QLabel*>(QStringLiteral("cabinetIssue"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !label->text().isEmpty(); }, 5000));
        issue = label->text();
        QPushButton* place = dialog.findChild<QPushButton*>(QStringLiteral("placeCabinet"));
        EXPECT_FALSE(place->isEnabled());
        // A click on the disabled button must be ignored. The next check would fail if the dialog
        // had accepted an invalid cabinet.
        QTest::mouseClick(place, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        // Escape rejects the dialog and ends its event loop. Without it the menu click that opened
        // the dialog would not return.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // Two polls are at work here: the one above waits for the dialog, while furnitureMenu arms its
    // own for the menu that has to come first.
    furnitureMenu(main, QStringLiteral("Quick Cabinet…"));
    EXPECT_EQ(issue, QStringLiteral("板件已佔滿內部空間；請增加櫃體尺寸或減少層板／直隔板／板厚。"));
    EXPECT_FALSE(main.viewport->copyState->pastePlacement);
    EXPECT_EQ(main.document.undoIndex(), 0u);
    EXPECT_TRUE(main.document.data().objects.empty());
}

// Wheel notches meant to scroll the sizes form scroll it; no size they pass
// over changes, in the modular cabinet's long form or the base cabinet's.
TEST_F(ShownWindowTest, TheWheelScrollsTheQuickCabinetFormAndLeavesItsSizesAlone)
{
    ruvo::MainWindow& main = shown({});
    // Set at the very end of the step. A failed ASSERT only leaves the lambda, so the flag shows
    // the test that the step ran through.
    bool checked = false;
    whenShown(&main, modal(QStringLiteral("quickCabinetDialog")), [&](QWidget& w) {
        auto& dialog = static_cast<ruvo::QuickCabinetDialog&>(w);
        // A failed step still closes the dialog, so the test ends instead of waiting on it.
        const auto close = qScopeGuard([&] { dialog.reject(); });
        const auto size = [&](const char* name) { return dialog.findChild<QDoubleSpinBox*>(QString::fromLatin1(name)); };
        // Turns the wheel over the middle of a control, -120 for one notch down. The events go to
        // the control itself, which must pass them on for the form to scroll.
        const auto notches = [](QWidget* control, int count) {
            for (int notch = 0; notch < count; ++notch)
                varno_test::turnWheel(control, control->rect().center(), -120);
        };

        // The modular cabinet with its carcass, plinth and trim rows open, on a short screen.
        dialog.resize(dialog.width(), 560);
        QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("cabinetStructureToggle")), Qt::LeftButton);
        QDoubleSpinBox* height = size("cabinetHeight");
        EXPECT_EQ(height->value(), 2530.0);
        QScrollBar* bar = varno_test::barWithRoomBelow(height);
        ASSERT_TRUE(bar) << "the form must be taller than its area";
        // Both halves matter: the bar has to move and the height has to stay. A wheel event that
        // was merely swallowed would satisfy the second alone.
        const int scrolled = bar->value();
        notches(height, 5);
        EXPECT_EQ(height->value(), 2530.0);
        EXPECT_GT(bar->value(), scrolled);
        varno_test::WheelSweep sweep = varno_test::wheelOverValuedControls(&dialog);
        // Makes sure the sweep reached a fair number of controls; one that found none would report
        // no changes either.
        EXPECT_GT(sweep.turned, 10);
        EXPECT_TRUE(sweep.changed.isEmpty()) << sweep.changed.join(QStringLiteral(", ")).toStdString();

        // The base cabinet, its width typed, then the name field clicked.
        QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("cabinetPreset2")), Qt::LeftButton);
        QDoubleSpinBox* width = size("cabinetWidth");
        ASSERT_TRUE(varno_test::scrolledIntoView(width));
        typeInto(width, QStringLiteral("1580"));
        EXPECT_EQ(width->value(), 1580.0);
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("cabinetName"));
        ASSERT_TRUE(varno_test::scrolledIntoView(name));
        // Another test's window on the shared display may have taken the activation.
        QApplication::setActiveWindow(&dialog);
        // Typing left the width as the field last used. Clicking the name moves the focus away, so
        // the notches that follow meet a size that is not being edited.
        QTest::mouseClick(name, Qt::LeftButton);
        ASSERT_TRUE(name->hasFocus());
        ASSERT_TRUE(varno_test::scrolledIntoView(width));
        notches(width, 3);
        EXPECT_EQ(width->value(), 1580.0);
        // This sweep turns the wheel the other way, so a value already at its lower limit cannot
        // hide a change.
        sweep = varno_test::wheelOverValuedControls(&dialog, 120);
        EXPECT_TRUE(sweep.changed.isEmpty()) << sweep.changed.join(QStringLiteral(", ")).toStdString();

        // Clicked into, a size takes the wheel.
        QApplication::setActiveWindow(&dialog);
        // Clicks the line edit inside the spin box; the focus is then reported by the spin box, as
        // the next check expects.
        QTest::mouseClick(width->findChild<QLineEdit*>(), Qt::LeftButton);
        ASSERT_TRUE(width->hasFocus());
        varno_test::turnWheel(width, width->rect().center(), 120);
        // One notch up adds 10 to the typed 1580. Ignoring the wheel is therefore tied to the
        // focus and not switched off for good.
        EXPECT_EQ(width->value(), 1590.0);
        checked = true;
    });
    QTest::mouseClick(main.findChild<QToolBar*>(QStringLiteral("modellingToolbar"))
                          ->widgetForAction(main.command(QStringLiteral("quickCabinet"))),
        Qt::LeftButton);
    EXPECT_TRUE(checked);
    EXPECT_EQ(main.document.undoIndex(), 0u);
}

class DoorCommandTest : public ShownWindowTest {
protected:
    // Two equal boxes of 600 × 18 × 720, the second 1000 further along x, which leaves 400 between
    // them. The copy needs its own id, because the tests select and look up by id.
    ruvo::MainWindow& withLeaf()
    {
        ruvo::Entity leaf(ruvo::EntityKind::Rectangle);
        leaf.id = QStringLiteral("leaf");
        leaf.name = QStringLiteral("Leaf");
        leaf.width = 600;
        leaf.depth = 18;
        leaf.height = 720;
        ruvo::Entity other = leaf;
        other.id = QStringLiteral("other");
        other.position.x = 1000;
        ruvo::MainWindow& main = shown({leaf, other});
        main.viewport->fitAll();
        // Renders a frame right away and drops the picture, so the view has drawn the fitted scene
        // before a test projects points or clicks in it.
        main.viewport->grabFramebuffer();
        return main;
    }

    // Right-clicks the leaf and picks the door entry of the view's menu.
    void contextMenuOnLeaf(ruvo::MainWindow& main)
    {
        // The middle of the leaf's face at y = 0: half of 600 along x and half of 720 up. The
        // other box starts at x = 1000, so this point belongs to the leaf alone.
        const QPoint at = main.viewport->projectToScreen({300, 0, 360}).toPoint();
        whenShown(&main, popup, [](QWidget& menu) { clickEntry(menu, QStringLiteral("設為門板／門鉸設定…")); });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, main.viewport->mapToGlobal(at));
        QApplication::sendEvent(main.viewport, &event);
    }
};

TEST_F(DoorCommandTest, TheViewMenuSetsAHingeAndTheFurnitureMenuRemovesIt)
{
    ruvo::MainWindow& main = withLeaf();
    QString okText;
    // Armed before the context menu is opened. It keeps polling while the menu is up and acts when
    // the entry clicked there brings up the dialog.
    whenShown(&main, modal(QStringLiteral("doorSettingsDialog")), [&](QWidget& w) {
        auto& dialog = static_cast<ruvo::DoorSettingsDialog&>(w);
        EXPECT_EQ(dialog.frontBox->currentText(), QStringLiteral("物件 −Y 面"));
        QTest::keyClick(dialog.sideBox, Qt::Key_Down);
        // The diagram has to follow the choice at once, before the dialog is accepted.
        EXPECT_EQ(dialog.diagram->side, 1);
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("doorSettingsButtons"));
        okText = buttons->button(QDialogButtonBox::Ok)->text();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    contextMenuOnLeaf(main);
    EXPECT_EQ(okText, QStringLiteral("設為門板"));
    // Nothing was selected before, so the right click itself must have selected the leaf that the
    // command then works on.
    EXPECT_EQ(main.viewport->selectedId(), QStringLiteral("leaf"));
    ASSERT_EQ(main.document.undoIndex(), 1u) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Set door hinge"));
    const ruvo::Entity* leaf = main.document.find(QStringLiteral("leaf"));
    ASSERT_TRUE(leaf && leaf->doorHinge);
    // Side 1 puts the hinge at the far end of the width, x = 600, on the face at y = 0. The axis
    // runs up the full height from z = 0 to 720.
    EXPECT_EQ(leaf->doorHinge->pivot, (ruvo::Vec3{600, 0, 0}));
    EXPECT_EQ(leaf->doorHinge->axisEnd, (ruvo::Vec3{600, 0, 720}));
    EXPECT_EQ(leaf->doorHinge->angle, 100);
    EXPECT_EQ(leaf->width, 600) << "the geometry stays";
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("已設為門板 · 在客戶漫遊點門開／關。"));

    whenShown(&main, modal(QStringLiteral("doorSettingsDialog")), [&](QWidget& w) {
        auto& dialog = static_cast<ruvo::DoorSettingsDialog&>(w);
        // The dialog opens on the stored hinge, side 1, and not on its first entry. The button
        // text differs from the first time for the same reason: the leaf is a door already.
        EXPECT_EQ(dialog.sideBox->currentIndex(), 1);
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("doorSettingsButtons"));
        okText = buttons->button(QDialogButtonBox::Ok)->text();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("removeDoorHinge")), Qt::LeftButton);
    });
    furnitureMenu(main, QStringLiteral("Set as door / Hinge settings…"));
    EXPECT_EQ(okText, QStringLiteral("套用設定"));
    // Removing the hinge is a step of its own in the history, on top of the one that set it.
    ASSERT_EQ(main.document.undoIndex(), 2u) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Remove door hinge"));
    EXPECT_FALSE(main.document.find(QStringLiteral("leaf"))->doorHinge);
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("已取消門板設定，原有幾何保持不變。"));
}

TEST_F(DoorCommandTest, WrongSelectionsAndLockedLeavesOpenNoDialog)
{
    ruvo::MainWindow& main = withLeaf();
    bool opened = false;
    // Stays armed through all three attempts. If a dialog does appear it is closed at once, so the
    // test fails on the flag instead of hanging in the dialog's loop.
    whenShown(&main, modal(QStringLiteral("doorSettingsDialog")), [&](QWidget& w) {
        opened = true;
        static_cast<QDialog&>(w).reject();
    });
    const QString wrong = QStringLiteral("請先選一塊門板，或只包含門板的群組，再設定門鉸。");
    main.viewport->selectObjects({});
    furnitureMenu(main, QStringLiteral("Set as door / Hinge settings…"));
    EXPECT_EQ(main.statusBar()->currentMessage(), wrong);
    // The next attempt expects the same text. Cleared first, so the message of the first attempt
    // cannot pass for that of the second.
    main.statusBar()->clearMessage();
    main.viewport->selectObjects({QStringLiteral("leaf"), QStringLiteral("other")});
    furnitureMenu(main, QStringLiteral("Set as door / Hinge settings…"));
    EXPECT_EQ(main.statusBar()->currentMessage(), wrong);

    // Locking goes through the document and is an undo step itself. It is the single step counted
    // at the end, where the refused commands must have added none.
    main.document.edit(QStringLiteral("leaf"), [](ruvo::Entity& e) { e.locked = true; }, QStringLiteral("Lock"));
    main.viewport->selectObject(QStringLiteral("leaf"));
    furnitureMenu(main, QStringLiteral("Set as door / Hinge settings…"));
    // A locked leaf is refused by another route than a wrong selection: the reason arrives among
    // the window's messages, not as a plain status text. The list must not be empty before its
    // last entry is read.
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.back(), QStringLiteral("Operation not completed: 門板或父群組已鎖定，請先解鎖。"));
    EXPECT_FALSE(opened);
    EXPECT_EQ(main.document.undoIndex(), 1u);
}

} // namespace
