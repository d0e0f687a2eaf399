#pragma once

// A shown main window whose tools agents call through the bridge server's
// handler, as the desktop end of the bridge does.
#include "app/shell/main_window.h"
#include "drawings/workspace/drawing_workspace.h"
#include "tests/app/shell/shell_test_support.h"
#include "tests/support/error_text.h"
#include "tests/support/wait_until.h"
#include "viewport/widget/viewport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

} // namespace mcp_test
