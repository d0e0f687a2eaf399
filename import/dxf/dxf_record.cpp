/*
 * Turns the raw bytes of a record's groups into numbers, text and points. Parsing first tries
 * std::from_chars on the bytes and falls back to Qt only when that fails or leaves characters
 * over. The record's accessors look a group up by code, then decode it, so an absent group yields
 * a default while a malformed number throws.
 */
#include "import/dxf/dxf_record.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

// Qt's own parser, for what the fast path refuses (non-ASCII white space,
// underflow); it decides in the end.
bool parseWithQt(QByteArrayView text, double& value)
{
    bool ok = false;
    value = QString::fromUtf8(text).trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

bool parseDxfDouble(QByteArrayView text, double& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no leading plus, so "+2.5" is read from the 2. "+-2.5" keeps its plus and
    // fails, where skipping it would give -2.5.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole text must be used up: "12abc" stops at the a and goes to Qt. Infinity and NaN are
    // refused here without a second try.
    if (error == std::errc() && end == last)
        return std::isfinite(value);
    return parseWithQt(text, value);
}

bool parseDxfInteger(QByteArrayView text, std::int64_t& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value, 10);
    if (error == std::errc() && end == last)
        return true;
    bool ok = false;
    value = QString::fromUtf8(text).trimmed().toLongLong(&ok, 10);
    return ok;
}

QString DxfRecord::value(const DxfGroup& group) const
{
    const QByteArrayView bytes = raw(group);
    QString text = QString::fromUtf8(bytes);
    // ASCII white space is gone already; Unicode spaces only show up decoded.
    if (!bytes.isEmpty() && (static_cast<unsigned char>(bytes.front()) >= 0x80
                             || static_cast<unsigned char>(bytes.back()) >= 0x80))
        text = text.trimmed();
    return text;
}

const DxfGroup* DxfRecord::find(std::int32_t code) const
{
    // When a code repeats, the first group wins. The pointer refers into groups.
    for (const DxfGroup& group : groups)
        if (group.code == code)
            return &group;
    return nullptr;
}

QString DxfRecord::text(std::int32_t code) const
{
    const DxfGroup* group = find(code);
    return group ? value(*group) : QString();
}

double DxfRecord::number(std::int32_t code, double fallback) const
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
    // Exactly 1e12 still passes, of either sign; NaN never gets this far.
    if (std::fabs(number) > 1e12)
        throw std::runtime_error("Invalid CAD numeric field");
    return number;
}

Vec3 DxfRecord::point(std::int32_t code) const
{
    // For code 10 this reads 10, 20 and 30; an absent coordinate becomes 0.
    return {number(code, 0.0), number(code + 10, 0.0), number(code + 20, 0.0)};
}

} // namespace ruvo
