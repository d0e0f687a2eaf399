#pragma once

// A binary glTF file as the desktop writes one: the JSON chunk padded with
// spaces, then the binary chunk (left out when empty) padded with zeros.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

inline void appendLe32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// The same around a JSON text as it stands.
inline QByteArray glbFileOfText(QByteArray text, const QByteArray& bin) {
    while (text.size() % 4) text.append(' ');
    QByteArray body = bin;
    while (body.size() % 4) body.append('\0');
    QByteArray out;
    appendLe32(out, 0x46546C67);
    appendLe32(out, 2);
    appendLe32(out, quint32(12 + 8 + text.size() + (body.isEmpty() ? 0 : 8 + body.size())));
    appendLe32(out, quint32(text.size()));
    appendLe32(out, 0x4E4F534A);
    out += text;
    if (!body.isEmpty()) {
        appendLe32(out, quint32(body.size()));
        appendLe32(out, 0x004E4942);
        out += body;
    }
    return out;
}

inline QByteArray glbFile(const QJsonObject& json, const QByteArray& bin) {
    return glbFileOfText(QJsonDocument(json).toJson(QJsonDocument::Compact), bin);
}

// A scene file in a folder of its own.
struct GlbFixture {
    QTemporaryDir dir;
    QString path = QDir(dir.path()).filePath("scene.glb");
    void write(const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
};
