#pragma once

// A shown main window whose tools agents call through the bridge server's
// handler, as the desktop end of the bridge does.
#include "app/shell/main_window.h"
#include "drawings/workspace/drawing_workspace.h"
#include "tests/app/shell/shell_test_support.h"
#include "tests/support/error_text.h"
#include "tests/support/wait_until.h"
#include "mcp/bridge/desktop_server.h"
#include "viewport/widget/viewport.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QWindow>

namespace mcp_test {

class WindowToolTest : public shell_test::WindowTest {
protected:
    ruvo::MainWindow& shownWith(std::vector<ruvo::Entity> objects)
    {
        ruvo::MainWindow& main = withProject(std::move(objects));
        main.show();
        varno_test::waitUntil([&] { return main.windowHandle() && main.windowHandle()->isExposed(); }, 10000);
        return main;
    }

    // `arguments` naming the open project as it is now.
    QJsonObject current(QJsonObject arguments) const
    {
        arguments.insert("project_id", window->document.data().projectId);
        arguments.insert("revision", QString::number(window->document.revision()));
        return arguments;
    }

    QJsonObject call(const QString& tool, const QJsonObject& arguments)
    {
        return window->handleMcpToolCall(tool, arguments);
    }

    std::string errorOf(const QString& tool, const QJsonObject& arguments)
    {
        return varno_test::errorOf([&] { call(tool, arguments); });
    }

    // Gives the window the keyboard as a desktop would (there is no window
    // manager) and the widget the focus in it.
    static bool focus(QWidget& window, QWidget& widget)
    {
        if (QProcess::execute("xdotool", {"windowfocus", "--sync", QString::number(window.winId())}) != 0)
            return false;
        if (!varno_test::waitUntil([&] { return window.isActiveWindow(); }, 10000))
            return false;
        widget.setFocus();
        return varno_test::waitUntil([&] { return widget.hasFocus(); }, 10000);
    }

    void showDrawingTab() { window->workspaces->setCurrentWidget(window->drawingWorkspace); }
    bool viewportTabShown() const { return window->workspaces->currentWidget() == window->viewport; }
};

// A shown window and one agent's session of the official SDK against it,
// whose server (this binary with "--mcp") finds the window from the same
// home folder; the window serves each call while the test waits for it.
class AgentWindowTest : public WindowToolTest {
protected:
    void TearDown() override
    {
        agent.closeWriteChannel();
        varno_test::waitUntil([&] { return agent.state() == QProcess::NotRunning; }, 20000);
        if (agent.state() != QProcess::NotRunning) {
            agent.kill();
            agent.waitForFinished();
        }
        WindowToolTest::TearDown();
    }

    void startAgent()
    {
        ASSERT_FALSE(QStandardPaths::findExecutable("node").isEmpty()) << "needs node: run scripts/install-deps.sh";
        ASSERT_TRUE(QFileInfo::exists(VARNO_MCP_CLIENTS_DIR "/node_modules/@modelcontextprotocol/sdk/package.json"))
            << "needs the MCP clients: run scripts/install-deps.sh";
        ASSERT_TRUE(window->command("enableVarnoMcp"));
        window->command("enableVarnoMcp")->setChecked(true);
        ASSERT_TRUE(window->mcpServer->isListening());
        agent.setWorkingDirectory(QStringLiteral(VARNO_MCP_CLIENTS_DIR));
        agent.start("node", {"sdk_session.mjs", QCoreApplication::applicationFilePath()});
        ASSERT_TRUE(agent.waitForStarted(10000));
        ASSERT_TRUE(call("varno_scene", {}).contains("result"));
    }

    // One call of the session: {"result": …} or {"error": …}.
    QJsonObject call(const QString& tool, const QJsonObject& arguments)
    {
        agent.write(QJsonDocument(QJsonObject{{"name", tool}, {"arguments", arguments}}).toJson(QJsonDocument::Compact)
                    + "\n");
        if (!varno_test::waitUntil([&] { return agent.canReadLine() || agent.state() != QProcess::Running; }, 120000)
            || !agent.canReadLine())
            return {{"error", "no answer: " + QString::fromUtf8(agent.readAllStandardError())}};
        return QJsonDocument::fromJson(agent.readLine()).object();
    }

    QProcess agent;
};

} // namespace mcp_test
