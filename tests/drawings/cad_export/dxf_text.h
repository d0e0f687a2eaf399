#pragma once

#include <QByteArray>
#include <QString>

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
