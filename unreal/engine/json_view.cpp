/*
 * Answers lookups and type questions on a JSON text from one of two sources: simdjson's parsed
 * document, or Qt's object when simdjson is not used or does not accept the text.
 * FJsonDocument::Read picks the source once for the whole text, and each FJsonValue then
 * dispatches on the variant alternative it holds, so callers never see which reader was used.
 * Values from simdjson point into buffers owned by the document's parser. A destroyed document
 * hands that parser to a single idle slot, guarded by a mutex, from which the next Read takes it.
 */
#include "unreal/engine/json_view.h"

#include <QJsonArray>

#include <cstring>
#include <limits>
#include <mutex>

namespace {

// Far below Qt's own nesting limit, so that simdjson never takes a text
// that Qt's reader refuses for its depth.
constexpr std::size_t kDeepest = 256;

// Qt's reader refuses a number whose digits are not all zero but whose value
// rounds to zero; simdjson reads it as 0. Such a number has an exponent
// below -299 or more than 23 zeros in a row: the text is searched for an
// exponent below -299 and for 20 zeros in a row.
bool MayUnderflow(const char* text, std::size_t size) {
    // Both searches look at raw bytes, strings included, so a text may be flagged without holding
    // such a number. That only costs the slower Qt reading, never a different result.
    if (memmem(text, size, "00000000000000000000", 20)) return true;
    const char* end = text + size;
    for (const char* at = text; (at = static_cast<const char*>(std::memchr(at, '-', std::size_t(end - at)))); ++at) {
        if (at == text || (at[-1] != 'e' && at[-1] != 'E')) continue;
        // Stopping at 300 keeps a long run of digits from overflowing the int: "1e-310" goes 3,
        // 31, 310 and is flagged, while "1e-299" ends at 299 and passes.
        int exponent = 0;
        for (const char* d = at + 1; d < end && *d >= '0' && *d <= '9' && exponent < 300; ++d) exponent = exponent * 10 + (*d - '0');
        if (exponent >= 300) return true;
    }
    return false;
}

// One parser kept for the next text: its buffers are then already in memory.
std::mutex idleMutex;
std::unique_ptr<simdjson::dom::parser> idleParser;

// Moving out leaves the slot null, so a second document read while the first is alive gets a
// parser of its own.
std::unique_ptr<simdjson::dom::parser> takeParser() {
    std::lock_guard lock(idleMutex);
    return idleParser ? std::move(idleParser) : std::make_unique<simdjson::dom::parser>();
}

}  // namespace

FJsonValue::FJsonValue(simdjson::dom::element element) : Value(element) {}

FJsonValue::FJsonValue(const QJsonValue& value) : Value(value) {}

// Undefined has two forms here: the empty variant, from a key simdjson's object lacks, and Qt's
// own undefined value, from a key missing in a Qt object.
bool FJsonValue::IsUndefined() const {
    const QJsonValue* qt = std::get_if<QJsonValue>(&Value);
    return std::holds_alternative<std::monostate>(Value) || (qt && qt->isUndefined());
}

bool FJsonValue::IsObject() const {
    if (const auto* e = Element()) return e->is_object();
    const QJsonValue* qt = std::get_if<QJsonValue>(&Value);
    return qt && qt->isObject();
}

bool FJsonValue::IsArray() const {
    if (const auto* e = Element()) return e->is_array();
    const QJsonValue* qt = std::get_if<QJsonValue>(&Value);
    return qt && qt->isArray();
}

bool FJsonValue::IsString() const {
    if (const auto* e = Element()) return e->is_string();
    const QJsonValue* qt = std::get_if<QJsonValue>(&Value);
    return qt && qt->isString();
}

bool FJsonValue::IsDouble() const {
    if (const auto* e = Element()) return e->is_number();
    const QJsonValue* qt = std::get_if<QJsonValue>(&Value);
    return qt && qt->isDouble();
}

FJsonValue FJsonValue::operator[](std::string_view key) const {
    // The key is taken as Latin-1 here but compared byte by byte with UTF-8 below; the two agree
    // for ASCII keys.
    if (const QJsonValue* qt = std::get_if<QJsonValue>(&Value))
        return FJsonValue(qt->toObject().value(QLatin1StringView(key.data(), qsizetype(key.size()))));
    FJsonValue found;
    const auto* e = Element();
    if (!e || !e->is_object()) return found;
    const simdjson::dom::object object = e->get_object().value_unsafe();
    // The scan goes on after a match so that the last duplicate wins, as with Qt: {"a":1,"a":2}
    // gives 2 for "a". Each lookup is linear in the number of fields.
    for (const simdjson::dom::key_value_pair field : object)
        if (field.key == key) found = FJsonValue(field.value);
    return found;
}

// Unlike operator[], this can stop at the first match, since a repeated key changes the value but
// not the presence. A key whose value is null counts as present.
bool FJsonValue::Contains(std::string_view key) const {
    if (const QJsonValue* qt = std::get_if<QJsonValue>(&Value))
        return qt->toObject().contains(QLatin1StringView(key.data(), qsizetype(key.size())));
    const auto* e = Element();
    if (!e || !e->is_object()) return false;
    const simdjson::dom::object object = e->get_object().value_unsafe();
    for (const simdjson::dom::key_value_pair field : object)
        if (field.key == key) return true;
    return false;
}

