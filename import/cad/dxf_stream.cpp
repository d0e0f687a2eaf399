/*
 * Splits the bytes of a DXF into pairs of code line and value line and gathers them into records,
 * storing offsets into the shared bytes instead of copied values. Each pair is trimmed and its
 * code checked, and floating-point codes must have a finite number as value. A record goes to the
 * callback once the next code 0 or the end of input closes it, so the callback may have received
 * many records before a later group fails.
 */
#include "import/cad/dxf_stream.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace ruvo {
namespace {

bool isBlank(char c)
{
    // '\r' counts as blank so that CRLF files read the same; '\n' is left out because lines are
    // already cut at it.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A line without its ASCII white space, as [first, last) in the bytes.
std::pair<qsizetype, qsizetype> trimmed(const char* data, qsizetype first, qsizetype last)
{
    while (first < last && isBlank(data[first]))
        ++first;
    while (last > first && isBlank(data[last - 1]))
        --last;
    return {first, last};
}

std::int32_t groupCode(QByteArrayView text)
{
    // Codes are one to four digits almost always; anything else takes the full parse.
    std::int32_t code = 0;
    bool plain = !text.isEmpty() && text.size() <= 4;
    for (qsizetype i = 0; plain && i < text.size(); ++i) {
        plain = text[i] >= '0' && text[i] <= '9';
        code = code * 10 + (text[i] - '0');
    }
    // The digit loop may leave a meaningless number in code when it gives up; a successful full
    // parse overwrites it. "-5" takes this path and is then refused by the range check.
    if (!plain && !parseDxfInteger(text, code))
        throw std::runtime_error("Invalid DXF group code");
    if (code < 0 || code > 1071)
        throw std::runtime_error("Invalid DXF group code");
    return code;
}

// Record types repeat; their texts share one string each.
class TypeNames {
public:
    QString name(QByteArrayView bytes)
    {
        for (const auto& [key, text] : known_)
            if (key == bytes)
                return text;
        QString text = QString::fromUtf8(bytes);
        if (!bytes.isEmpty() && (static_cast<unsigned char>(bytes.front()) >= 0x80
                                 || static_cast<unsigned char>(bytes.back()) >= 0x80))
            text = text.trimmed();
        // The cap bounds the linear search above; further distinct types are decoded afresh each
        // time.
        if (known_.size() < 64)
            known_.emplace_back(bytes.toByteArray(), text);
        return text;
    }

private:
    std::vector<std::pair<QByteArray, QString>> known_;
};

} // namespace

DxfStream readDxfStream(const QByteArray& bytes, const std::function<void(DxfImportRecord&&)>& record)
{
    // Group offsets and sizes are stored in 32 bits, so positions in larger input would wrap.
    if (bytes.size() > qsizetype(std::numeric_limits<std::uint32_t>::max()))
        throw std::runtime_error("DXF too large");
    DxfStream stream;
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    TypeNames types;
    DxfImportRecord current;
    bool inRecord = false;
    bool unitsNext = false;
    bool any = false;
    std::int32_t lastCode = -1;
    QByteArrayView lastValue;

    qsizetype position = 0;
    for (;;) {
        // The code line, then the value line; a code line without one ends the stream.
        if (position > size)
            break;
        const char* codeEnd = static_cast<const char*>(std::memchr(data + position, '\n', size - position));
        if (!codeEnd)
            break; // last line, unpaired
        const qsizetype codeLast = codeEnd - data;
        const qsizetype valueFirst = codeLast + 1;
        const char* valueEnd =
            valueFirst <= size ? static_cast<const char*>(std::memchr(data + valueFirst, '\n', size - valueFirst))
                               : nullptr;
        const qsizetype valueLast = valueEnd ? valueEnd - data : size;

        // For "  0\r\nSECTION\r\n" the code line is [0, 4), trimmed to [2, 3), giving code 0. The
        // value line is [5, 13), trimmed to [5, 12), and the next pair starts at 14.
        const auto [cf, cl] = trimmed(data, position, codeLast);
        const std::int32_t code = groupCode(QByteArrayView(data + cf, cl - cf));
        const auto [vf, vl] = trimmed(data, valueFirst, valueLast);
        const QByteArrayView value(data + vf, vl - vf);
        if (isDxfFloatCode(code)) {
            double number = 0.0;
            if (!parseDxfDouble(value, number))
                throw std::runtime_error("Invalid DXF coordinate/value");
        }

        // Runs before the $INSUNITS test below, so the variable's name is not taken for its own
        // value. The very next group is, whatever its code, and a later $INSUNITS replaces an
        // earlier one.
        if (unitsNext) {
            std::int32_t units = 0;
            stream.unitsCode = parseDxfInteger(value, units) ? units : 0;
            unitsNext = false;
        }
        if (code == 9 && value == QByteArrayView("$INSUNITS"))
            unitsNext = true;

        if (code == 0) {
            if (inRecord)
                record(std::move(current));
            current = DxfImportRecord();
            current.type = types.name(value);
            current.source = bytes;
            inRecord = true;
        } else if (inRecord) {
            current.groups.push_back(
                {code, static_cast<std::uint32_t>(vf), static_cast<std::uint32_t>(vl - vf)});
        }
        any = true;
        lastCode = code;
        lastValue = value;

        if (!valueEnd)
            break; // the value line was the last line
        position = valueLast + 1;
    }
    if (inRecord)
        record(std::move(current));
    // Only the very last group counts: an EOF followed by another pair is refused. By now the
    // callback has been given all records, the one of type EOF included.
    if (!any || lastCode != 0 || lastValue != QByteArrayView("EOF"))
        throw std::runtime_error("Truncated DXF (missing EOF)");
    return stream;
}

} // namespace ruvo
