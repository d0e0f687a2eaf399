// A stand-in for the photoreal renderer that speaks the session folder's
// protocol. What it does is chosen by VARNO_FAKE_RENDERER:
//   still (default)  "rendering", a still of the asked size, "done", exit 0
//   crash            "rendering", then dies without a word
//   silent           never writes anything, waits to be killed
//   huge-status      a status file over the reader's limit, then silent
//   protocol         a status of another protocol
//   wrong-size       a 3840 x 2161 still, "done"
//   walk             a window of its own with its _NET_WM_PID, "ready" with
//                    live lighting and scene, then echoes every navigation,
//                    lighting and scene update file until killed
//   walk-foreign     "ready" naming the window VARNO_FAKE_RENDERER_WINDOW,
//                    which is not its own
//   walk-deaf        "ready" with live lighting, then takes no file
// With VARNO_FAKE_RENDERER_REPORT set it writes its session folder's path to
// that file first; with VARNO_FAKE_RENDERER_HOLD set a still waits after
// "rendering" until a file "continue" appears in the session folder.
// Every switch it was given goes into "arguments.json" of the session folder.
#include "platform/atomic_write.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

QString folder;

void write(const QString& name, const QJsonObject& object)
{
    QString error;
    if (!ruvo::writeFileAtomically(QDir(folder).filePath(name), QJsonDocument(object).toJson(QJsonDocument::Compact), error))
        std::exit(3);
}

QJsonObject status(const char* state)
{
    return QJsonObject{{"protocol", 1}, {"status", state}};
}

int revisionOf(const QString& name)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const int revision = QJsonDocument::fromJson(file.readAll()).object().value("revision").toInt(-1);
    file.close();
    return revision;
}

[[noreturn]] void waitForever()
{
    for (;;)
        QThread::msleep(1000);
}

[[noreturn]] void walk(bool ownWindow, bool deaf)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        std::exit(4);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t window = xcb_window_t(qEnvironmentVariable("VARNO_FAKE_RENDERER_WINDOW").toULong());
    if (ownWindow) {
        window = xcb_generate_id(c);
        const uint32_t values[] = {screen->black_pixel};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 320, 180, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        // As the renderer's own window names its process.
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const uint32_t pid = uint32_t(getpid());
        if (atom)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        std::free(atom);
        xcb_map_window(c, window);
    }
    // A round trip: the server holds the window before the status names it.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    QJsonObject state = status("ready");
    state.insert("hwnd", QString::number(window));
    state.insert("liveLighting", 1);
    state.insert("liveScene", 1);
    state.insert("navigationMode", "model");
    state.insert("groundPlaced", true);
    write("status.json", state);
    if (deaf)
        waitForever();
    for (;;) {
        bool changed = false;
        if (const int r = revisionOf("navigation.json"); r >= 0) {
            QFile::remove(QDir(folder).filePath("navigation.json"));
            state.insert("navigationRevision", r);
            changed = true;
        }
        if (const int r = revisionOf("lighting.json"); r >= 0) {
            QFile::copy(QDir(folder).filePath("lighting.json"), QDir(folder).filePath(QStringLiteral("lighting-%1.seen").arg(r)));
            QFile::remove(QDir(folder).filePath("lighting.json"));
            state.insert("lightingRevision", r);
            changed = true;
        }
        const int update = revisionOf("scene-update.json");
        if (update > 0 && update != state.value("sceneAttempt").toInt()) {
            const QString glb = QDir(folder).filePath(QStringLiteral("update-%1.glb").arg(update));
            QFile::copy(glb, QDir(folder).filePath(QStringLiteral("update-%1.seen").arg(update)));
            state.insert("sceneAttempt", update);
            if (QFile::exists(glb))
                state.insert("sceneRevision", update);
            else
                state.insert("sceneError", "missing update scene");
            changed = true;
        }
        if (changed)
            write("status.json", state);
        QThread::msleep(5);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QSize size(3840, 2160);
    bool still = false;
    QJsonArray arguments;
    for (const QString& argument : app.arguments().mid(1)) {
        arguments.append(argument);
        if (argument.startsWith("-VarnoSession="))
            folder = argument.mid(14);
        else if (argument == "-VarnoStill")
            still = true;
    }
    if (folder.isEmpty() || !QDir(folder).exists())
        return 1;
    if (const QString report = qEnvironmentVariable("VARNO_FAKE_RENDERER_REPORT"); !report.isEmpty()) {
        QString error;
        ruvo::writeFileAtomically(report, folder.toUtf8(), error);
    }
    write("arguments.json", QJsonObject{{"arguments", arguments}, {"workingDirectory", QDir::currentPath()}});
    if (!QFile::exists(QDir(folder).filePath("scene.glb")))
        return 1;
    const QByteArray mode = qgetenv("VARNO_FAKE_RENDERER");
    if (mode == "silent")
        waitForever();
    if (mode == "huge-status") {
        QJsonObject big = status("failed");
        big.insert("padding", QString(70000, QLatin1Char('x')));
        write("status.json", big);
        waitForever();
    }
    if (mode == "protocol") {
        write("status.json", QJsonObject{{"protocol", 2}, {"status", "ready"}});
        waitForever();
    }
    if (mode == "walk" || mode == "walk-foreign" || mode == "walk-deaf")
        walk(mode != "walk-foreign", mode == "walk-deaf");
    if (!still)
        return 1;
    write("status.json", status("rendering"));
    if (mode == "crash")
        std::abort();
    if (qEnvironmentVariableIsSet("VARNO_FAKE_RENDERER_HOLD"))
        while (!QFile::exists(QDir(folder).filePath("continue")))
            QThread::msleep(5);
    if (mode == "wrong-size")
        size = QSize(3840, 2161);
    QImage image(size, QImage::Format_RGB888);
    image.fill(QColor(90, 120, 150));
    {
        QFile out(QDir(folder).filePath("still.png.part"));
        if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG"))
            return 2;
    }
    QFile::rename(QDir(folder).filePath("still.png.part"), QDir(folder).filePath("still.png"));
    write("status.json", status("done"));
    return 0;
}
