#pragma once

#include "model/records/drawing_document.h"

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

inline ruvo::DrawingCurve lineCurve(QPointF a, QPointF b, const QString& layer = "VISIBLE", bool hidden = false)
{
    ruvo::DrawingCurve c;
    c.type = ruvo::DrawingLine;
    c.layer = layer;
    c.hidden = hidden;
    c.start = a;
    c.end = b;
    return c;
}

inline ruvo::DrawingDimension linearDimension(QPointF a, QPointF b, bool horizontal, const QString& key)
{
    ruvo::DrawingDimension d;
    d.p1 = a;
    d.p2 = b;
    d.horizontal = horizontal;
    d.offset = 80;
    d.id = "box";
    d.source = key;
    return d;
}

// The front view of a box 600 wide and 400 high at 1:20: its outline on
// "VISIBLE", one hidden back edge on "VISIBLE_HIDDEN", and its two overall
// dimensions.
inline ruvo::DrawingDocument boxDrawing()
{
    ruvo::DrawingDocument d;
    d.view.type = ruvo::DrawingFront;
    d.sourceCount = 1;
    const QPointF corners[] = {{0, 0}, {600, 0}, {600, 400}, {0, 400}};
    for (int i = 0; i < 4; ++i)
        d.curves.push_back(lineCurve(corners[i], corners[(i + 1) % 4]));
    d.curves.push_back(lineCurve({300, 0}, {300, 400}, "VISIBLE_HIDDEN", true));
    d.dimensions.push_back(linearDimension({0, 0}, {600, 0}, true, "box:X"));
    d.dimensions.push_back(linearDimension({0, 0}, {0, 400}, false, "box:Y"));
    return d;
}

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
