#pragma once

// A binary glTF file as the desktop writes one: the JSON chunk padded with
// spaces, then the binary chunk (left out when empty) padded with zeros.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

inline void appendLe32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

inline QByteArray glbFile(const QJsonObject& json, const QByteArray& bin) {
    QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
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
