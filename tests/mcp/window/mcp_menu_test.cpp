// The user switches agent access on and off from the "MCP" menu and follows
// its guide; agents reach the open project only while the switch is on.
#include "app/shell/main_window.h"
#include "mcp/bridge/desktop_client.h"
#include "mcp/bridge/desktop_server.h"
#include "tests/app/shell/shell_test_support.h"
#include "tests/mcp/mcp_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_env.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QWindow>

using mcp_test::whileServing;

namespace {

// What the client returns when no window is serving. It is an ordinary reply object with an
// "error" entry, not an exception, so tests compare it directly with the result of scene().
const QJsonObject noWindow{{"error", "Open varno and enable MCP → Enable varno MCP in the desktop application."}};

// Drives the real window with synthetic mouse events and asks its server for the scene as an agent
// would. The base class holds the window that open() creates; a test that needs two windows has to
// own the other itself.
class McpMenuTest : public shell_test::WindowTest {
protected:
    // show() only asks for the window. Waiting until it is exposed gives the menu clicks that
    // follow a window that is really on screen.
    ruvo::MainWindow& shownWindow(bool english = true)
    {
        ruvo::MainWindow& main = open(english);
        main.show();
        varno_test::waitUntil([&] { return main.windowHandle() && main.windowHandle()->isExposed(); }, 10000);
        return main;
    }

    // The move comes first so that a menu has a current entry under the pointer before the press.
    // sendEvent delivers each event before it returns, so direct effects of a click can be checked
    // on the next line.
    static void click(QWidget* widget, QPoint at)
    {
        for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // Qt wants the button that caused the event apart from those held after it: a move has
            // no cause, a press leaves the left button held, and a release names the left button
            // but leaves none held.
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        }
    }

    // Opens "MCP" on the menu bar and clicks the entry with that object name.
    static void chooseFromMcpMenu(ruvo::MainWindow& main, const char* objectName)
    {
        // The ASSERT macros need a function returning void, and they leave only this helper. The
        // calling test carries on, and its own checks then fail too.
        auto* menu = main.findChild<QMenu*>("varnoMcpMenu");
        ASSERT_NE(menu, nullptr);
        QMenuBar* bar = main.menuBar();
        // The menu's title is an action of the menu bar, so its place comes from the bar's
        // geometry, not from the menu.
        click(bar, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(varno_test::waitUntil([&] { return menu->isVisible(); }, 5000)) << "the menu did not open";
        QAction* entry = main.command(QString::fromLatin1(objectName));
        ASSERT_NE(entry, nullptr);
        // The entry's geometry is only asked for once the menu is showing, when its entries have
        // been laid out.
        click(menu, menu->actionGeometry(entry).center());
        // The menu has to be closed before the next call, whose click on the title is meant to
        // open it.
        varno_test::waitUntil([&] { return !menu->isVisible(); }, 5000);
    }

    // Client and server live in this one process, so the call goes through whileServing, which
    // keeps the window able to answer while the client waits for its reply.
    static QJsonObject scene(const ruvo::MainWindow& main)
    {
        return whileServing([&] { return ruvo::callDesktopTool(main.mcpServer->socketPath(), "varno_scene", {}); });
    }
};

} // namespace

