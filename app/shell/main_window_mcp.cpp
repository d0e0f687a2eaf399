// The "MCP" menu: the switch that lets local agents reach the open project,
// the guide, and the bridge server's handler that runs their tool calls.
#include "app/icons/tool_icons.h"
#include "app/shell/main_window.h"
#include "app/shell/mcp_guide_dialog.h"

#include "mcp/bridge/desktop_server.h"
#include "mcp/tools/tool_dispatcher.h"
#include "viewport/widget/viewport.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>


namespace ruvo {

// Builds the menu and joins three parts: the checkable action, the server it switches, and the
// handler the server calls for a tool request. A toggle runs switchVarnoMcp, which stores the
// setting according to whether the server accepted the change. A request runs handleMcpToolCall,
// which gives the document and view to the shared dispatcher and gets window tools back through
// routeMcpWindowTool. The server has to exist before the saved setting is applied, because
// restoring an enabled state toggles the action at once and switchVarnoMcp uses mcpServer.
void MainWindow::createMcpMenu()
{
    mcpMenu = menuBar()->addMenu(QStringLiteral("MCP"));
    mcpMenu->setObjectName(QStringLiteral("varnoMcpMenu"));
    mcpMenu->setProperty("settleDrawing", true);
    // Added directly: no default key, no command id, no guarded runner.
    auto* enable = mcpMenu->addAction(bilingual("啟用 varno MCP", "Enable varno MCP"));
    enable->setObjectName(QStringLiteral("enableVarnoMcp"));
    enable->setCheckable(true);
    enable->setToolTip(bilingual("讓本機 AI 讀取工程及操作建模工具。", "Let local AI clients read the project and use modelling tools."));
    enable->setIcon(toolIcon(QString(), enable->objectName()));
    mcpServer = new VarnoMcpLocalServer(this, [this](const QString& tool, const QJsonObject& arguments) {
        return handleMcpToolCall(tool, arguments);
    });
    connect(enable, &QAction::toggled, this, [this](bool on) { switchVarnoMcp(on); });
    // Switching on here starts the server through the connection above.
    enable->setChecked(QSettings().value(QStringLiteral("mcp/enabled"), false).toBool());
    auto* guide = mcpMenu->addAction(bilingual("varno MCP 教學…", "varno MCP Guide…"));
    guide->setObjectName(QStringLiteral("varnoMcpGuideAction"));
    guide->setIcon(toolIcon(QString(), guide->objectName()));
    connect(guide, &QAction::triggered, this, [this, enable] { showVarnoMcpGuide(this, enable, english); });
}

void MainWindow::switchVarnoMcp(bool on)
{
    QSettings settings;
    // The setting is written after the server has answered, so a start that failed is not
    // remembered as enabled.
    if (mcpServer->setEnabled(on)) {
        settings.setValue(QStringLiteral("mcp/enabled"), on);
        statusBar()->showMessage(on ? bilingual("varno MCP 已啟用", "varno MCP enabled")
                                    : bilingual("varno MCP 已關閉", "varno MCP disabled"),
                                 3500);
        return;
    }
    if (QAction* enable = command(QStringLiteral("enableVarnoMcp"))) {
        // Without the blocker, unchecking would emit toggled and run switchVarnoMcp(false) in the
        // middle of reporting the failure.
        const QSignalBlocker blocker(enable);
        enable->setChecked(false);
    }
    // With false stored, the next launch does not try to start the server by itself.
    settings.setValue(QStringLiteral("mcp/enabled"), false);
    // The server's own reason, when it has one, is for the log.
    if (const QString reason = mcpServer->startFailure(true); !reason.isEmpty())
        qWarning("varno MCP did not start: %s", qPrintable(reason));
    statusBar()->showMessage(bilingual("未能啟用 varno MCP，請檢查有冇另一個 varno 開住。",
                                       "Could not start varno MCP. Check for another running varno window."),
                             7000);
}

QJsonObject MainWindow::handleMcpToolCall(const QString& tool, const QJsonObject& arguments)
{
    // The first callback lets the dispatcher refresh the window; the second leads back into this
    // class for tools that need the window as well as the document and view.
    const QJsonObject result = varnoMcpAction(
        document, *viewport, tool, arguments, [this] { refresh(); },
        [this](const QString& windowTool, const QJsonObject& windowArguments) {
            return routeMcpWindowTool(windowTool, windowArguments);
        });
    // A changed camera is shown on screen.
    const QString action = arguments.value(QStringLiteral("action")).toString();
    if (tool == QLatin1String("varno_view") && arguments.value(QStringLiteral("action")).isString()
        && (action == QLatin1String("set_camera") || action == QLatin1String("zoom_to")))
        bringViewportForward();
    return result;
}

// A name not matched here ends in mcpWorkspace, so another window tool needs its own branch ahead
// of the last return.
QJsonObject MainWindow::routeMcpWindowTool(const QString& tool, const QJsonObject& arguments)
{
    if (tool == QLatin1String("varno_project"))
        return mcpProject(arguments);
    if (tool == QLatin1String("varno_walk"))
        return mcpWalk(arguments);
    return mcpWorkspace(arguments);
}

} // namespace ruvo
