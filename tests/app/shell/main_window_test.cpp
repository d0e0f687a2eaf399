/*
 * Checks a main window opened in Chinese or English: its start-up state, the language of its tabs
 * and title, the text pairs kept by `bilingual`, and the callbacks that carry viewport texts to
 * the status bar, the hint label and the command input. Each test calls `open` first and then
 * reads the window's members or finds docks and widgets by object name. The first test alone calls
 * `show` and waits for the GL context.
 */
#include "shell_test_support.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

using shell_test::WindowTest;

namespace {

// Processes pending events again and again until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& ready, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!ready() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Asked once more after the loop, so a condition that comes true in the last round still
    // counts.
    return ready();
}

} // namespace

TEST_F(WindowTest, FirstStartShowsTheViewportTabWithItsGlContext)
{
    auto& main = open(false);
    EXPECT_EQ(main.size(), QSize(1440, 900));
    EXPECT_EQ(main.minimumSize(), QSize(1050, 700));
    ASSERT_EQ(main.workspaces->count(), 2);
    EXPECT_EQ(main.workspaces->widget(0), main.viewport);
    EXPECT_EQ(main.workspaces->tabText(0), QStringLiteral("3D 建模"));
    EXPECT_EQ(main.workspaces->tabText(1), QStringLiteral("2D 工程圖"));
    EXPECT_EQ(main.centralWidget(), main.workspaces);
    EXPECT_FALSE(main.windowIcon().isNull());
    EXPECT_FALSE(main.command(QStringLiteral("enableVarnoMcp"))->icon().isNull());
    EXPECT_EQ(main.windowTitle(), QStringLiteral("未命名 — varno 1.0.0"));
    EXPECT_EQ(main.viewport->toolState->tool, 0);
    EXPECT_TRUE(main.toolActions.at(0)->isChecked());
    EXPECT_FALSE(main.undoAction->isEnabled());
    EXPECT_FALSE(main.redoAction->isEnabled());
    EXPECT_EQ(main.workspaces->currentIndex(), 0);
    EXPECT_FALSE(qApp->styleSheet().isEmpty()); // dark by default
    if (auto* measurements = main.findChild<QDockWidget*>(QStringLiteral("measurementsDock")))
        EXPECT_EQ(main.dockWidgetArea(measurements), Qt::BottomDockWidgetArea);
    else
        ADD_FAILURE() << "no measurements dock";

    main.show();
    // The view's GL context comes only after the window is shown and events have run, so a plain
    // check right after `show` could fail too early.
    ASSERT_TRUE(waitFor([&] { return main.viewport->isValid(); }));
    EXPECT_TRUE(main.statusBar()->isVisible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(WindowTest, EnglishInterfaceNamesTheTabsInEnglish)
{
    auto& main = open(true);
    EXPECT_EQ(main.workspaces->tabText(0), QStringLiteral("3D Model"));
    EXPECT_EQ(main.workspaces->tabText(1), QStringLiteral("2D Drawings"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Untitled — varno 1.0.0"));
    // The language is fixed for the window's life.
    QSettings().setValue(QStringLiteral("english"), false);
    main.refresh();
    EXPECT_EQ(main.workspaces->tabText(0), QStringLiteral("3D Model"));
}

TEST_F(WindowTest, BilingualRecordsTheEnglishTextOfWhatItReturns)
{
    auto& main = open(false);
    EXPECT_EQ(main.bilingual("同一", "First"), QStringLiteral("同一"));
    EXPECT_EQ(main.bilingual("同一", "Second"), QStringLiteral("同一"));
    // Both calls return the same Chinese text, so they share one record and the later one wins:
    // after "First" and "Second" the lookup gives "Second".
    EXPECT_EQ(main.englishTexts.value(QStringLiteral("同一")), QStringLiteral("Second"));
    // A null first text must come back as an empty string, not as the English one.
    EXPECT_EQ(main.bilingual(nullptr, "Only English"), QString());
}

TEST_F(WindowTest, ViewportCallbacksReachTheStatusBarHintAndCommandLine)
{
    auto& main = open(true);
    ASSERT_NE(main.measurementInput, nullptr);
    ASSERT_NE(main.hintLabel, nullptr);
    // With tool 6 a message goes to both the status bar and the hint label. With tool 1 just the
    // status bar takes it, and the hint keeps the text it had after the switch.
    main.viewport->setTool(6);
    main.viewport->messageCallback(QStringLiteral("Pick a face"));
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Pick a face"));
    EXPECT_EQ(main.hintLabel->text(), QStringLiteral("Pick a face"));
    main.viewport->setTool(1);
    const QString lineHint = main.hintLabel->text();
    main.viewport->messageCallback(QStringLiteral("Snapped"));
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Snapped"));
    EXPECT_EQ(main.hintLabel->text(), lineHint);

    main.viewport->commandCallback(QStringLiteral("6"));
    EXPECT_EQ(main.measurementInput->text(), QStringLiteral("6"));
    // The cursor stands behind the 6, so further typing continues the number instead of going in
    // front of it.
    EXPECT_EQ(main.measurementInput->cursorPosition(), 1);

    // Leaving the 3D tab keeps the filter row away from the 2D drawings.
    main.workspaces->setCurrentIndex(1);
    if (auto* filters = main.findChild<QWidget*>(QStringLiteral("regionSelectionFilters")))
        EXPECT_FALSE(filters->isEnabled());
    main.workspaces->setCurrentIndex(0);
    if (auto* filters = main.findChild<QWidget*>(QStringLiteral("regionSelectionFilters")))
        EXPECT_TRUE(filters->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}