std::vector<FJsonValue> FJsonValue::ToArray() const {
    std::vector<FJsonValue> out;
    if (const QJsonValue* qt = std::get_if<QJsonValue>(&Value)) {
        const QJsonArray array = qt->toArray();
        out.reserve(std::size_t(array.size()));
        for (const QJsonValue& v : array) out.emplace_back(v);
    } else if (const auto* e = Element(); e && e->is_array()) {
        const simdjson::dom::array array = e->get_array().value_unsafe();
        out.reserve(array.size());
        for (const simdjson::dom::element element : array) out.emplace_back(element);
    }
    return out;
}

// Numbers as Qt's reader holds them: integers that fit in 64 bits as such,
// others as doubles, whole doubles turned into integers by QJsonValue itself.
QJsonValue FJsonValue::Scalar() const {
    // simdjson reports UINT64 only for integers above the signed 64-bit maximum, so
    // 9223372036854775808 becomes a double, while anything that fits stays an exact qint64.
    if (const QJsonValue* qt = std::get_if<QJsonValue>(&Value)) return *qt;
    const auto* e = Element();
    if (!e) return QJsonValue(QJsonValue::Undefined);
    switch (e->type()) {
        case simdjson::dom::element_type::INT64: return QJsonValue(qint64(e->get_int64().value_unsafe()));
        case simdjson::dom::element_type::UINT64: return QJsonValue(double(e->get_uint64().value_unsafe()));
        case simdjson::dom::element_type::DOUBLE: return QJsonValue(e->get_double().value_unsafe());
        case simdjson::dom::element_type::BOOL: return QJsonValue(e->get_bool().value_unsafe());
        case simdjson::dom::element_type::NULL_VALUE: return QJsonValue(QJsonValue::Null);
        default: return QJsonValue(QJsonValue::Undefined);  // strings are read where asked for
    }
}

// Integers, nearly all the numbers of a scene, are answered here as QJsonValue answers them.
int FJsonValue::ToInt(int fallback) const {
    if (const auto* e = Element(); e && e->is_int64()) {
        const int64_t n = e->get_int64().value_unsafe();
        // An integer outside int's range gives the fallback instead of being truncated: 2147483648
        // returns `fallback`.
        return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() ? int(n) : fallback;
    }
    // Doubles and non-numbers take QJsonValue's own rules: 2.0 gives 2, while 2.5, a string or a
    // missing key gives the fallback.
    return Scalar().toInt(fallback);
}

qint64 FJsonValue::ToInteger(qint64 fallback) const {
    if (const auto* e = Element(); e && e->is_int64()) return e->get_int64().value_unsafe();
    return Scalar().toInteger(fallback);
}

double FJsonValue::ToDouble(double fallback) const {
    if (const auto* e = Element(); e && e->is_int64()) return double(e->get_int64().value_unsafe());
    return Scalar().toDouble(fallback);
}

QString FJsonValue::ToString(const QString& fallback) const {
    if (const QJsonValue* qt = std::get_if<QJsonValue>(&Value)) return qt->toString(fallback);
    const auto* e = Element();
    if (!e || !e->is_string()) return fallback;
    const std::string_view s = e->get_string().value_unsafe();
    // The text is copied out of the parser's buffer, so the QString may outlive the document.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::optional<FJsonDocument> FJsonDocument::Read(const QByteArray& utf8,
                                                 const std::function<std::optional<QJsonObject>()>& qtObject) {
    FJsonDocument document;
    // simdjson may read past the end of its input. The `false` passed to parse below forbids it to
    // make a padded copy, so the spare capacity has to be there already.
    if (utf8.capacity() - utf8.size() >= qsizetype(simdjson::SIMDJSON_PADDING) && !MayUnderflow(utf8.constData(), std::size_t(utf8.size()))) {
        document.Parser = takeParser();
        simdjson::dom::parser& parser = *document.Parser;
        simdjson::dom::element root;
        // A reused parser is allocated anew only when it is too small for this text or has another
        // depth limit; otherwise its buffers serve as they are.
        const bool ready = (parser.capacity() >= std::size_t(utf8.size()) && parser.max_depth() == kDeepest) ||
                           parser.allocate(std::size_t(utf8.size()), kDeepest) == simdjson::SUCCESS;
        if (ready && parser.parse(utf8.constData(), std::size_t(utf8.size()), false).get(root) == simdjson::SUCCESS &&
            root.is_object()) {
            document.RootValue = FJsonValue(root);
            return document;
        }
    }
    // Reached for too little padding, a possible underflow, a failed allocation or parse, or a
    // root that is no object. Qt's reading then decides alone whether the text is accepted, and it
    // is not computed before this point.
    std::optional<QJsonObject> object = qtObject();
    if (!object) return std::nullopt;
    document.QtRoot = std::move(*object);
    document.RootValue = FJsonValue(QJsonValue(document.QtRoot));
    return document;
}

// The parser lives on the heap behind a unique_ptr, so a move leaves its address unchanged and the
// elements handed out earlier still point at the right document.
FJsonDocument::FJsonDocument(FJsonDocument&&) noexcept = default;
FJsonDocument& FJsonDocument::operator=(FJsonDocument&&) noexcept = default;

// A moved-from document, or one that never took a parser, has nothing to give back. Once the
// parser is in the slot the next Read may overwrite its buffers, so no simdjson-backed FJsonValue
// may be used after its document is gone.
FJsonDocument::~FJsonDocument() {
    if (!Parser) return;
    std::lock_guard lock(idleMutex);
    idleParser = std::move(Parser);
}
