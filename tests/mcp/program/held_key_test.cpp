// A key held down on the display since before an agent's long call (an input
// tool's press whose release went to a window that had closed) repeats into
// the progress dialog that the call brings up: the call still ends with its
// images, and a fresh Escape in that dialog still cancels it.
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "tests/app/shell/program_support.h"
#include "tests/mcp/program/agent_session.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <functional>

namespace {

using mcp_test::text;

// Repeats start soon after a press and come quickly, as a held key's do.
class HeldKeyAgent : public mcp_test::DrivenAgent {
protected:
    HeldKeyAgent() : DrivenAgent({"-ardelay", "50", "-arinterval", "20"}) {}

    QString xdotoolOut(const QStringList& arguments)
    {
        QByteArray out;
        varno_test::xdotool(x, arguments, &out);
        return QString::fromLatin1(out).trimmed();
    }

    // A call answered while the display's focus is watched; `whileFocused`
    // runs once when a window of the desktop other than its main window (the
    // call's progress dialog) first has the focus.
    struct Watched {
        QJsonObject outcome;
        bool dialogFocused = false;
    };
    Watched watchedCall(const QString& tool, QJsonObject arguments, const std::function<void()>& whileFocused = {})
    {
        arguments.insert("project_id", projectId);
        arguments.insert("revision", revision);
        agent.write(QJsonDocument(QJsonObject{{"name", tool}, {"arguments", arguments}}).toJson(QJsonDocument::Compact)
                    + "\n");
        const QString pid = QString::number(desktop.processId());
        Watched watched;
        QElapsedTimer clock;
        clock.start();
        while (!agent.canReadLine() && clock.elapsed() < 120000) {
            const QString focus = xdotoolOut({"getwindowfocus"});
            if (!watched.dialogFocused && !focus.isEmpty() && focus != mainWindow
                && xdotoolOut({"getwindowpid", focus}) == pid) {
                watched.dialogFocused = true;
                if (whileFocused)
                    whileFocused();
            }
            agent.waitForReadyRead(20);
        }
        watched.outcome = QJsonDocument::fromJson(agent.readLine()).object();
        remember(watched.outcome.value("result").toObject());
        return watched;
    }

    QString mainWindow;
};

struct LongCall {
    const char* name;
    QJsonObject arguments;
    int images;
    int width;
    int height;
    // What a cancel ends the call with: the work's own text when it sees the
    // cancel, and for a task of the runner whose work had finished before the
    // cancel landed, the runner's text instead.
    QStringList cancelled;
};

} // namespace

TEST_F(HeldKeyAgent, ARepeatingKeyLeavesCapturesAndRendersToFinishAndAFreshEscapeCancelsThem)
{
    const QString path = home.filePath("empty.ruvo");
    ruvo::saveProjectFile(path, ruvo::ProjectData{}, false);
    ASSERT_TRUE(startDesktopOnEmptyProject(path)) << desktop.readAllStandardError().toStdString();
    startAgent();
    mainWindow = xdotoolOut({"search", "--onlyvisible", "--pid", QString::number(desktop.processId()), "--name", "varno 1"});
    ASSERT_FALSE(mainWindow.isEmpty());
    for (const double x0 : {-300.0, 300.0}) {
        const QJsonObject made = call("varno_mesh", {{"operation", "ellipsoid"}, {"project_id", projectId},
            {"revision", revision}, {"parameters", QJsonObject{{"radii", QJsonArray{200, 150, 100}}, {"segments", 128},
                                                              {"rings", 128}, {"at", QJsonArray{x0, 0, 0}}}}});
        ASSERT_TRUE(made.value("result").toObject().contains("object_id")) << text(made).substr(0, 400);
    }

    // Both outlast the delay of their progress dialogs.
    const LongCall calls[] = {
        {"capture", {{"action", "capture"}, {"mode", "depth"}, {"width", 768}, {"height", 768},
                     {"views", QJsonArray{"front", "left", "top", "iso"}}},
            4, 768, 768, {"Observation cancelled.", "Operation cancelled; exact result was not committed"}},
        {"render", {{"action", "render"}, {"width", 480}, {"height", 360}, {"samples", 16}}, 1, 480, 360,
            {"Path tracing cancelled"}},
    };
    for (const char* key : {"Escape", "Return"}) {
        ASSERT_EQ(varno_test::xdotool(x, {"keydown", key}), 0);
        for (const LongCall& each : calls) {
            SCOPED_TRACE(std::string(key) + " held, " + each.name);
            const Watched watched = watchedCall("varno_view", each.arguments);
            EXPECT_TRUE(watched.dialogFocused);
            const QJsonArray images = watched.outcome.value("images").toArray();
            EXPECT_EQ(images.size(), each.images) << text(watched.outcome).substr(0, 400);
            for (const QJsonValue& png : images) {
                const QImage image = QImage::fromData(QByteArray::fromBase64(png.toString().toLatin1()), "PNG");
                EXPECT_EQ(image.size(), QSize(each.width, each.height));
                QSet<QRgb> colours;
                for (int y = 0; y < image.height(); y += 8)
                    for (int x = 0; x < image.width(); x += 8)
                        colours.insert(image.pixel(x, y));
                EXPECT_GT(colours.size(), 2) << "the ellipsoids are drawn";
            }
        }
        ASSERT_EQ(varno_test::xdotool(x, {"keyup", key}), 0);
    }

    // Pressed while the dialog is up, Escape is the user's cancel.
    for (const LongCall& each : calls) {
        SCOPED_TRACE(std::string("fresh Escape, ") + each.name);
        const Watched watched =
            watchedCall("varno_view", each.arguments, [&] { varno_test::xdotool(x, {"key", "Escape"}); });
        EXPECT_TRUE(watched.dialogFocused);
        EXPECT_TRUE(each.cancelled.contains(watched.outcome.value("error").toString()))
            << text(watched.outcome).substr(0, 400);
        EXPECT_FALSE(watched.outcome.contains("images"));
    }
}
