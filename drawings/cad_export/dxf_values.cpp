/*
 * Cuts DXF text into lines and turns single lines into numbers without building a QString for
 * each. DxfLines finds the last non-blank line when it is built, using DxfValueStore to judge
 * blankness, and then hands out views one by one. The number parsers reject surrounding white
 * space and return nothing unless the whole text is used. Views point into the caller's bytes or
 * into the store, so both must outlive them.
 */
#include "drawings/cad_export/dxf_values.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace ruvo {
namespace {

bool asciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Past one optional plus sign; null when nothing is left or another sign follows it.
const char* afterPlus(const char* begin, const char* end)
{
    if (begin == end || *begin != '+')
        return begin == end ? nullptr : begin;
    ++begin;
    return begin == end || *begin == '+' || *begin == '-' ? nullptr : begin;
}

} // namespace

QByteArrayView DxfValueStore::trimmed(QByteArrayView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && asciiSpace(line[begin]))
        ++begin;
    while (end > begin && asciiSpace(line[end - 1]))
        --end;
    line = line.sliced(begin, end - begin);
    // ASCII at both edges leaves nothing to trim, since every byte of a longer UTF-8 character is
    // 0x80 or above. Otherwise the copy goes into a deque, whose push_back leaves earlier elements
    // in place.
    if (line.isEmpty() || (static_cast<unsigned char>(line.front()) < 0x80
                           && static_cast<unsigned char>(line.back()) < 0x80))
        return line;
    // Other white space (no-break, ideographic ...) only exists beyond ASCII.
    spilled_.push_back(dxfText(line).trimmed().toUtf8());
    return spilled_.back();
}

DxfLines::DxfLines(const QByteArray& bytes, DxfValueStore& store) : data_(bytes.constData())
{
    qsizetype end = bytes.size();
    for (;;) {
        // A start index of -1 would make lastIndexOf search from the end again, hence the test for
        // 0. For "0\nEOF\n \n" the scan stops with end_ 5 and count_ 2.
        const qsizetype feed = end == 0 ? -1 : bytes.lastIndexOf('\n', end - 1);
        if (!store.trimmed(QByteArrayView(bytes).sliced(feed + 1, end - feed - 1)).isEmpty())
            break;
        end = feed;
        if (feed < 0)
            break;
    }
    end_ = end;
    if (end_ >= 0)
        count_ = std::count(data_, data_ + end_, '\n') + 1;
}

// Call at most count() times: past the last line, start exceeds end_ and the length turns
// negative. A carriage return stays in the view.
QByteArrayView DxfLines::next()
{
    const qsizetype start = position_;
    const void* feed = start < end_ ? std::memchr(data_ + start, '\n', std::size_t(end_ - start)) : nullptr;
    const qsizetype stop = feed ? static_cast<const char*>(feed) - data_ : end_;
    position_ = stop + 1;
    return QByteArrayView(data_ + start, stop - start);
}

std::optional<std::int32_t> dxfInteger(QByteArrayView text)
{
    // Group codes are short runs of digits.
    if (text.size() > 0 && text.size() <= 4) {
        std::int32_t value = 0;
        bool digits = true;
        for (char c : text) {
            digits &= c >= '0' && c <= '9';
            // Four digits cannot overflow, and a value spoilt by a non-digit is dropped below.
            value = value * 10 + (c - '0');
        }
        if (digits)
            return value;
    }
    const char* end = text.data() + text.size();
    const char* begin = afterPlus(text.data(), end);
    if (!begin)
        return std::nullopt;
    std::int32_t value = 0;
    const auto [next, error] = std::from_chars(begin, end, value, 10);
    if (error != std::errc() || next != end)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> dxfHex(QByteArrayView text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // A bare "0x" keeps its prefix and then fails, because parsing stops at the x.
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X'))
        begin += 2;
    if (begin == end || *begin == '-' || *begin == '+')
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [next, error] = std::from_chars(begin, end, value, 16);
    if (error != std::errc() || next != end)
        return std::nullopt;
    return value;
}

std::optional<double> dxfReal(QByteArrayView text)
{
    const char* end = text.data() + text.size();
    const char* begin = afterPlus(text.data(), end);
    if (!begin)
        return std::nullopt;
    double value = 0.0;
    const auto [next, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // Out-of-range input such as 1e999 fails here, as do trailing characters.
    if (error != std::errc() || next != end)
        return std::nullopt;
    return value;
}

} // namespace ruvo