TEST_F(McpMenuTest, TheSwitchLetsAgentsInAndOut)
{
    ruvo::MainWindow& main = shownWindow();
    // One object in the project makes the listing's count tell this window's document from an
    // empty one.
    main.document.add(ruvo::Entity(ruvo::EntityKind::Rectangle));
    QAction* enable = main.command("enableVarnoMcp");
    EXPECT_TRUE(enable->isEnabled());
    EXPECT_FALSE(enable->isChecked());
    EXPECT_FALSE(main.mcpServer->isListening());
    // Asking before the switch is touched shows that a window is not reachable merely because it
    // is open.
    EXPECT_EQ(scene(main), noWindow);

    chooseFromMcpMenu(main, "enableVarnoMcp");
    EXPECT_TRUE(enable->isChecked());
    EXPECT_TRUE(main.mcpServer->isListening());
    // The choice is saved as soon as the switch succeeds, not when the window closes; the next
    // start reads the same key.
    EXPECT_TRUE(QSettings().value("mcp/enabled").toBool());
    EXPECT_EQ(main.statusBar()->currentMessage(), "varno MCP enabled");
    // A successful reply wraps the tool's answer in "result", whereas a failure has "error" at the
    // top level.
    const QJsonObject listing = scene(main).value("result").toObject();
    EXPECT_EQ(listing.value("project_id"), QJsonValue(main.document.data().projectId));
    EXPECT_EQ(listing.value("revision"), QJsonValue(QString::number(main.document.revision())));
    EXPECT_EQ(listing.value("object_count"), QJsonValue(1));

    // The same entry turns the server off again, and the client must then get the very reply it
    // got before the first switch.
    chooseFromMcpMenu(main, "enableVarnoMcp");
    EXPECT_FALSE(enable->isChecked());
    EXPECT_FALSE(main.mcpServer->isListening());
    EXPECT_FALSE(QSettings().value("mcp/enabled").toBool());
    EXPECT_EQ(main.statusBar()->currentMessage(), "varno MCP disabled");
    EXPECT_EQ(scene(main), noWindow);
}

TEST_F(McpMenuTest, TheSwitchIsRestoredAtStartUnlessAnotherWindowServes)
{
    // Both settings must be written before the window is constructed, since it reads them while
    // starting.
    QSettings().setValue("mcp/enabled", true);
    QSettings().setValue("english", true);
    // Built here and not through open(), so that open() can supply the second window while this
    // one stays alive and keeps serving.
    ruvo::MainWindow first;
    EXPECT_TRUE(first.command("enableVarnoMcp")->isChecked());
    EXPECT_TRUE(first.mcpServer->isListening());
    EXPECT_EQ(first.statusBar()->currentMessage(), "varno MCP enabled");

    // A second window of the same user finds the first one serving.
    ruvo::MainWindow& second = open(true);
    EXPECT_FALSE(second.command("enableVarnoMcp")->isChecked());
    EXPECT_FALSE(second.mcpServer->isListening());
    // The failed start also clears the saved choice, although the first window is still serving.
    // Both windows share this setting, so it does not tell whether some window is listening.
    EXPECT_FALSE(QSettings().value("mcp/enabled").toBool());
    // The failure text stays: no second switch call followed the unchecking.
    EXPECT_EQ(second.statusBar()->currentMessage(), "Could not start varno MCP. Check for another running varno window.");
    // The second window's attempt must not take the socket away from the first.
    EXPECT_TRUE(first.mcpServer->isListening());
    first.document.markSaved();
}

namespace {

// A Qt message handler is a plain function with no room for context, so the list it fills is
// reached through this pointer. It is null except while a test collects warnings.
QStringList* loggedWarnings = nullptr;

// Messages other than warnings are dropped while this handler is installed, as are warnings when
// no list is set.
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg && loggedWarnings)
        loggedWarnings->append(text);
}

} // namespace

