#pragma once

#include "sample_drawings.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace cad_test {

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// An executable file standing for the outside converter, which is never run.
inline QString converterStub(const QString& folder)
{
    const QString path = folder + "/ODAFileConverter";
    writeAll(path, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Runs an outside program to its end; its standard output, empty and a test
// failure when it did not start or finish with code 0.
inline QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.errorString().toStdString() << "\n"
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

// What ezdxf (Debian's python3-ezdxf, run by the system's python) reads in the file.
inline QJsonObject readWithEzdxf(const QString& path)
{
    const QByteArray out = runTool(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral(VARNO_TEST_DATA_DIR "/read_with_ezdxf.py"), path});
    return QJsonDocument::fromJson(out).object();
}

// The CAD layers GDAL's DXF driver finds on the entities of the file, in
// file order without repeats.
inline QStringList ogrLayers(const QString& path)
{
    const QString out = QString::fromUtf8(runTool(
        QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-q"), path, QStringLiteral("-sql"),
                                    QStringLiteral("SELECT DISTINCT Layer FROM entities")}));
    QStringList layers;
    const QRegularExpression line(QStringLiteral("^\\s*Layer \\(String\\) = (.*)$"),
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(out); it.hasNext();)
        layers.append(it.next().captured(1).trimmed());
    return layers;
}

} // namespace cad_test
