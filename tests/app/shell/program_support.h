#pragma once

// Starting the built program as a new user would: on an X server of the
// test's own, with isolated HOME/XDG folders and the terms already accepted.
#include "app/shell/terms_dialog.h"
#include "tests/support/own_display.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <functional>

namespace varno_test {

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    const QString folder = QStringLiteral(VARNO_BINARY_DIR "/app");
    QSettings settings(root + QStringLiteral("/config/varno/varno.conf"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("legal/distributionAccepted"),
        ruvo::termsDigest(fileBytes(folder + QStringLiteral("/TERMS.txt")), fileBytes(folder + QStringLiteral("/PRIVACY.txt"))));
    return environment;
}

} // namespace varno_test
