#pragma once

// GLB files written by Assimp from a small OBJ model with two materials and
// a texture, and checked by the Khronos glTF validator before a test reads
// them. Made once per test binary into a folder of their own.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

namespace glb_test {

// Runs a program to its end; what it printed, and whether it exited with 0.
inline bool runProgram(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(120'000);
    if (output)
        *output = finished ? QString::fromUtf8(process.readAll()) : program + QStringLiteral(" did not finish");
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The Khronos validator's verdict on a file: empty when it has no error.
inline QString validatorErrors(const QString& path)
{
    // The compiler names this header relative to the build folder, where it runs.
    const QString header = QDir(QStringLiteral(VARNO_BINARY_DIR)).absoluteFilePath(QStringLiteral(__FILE__));
    const QString script = QFileInfo(header).absolutePath() + QStringLiteral("/../../tools/validate_gltf.mjs");
    QString output;
    return runProgram(QStringLiteral("node"), {script, path}, &output) ? QString() : output;
}

// A 1 m x 20 mm x 500 mm shelf board in metres, glTF's units: its top and
// bottom and long sides in textured oak, its ends in plain steel.
inline const char* shelfObj = R"(mtllib shelf.mtl
o Shelf
v 0 0 0
v 1 0 0
v 1 0 0.5
v 0 0 0.5
v 0 0.02 0
v 1 0.02 0
v 1 0.02 0.5
v 0 0.02 0.5
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 -1 0
vn 0 1 0
vn 0 0 -1
vn 0 0 1
vn -1 0 0
vn 1 0 0
usemtl Oak
f 1/1/1 2/2/1 3/3/1 4/4/1
f 5/1/2 8/4/2 7/3/2 6/2/2
f 1/1/3 5/4/3 6/3/3 2/2/3
f 4/1/4 3/2/4 7/3/4 8/4/4
usemtl Steel
f 1/1/5 4/2/5 8/3/5 5/4/5
f 2/1/6 6/4/6 7/3/6 3/2/6
)";

inline const char* shelfMtl = R"(newmtl Oak
Kd 0.8 0.6 0.4
Ks 0.1 0.1 0.1
Ns 50
map_Kd oak.png

newmtl Steel
Kd 0.5 0.5 0.5
)";

class AssimpModels {
public:
    static const AssimpModels& get()
    {
        static const AssimpModels models;
        return models;
    }
    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    QString failure;

private:
    AssimpModels()
    {
        const auto write = [&](const char* name, const QByteArray& text) {
            QFile file(path(name));
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        };
        QImage oak(16, 8, QImage::Format_RGB32);
        oak.fill(QColor(160, 82, 45));
        if (!write("shelf.obj", shelfObj) || !write("shelf.mtl", shelfMtl) || !oak.save(path("oak.png"))) {
            failure = QStringLiteral("cannot write the OBJ model");
            return;
        }
        QString output;
        // The texture embedded in the file, and once left beside it.
        if (!runProgram(QStringLiteral("assimp"), {"export", path("shelf.obj"), path("shelf.glb"), "-fglb2", "-embtex"}, &output)
            || !runProgram(QStringLiteral("assimp"), {"export", path("shelf.obj"), path("shelf-external.glb"), "-fglb2"}, &output)) {
            failure = QStringLiteral("assimp: ") + output;
            return;
        }
        failure = validatorErrors(path("shelf.glb"));
    }
    QTemporaryDir folder;
};

// The images a GLB file embeds, in the order of its "images", found through
// the file's own JSON and binary chunks.
inline QList<QByteArray> embeddedImages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto word = [&](qsizetype at) { return qsizetype(qFromLittleEndian<quint32>(bytes.constData() + at)); };
    const qsizetype jsonLength = word(12);
    const QJsonObject json = QJsonDocument::fromJson(bytes.mid(20, jsonLength)).object();
    const QByteArray bin = bytes.mid(20 + jsonLength + 8, word(20 + jsonLength));
    QList<QByteArray> images;
    for (const QJsonValue image : json["images"].toArray()) {
        const QJsonObject view = json["bufferViews"][image["bufferView"].toInt()].toObject();
        images.append(bin.mid(view["byteOffset"].toInt(), view["byteLength"].toInt()));
    }
    return images;
}

// The models; fails the test when a writer or the validator refused them.
inline const AssimpModels& assimpModels()
{
    const AssimpModels& models = AssimpModels::get();
    if (!models.failure.isEmpty())
        ADD_FAILURE() << models.failure.toStdString();
    return models;
}

} // namespace glb_test
