/*
 * Feeds whole request lines to a fresh RequestIdScan and compares the id it reports with an
 * expected JSON value. The table covers ids before and after long bodies, ids nested inside other
 * values, and malformed lines whose id must come back undefined. A second test ends the line in
 * the middle of the id.
 */
#include "mcp/server/request_id_scan.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using ruvo::RequestIdScan;

namespace {

QJsonValue scanned(const QByteArray& line)
{
    RequestIdScan scan;
    scan.feed(line);
    return scan.id();
}

} // namespace

TEST(RequestIdScan, FindsTheTopLevelIdWhereverItStands)
{
    // Used twice: inside a string ahead of the id, which must still be found, and as an unquoted
    // id value, which must give Undefined.
    const QByteArray pad(300000, 'x');
    const struct {
        QByteArray line;
        QJsonValue id;
    } cases[] = {
        {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", 7},
        {R"({ "id" : "abc\"d" , "method":"ping"})", "abc\"d"},
        {R"({"id":null})", QJsonValue::Null},
        {R"({"id":-1.5e3})", -1500.0},
        // The SDK's order: the id after a long body, and ids inside the body are not it.
        {R"({"method":"tools/call","params":{"id":1,"arguments":{"v":[[1,2],{"id":2}],"s":"}\"id\":3"}},"jsonrpc":"2.0","id":42})", 42},
        {R"({"params":{"text":")" + pad + R"("},"id":"late"})", "late"},
        {R"({"id":)" + pad + "}", QJsonValue::Undefined},
        {R"({"id":{"a":1},"x":1})", QJsonValue::Undefined},
        {R"({"id":[1]})", QJsonValue::Undefined},
        {R"({"idx":5,"\u0069d":6})", QJsonValue::Undefined},
        {R"({"id":tru})", QJsonValue::Undefined},
        {R"([{"id":1}])", QJsonValue::Undefined},
        {R"(  {"x":1 "id":2})", QJsonValue::Undefined},
        {"", QJsonValue::Undefined},
    };
    for (const auto& c : cases) {
        // Cut to 80 bytes so a failing padded case does not print 300,000 characters.
        SCOPED_TRACE(c.line.left(80).toStdString());
        const QJsonValue id = scanned(c.line);
        // Null and Undefined are distinct types: an explicit null id counts as found.
        EXPECT_EQ(id.type(), c.id.type());
        EXPECT_EQ(id, c.id);
    }
}

TEST(RequestIdScan, AnIdCutOffByTheEndOfTheLineIsNotTaken)
{
    for (const QByteArray& line : {QByteArray(R"({"id":"unfinished)"), QByteArray(R"({"id":12)")}) {
        RequestIdScan scan;
        scan.feed(line);
        // A number is only whole once a byte after it shows where it ends.
        EXPECT_TRUE(scan.id().isUndefined()) << line.constData();
    }
}
