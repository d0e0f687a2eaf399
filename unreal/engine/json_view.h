#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <simdjson.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

// One value of a JSON text as the scene importer reads it: from simdjson's
// document of the text, or from Qt's object where only Qt's reader takes the
// text. Either way it answers as the QJsonValue that QJsonDocument::fromJson
// gives for the same text.
class FJsonValue {
public:
    FJsonValue() = default;  // undefined
    explicit FJsonValue(simdjson::dom::element Element);
    explicit FJsonValue(const QJsonValue& Value);

    bool IsUndefined() const;
    bool IsObject() const;
    bool IsArray() const;
    bool IsString() const;
    bool IsDouble() const;
    // The value of a key of an object, of the last one where a key is
    // written twice; undefined for a missing key and for all but objects.
    FJsonValue operator[](std::string_view Key) const;
    bool Contains(std::string_view Key) const;
    // The elements of an array; none for all but arrays.
    std::vector<FJsonValue> ToArray() const;
    int ToInt(int Default = 0) const;
    qint64 ToInteger(qint64 Default = 0) const;
    double ToDouble(double Default = 0) const;
    QString ToString(const QString& Default = {}) const;

private:
    QJsonValue Scalar() const;
    const simdjson::dom::element* Element() const { return std::get_if<simdjson::dom::element>(&Value); }

    // Nothing (a key simdjson's document lacks), simdjson's or Qt's value.
    std::variant<std::monostate, simdjson::dom::element, QJsonValue> Value;
};

// A JSON text read for its values, which stay valid while it lives.
class FJsonDocument {
public:
    // The text's root object: read by simdjson where that gives what Qt's
    // reader gives, otherwise taken from `QtObject` (which gives Qt's reading
    // of the same text). None when the text is not a JSON object. `Utf8`
    // must keep simdjson::SIMDJSON_PADDING bytes of capacity past its end.
    static std::optional<FJsonDocument> Read(const QByteArray& Utf8,
                                             const std::function<std::optional<QJsonObject>()>& QtObject);
    FJsonDocument(FJsonDocument&&) noexcept;
    FJsonDocument& operator=(FJsonDocument&&) noexcept;
    ~FJsonDocument();

    const FJsonValue& Root() const { return RootValue; }

private:
    FJsonDocument() = default;
    std::unique_ptr<simdjson::dom::parser> Parser;
    QJsonObject QtRoot;
    FJsonValue RootValue;
};