// Something that is no socket and cannot be removed where the socket goes: the
// status bar gives the switch's own failure text in the interface language,
// and the system's reason goes to the log only.
TEST_F(McpMenuTest, AFailedStartShowsOnlyTheSwitchsTextInTheInterfaceLanguage)
{
    const struct {
        bool english;
        const char* shown;
    } cases[] = {{false, "未能啟用 varno MCP，請檢查有冇另一個 varno 開住。"},
                 {true, "Could not start varno MCP. Check for another running varno window."}};
    // Each round needs a window of its own, because the interface language is chosen when the
    // window is opened.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ruvo::MainWindow& main = shownWindow(c.english);
        // Once on and off, so the socket's folder is there as the server makes it.
        QAction* enable = main.command("enableVarnoMcp");
        // trigger() works the switch without the menu; only the failing attempt further down goes
        // through the menu as a user would.
        enable->trigger();
        ASSERT_TRUE(main.mcpServer->isListening());
        enable->trigger();
        ASSERT_FALSE(main.mcpServer->isListening());
        const QString socket = main.mcpServer->socketPath();
        // Switching off removes the socket, which frees its path for the folder that is put there
        // next.
        ASSERT_FALSE(QFileInfo::exists(socket));
        // A folder with something in it: a connection is refused, and even root cannot unlink it.
        ASSERT_TRUE(QDir().mkpath(socket + QStringLiteral("/inside")));

        QStringList warnings;
        // The list is set before the handler goes in and cleared after the old handler is back, so
        // the handler never runs without it. Clearing matters because the list ends with this
        // round of the loop.
        loggedWarnings = &warnings;
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
        chooseFromMcpMenu(main, "enableVarnoMcp");
        qInstallMessageHandler(previous);
        loggedWarnings = nullptr;

        EXPECT_EQ(main.statusBar()->currentMessage(), QString::fromUtf8(c.shown));
        // After the failure the entry, the server and the saved setting must agree that the switch
        // is off.
        EXPECT_FALSE(enable->isChecked());
        EXPECT_FALSE(main.mcpServer->isListening());
        EXPECT_FALSE(QSettings().value("mcp/enabled").toBool());
        // The folder is still there, so the failed start did not clear away something that was not
        // its own socket.
        EXPECT_TRUE(QFileInfo(socket).isDir());
        // Exactly one such warning: the start is tried once, and unchecking the entry afterwards
        // does not set off another attempt.
        EXPECT_TRUE(warnings.filter(QStringLiteral("Could not remove the stale socket")).size() == 1)
            << warnings.join('\n').toStdString();
        // The next round first switches the server on at this path, which only works once the
        // folder is gone.
        EXPECT_TRUE(QDir(socket).removeRecursively());
        // Closes this round's window so that the next one opens afresh in the other language.
        window.reset();
    }
}

