/*
 * Writes shell text to an owner-executable script and tells whether a process id still exists, so
 * a test can run a fake program and check that it ended.
 */
#pragma once

#include "tests/support/file_bytes.h"
#include "tests/support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <signal.h>

namespace varno_test {

// An executable shell script `name` in `folder` running `body`.
inline QString writeScript(const QString& folder, const QString& name, const QByteArray& body)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

inline bool processAlive(qint64 pid)
{
    // Signal 0 delivers nothing and just looks the pid up; zero or negative values would address
    // process groups.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace varno_test
