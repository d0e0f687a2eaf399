#include "unreal/engine/json_view.h"

#include <QJsonArray>

#include <cstring>
#include <mutex>

namespace {

// Far below Qt's own nesting limit, so that simdjson never takes a text
// that Qt's reader refuses for its depth.
constexpr std::size_t kDeepest = 256;

// Qt's reader refuses a number whose digits are not all zero but whose value
// rounds to zero; simdjson reads it as 0. Such a number has an exponent
// below -299 or more than 23 zeros in a row, which the text is searched for.
bool MayUnderflow(const char* text, std::size_t size) {
    if (memmem(text, size, "00000000000000000000", 20)) return true;
    const char* end = text + size;
    for (const char* at = text; (at = static_cast<const char*>(std::memchr(at, '-', std::size_t(end - at)))); ++at) {
        if (at == text || (at[-1] != 'e' && at[-1] != 'E')) continue;
        int exponent = 0;
        for (const char* d = at + 1; d < end && *d >= '0' && *d <= '9' && exponent < 300; ++d) exponent = exponent * 10 + (*d - '0');
        if (exponent >= 300) return true;
    }
    return false;
}

// One parser kept for the next text: its buffers are then already in memory.
std::mutex idleMutex;
std::unique_ptr<simdjson::dom::parser> idleParser;

std::unique_ptr<simdjson::dom::parser> takeParser() {
    std::lock_guard lock(idleMutex);
    return idleParser ? std::move(idleParser) : std::make_unique<simdjson::dom::parser>();
}

}  // namespace

FJsonValue::FJsonValue(simdjson::dom::element element) : bSimdjson(true), Element(element) {}

FJsonValue::FJsonValue(const QJsonValue& value) : Qt(value) {}

bool FJsonValue::IsUndefined() const { return !bSimdjson && Qt.isUndefined(); }

bool FJsonValue::IsObject() const { return bSimdjson ? Element.is_object() : Qt.isObject(); }

bool FJsonValue::IsArray() const { return bSimdjson ? Element.is_array() : Qt.isArray(); }

bool FJsonValue::IsString() const { return bSimdjson ? Element.is_string() : Qt.isString(); }

bool FJsonValue::IsDouble() const { return bSimdjson ? Element.is_number() : Qt.isDouble(); }

FJsonValue FJsonValue::operator[](std::string_view key) const {
    if (!bSimdjson) return FJsonValue(Qt.toObject().value(QLatin1StringView(key.data(), qsizetype(key.size()))));
    FJsonValue found;
    if (!Element.is_object()) return found;
    const simdjson::dom::object object = Element.get_object().value_unsafe();
    for (const simdjson::dom::key_value_pair field : object)
        if (field.key == key) found = FJsonValue(field.value);
    return found;
}

bool FJsonValue::Contains(std::string_view key) const {
    if (!bSimdjson) return Qt.toObject().contains(QLatin1StringView(key.data(), qsizetype(key.size())));
    if (!Element.is_object()) return false;
    const simdjson::dom::object object = Element.get_object().value_unsafe();
    for (const simdjson::dom::key_value_pair field : object)
        if (field.key == key) return true;
    return false;
}

std::vector<FJsonValue> FJsonValue::ToArray() const {
    std::vector<FJsonValue> out;
    if (!bSimdjson) {
        const QJsonArray array = Qt.toArray();
        out.reserve(std::size_t(array.size()));
        for (const QJsonValue& v : array) out.emplace_back(v);
    } else if (Element.is_array()) {
        const simdjson::dom::array array = Element.get_array().value_unsafe();
        out.reserve(array.size());
        for (const simdjson::dom::element e : array) out.emplace_back(e);
    }
    return out;
}

// Numbers as Qt's reader holds them: integers that fit in 64 bits as such,
// others as doubles, whole doubles turned into integers by QJsonValue itself.
QJsonValue FJsonValue::Scalar() const {
    if (!bSimdjson) return Qt;
    switch (Element.type()) {
        case simdjson::dom::element_type::INT64: return QJsonValue(qint64(Element.get_int64().value_unsafe()));
        case simdjson::dom::element_type::UINT64: return QJsonValue(double(Element.get_uint64().value_unsafe()));
        case simdjson::dom::element_type::DOUBLE: return QJsonValue(Element.get_double().value_unsafe());
        case simdjson::dom::element_type::BOOL: return QJsonValue(Element.get_bool().value_unsafe());
        case simdjson::dom::element_type::NULL_VALUE: return QJsonValue(QJsonValue::Null);
        default: return QJsonValue(QJsonValue::Undefined);  // strings are read where asked for
    }
}

int FJsonValue::ToInt(int fallback) const { return Scalar().toInt(fallback); }

qint64 FJsonValue::ToInteger(qint64 fallback) const { return Scalar().toInteger(fallback); }

double FJsonValue::ToDouble(double fallback) const { return Scalar().toDouble(fallback); }

QString FJsonValue::ToString(const QString& fallback) const {
    if (!bSimdjson) return Qt.toString(fallback);
    if (!Element.is_string()) return fallback;
    const std::string_view s = Element.get_string().value_unsafe();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::optional<FJsonDocument> FJsonDocument::Read(const QByteArray& utf8,
                                                 const std::function<std::optional<QJsonObject>()>& qtObject) {
    FJsonDocument document;
    if (utf8.capacity() - utf8.size() >= qsizetype(simdjson::SIMDJSON_PADDING) && !MayUnderflow(utf8.constData(), std::size_t(utf8.size()))) {
        document.Parser = takeParser();
        simdjson::dom::parser& parser = *document.Parser;
        simdjson::dom::element root;
        const bool ready = (parser.capacity() >= std::size_t(utf8.size()) && parser.max_depth() == kDeepest) ||
                           parser.allocate(std::size_t(utf8.size()), kDeepest) == simdjson::SUCCESS;
        if (ready && parser.parse(utf8.constData(), std::size_t(utf8.size()), false).get(root) == simdjson::SUCCESS &&
            root.is_object()) {
            document.RootValue = FJsonValue(root);
            return document;
        }
    }
    std::optional<QJsonObject> object = qtObject();
    if (!object) return std::nullopt;
    document.QtRoot = std::move(*object);
    document.RootValue = FJsonValue(QJsonValue(document.QtRoot));
    return document;
}

FJsonDocument::FJsonDocument(FJsonDocument&&) noexcept = default;
FJsonDocument& FJsonDocument::operator=(FJsonDocument&&) noexcept = default;

FJsonDocument::~FJsonDocument() {
    if (!Parser) return;
    std::lock_guard lock(idleMutex);
    idleParser = std::move(Parser);
}
