#include "unreal/engine/json_object_reader.h"

#include "mesh/core/mesh_parts.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <atomic>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr qsizetype kCutArrayBytes = 256 * 1024;
constexpr qsizetype kPartBytes = 128 * 1024;
// Well below the reader's own nesting limit, so that a part read alone
// fails exactly when it would have failed inside the whole text.
constexpr int kDeepest = 256;

std::optional<QJsonObject> readWhole(const QByteArray& utf8) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

// The bytes the structure turns on: 1 a quote, 2 an opening and 3 a closing bracket.
constexpr std::array<unsigned char, 256> kClass = [] {
    std::array<unsigned char, 256> c{};
    c['"'] = 1, c['{'] = c['['] = 2, c['}'] = c[']'] = 3;
    return c;
}();

// Follows the text's structure without judging it: the reader judges every
// byte afterwards. False where the structure cannot be followed.
struct FStructure {
    const char* At;
    const char* End;

    void Blank() {
        while (At < End && (*At == ' ' || *At == '\t' || *At == '\n' || *At == '\r')) ++At;
    }
    // From an opening quote to just past its closing one.
    static const char* StringEnd(const char* at, const char* end) {
        for (++at; at < end;) {
            const char c = *at++;
            if (c == '"') return at;
            if (c == '\\' && at++ == end) return nullptr;
        }
        return nullptr;
    }
    bool String() {
        At = StringEnd(At, End);
        return At != nullptr;
    }
    bool Value() {
        Blank();
        if (At == End) return false;
        if (*At == '"') return String();
        if (*At != '{' && *At != '[') {
            const char* start = At;
            while (At < End && *At != ',' && *At != '}' && *At != ']' && *At != ' ' && *At != '\t' && *At != '\n' && *At != '\r') ++At;
            return At > start;
        }
        int depth = 0;
        for (const char* at = At; at < End;) {
            switch (kClass[static_cast<unsigned char>(*at)]) {
                case 0: ++at; break;
                case 1:
                    if (!(at = StringEnd(at, End))) return false;
                    break;
                case 2:
                    ++at;
                    if (++depth > kDeepest) return false;
                    break;
                default:
                    ++at;
                    if (--depth == 0) {
                        At = at;
                        return true;
                    }
            }
        }
        return false;
    }
};

// One array of the root to read in parts: the byte ranges of its parts,
// each a run of whole elements with the commas between them.
struct FCutArray {
    QByteArray Key;  // as written, quotes included
    qsizetype Open = 0, Close = 0;  // its brackets
    std::vector<std::pair<qsizetype, qsizetype>> Parts;
};

}  // namespace

std::optional<QJsonObject> ReadJsonObjectInParts(const QByteArray& utf8) {
    if (utf8.size() < 2 * kCutArrayBytes) return readWhole(utf8);
    const char* begin = utf8.constData();
    FStructure s{begin, begin + utf8.size()};
    std::vector<FCutArray> cuts;
    std::set<QByteArray> keys;
    s.Blank();
    if (s.At == s.End || *s.At++ != '{') return readWhole(utf8);
    for (;;) {
        s.Blank();
        if (s.At == s.End || *s.At != '"') return readWhole(utf8);
        const char* key = s.At;
        if (!s.String()) return readWhole(utf8);
        const QByteArray name(key, s.At - key);
        // Keys written alike in another way could repeat unseen.
        if (name.contains('\\') || !keys.insert(name).second) return readWhole(utf8);
        s.Blank();
        if (s.At == s.End || *s.At++ != ':') return readWhole(utf8);
        s.Blank();
        const char* value = s.At;
        if (!s.Value()) return readWhole(utf8);
        if (*value == '[' && s.At - value >= kCutArrayBytes) {
            FCutArray cut{name, value - begin, s.At - 1 - begin, {}};
            FStructure e{value + 1, s.At - 1};
            qsizetype partStart = -1;
            for (;;) {
                e.Blank();
                const char* element = e.At;
                if (!e.Value()) return readWhole(utf8);
                if (partStart < 0) partStart = element - begin;
                e.Blank();
                const bool last = e.At == e.End;
                if (last || e.At - begin - partStart >= kPartBytes) cut.Parts.emplace_back(partStart, e.At - begin), partStart = -1;
                if (last) break;
                if (*e.At++ != ',') return readWhole(utf8);
            }
            cuts.push_back(std::move(cut));
        }
        s.Blank();
        if (s.At == s.End) return readWhole(utf8);
        if (*s.At == '}') break;
        if (*s.At++ != ',') return readWhole(utf8);
    }
    ++s.At;
    s.Blank();
    if (s.At != s.End || cuts.empty()) return readWhole(utf8);

    // The root without the cut arrays' elements, then each part alone.
    QByteArray skeleton;
    qsizetype from = 0;
    std::vector<std::pair<qsizetype, qsizetype>> parts;
    std::vector<std::size_t> firstPart;
    for (const FCutArray& cut : cuts) {
        skeleton.append(begin + from, cut.Open + 1 - from);
        from = cut.Close;
        firstPart.push_back(parts.size());
        parts.insert(parts.end(), cut.Parts.begin(), cut.Parts.end());
    }
    skeleton.append(begin + from, utf8.size() - from);
    std::vector<QJsonArray> read(parts.size());
    std::atomic<bool> failed{false};
    std::optional<QJsonObject> root;
    ruvo::forEachMeshPart(parts.size() + 1, 1, [&](std::size_t part, std::size_t, std::size_t) {
        if (part == parts.size()) {
            root = readWhole(skeleton);
            return;
        }
        QByteArray text;
        text.reserve(parts[part].second - parts[part].first + 2);
        text.append('[').append(begin + parts[part].first, parts[part].second - parts[part].first).append(']');
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray()) failed = true;
        else read[part] = doc.array();
    });
    if (failed || !root) return readWhole(utf8);
    std::vector<QJsonArray> wholes(cuts.size());
    ruvo::forEachMeshPart(cuts.size(), 1, [&](std::size_t c, std::size_t, std::size_t) {
        const std::size_t end = c + 1 < cuts.size() ? firstPart[c + 1] : parts.size();
        for (std::size_t p = firstPart[c]; p < end; ++p)
            for (const QJsonValue& v : std::as_const(read[p])) wholes[c].append(v);
    });
    for (std::size_t c = 0; c < cuts.size(); ++c)
        root->insert(QJsonDocument::fromJson("[" + cuts[c].Key + "]").array().at(0).toString(), wholes[c]);
    return root;
}
