/*
 * Finds the top-level "id" of a JSON line without storing the line. Each byte goes through one of
 * three layers: inside a string, inside a nested container (depth above 1), or at the top level,
 * where expect says what may come next. endKey and endValue close a member and move expect on. The
 * first id read whole is kept even if scanning stops later, so id() can be asked at any point.
 * There is no reset, so each line needs a fresh object.
 */
#include "mcp/server/request_id_scan.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ruvo {

namespace {

// JSON-RPC ids are short; a longer one is not worth keeping.
constexpr qsizetype idLimit = 1024;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

void RequestIdScan::feed(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (failed)
            return;
        feed(c);
    }
}

void RequestIdScan::endKey()
{
    readingKey = false;
    // Both tests are needed: key holds at most two characters, so "idx" also leaves "id" in it and
    // differs just by keyTooLong.
    keyIsId = !keyTooLong && key == "id";
    key.clear();
    keyTooLong = false;
    expect = Expect::Colon;
}

void RequestIdScan::endValue()
{
    readingValue = false;
    if (capturing) {
        capturing = false;
        // Appending stops once value has passed the limit, so it grows to 1025 bytes at most. That
        // one extra byte tells an id that is too long from one of exactly 1024.
        captured = value.size() <= idLimit;
        if (!captured)
            value.clear();
    }
    expect = Expect::Next;
}

void RequestIdScan::feed(char c)
{
    if (failed)
        return;
    if (inString) {
        // The raw text is kept, with escapes and closing quote, because id() parses it as JSON.
        if (capturing && value.size() <= idLimit)
            value.append(c);
        if (readingKey && !escaped && c != '"') {
            if (key.size() < 2)
                key.append(c);
            else
                keyTooLong = true;
        }
        if (escaped) {
            escaped = false;
            // An escaped key is never the plain "id".
            if (readingKey)
                keyTooLong = true;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            inString = false;
            if (readingKey)
                endKey();
            else if (readingValue && depth == 1)
                endValue();
        }
        return;
    }
    // Strings were handled above, so a bracket inside one is not counted here.
    if (depth > 1) {
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']') {
            if (--depth == 1)
                endValue();
        }
        return;
    }
    // At the top level, or in the top-level object itself.
    if (readingValue) {
        // A number or a literal ends at the first byte that is not its own.
        if (isSpace(c) || c == ',' || c == '}') {
            // No return here: the byte that ended the value is also handled by the switch. In
            // {"id":7} the brace first completes the 7, then reaches Expect::Next and stops the
            // scan.
            endValue();
        } else {
            if (capturing && value.size() <= idLimit)
                value.append(c);
            return;
        }
    }
    if (isSpace(c))
        return;
    switch (expect) {
    case Expect::Object:
        if (c != '{')
            failed = true;
        depth = 1;
        expect = Expect::Key;
        return;
    case Expect::Key:
        if (c == '}') {
            depth = 0;
            // failed also serves as a plain stop signal; it leaves an id captured earlier in
            // place.
            failed = true;
        } else if (c == '"') {
            inString = true;
            readingKey = true;
        } else {
            failed = true;
        }
        return;
    case Expect::Colon:
        if (c == ':')
            expect = Expect::Value;
        else
            failed = true;
        return;
    case Expect::Value:
        readingValue = true;
        capturing = keyIsId && !captured;
        keyIsId = false;
        if (c == '{' || c == '[') {
            // Not an id JSON-RPC allows; its members are skipped.
            capturing = false;
            // Skips the container through the depth branch, which calls endValue when the matching
            // close brings depth back to 1.
            depth = 2;
        } else if (c == '"') {
            inString = true;
            if (capturing)
                value.append(c);
        } else if (capturing) {
            value.append(c);
        }
        return;
    case Expect::Next:
        if (c == ',')
            expect = Expect::Key;
        else
            failed = true; // a closed object or stray bytes: nothing more to learn
        return;
    }
}

QJsonValue RequestIdScan::id() const
{
    if (!captured)
        return QJsonValue(QJsonValue::Undefined);
    QJsonParseError error{};
    // The brackets are there because QJsonDocument takes an object or array at the top, not a bare
    // 7. A broken literal such as nul fails to parse and gives undefined.
    const QJsonDocument document = QJsonDocument::fromJson("[" + value + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    const QJsonValue id = document.array().first();
    return id.isString() || id.isDouble() || id.isNull() ? id : QJsonValue(QJsonValue::Undefined);
}

} // namespace ruvo
