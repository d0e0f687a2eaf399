#include "model/document/objects_array_split.h"

#include <cstring>

namespace ruvo {

namespace {

// Qt refuses nesting deeper than 1024; an item nested well within that parses
// the same on its own as two levels down in the whole document.
constexpr int maxDepth = 512;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A forward scan that knows strings and escapes but validates nothing else:
// Qt parses every piece it finds, and any refusal sends the caller back to
// the whole document.
struct Scan {
    const char* p;
    const char* end;

    void skipBlanks()
    {
        while (p < end && isBlank(*p))
            ++p;
    }

    bool at(char c) const { return p < end && *p == c; }

    // From just after an opening quote to just after its closing quote.
    bool skipString()
    {
        const char* const start = p;
        for (;;) {
            const auto* quote = static_cast<const char*>(std::memchr(p, '"', std::size_t(end - p)));
            if (!quote)
                return false;
            const char* run = quote;
            while (run > start && run[-1] == '\\')
                --run;
            p = quote + 1;
            if ((quote - run) % 2 == 0)
                return true;
        }
    }

    // From an opening bracket or brace to just after the one that closes it.
    bool skipContainer()
    {
        int depth = 0;
        while (p < end) {
            const char c = *p++;
            if (c == '"') {
                if (!skipString())
                    return false;
            } else if (c == '{' || c == '[') {
                if (++depth > maxDepth)
                    return false;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return true;
            }
        }
        return false;
    }

    // One value of the root object, whatever it is.
    bool skipValue()
    {
        if (p >= end)
            return false;
        if (*p == '"') {
            ++p;
            return skipString();
        }
        if (*p == '{' || *p == '[')
            return skipContainer();
        while (p < end && *p != ',' && *p != '}' && !isBlank(*p))
            ++p;
        return true;
    }
};

} // namespace

std::optional<ObjectsArraySplit> splitObjectsArray(const QByteArray& bytes, std::size_t maxItems)
{
    const char* const begin = bytes.constData();
    Scan scan{begin, begin + bytes.size()};
    // Qt skips a byte order mark at the very start only.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        scan.p += 3;
    scan.skipBlanks();
    if (!scan.at('{'))
        return std::nullopt;
    ++scan.p;

    ObjectsArraySplit split;
    const char* arrayOpen = nullptr;
    const char* arrayClose = nullptr;
    scan.skipBlanks();
    if (scan.at('}'))
        return std::nullopt;
    for (;;) {
        scan.skipBlanks();
        if (!scan.at('"'))
            return std::nullopt;
        const char* const key = ++scan.p;
        if (!scan.skipString())
            return std::nullopt;
        const std::size_t keySize = std::size_t(scan.p - 1 - key);
        // An escape could spell any key, "objects" among them.
        if (std::memchr(key, '\\', keySize))
            return std::nullopt;
        scan.skipBlanks();
        if (!scan.at(':'))
            return std::nullopt;
        ++scan.p;
        scan.skipBlanks();
        if (keySize == 7 && std::memcmp(key, "objects", 7) == 0) {
            // Qt keeps the last of duplicate keys; one is all this takes.
            if (arrayOpen || !scan.at('['))
                return std::nullopt;
            arrayOpen = scan.p++;
            scan.skipBlanks();
            if (!scan.at(']')) {
                for (;;) {
                    if (!scan.at('{') || split.items.size() >= maxItems)
                        return std::nullopt;
                    const char* const item = scan.p;
                    if (!scan.skipContainer())
                        return std::nullopt;
                    split.items.push_back({qsizetype(item - begin), qsizetype(scan.p - item)});
                    scan.skipBlanks();
                    if (scan.at(']'))
                        break;
                    if (!scan.at(','))
                        return std::nullopt;
                    ++scan.p;
                    scan.skipBlanks();
                }
            }
            arrayClose = scan.p++;
        } else if (!scan.skipValue()) {
            return std::nullopt;
        }
        scan.skipBlanks();
        if (scan.at('}'))
            break;
        if (!scan.at(','))
            return std::nullopt;
        ++scan.p;
    }
    if (!arrayOpen)
        return std::nullopt;

    const qsizetype head = arrayOpen + 1 - begin;
    const qsizetype tail = bytes.size() - (arrayClose - begin);
    split.rest.reserve(head + tail);
    split.rest.append(begin, head);
    split.rest.append(arrayClose, tail);
    return split;
}

} // namespace ruvo
