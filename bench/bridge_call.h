#pragma once

// A tool call of an agent on a shown desktop window, as `varno --mcp` makes
// it: the bridge's client on a thread of its own, the window serving it on
// this (GUI) thread; timed from the request until its reply has arrived.
// `prepareShownWindow` shows the window mapped on the display, lets it draw
// and switches its agent access on; callers set HOME to a folder of their
// own first, so the bridge's name is theirs alone.
#include "app/shell/main_window.h"
#include "bench/bench_viewport.h"
#include "mcp/bridge/desktop_client.h"
#include "mcp/bridge/desktop_server.h"

#include <QAction>
#include <QCoreApplication>
#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <future>

struct BridgeReply {
    QJsonObject reply; // {"result": …} or {"error": …}
    std::chrono::steady_clock::duration elapsed{};
};

// Lets the window handle what is pending, its frames among them.
inline void letWindowDraw()
{
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

inline bool prepareShownWindow(ruvo::MainWindow& window)
{
    showExposed(window);
    if (QAction* enable = window.command(QStringLiteral("enableVarnoMcp")))
        enable->setChecked(true);
    letWindowDraw();
    return window.isVisible() && window.mcpServer->isListening();
}

inline BridgeReply callThroughBridge(const ruvo::MainWindow& window, const QString& tool, const QJsonObject& arguments)
{
    const QString path = window.mcpServer->socketPath();
    std::atomic<bool> done{false};
    auto client = std::async(std::launch::async, [&] {
        BridgeReply answer;
        const auto start = std::chrono::steady_clock::now();
        answer.reply = ruvo::callDesktopTool(path, tool, arguments);
        answer.elapsed = std::chrono::steady_clock::now() - start;
        done = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        return answer;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return client.get();
}
