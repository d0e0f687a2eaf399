/*
 * Decodes group values on demand from the bytes a record shares with its file. Number parsing
 * tries the raw bytes first and goes through a decoded, trimmed copy only when that fails and an
 * end byte is not ASCII. Lookups by code go through a linear search, so with repeated codes the
 * first group wins.
 */
#include "import/cad/dxf_record.h"

#include "drawings/cad_export/dxf_values.h"

#include <cmath>
#include <optional>
#include <stdexcept>

namespace ruvo {
namespace {

bool nonAsciiEdge(QByteArrayView text)
{
    // Every byte of a multi-byte UTF-8 character is 0x80 or above, so a Unicode space such as
    // U+00A0 (C2 A0) is noticed at either end.
    return !text.isEmpty()
        && (static_cast<unsigned char>(text.front()) >= 0x80 || static_cast<unsigned char>(text.back()) >= 0x80);
}

// ASCII white space is gone already; Unicode spaces only show up decoded.
QByteArray unicodeTrimmed(QByteArrayView text)
{
    return QString::fromUtf8(text).trimmed().toUtf8();
}

} // namespace

bool parseDxfDouble(QByteArrayView text, double& value)
{
    std::optional<double> parsed = dxfReal(text);
    if (!parsed && nonAsciiEdge(text))
        parsed = dxfReal(unicodeTrimmed(text));
    value = parsed.value_or(0.0);
    return parsed && std::isfinite(*parsed);
}

bool parseDxfInteger(QByteArrayView text, std::int32_t& value)
{
    std::optional<std::int32_t> parsed = dxfInteger(text);
    if (!parsed && nonAsciiEdge(text))
        parsed = dxfInteger(unicodeTrimmed(text));
    value = parsed.value_or(0);
    return parsed.has_value();
}

QString DxfImportRecord::value(const DxfGroup& group) const
{
    const QByteArrayView bytes = raw(group);
    QString text = QString::fromUtf8(bytes);
    return nonAsciiEdge(bytes) ? text.trimmed() : text;
}

const DxfGroup* DxfImportRecord::find(std::int32_t code) const
{
    for (const DxfGroup& group : groups)
        if (group.code == code)
            return &group;
    return nullptr;
}

QString DxfImportRecord::text(std::int32_t code) const
{
    const DxfGroup* group = find(code);
    return group ? value(*group) : QString();
}

double DxfImportRecord::number(std::int32_t code, double fallback) const
{
    const DxfGroup* group = find(code);
    if (!group || group->size == 0)
        return fallback;
    double number = 0.0;
    if (!parseDxfDouble(raw(*group), number)) {
        if (value(*group).isEmpty()) // only Unicode spaces: empty once decoded
            return fallback;
        throw std::runtime_error("Invalid CAD numeric field");
    }
    // The bound is inclusive, so 1e12 and -1e12 pass. It also keeps a cast of the result to a
    // 64-bit integer in range, as done for layer flags.
    if (std::fabs(number) > 1e12)
        throw std::runtime_error("Invalid CAD numeric field");
    return number;
}

Vec3 DxfImportRecord::point(std::int32_t code) const
{
    // Code 10 reads groups 10, 20 and 30; code 11 reads 11, 21 and 31. A point without its third
    // group gets z = 0.
    return {number(code, 0.0), number(code + 10, 0.0), number(code + 20, 0.0)};
}

} // namespace ruvo
