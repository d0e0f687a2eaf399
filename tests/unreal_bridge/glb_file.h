#pragma once

// The parts of a render scene file the tests read back: its JSON and body,
// and the positions of a mesh over its primitives; and a mesh to hand in.
#include "geometry/exact/display_mesh.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <memory>

namespace glb_file {

struct Glb {
    QJsonObject json;
    QByteArray bin;
};

inline Glb readGlb(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    Glb glb;
    if (bytes.size() < 28)
        return glb;
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData()), 0x46546C67u);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 8), quint32(bytes.size()));
    const quint32 j = qFromLittleEndian<quint32>(bytes.constData() + 12);
    EXPECT_EQ(j % 4, 0u);
    glb.json = QJsonDocument::fromJson(bytes.mid(20, j)).object();
    const quint32 b = qFromLittleEndian<quint32>(bytes.constData() + 20 + j);
    glb.bin = bytes.mid(28 + j, b);
    EXPECT_EQ(qsizetype(b), bytes.size() - 28 - qsizetype(j));
    return glb;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The POSITION counts and glTF bounds over a mesh's primitives.
struct MeshPositions {
    qint64 count = 0;
    double lo[3] = {1e9, 1e9, 1e9};
    double hi[3] = {-1e9, -1e9, -1e9};
};

inline MeshPositions meshPositions(const Glb& glb, int mesh)
{
    MeshPositions out;
    for (const QJsonValue& primitive : glb.json["meshes"][mesh]["primitives"].toArray()) {
        const QJsonObject a = glb.json["accessors"][primitive["attributes"]["POSITION"].toInt()].toObject();
        out.count += a["count"].toInteger();
        for (int i = 0; i < 3; ++i) {
            out.lo[i] = std::min(out.lo[i], a["min"][i].toDouble());
            out.hi[i] = std::max(out.hi[i], a["max"][i].toDouble());
        }
    }
    return out;
}

// One triangle of 1 m sides in the model's XY plane, unlike any box: where it
// shows, a tessellation handed to the export was taken. In glTF it spans
// (0, 0, -1) to (1, 0, 0).
inline std::shared_ptr<const ruvo::Mesh> markerTriangle()
{
    ruvo::Mesh triangle;
    for (const std::array<float, 3> p : {std::array<float, 3>{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}})
        triangle.vertices.push_back({p, {0, 0, 1}});
    triangle.faceRanges.push_back({1, 0, 3});
    return std::make_shared<const ruvo::Mesh>(triangle);
}

} // namespace glb_file
