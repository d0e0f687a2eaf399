// The window's handler of agents' tool calls: it runs them on the open
// project and shows the 3D tab after a camera change.
#include "mcp/bridge/desktop_server.h"
#include "tests/mcp/desktop_fixture.h"
#include "tests/mcp/mcp_support.h"
#include "tests/mcp/window/window_support.h"

#include <QAction>
#include <QFile>
#include <QOpenGLWidget>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using RequestHandler = mcp_test::WindowToolTest;

} // namespace

TEST_F(RequestHandler, ACameraChangeBringsTheThreeDTabForward)
{
    shownWith({mcp_test::box("Cabinet", {0, 0, 0})});
    showDrawingTab();
    call("varno_view", {{"action", "get_camera"}});
    EXPECT_FALSE(viewportTabShown());
    // A refused change leaves the tab as it is.
    EXPECT_EQ(errorOf("varno_view", {{"action", "set_camera"}, {"view", "top"}}),
              "The open project or revision changed. Read varno_scene again.");
    EXPECT_FALSE(viewportTabShown());
    for (const char* action : {"set_camera", "zoom_to"}) {
        showDrawingTab();
        QJsonObject arguments = current({{"action", action}});
        if (QLatin1String(action) == QLatin1String("set_camera"))
            arguments.insert("view", "front");
        const QJsonObject reply = call("varno_view", arguments);
        EXPECT_TRUE(viewportTabShown()) << action;
        EXPECT_TRUE(reply.contains("camera"));
    }
    // The window's own tools answer through the same handler.
    EXPECT_EQ(call("varno_project", {{"operation", "inspect"}}).value("path"), QJsonValue(""));
    EXPECT_EQ(call("varno_walk", {{"operation", "inspect"}}).value("active"), QJsonValue(false));
    EXPECT_TRUE(call("varno_workspace", {{"operation", "inspect"}}).contains("categories"));
}

TEST_F(RequestHandler, AnAgentsReplyLeavesBeforeTheViewDrawsTheEdit)
{
    ruvo::MainWindow& main = shownWith({mcp_test::box("Cabinet", {0, 0, 0})});
    main.command("enableVarnoMcp")->setChecked(true);
    ASSERT_TRUE(main.mcpServer->isListening());
    settle();

    // A bare client of the bridge, so the test sees what the kernel holds for
    // it at any moment without a reader of its own taking it.
    const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(main.mcpServer->socketPath());
    ASSERT_LT(path.size(), static_cast<qsizetype>(sizeof address.sun_path));
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const std::size_t before = main.document.revision();
    bool drawn = false;
    bool replyWaiting = false;
    QObject::connect(main.viewport, &QOpenGLWidget::frameSwapped, &main, [&] {
        if (drawn || main.document.revision() == before)
            return;
        drawn = true;
        pollfd readable{client, POLLIN, 0};
        replyWaiting = ::poll(&readable, 1, 0) == 1 && (readable.revents & POLLIN) != 0;
    });
    const QJsonObject plan{{"name", "Shelf"},
                           {"assumptions", ""},
                           {"commands", QJsonArray{QJsonObject{{"tool", "box"},
                                                               {"name", "Shelf"},
                                                               {"at", QJsonArray{0, 0, 300}},
                                                               {"size", QJsonArray{600, 300, 18}}}}}};
    const QByteArray request = mcp_test::line(
        {{"version", 1}, {"tool", "varno_draw"}, {"arguments", current({{"plan", plan}})}});
    ASSERT_EQ(::write(client, request.constData(), static_cast<std::size_t>(request.size())), request.size());

    ASSERT_TRUE(varno_test::waitUntil([&] { return drawn; }, 60000)) << "the view never drew the new shelf";
    // The agent has its answer by the time the frame that shows the edit is drawn.
    EXPECT_TRUE(replyWaiting);
    // The window writes from its event loop, so the rest is read as it serves.
    QByteArray reply;
    bool ended = false;
    varno_test::waitUntil(
        [&] {
            pollfd readable{client, POLLIN, 0};
            while (!ended && ::poll(&readable, 1, 0) == 1) {
                char buffer[65536];
                const ssize_t got = ::read(client, buffer, sizeof buffer);
                ended = got <= 0;
                if (got > 0)
                    reply.append(buffer, got);
            }
            return ended;
        },
        20000);
    ::close(client);
    EXPECT_EQ(main.document.revision(), before + 1);
    EXPECT_EQ(QJsonDocument::fromJson(reply).object().value("result").toObject().value("revision"),
              QJsonValue(QString::number(main.document.revision())))
        << reply.toStdString();
}
