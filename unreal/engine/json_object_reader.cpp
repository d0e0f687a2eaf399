#include "unreal/engine/json_object_reader.h"

#include "mesh/core/mesh_parts.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <atomic>
#include <cstring>
#include <optional>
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

// The reading of one text in parts: one task follows the structure and
// hands out the parts of the long arrays of the root as it finds them, the
// others read each part as soon as it is handed out; the last part of an
// array to be read puts the array together.
class FPartReading {
public:
    explicit FPartReading(const QByteArray& utf8)
        : Utf8(utf8), Begin(utf8.constData()), End(Begin + utf8.size()),
          MaxCuts(std::size_t(utf8.size() / kCutArrayBytes) + 1), MaxParts(std::size_t(utf8.size() / kPartBytes) + MaxCuts + 1),
          Read(MaxParts), Wholes(MaxCuts), Parsed(MaxCuts), PartsOf(MaxCuts) {
        Parts.reserve(MaxParts);
        Cuts.reserve(MaxCuts);
    }

    std::size_t Tasks() const { return MaxParts + 1; }
    void Run(std::size_t task) {
        if (task == 0) Finish(Scan());
        else ReadPart(task - 1);
    }

    std::optional<QJsonObject> Result() {
        if (!bScanned || bPartFailed || !Root) return readWhole(Utf8);
        for (std::size_t c = 0; c < Cuts.size(); ++c)
            Root->insert(QJsonDocument::fromJson("[" + Cuts[c].Key + "]").array().at(0).toString(), Wholes[c]);
        return std::move(Root);
    }

private:
    struct FPart {
        qsizetype First = 0, Last = 0;
        std::size_t Cut = 0;
    };
    struct FCut {
        QByteArray Key;  // as written, quotes included
        qsizetype Open = 0, Close = 0;  // its brackets
        std::size_t FirstPart = 0;
    };
    static constexpr std::size_t kDone = std::size_t(-1);

    // Parts handed out so far, or kDone once the scan ended.
    void Publish() {
        State.store(Parts.size(), std::memory_order_release);
        State.notify_all();
    }
    void Finish(bool scanned) {
        bScanned = scanned;
        Total = scanned ? Parts.size() : 0;
        State.store(kDone, std::memory_order_release);
        State.notify_all();
    }

    bool Scan() {
        FStructure s{Begin, End};
        std::set<QByteArray> keys;
        s.Blank();
        if (s.At == s.End || *s.At++ != '{') return false;
        for (;;) {
            s.Blank();
            if (s.At == s.End || *s.At != '"') return false;
            const char* key = s.At;
            if (!s.String()) return false;
            const QByteArray name(key, s.At - key);
            // Keys written alike in another way could repeat unseen.
            if (name.contains('\\') || !keys.insert(name).second) return false;
            s.Blank();
            if (s.At == s.End || *s.At++ != ':') return false;
            s.Blank();
            if (s.At != s.End && *s.At == '[' ? !Elements(s, name) : !s.Value()) return false;
            s.Blank();
            if (s.At == s.End) return false;
            if (*s.At == '}') break;
            if (*s.At++ != ',') return false;
        }
        ++s.At;
        s.Blank();
        if (s.At != s.End || Cuts.empty()) return false;
        // The root without the cut arrays' elements.
        QByteArray skeleton;
        qsizetype from = 0;
        for (const FCut& cut : Cuts) {
            skeleton.append(Begin + from, cut.Open + 1 - from);
            from = cut.Close;
        }
        skeleton.append(Begin + from, Utf8.size() - from);
        Root = readWhole(skeleton);
        return true;
    }

    // An array of the root, element by element. Its parts are handed out once
    // it has proved long enough to be cut.
    bool Elements(FStructure& s, const QByteArray& key) {
        const char* open = s.At++;
        std::vector<FPart> held;
        std::optional<std::size_t> cut;
        qsizetype partStart = -1;
        s.Blank();
        if (s.At != s.End && *s.At == ']') return ++s.At, true;
        for (;;) {
            s.Blank();
            const char* element = s.At;
            if (!s.Value()) return false;
            if (partStart < 0) partStart = element - Begin;
            s.Blank();
            if (s.At == s.End) return false;
            const bool last = *s.At == ']';
            // The cut this array becomes, when it does.
            if (last || s.At - Begin - partStart >= kPartBytes) held.push_back({partStart, s.At - Begin, cut.value_or(Cuts.size())}), partStart = -1;
            if (!cut && s.At + 1 - open >= kCutArrayBytes) {
                cut = Cuts.size();
                Cuts.push_back({key, open - Begin, 0, Parts.size()});
            }
            if (cut && !held.empty()) {
                if (Parts.size() + held.size() > MaxParts) return false;
                if (last) PartsOf[*cut].store(int(Parts.size() + held.size() - Cuts[*cut].FirstPart), std::memory_order_relaxed);
                Parts.insert(Parts.end(), held.begin(), held.end());
                held.clear();
                Publish();
            }
            if (last) break;
            // The commas between parts are read by no part.
            if (*s.At++ != ',') return false;
        }
        if (cut) Cuts[*cut].Close = s.At - Begin;
        ++s.At;
        return true;
    }

    void ReadPart(std::size_t k) {
        std::size_t state = State.load(std::memory_order_acquire);
        while (state != kDone && state <= k) {
            State.wait(state, std::memory_order_acquire);
            state = State.load(std::memory_order_acquire);
        }
        if (state == kDone && k >= Total) return;
        const FPart& part = Parts[k];
        QByteArray text;
        text.reserve(part.Last - part.First + 2);
        text.append('[').append(Begin + part.First, part.Last - part.First).append(']');
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray()) bPartFailed = true;
        else Read[k] = doc.array();
        if (Parsed[part.Cut].fetch_add(1, std::memory_order_acq_rel) + 1 != PartsOf[part.Cut].load(std::memory_order_acquire) ||
            bPartFailed)
            return;
        const std::size_t first = Cuts[part.Cut].FirstPart, end = first + std::size_t(PartsOf[part.Cut].load());
        QJsonArray& whole = Wholes[part.Cut];
        for (std::size_t p = first; p < end; ++p) {
            for (const QJsonValue& v : std::as_const(Read[p])) whole.append(v);
            Read[p] = {};
        }
    }

    const QByteArray& Utf8;
    const char* Begin;
    const char* End;
    const std::size_t MaxCuts, MaxParts;
    std::vector<FPart> Parts;  // never grows past its reserve, so readers may index it
    std::vector<FCut> Cuts;
    std::vector<QJsonArray> Read, Wholes;
    std::vector<std::atomic<int>> Parsed, PartsOf;
    std::atomic<std::size_t> State{0};
    std::size_t Total = 0;
    bool bScanned = false;
    std::atomic<bool> bPartFailed{false};
    std::optional<QJsonObject> Root;
};

}  // namespace

std::optional<QJsonObject> ReadJsonObjectInParts(const QByteArray& utf8) {
    if (utf8.size() < 2 * kCutArrayBytes) return readWhole(utf8);
    FPartReading reading(utf8);
    ruvo::forEachMeshPart(reading.Tasks(), 1, [&](std::size_t task, std::size_t, std::size_t) { reading.Run(task); });
    return reading.Result();
}
