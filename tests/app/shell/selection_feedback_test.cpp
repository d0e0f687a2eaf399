// What the shown window says about a selection and a tool once Esc ends them,
// and how the wheel acts over the properties panel: keys and wheel turns reach
// the real widgets as the user's input does.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/system_wheel.h"
#include "tests/viewport/widget/widget_test_support.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_transform_state.h"

#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

namespace {

// Sends real keys, clicks and wheel turns to a shown window and compares what its widgets say with
// the state behind them. The Esc tests set up a mode or a selection in the viewport, press Esc,
// and then read the status bar or the outliner. The wheel tests turn one notch over a properties
// control without the focus, where the panel must scroll, and again with the focus, where the
// control must change. The tests get their window from start(), which gives the view the keyboard,
// and read the widgets again after the input.
class SelectionFeedbackTest : public shell_test::ShownWindowTest {
protected:
    ruvo::MainWindow& start(std::vector<ruvo::Entity> objects)
    {
        ruvo::MainWindow& main = shown(std::move(objects));
        // A widget reports the keyboard focus only while its window is the active one, so this
        // comes before any focus is set or checked.
        QApplication::setActiveWindow(&main);
        look(*main.viewport, 0, {0, 0, 0}, 3000);
        main.viewport->setFocus(Qt::OtherFocusReason);
        return main;
    }

