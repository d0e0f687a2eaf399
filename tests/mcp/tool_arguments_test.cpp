// The readers every tool uses beyond the bridge's top-level check.
#include "mcp/tools/tool_arguments.h"
#include "mcp/tools/tool_replies.h"
#include "model/document/document.h"
#include "tests/mcp/mcp_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using mcp_test::parsed;
using varno_test::errorOf;

namespace {

// Expected messages are compared whole, both languages included, so a changed word in either half
// of this text fails the table.
const std::string outOfRange = "AI 回覆的設定超出範圍。 / An AI setting is out of range.";
const std::string notWhole = "Use a whole number for topology indices, degrees of curves and regions.";

} // namespace

// Each row feeds one JSON object to three readers: "v" goes to the first two and "w" to the third.
// An empty expected string means the reader raised no error.
TEST(McpArgumentReaders, NumbersKeepTheirRangesAndWholeness)
{
    struct Case {
        const char* arguments;
        std::string number;    // requiredNumber over [0, 4]
        std::string whole;     // mcpWholeNumber over [0, 4]
        std::string optional;  // the render width: maximum 768, fallback 480, minimum 16
    };
    // Wholeness goes by value, not spelling: 3.0 passes where 3.5 is refused, and only by the two
    // whole-number readers. Text is not converted, so "480" fails as a missing number although 480
    // would be in range. An absent key is an error for the first two readers but not for the
    // optional one.
    const Case cases[] = {
        {R"({"v": 0, "w": 16})", "", "", ""},
        {R"({"v": 4, "w": 768})", "", "", ""},
        {R"({"v": 3.0, "w": 480})", "", "", ""},
        {R"({"v": 3.5, "w": 480.5})", "", notWhole, notWhole},
        {R"({"v": -1, "w": 15})", outOfRange, outOfRange, outOfRange},
        {R"({"v": 5, "w": 769})", outOfRange, outOfRange, outOfRange},
        {R"({"v": "5", "w": "480"})", "Missing or invalid number: v", "Missing or invalid number: v",
         "Missing or invalid number: w"},
        {R"({})", "Missing or invalid number: v", "Missing or invalid number: v", ""},
    };
    for (const Case& c : cases) {
        const QJsonObject arguments = parsed(c.arguments);
        SCOPED_TRACE(c.arguments);
        // Both limits belong to the range: 0 and 4 pass, -1 and 5 do not.
        EXPECT_EQ(errorOf([&] { ruvo::requiredNumber(arguments, "v", 0, 4); }), c.number);
        EXPECT_EQ(errorOf([&] { ruvo::mcpWholeNumber(arguments, "v", 0, 4); }), c.whole);
        // The limits come as maximum, fallback, minimum. With them swapped, the rows at 15, 16,
        // 768 and 769 would no longer hold.
        EXPECT_EQ(errorOf([&] { ruvo::optionalWholeNumber(arguments, "w", 768, 480, 16); }), c.optional);
    }
    // The table above only shows whether a reader complained; these checks pin the value it
    // returns.
    EXPECT_EQ(ruvo::mcpWholeNumber(parsed(R"({"v": 3.0})"), "v", 0, 4), 3);
    EXPECT_EQ(ruvo::optionalWholeNumber({}, "w", 768, 480, 16), 480);
    // An absent key gives its fallback unchecked.
    EXPECT_EQ(ruvo::optionalWholeNumber({}, "w", 10, 99, 1), 99);
}

TEST(McpArgumentReaders, FlagsAndChoices)
{
    // A flag must be a JSON boolean: 0 and 1 are not taken as false and true, and a key that is
    // present with null is an error rather than an absent key.
    for (const char* bad : {R"({"on": 1})", R"({"on": 0})", R"({"on": "true"})", R"({"on": null})"})
        EXPECT_EQ(errorOf([&] { ruvo::optionalBool(parsed(bad), "on", false); }),
                  "Use true or false for boolean parameters.")
            << bad;
    // The fallback is true in both checks, so the false in the second can only come from the
    // argument.
    EXPECT_TRUE(ruvo::optionalBool({}, "on", true));
    EXPECT_FALSE(ruvo::optionalBool(parsed(R"({"on": false})"), "on", true));

    const QStringList modes{"gray", "wire"};
    // The result is the position in the list: "wire" is entry 1, which also differs from the
    // fallback 0.
    EXPECT_EQ(ruvo::mcpChoice(parsed(R"({"mode": "wire"})"), "mode", modes, 0), 1);
    // The fallback comes back as given, even 7 for a list of two entries.
    EXPECT_EQ(ruvo::mcpChoice({}, "mode", modes, 7), 7);
    // Matching is case-sensitive, so "Wire" is not "wire".
    for (const char* bad : {R"({"mode": "Wire"})", R"({"mode": null})", R"({"mode": 1})"})
        EXPECT_EQ(errorOf([&] { ruvo::mcpChoice(parsed(bad), "mode", modes, 0); }), "Unknown choice for mode") << bad;
    // A non-text value reads as the empty text, which a choice may hold.
    EXPECT_EQ(ruvo::mcpChoice(parsed(R"({"mode": null})"), "mode", {"a", ""}, 0), 1);
}

