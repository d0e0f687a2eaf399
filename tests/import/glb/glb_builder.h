#pragma once

// GLB files for the reader's edge cases, put together byte by byte as the
// glTF 2.0 binary container lays them out. Files from a real exporter come
// from Assimp (assimp_models.h); these reach the cases no exporter writes.
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace glb_test {

inline QByteArray word(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

template <class T>
QByteArray bytesOf(const std::vector<T>& values)
{
    QByteArray bytes(qsizetype(values.size() * sizeof(T)), '\0');
    std::memcpy(bytes.data(), values.data(), size_t(bytes.size()));
    return bytes;
}

// A chunk: length, type, data padded to four bytes with `pad`.
inline QByteArray chunk(quint32 type, QByteArray data, char pad)
{
    while (data.size() % 4 != 0)
        data.append(pad);
    return word(quint32(data.size())) + word(type) + data;
}

constexpr quint32 jsonType = 0x4E4F534A;
constexpr quint32 binType = 0x004E4942;

// A 12-byte header whose length field is the size of what follows plus 12.
inline QByteArray container(const QByteArray& chunks, qint64 lengthChange = 0, quint32 version = 2)
{
    return QByteArray("glTF") + word(version) + word(quint32(12 + chunks.size() + lengthChange)) + chunks;
}

struct GlbBuilder {
    QJsonObject json{{"asset", QJsonObject{{"version", "2.0"}}}};
    QByteArray bin;

    // Appends bytes at a four-byte boundary with a buffer view over them.
    int view(const QByteArray& bytes, int stride = 0)
    {
        while (bin.size() % 4 != 0)
            bin.append('\0');
        QJsonObject v{{"buffer", 0}, {"byteOffset", int(bin.size())}, {"byteLength", int(bytes.size())}};
        if (stride)
            v["byteStride"] = stride;
        bin.append(bytes);
        return append("bufferViews", v);
    }
    int accessor(int viewIndex, int componentType, int count, const char* type, QJsonObject extra = {})
    {
        extra["bufferView"] = viewIndex;
        extra["componentType"] = componentType;
        extra["count"] = count;
        extra["type"] = type;
        return append("accessors", extra);
    }
    int floats(const std::vector<float>& values, int components, const char* type)
    {
        return accessor(view(bytesOf(values)), 5126, int(values.size()) / components, type);
    }
    int indices(const std::vector<quint32>& values)
    {
        return accessor(view(bytesOf(values)), 5125, int(values.size()), "SCALAR");
    }
    // A mesh of the given primitives; its index.
    int mesh(const QJsonArray& primitives) { return append("meshes", QJsonObject{{"primitives", primitives}}); }
    int node(const QJsonObject& node) { return append("nodes", node); }
    // Makes scene 0 list these nodes.
    void scene(const QJsonArray& nodes) { json["scenes"] = QJsonArray{QJsonObject{{"nodes", nodes}}}; }

    int append(const char* key, const QJsonValue& value)
    {
        QJsonArray list = json.value(QLatin1String(key)).toArray();
        list.append(value);
        json[QLatin1String(key)] = list;
        return int(list.size()) - 1;
    }

    // The whole file; buffer 0 covers the binary chunk unless the JSON says otherwise.
    QByteArray bytes() const
    {
        QJsonObject full = json;
        if (!full.contains("buffers"))
            full["buffers"] = QJsonArray{QJsonObject{{"byteLength", int(bin.size())}}};
        return container(chunk(jsonType, QJsonDocument(full).toJson(QJsonDocument::Compact), ' ')
            + chunk(binType, bin, '\0'));
    }
};

inline QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// glTF data of a unit cube from 0 to 1 on every axis: 24 vertices, one
// normal per face, UVs across each face, 12 counter-clockwise triangles.
struct CubeData {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<quint32> indices;
};

inline CubeData unitCube()
{
    CubeData cube;
    // Each face: its normal and two in-plane axes u, v with u x v = normal.
    const float faces[6][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {-1, 0, 0, 0, 0, 1, 0, 1, 0},
        {0, 1, 0, 0, 0, 1, 1, 0, 0}, {0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 1, 1, 0, 0, 0, 1, 0},
        {0, 0, -1, 0, 1, 0, 1, 0, 0}};
    for (const auto& f : faces) {
        const quint32 base = quint32(cube.positions.size() / 3);
        for (int corner = 0; corner < 4; ++corner) {
            const float s = (corner == 1 || corner == 2) ? 1.0f : 0.0f;
            const float t = corner >= 2 ? 1.0f : 0.0f;
            for (int axis = 0; axis < 3; ++axis) {
                // Centre of the face at 0.5 + normal / 2, corners spread along u and v.
                const float centre = 0.5f + 0.5f * f[axis];
                cube.positions.push_back(centre + (s - 0.5f) * f[3 + axis] + (t - 0.5f) * f[6 + axis]);
                cube.normals.push_back(f[axis]);
            }
            cube.uvs.push_back(s);
            cube.uvs.push_back(t);
        }
        for (quint32 i : {0u, 1u, 2u, 0u, 2u, 3u})
            cube.indices.push_back(base + i);
    }
    return cube;
}

} // namespace glb_test