    static QList<QString> highlightedRows(ruvo::MainWindow& main)
    {
        QList<QString> ids;
        for (QTreeWidgetItem* item : main.findChild<QTreeWidget*>(QStringLiteral("outliner"))->selectedItems())
            ids.append(item->data(0, Qt::UserRole).toString());
        // Sorted so that the comparison does not depend on the order in which the tree returns its
        // selected items.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(SelectionFeedbackTest, EscEndingCopyModeTakesItsPromptOffTheStatusBar)
{
    const QString copyPrompt = QStringLiteral("Copy mode · Ctrl toggles Move · pick start / destination");
    // Esc before the first pick, and Esc in the middle of a move.
    for (const bool picked : {false, true}) {
        SCOPED_TRACE(picked ? "after the first pick" : "before a pick");
        ruvo::MainWindow& main = start({wt::box(QStringLiteral("b"), 0, 0, 0, 400, 400, 400)});
        ruvo::Viewport& view = *main.viewport;
        view.setSelection({{QStringLiteral("b"), 0, 0}});
        QTest::keyClick(&view, Qt::Key_M);
        // Ctrl is pressed and released with no other key in between, and the assertion below
        // confirms that this switches the move to a copy.
        QTest::keyPress(&view, Qt::Key_Control);
        QTest::keyRelease(&view, Qt::Key_Control);
        ASSERT_TRUE(view.transformState->copyMode);
        EXPECT_EQ(main.statusBar()->currentMessage(), copyPrompt);
        // The pick lands on the box's top, at z = 400, and must open a transaction, so that the
        // second pass sends Esc while one is under way.
        if (picked) {
            click(view, view.projectToScreen({50, 50, 400}));
            ASSERT_TRUE(view.transaction.active);
        }

        // In both passes Esc must drop the copy flag and also replace the prompt; checking the
        // flag alone would miss a stale message.
        QTest::keyClick(&view, Qt::Key_Escape);
        EXPECT_FALSE(view.transformState->copyMode);
        EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Move mode · Ctrl toggles Copy"));
        window->document.markSaved();
        window.reset();
    }
}

TEST_F(SelectionFeedbackTest, EscClearingTheSelectionClearsTheOutlinerRows)
{
    // One selected object, and two (the properties then show none of them).
    for (const int count : {1, 2}) {
        SCOPED_TRACE(count);
        ruvo::MainWindow& main = start({wt::box(QStringLiteral("a"), 0, 0, 0), wt::box(QStringLiteral("b"), 300, 0, 0)});
        ruvo::Viewport& view = *main.viewport;
        std::vector<ruvo::SelectionItem> items{{QStringLiteral("a"), 0, 0}};
        if (count == 2)
            items.push_back({QStringLiteral("b"), 0, 0});
        view.setSelection(items);
        settle();
        // Written in alphabetical order to match the sorted result of highlightedRows().
        const QList<QString> selected = count == 1 ? QList<QString>{"a"} : QList<QString>{"a", "b"};
        // Checked before Esc too, so that the empty list afterwards means the rows were cleared
        // and not that they were never highlighted.
        EXPECT_EQ(highlightedRows(main), selected);

        QTest::keyClick(&view, Qt::Key_Escape);
        settle();
        EXPECT_TRUE(view.selection.items.empty());
        EXPECT_EQ(highlightedRows(main), QList<QString>{});
        window->document.markSaved();
        window.reset();
    }
}

TEST_F(SelectionFeedbackTest, TheWheelScrollsThePropertiesPanelUntilABoxHasTheFocus)
{
    ruvo::MainWindow& main = start({wt::box(QStringLiteral("b"), 0, 0, 250, 400, 400, 400)});
    main.viewport->setSelection({{QStringLiteral("b"), 0, 0}});
    settle();
    auto* dock = main.findChild<QDockWidget*>(QStringLiteral("propertiesDock"));
    ASSERT_TRUE(dock);
    auto* z = dock->findChild<QDoubleSpinBox*>(QStringLiteral("Z"));
    ASSERT_TRUE(z && z->isEnabled());
    ASSERT_EQ(z->value(), 250.0);
    // Without room below, the bar could not move, and the scroll check further down would fail for
    // the wrong reason.
    QScrollBar* bar = varno_test::barWithRoomBelow(z);
    ASSERT_TRUE(bar) << "the panel must be taller than its dock";
    const int scrolled = bar->value();

    // Passing over the box, the wheel scrolls the panel and leaves the value.
    varno_test::turnWheel(z, z->rect().center(), -120);
    // The box must still hold 250, and the document is compared as well, so a change that passed
    // through the box would show.
    EXPECT_EQ(z->value(), 250.0);
    EXPECT_GT(bar->value(), scrolled);
    EXPECT_EQ(main.document.find(QStringLiteral("b"))->position.z, 250.0);

    // Clicked into, the box takes the wheel.
    ASSERT_TRUE(varno_test::scrolledIntoView(z));
    // The first turn moved the panel, so the box is brought back into view before it is clicked at
    // its centre.
    QTest::mouseClick(z, Qt::LeftButton, {}, z->rect().center());
    ASSERT_TRUE(z->hasFocus());
    // Read again here, because both the first turn and the scroll into view may have moved the
    // bar.
    const int before = bar->value();
    varno_test::turnWheel(z, z->rect().center(), 120);
    // One notch up is one step of 1, so 250 becomes 251 while the panel stays where it is.
    EXPECT_EQ(z->value(), 251.0);
    EXPECT_EQ(bar->value(), before);
}

TEST_F(SelectionFeedbackTest, TheWheelOverThePhaseListScrollsThePropertiesPanelAndChangesNothing)
{
    ruvo::Entity cabinet = wt::box(QStringLiteral("b"), 0, 0, 0, 400, 400, 400);
    cabinet.phase = QStringLiteral("New Construction");
    ruvo::MainWindow& main = start({cabinet});
    main.viewport->setSelection({{QStringLiteral("b"), 0, 0}});
    // Marked as saved and then refreshed, so that the title starts without an asterisk and one
    // found later must come from the steps below.
    main.document.markSaved();
    main.refresh();
    settle();
    auto* dock = main.findChild<QDockWidget*>(QStringLiteral("propertiesDock"));
    ASSERT_TRUE(dock);
    auto* phase = dock->findChild<QComboBox*>(QStringLiteral("constructionPhase"));
    ASSERT_TRUE(phase && phase->isEnabled());
    ASSERT_EQ(phase->currentText(), QStringLiteral("New Construction"));
    QScrollBar* bar = varno_test::barWithRoomBelow(phase);
    ASSERT_TRUE(bar) << "the panel must be taller than its dock";
    const int scrolled = bar->value();

    // Either way over the list: the panel scrolls, the list and the cabinet keep their phase.
    varno_test::turnWheel(phase, phase->rect().center(), -120);
    EXPECT_GT(bar->value(), scrolled);
    EXPECT_EQ(phase->currentText(), QStringLiteral("New Construction"));
    ASSERT_TRUE(varno_test::scrolledIntoView(phase));
    varno_test::turnWheel(phase, phase->rect().center(), 120);
    EXPECT_EQ(phase->currentText(), QStringLiteral("New Construction"));
    // Apply takes the panel's values to the object, so a phase changed unnoticed in the list would
    // reach the document here. With nothing changed, the title must also stay free of its
    // asterisk.
    auto* apply = dock->findChild<QPushButton*>(QStringLiteral("applyProperties"));
    ASSERT_TRUE(apply && varno_test::scrolledIntoView(apply));
    QTest::mouseClick(apply, Qt::LeftButton, {}, apply->rect().center());
    EXPECT_EQ(main.document.find(QStringLiteral("b"))->phase, QStringLiteral("New Construction"));
    EXPECT_FALSE(main.windowTitle().contains(QLatin1Char('*')));

    // With the keyboard focus the list takes the wheel.
    ASSERT_TRUE(varno_test::scrolledIntoView(phase));
    // Focus is given directly and not by a click, because clicking a combo box opens its list.
    phase->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(phase->hasFocus());
    varno_test::turnWheel(phase, phase->rect().center(), -120);
    // One notch down moves to the next entry; it is the same turn that left the list alone when it
    // had no focus.
    EXPECT_EQ(phase->currentText(), QStringLiteral("Temporary"));
}

} // namespace