TEST_F(McpMenuTest, TheGuideFollowsTheSwitchAndHelpsWithManualSetup)
{
    ruvo::MainWindow& main = shownWindow();
    chooseFromMcpMenu(main, "varnoMcpGuideAction");
    auto* guide = main.findChild<QDialog*>("varnoMcpGuide");
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    // The guide must not block the main window: further down the test uses the MCP menu while the
    // guide is open.
    EXPECT_FALSE(guide->isModal());
    EXPECT_EQ(guide->windowTitle(), "varno MCP Guide");
    EXPECT_EQ(guide->width(), 620);
    auto* enable = guide->findChild<QPushButton*>("enableMcpFromGuide");
    ASSERT_NE(enable, nullptr);
    // The status label is found by the start of its text. If none matches, the empty string makes
    // the comparison fail with a readable difference.
    const auto statusText = [&] {
        for (QLabel* label : guide->findChildren<QLabel*>())
            if (label->text().startsWith("MCP "))
                return label->text();
        return QString();
    };
    EXPECT_TRUE(enable->isEnabled());
    EXPECT_EQ(statusText(), "MCP is off");

    // The click is delivered at once, so the server's state can be checked without waiting.
    click(enable, enable->rect().center());
    EXPECT_TRUE(main.mcpServer->isListening());
    // The guide's button only switches on; it is disabled while the server runs, and switching off
    // is left to the menu.
    EXPECT_FALSE(enable->isEnabled());
    EXPECT_EQ(statusText(), "MCP is enabled");
    chooseFromMcpMenu(main, "enableVarnoMcp");
    // The change was made in the menu, so the open guide must follow the switch itself and not
    // just its own button.
    EXPECT_TRUE(enable->isEnabled());
    EXPECT_EQ(statusText(), "MCP is off");

    // Asking again brings the same dialog forward.
    guide->hide();
    chooseFromMcpMenu(main, "varnoMcpGuideAction");
    // A second dialog would leave two children of the same name, and the guide pointer held here
    // would no longer be the one shown.
    EXPECT_EQ(main.findChildren<QDialog*>("varnoMcpGuide").size(), 1);
    EXPECT_TRUE(guide->isVisible());

    // The repair offer would need a package manager that is not here.
    auto* repair = guide->findChild<QPushButton*>("mcpGuideRepairCodex");
    EXPECT_FALSE(repair->isVisible());
    EXPECT_FALSE(repair->isEnabled());
    EXPECT_EQ(repair->statusTip(), "Not available in this build");

    // findChild also returns hidden widgets, which lets the test hold the field before the manual
    // setup reveals it.
    auto* command = guide->findChild<QLineEdit*>("mcpGuideCommand");
    EXPECT_FALSE(command->isVisible());
    auto* manual = guide->findChild<QPushButton*>("mcpGuideManualSetup");
    click(manual, manual->rect().center());
    EXPECT_TRUE(command->isVisible());
    EXPECT_TRUE(command->isReadOnly());
    // The path is that of the running program, here the test binary, written with the platform's
    // own separators.
    EXPECT_EQ(command->text(), QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    auto* copyPath = guide->findChild<QPushButton*>("mcpGuideCopyPath");
    click(copyPath, copyPath->rect().center());
    // Clipboard contents may pass through the window system, so the test waits for them instead of
    // reading once.
    EXPECT_TRUE(varno_test::waitUntil([&] { return QApplication::clipboard()->text() == command->text(); }, 5000));
    auto* copyExample = guide->findChild<QPushButton*>("mcpGuideCopyExample");
    click(copyExample, copyExample->rect().center());
    EXPECT_TRUE(varno_test::waitUntil(
        [&] { return QApplication::clipboard()->text().startsWith("Use varno MCP to draw a cylinder 200 mm in diameter"); },
        5000));
    guide->close();
}

TEST_F(McpMenuTest, TheGuideSpeaksTheInterfaceLanguage)
{
    ruvo::MainWindow& main = shownWindow(false);
    chooseFromMcpMenu(main, "varnoMcpGuideAction");
    auto* guide = main.findChild<QDialog*>("varnoMcpGuide");
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->windowTitle(), "varno MCP 教學");
    // Widgets are looked up by object name, which stays the same in both languages; only the text
    // they show is translated.
    EXPECT_EQ(guide->findChild<QPushButton*>("enableMcpFromGuide")->text(), "啟用 varno MCP");
    auto* copyExample = guide->findChild<QPushButton*>("mcpGuideCopyExample");
    click(copyExample, copyExample->rect().center());
    EXPECT_TRUE(varno_test::waitUntil(
        [&] { return QApplication::clipboard()->text().startsWith("用 varno MCP 畫一個直徑 200 mm"); }, 5000));

    // So does the answer of the Codex link: no agent anywhere.
    varno_test::ScopedEnv path("PATH", "/nonexistent");
    varno_test::ScopedEnv explicitPath("CODEX_CLI_PATH", "");
    auto* connect = guide->findChild<QPushButton*>("mcpGuideConnectCodex");
    EXPECT_EQ(connect->text(), "一鍵接駁 Codex");
    click(connect, connect->rect().center());
    auto* connection = guide->findChild<QLabel*>("mcpGuideConnectionStatus");
    // The connect button is disabled while the check runs, so its return to enabled marks the end
    // of the work. The message is only read after that.
    ASSERT_TRUE(varno_test::waitUntil([&] { return connect->isEnabled(); }, 10000));
    EXPECT_TRUE(connection->isVisible());
    EXPECT_EQ(connection->text(), "未找到 Codex CLI。桌面版可能已安裝，但仍需要可啟動嘅命令列工具。");
    // The repair button, hidden in a freshly opened guide, appears once the command line tool was
    // not found.
    EXPECT_TRUE(guide->findChild<QPushButton*>("mcpGuideRepairCodex")->isVisible());
    guide->close();
}

