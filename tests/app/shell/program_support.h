#pragma once

// Starting the built program as a new user would: on an X server of the
// test's own, with isolated HOME/XDG folders and the terms already accepted.
#include "app/shell/terms_dialog.h"
#include "tests/support/file_bytes.h"
#include "tests/support/own_display.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <functional>

namespace varno_test {

inline bool waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QThread::msleep(25);
    }
    return true;
}

// Runs xdotool against the display; its exit code, -1 when it hung.
inline int xdotool(const OwnDisplay& x, const QStringList& arguments, QByteArray* out = nullptr)
{
    QProcess tool;
    tool.setProcessEnvironment(x.environment());
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(15000))
        return -1;
    if (out)
        *out = tool.readAllStandardOutput();
    return tool.exitCode();
}

// Quits through File > Exit, its last entry, as a user would. The keys go to
// the menu's own window once it is up: sent to the main window they can
// arrive before the menu takes the keyboard.
inline void quitThroughFileMenu(const OwnDisplay& x, const QString& window)
{
    const auto visibleWindows = [&] {
        QByteArray found;
        xdotool(x, {"search", "--onlyvisible", "--name", ""}, &found);
        return found.trimmed().split('\n');
    };
    const QList<QByteArray> before = visibleWindows();
    xdotool(x, {"mousemove", "--window", window, "20", "10"});
    xdotool(x, {"click", "1"});
    QByteArray menu;
    waitUntil([&] {
        for (const QByteArray& id : visibleWindows())
            if (!id.isEmpty() && !before.contains(id))
                menu = id;
        return !menu.isEmpty();
    }, 60000);
    if (!menu.isEmpty())
        for (const char* name : {"Up", "Return"})
            xdotool(x, {"key", "--window", QString::fromLatin1(menu), name});
}

// Closes the message box titled exactly `title` with Return once it is up, as
// its user would; false when none came up or it stayed. The key goes through
// the server's test extension to the focused box, so it arrives once.
inline bool closeMessageBox(const OwnDisplay& x, const QString& title)
{
    const QString pattern = QLatin1Char('^') + title + QLatin1Char('$');
    QByteArray ids;
    const auto up = [&] {
        return xdotool(x, {"search", "--onlyvisible", "--name", pattern}, &ids) == 0 && !ids.trimmed().isEmpty();
    };
    if (!waitUntil(up, 60000))
        return false;
    xdotool(x, {"windowfocus", "--sync", QString::fromLatin1(ids.trimmed().split('\n').last())});
    xdotool(x, {"key", "Return"});
    return waitUntil([&] { return !up(); }, 60000);
}

// The program's environment with its folders under `root` and the terms of
// the built tree accepted in its settings.
inline QProcessEnvironment programEnvironment(const OwnDisplay& x, const QString& root)
{
    QDir().mkpath(root + QStringLiteral("/runtime"));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = x.environment();
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    // Its shader cache would be the largest file the program writes.
    environment.insert(QStringLiteral("MESA_SHADER_CACHE_DISABLE"), QStringLiteral("true"));
    const QString folder = QStringLiteral(VARNO_BINARY_DIR "/app");
    QSettings settings(root + QStringLiteral("/config/varno/varno.conf"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("legal/distributionAccepted"),
        ruvo::termsDigest(fileBytes(folder + QStringLiteral("/TERMS.txt")), fileBytes(folder + QStringLiteral("/PRIVACY.txt"))));
    return environment;
}

// The built program started on `project` in `root`, its main window found by
// a title that starts with the project's file name.
class RunningProgram {
public:
    RunningProgram(const OwnDisplay& x, const QString& root, const QString& project,
        const std::function<void()>& inChild = {})
        : x(x)
    {
        program.setProcessEnvironment(programEnvironment(x, root));
        program.setWorkingDirectory(root);
        if (inChild)
            program.setChildProcessModifier(inChild);
        program.start(QStringLiteral(VARNO_BINARY_DIR "/app/varno"), {project});
        if (!program.waitForStarted(5000))
            return;
        title = QFileInfo(project).fileName();
        QByteArray ids;
        if (waitUntil([&] { return windowNamed(title, &ids); }, 60000)) {
            window = QString::fromLatin1(ids.trimmed().split('\n').last());
            xdotool(x, {"windowfocus", "--sync", window});
        }
    }
    ~RunningProgram()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    bool shown() const { return !window.isEmpty(); }
    // Also notices an end that no event loop has reported yet.
    bool running() const { return !program.waitForFinished(0) && program.state() == QProcess::Running; }
    // Whether a shown window's title matches the regular expression.
    bool windowNamed(const QString& pattern, QByteArray* ids = nullptr) const
    {
        QByteArray found;
        return xdotool(x, {"search", "--onlyvisible", "--name", pattern}, &found) == 0
            && !(ids ? *ids = found : found).trimmed().isEmpty();
    }
    // The main window's title, as the window manager reads it.
    QString windowTitle() const
    {
        QByteArray name;
        xdotool(x, {"getwindowname", window}, &name);
        return QString::fromUtf8(name).trimmed();
    }
    void key(const QString& name) const { xdotool(x, {"key", "--window", window, name}); }

    const OwnDisplay& x;
    mutable QProcess program;
    QString title;
    QString window;
};

} // namespace varno_test