TEST(McpArgumentReaders, WorldPoints)
{
    const std::string incomplete = "AI 回覆的座標或尺寸不完整。 / AI returned an incomplete coordinate or size.";
    const std::string outside = "AI 回覆的尺寸或位置超出範圍。 / AI returned a size or position out of range.";
    // The three messages tell the stages apart: a value that is no array, an array without exactly
    // three entries, then an entry that is no number or lies too far out. 100000000 itself is
    // still accepted and 100000000.5 is not. The text "3" counts as out of range, not as
    // incomplete.
    const std::pair<const char*, std::string> cases[] = {
        {R"({"p": [1, -2, 100000000]})", ""},
        {R"({"p": [1, 2, 100000000.5]})", outside},
        {R"({"p": [1, 2]})", incomplete},
        {R"({"p": [1, 2, 3, 4]})", incomplete},
        {R"({"p": [1, 2, "3"]})", outside},
        {R"({"p": {"x": 1}})", "Expected world XYZ coordinates for p"},
        {R"({})", "Expected world XYZ coordinates for p"},
    };
    // A structured binding cannot be captured by name in C++17, hence the reference under a new
    // name.
    for (const auto& [arguments, error] : cases)
        EXPECT_EQ(errorOf([&json = arguments] { ruvo::mcpWorldPoint(parsed(json), "p"); }), error) << arguments;
    EXPECT_EQ(ruvo::mcpWorldPoint(parsed(R"({"p": [1, -2, 3.5]})"), "p"), (ruvo::Vec3{1, -2, 3.5}));
}

TEST(McpArgumentReaders, ObjectIdsAndUnknownParameters)
{
    std::vector<ruvo::Entity> objects;
    QJsonArray all;
    // 25 objects are one more than a call may name, so the full list fails on its length although
    // every ID in it exists.
    for (int i = 0; i < 25; ++i) {
        objects.emplace_back(ruvo::EntityKind::Rectangle);
        all.append(objects.back().id);
    }
    const QString a = objects[0].id;
    const QString b = objects[1].id;
    // The IDs come back in the caller's order, here b before a, not in the order of the scene.
    EXPECT_EQ(ruvo::readObjectIds(QJsonArray{b, a}, objects, 1), (QList<QString>{b, a}));
    // The last argument is the smallest count allowed: 0 lets an empty list through, while the 1
    // used in the table below refuses it.
    EXPECT_TRUE(ruvo::readObjectIds(QJsonArray{}, objects, 0).isEmpty());
    const std::string count = "Supply up to 24 existing object IDs.";
    const std::string wrong = "Object IDs must be distinct and present in varno_scene.";
    // A value that is no array gets the same message as a bad count, even when it is a single
    // valid ID. Repeated, unknown, empty and non-text entries share the second message.
    const std::pair<QJsonValue, std::string> cases[] = {
        {QJsonArray{}, count},
        {all, count},
        {QJsonValue(), count},
        {QJsonValue(a), count},
        {QJsonArray{a, a}, wrong},
        {QJsonArray{a, "missing"}, wrong},
        {QJsonArray{a, ""}, wrong},
        {QJsonArray{a, 5}, wrong},
    };
    for (const auto& [value, error] : cases)
        EXPECT_EQ(errorOf([&, &ids = value] { ruvo::readObjectIds(ids, objects, 1); }), error)
            << QJsonDocument(QJsonObject{{"v", value}}).toJson(QJsonDocument::Compact).toStdString();
    // Dropping one ID leaves 24, exactly the limit, which must pass.
    all.removeLast();
    EXPECT_EQ(ruvo::readObjectIds(all, objects, 2).size(), 24);

    EXPECT_EQ(errorOf([] { ruvo::rejectUnknownParameters({}, {}); }), "");
    EXPECT_EQ(errorOf([] { ruvo::rejectUnknownParameters(parsed(R"({"dry_run": true})"), {"dry_run"}); }), "");
    // Parameter names are case-sensitive too, and the message repeats the name as the caller wrote
    // it.
    EXPECT_EQ(errorOf([] { ruvo::rejectUnknownParameters(parsed(R"({"Dry_Run": true})"), {"dry_run"}); }),
              "Unexpected surface parameter: Dry_Run");
}

TEST(McpReplies, ProjectSummaryAndImages)
{
    ruvo::Document document;
    const QJsonObject fresh = ruvo::mcpProjectSummary(document);
    EXPECT_EQ(fresh.value("object_count"), QJsonValue(0));
    EXPECT_EQ(fresh.value("units"), QJsonValue("mm"));
    EXPECT_EQ(fresh.value("project_id"), QJsonValue(document.data().projectId));
    // The revision travels as text, unlike the object count, so a comparison with a JSON number
    // would fail.
    EXPECT_EQ(fresh.value("revision"), QJsonValue(QString::number(document.revision())));
    document.add(ruvo::Entity(ruvo::EntityKind::Rectangle));
    const QJsonObject changed = ruvo::mcpProjectSummary(document);
    // Adding an object must change the revision, because callers use it to notice that the project
    // moved on.
    EXPECT_NE(changed.value("revision"), fresh.value("revision"));
    EXPECT_TRUE(changed.value("revision").isString());
    EXPECT_EQ(changed.value("object_count"), QJsonValue(1));

    EXPECT_EQ(errorOf([] { ruvo::encodeObservationPng(QImage()); }), "Could not encode the observation image.");
    // Width and height differ so that a swap of the two would show in the size check below.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QByteArray png = QByteArray::fromBase64(ruvo::encodeObservationPng(image).toLatin1());
    // The PNG signature. The first hex escape ends before "P", which is no hex digit, so the
    // literal needs no splitting.
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(QImage::fromData(png, "PNG").size(), image.size());
}