TEST_F(McpMenuTest, ConnectCodexRegistersThisProgramWithTheAgentAndSwitchesMcpOn)
{
    // A fake Codex that keeps its "varno" entry beside itself, as the agent's
    // own add and get commands would.
    QTemporaryDir agent;
    const QString codex = agent.filePath("codex");
    {
        QFile script(codex);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Every call is logged as one line before it is answered. "mcp get" fails until "mcp add"
        // has written the entry. In "mcp add varno -- PATH --mcp" the fifth and sixth arguments
        // are the program and its switch. The pattern for --version ends in a space because the
        // second argument is then empty.
        script.write("#!/bin/sh\ndir=$(dirname \"$0\")\necho \"$*\" >> \"$dir/calls\"\n"
                     "case \"$1 $2\" in\n"
                     "'--version ') echo 'codex-cli 0.99.0';;\n"
                     "'mcp get') [ -f \"$dir/entry.json\" ] || exit 1; cat \"$dir/entry.json\";;\n"
                     "'mcp add') printf '{\"enabled\":true,\"transport\":{\"type\":\"stdio\",\"command\":\"%s\",\"args\":[\"%s\"]}}' "
                     "\"$5\" \"$6\" > \"$dir/entry.json\";;\n"
                     "*) exit 2;;\nesac\n");
        // The script must be complete on disk and no longer open for writing before it is run;
        // Linux refuses to execute a file that someone still holds open for writing.
        script.close();
        // A newly written file is not executable, so the owner's right to run it is added here.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    varno_test::ScopedEnv explicitPath("CODEX_CLI_PATH", codex.toUtf8());

    ruvo::MainWindow& main = shownWindow();
    chooseFromMcpMenu(main, "varnoMcpGuideAction");
    auto* guide = main.findChild<QDialog*>("varnoMcpGuide");
    ASSERT_NE(guide, nullptr);
    // The server is off at this point, so finding it on at the end shows that connecting switched
    // it on.
    EXPECT_FALSE(main.mcpServer->isListening());
    auto* connect = guide->findChild<QPushButton*>("mcpGuideConnectCodex");
    auto* connection = guide->findChild<QLabel*>("mcpGuideConnectionStatus");
    click(connect, connect->rect().center());
    // The button goes off within the click itself, which makes the wait below dependable: it
    // cannot mistake the state before the work for the state after it.
    EXPECT_FALSE(connect->isEnabled());
    EXPECT_EQ(connection->text(), "Checking Codex CLI, registration and MCP tools…");
    ASSERT_TRUE(varno_test::waitUntil([&] { return connect->isEnabled(); }, 20000));
    EXPECT_EQ(connection->text(),
              "Settings saved and varno MCP tool list verified. Quit and reopen Codex, then start a new chat.");
    EXPECT_TRUE(main.mcpServer->isListening());
    // On success the repair offer stays hidden, in contrast to the case where no Codex was found.
    EXPECT_FALSE(guide->findChild<QPushButton*>("mcpGuideRepairCodex")->isVisible());
    const QJsonObject entry = QJsonDocument::fromJson(varno_test::fileBytes(agent.filePath("entry.json"))).object();
    const QJsonObject transport = entry.value("transport").toObject();
    // The entry has to name the program that is running now, with "--mcp" as its one argument, so
    // that the agent starts it as a server and not as a window.
    EXPECT_EQ(transport.value("command").toString(), QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(transport.value("args").toArray(), QJsonArray{"--mcp"});
    // The log fixes the order of the calls: ask for the version, look for an entry, add it as none
    // was found, then look again to confirm that it was kept. One extra or missing call fails the
    // test.
    EXPECT_EQ(varno_test::fileBytes(agent.filePath("calls")),
              "--version\nmcp get varno --json\nmcp add varno -- " + QCoreApplication::applicationFilePath().toUtf8()
                  + " --mcp\nmcp get varno --json\n");
    guide->close();
}
