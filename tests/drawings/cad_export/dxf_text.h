#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QPointF>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace cad_test {

using Tags = std::vector<std::pair<int, QString>>;

// DXF text of the tags, one code line and one value line each.
inline QByteArray dxf(const Tags& tags)
{
    QByteArray out;
    for (const auto& [code, value] : tags)
        out += QByteArray::number(code) + '\n' + value.toUtf8() + '\n';
    return out;
}

inline Tags operator+(Tags a, const Tags& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace cad_test

namespace cad_test {

// The tags of DXF text as written (one code line, one value line each).
inline Tags parseTags(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    Tags tags;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
        tags.push_back({lines[i].toInt(), QString::fromUtf8(lines[i + 1])});
    return tags;
}

// The values of one code in the records of a type, in file order.
inline QStringList valuesOf(const Tags& tags, const QString& type, int code)
{
    QStringList values;
    QString current;
    for (const auto& [c, v] : tags) {
        if (c == 0)
            current = v;
        else if (c == code && current == type)
            values.append(v);
    }
    return values;
}

} // namespace cad_test
