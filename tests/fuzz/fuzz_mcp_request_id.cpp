// A line an MCP client sent: the id read byte by byte for an oversized line
// is the id Qt's own reader finds, whenever the line is an object that Qt
// reads and whose only "id" member is written plainly.
#include "tests/fuzz/fuzz_support.h"

#include "mcp/server/request_id_scan.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = varno_fuzz::bytesOf(data, size);
    ruvo::RequestIdScan scan;
    scan.feed(bytes);
    // A number is whole once a byte after it shows where it ends.
    scan.feed('\n');
    const QJsonValue found = scan.id();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (!document.isObject() || bytes.count("id") != 1 || bytes.contains('\\'))
        return 0;
    const QJsonValue id = document.object().value(QStringLiteral("id"));
    const bool scalar = id.isString() || id.isDouble() || id.isNull();
    if (scalar && bytes.count("\"id\"") == 1 ? found != id : !found.isUndefined() && found != id)
        std::abort();
    return 0;
}
