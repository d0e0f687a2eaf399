/*
 * Sends close and key events straight to a main window and checks how it reacts, with message
 * boxes and file dialogs answered by the test rather than by a user. `answer` sets the reply to
 * the next prompt, and `messages` collects the texts shown. The close test is one sequence on one
 * window: each refused close must leave the project modified, or the next attempt would not
 * prompt, so Discard comes last.
 */
#include "shell_test_support.h"

#include "model/document/project_file.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

using shell_test::WindowTest;

namespace {

// A new QCloseEvent starts out accepted, so false means the window explicitly ignored it. Sending
// the event directly, not through close(), leaves the widget in place to be asked again.
bool closeAccepted(ruvo::MainWindow& window)
{
    QCloseEvent event;
    QCoreApplication::sendEvent(&window, &event);
    return event.isAccepted();
}

} // namespace

TEST_F(WindowTest, ClosingAModifiedProjectAsksAndKeepsWorkUnlessDiscarded)
{
    auto& main = open(true);
    main.document.add(ruvo::Entity(ruvo::EntityKind::Rectangle));

    answer = QMessageBox::Cancel;
    EXPECT_FALSE(closeAccepted(main));
    ASSERT_EQ(messages.size(), 1);

    // Save at the prompt, then cancel the file dialog: still open.
    answer = QMessageBox::Save;
    // An empty path is what a cancelled file dialog returns.
    ruvo::shellDialogs().saveFileName = [](QWidget*, const QString&, const QString&, const QString&) { return QString(); };
    EXPECT_FALSE(closeAccepted(main));

    // A save that fails at the prompt is reported and the window stays.
    QTemporaryDir folder;
    QFile blocker(folder.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path treats a regular file as a folder, so the save fails whatever the permissions are.
    ruvo::shellDialogs().saveFileName = [&](QWidget*, const QString&, const QString&, const QString&) {
        return folder.filePath(QStringLiteral("file/below.ruvo"));
    };
    messages.clear();
    EXPECT_FALSE(closeAccepted(main));
    // The first message is the prompt, the second the report of the failed save.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("Operation not completed: "))) << messages.last().toStdString();
    EXPECT_TRUE(main.document.isModified());

    // Discard closes, stores the layout and removes the recovery file.
    QFile recovery(ruvo::recoveryFilePath());
    // Creates the file first, so that its absence after closing proves a removal.
    ASSERT_TRUE(recovery.open(QIODevice::WriteOnly));
    recovery.close();
    answer = QMessageBox::Discard;
    EXPECT_TRUE(closeAccepted(main));
    EXPECT_TRUE(QSettings().contains(QStringLiteral("geometry")));
    EXPECT_TRUE(QSettings().contains(QStringLiteral("workspace")));
    EXPECT_FALSE(QFile::exists(ruvo::recoveryFilePath()));
    EXPECT_FALSE(main.autosaveTimer.isActive());
}

TEST_F(WindowTest, SpaceInTheCommandLineSwitchesToSelectOnlyFromADrawingTool)
{
    auto& main = open(true);
    QLineEdit typed;
    main.measurementInput = &typed;
    typed.installEventFilter(&main);
    const auto press = [&](int key, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString(),
            repeat);
        QCoreApplication::sendEvent(&typed, &event);
    };

    main.viewport->setTool(9);
    press(Qt::Key_Space, true);
    EXPECT_EQ(main.viewport->toolState->tool, 9); // an auto-repeat never switches
    press(Qt::Key_Space);
    EXPECT_EQ(main.viewport->toolState->tool, 0);
    // After three presses the field holds exactly one space, so the two sent under tool 9 never
    // reached it.
    press(Qt::Key_Space);
    EXPECT_EQ(typed.text(), QStringLiteral(" ")); // in Select the space is typed

    typed.setText(QStringLiteral("600"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(typed.text().isEmpty());
    // `typed` is a local that dies before the window does, so both links to it are cut here.
    typed.removeEventFilter(&main);
    main.measurementInput = nullptr;
}
