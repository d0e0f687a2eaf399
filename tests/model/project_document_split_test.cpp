/*
 * Checks that reading a project with its objects array cut into separately parsed items ends the
 * same way as parsing the whole document. One valid document is edited at the byte level for each
 * case, then opened in both parse modes, and the errors, object counts and saved bytes are
 * compared. Each case also states whether the split accepts the bytes, since a declined split must
 * still lead to the right verdict. A second test checks the item offsets and the remaining bytes
 * directly.
 */
#include "model/document/objects_array_split.h"
#include "model/document/project_document.h"
#include "model/records/project_data.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

using namespace ruvo;

namespace {

// Must not be below the reader's own limit, because the case with one item more expects the reader
// to refuse it.
constexpr std::size_t maxItems = 10'000;

// Enough lines for several chunks of items; a few names hold what a scan for
// item boundaries could trip over.
QByteArray baseDocument()
{
    ProjectData project;
    for (int i = 0; i < 300; ++i) {
        Entity line(EntityKind::Line);
        // Cases find their place by these names with the quotes included, so "Item 3" does not
        // match "Item 30".
        line.name = QStringLiteral("Item %1").arg(i);
        line.end = {100.0 + i, 0.0, 0.0};
        project.objects.push_back(line);
    }
    project.objects[1].name = QStringLiteral("]},{\"objects\": [");
    // The name ends in a backslash, which JSON doubles before the closing quote. A scan that took
    // the second one as escaping the quote would run past the end of the string.
    project.objects[2].name = QStringLiteral("\\\"\\ tail\\");
    project.objects[4].name = QStringLiteral("柜门 \u0001 {[");
    return writeProjectJson(project);
}

// Throws unless the text occurs exactly once, so a change in the writer's layout stops the test
// instead of leaving a case unedited or edited in the wrong place.
QByteArray replaced(QByteArray bytes, const char* from, const QByteArray& to)
{
    const qsizetype at = bytes.indexOf(from);
    if (at < 0 || bytes.indexOf(from, at + 1) >= 0)
        throw std::logic_error(std::string("not once in the document: ") + from);
    return bytes.replace(at, qsizetype(std::strlen(from)), to);
}

QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

struct Outcome {
    std::string error;
    QByteArray saved;
    std::size_t objects = 0;
};

// A failed read leaves the bytes empty and the count at zero, so two failures compare equal in
// everything but their messages.
Outcome open(const QByteArray& bytes, DocumentParse parse)
{
    Outcome outcome;
    try {
        const ProjectData project = readProjectJson(bytes, parse);
        outcome.saved = writeProjectJson(project);
        outcome.objects = project.objects.size();
    } catch (const std::runtime_error& error) {
        outcome.error = error.what();
    }
    return outcome;
}

struct Case {
    const char* name;
    std::function<QByteArray(const QByteArray&)> edit;
    bool split;              // whether the scan takes the bytes apart
    std::string error;       // the verdict both parses give; empty for success
};

} // namespace

// Parsing the items on their own gives what the whole document's parse gives:
// the same project and saved bytes, or the same first fault.
TEST(ProjectDocumentSplit, ItemsParsedApartReadAsTheWholeDocument)
{
    const QByteArray base = baseDocument();
    const std::vector<Case> cases = {
        {"as written", [](const QByteArray& b) { return b; }, true, {}},
        {"unicode escapes", [](const QByteArray& b) {
             // The first two escapes are a bracket and a quote, but the doubled backslash makes
             // the following u005b plain text. The string goes on to an escaped quote just before
             // the real closing one.
             return replaced(b, "\"Item 5\"", R"("\u005d\u0022\\u005b\ud83d\ude00\"")");
         }, true, {}},
        {"compact", [](const QByteArray& b) {
             return QJsonDocument::fromJson(b).toJson(QJsonDocument::Compact);
         }, true, {}},
        {"byte order mark and blanks", [](const QByteArray& b) {
             return "\xEF\xBB\xBF" + QByteArray(b).replace("},\n        {", "}\r\n\t ,\t\r\n{");
         }, true, {}},
        {"empty objects array", [](const QByteArray&) { return writeProjectJson(ProjectData()); }, true, {}},
        {"nested arrays and objects", [](const QByteArray& b) {
             return replaced(b, "\"Item 6\"", R"("Item 6", "extra": [[{"a": "]"}, []], {"b": {"c": [1, "}"]}}])");
         }, true, {}},
        {"duplicate key in an item", [](const QByteArray& b) {
             return replaced(b, "\"name\": \"Item 7\"", "\"name\": \"First\", \"name\": \"Item 7\"");
         }, true, {}},
        {"malformed last item", [](const QByteArray& b) {
             // Only the colon is missing; the braces still balance, so the split succeeds and the
             // fault appears when the item is parsed.
             return replaced(b, "\"name\": \"Item 299\"", "\"name\" \"Item 299\"");
         }, true, "Invalid project JSON"},
        // The last of duplicate keys holds, so a key added after the name overrides.
        {"fault in an item", [](const QByteArray& b) {
             return replaced(b, "\"Item 250\"", "\"Item 250\", \"kind\": \"arc?\"");
         }, true, "Unsupported geometry type"},
        {"the first of two faults", [](const QByteArray& b) {
             // Items read in parallel may reach the fault in 250 first, yet the one in item 3 must
             // be reported.
             const QByteArray edited = replaced(b, "\"Item 3\"", "\"Item 3\", \"locked\": 0");
             return replaced(edited, "\"Item 250\"", "\"Item 250\", \"kind\": \"arc?\"");
         }, true, "Invalid visibility or lock state"},
        {"fault before a malformed item", [](const QByteArray& b) {
             // Here the later item wins: a syntax error fails the whole document's parse before
             // any item's values are checked.
             const QByteArray edited = replaced(b, "\"Item 3\"", "\"Item 3\", \"locked\": 0");
             return replaced(edited, "\"Item 20\"", "\"Item 20\" 1");
         }, true, "Invalid project JSON"},
        {"garbage after the root", [](const QByteArray& b) { return b + "x"; }, true, "Invalid project JSON"},
        {"trailing comma", [](const QByteArray& b) {
             return replaced(b, "        }\n    ],\n    \"projectId\"", "        },\n    ],\n    \"projectId\"");
         }, false, "Invalid project JSON"},
        {"item that is not an object", [](const QByteArray& b) {
             // The number is valid JSON, so the refusal comes from the project reader and not from
             // the parser.
             return replaced(b, "\"objects\": [\n", "\"objects\": [\n1,\n");
         }, false, "Invalid object"},
        {"second objects key", [](const QByteArray& b) {
             // Qt keeps the last, empty one.
             return replaced(b, "\n    ],\n    \"projectId\"", "\n    ],\n    \"objects\": [],\n    \"projectId\"");
         }, false, {}},
        {"escaped objects key", [](const QByteArray& b) {
             // The escape stands for the letter e, so the parser sees the usual key although the
             // raw bytes do not spell it.
             return replaced(b, "\"objects\": [\n", "\"obj\\u0065cts\": [\n");
         }, false, {}},
        {"deep nesting in an item", [](const QByteArray& b) {
             // Qt still accepts 600 levels. Parsed apart, an item sits less deep than in the whole
             // document, so near Qt's limit the two ways could disagree.
             return replaced(b, "\"Item 8\"", "\"Item 8\", \"extra\": " + nested(600));
         }, false, {}},
        {"nesting deeper than Qt takes", [](const QByteArray& b) {
             return replaced(b, "\"Item 8\"", "\"Item 8\", \"extra\": " + nested(1100));
         }, false, "Invalid project JSON"},
        {"truncated", [](const QByteArray& b) { return b.left(b.size() / 2); }, false, "Invalid project JSON"},
        {"too many items", [](const QByteArray& b) {
             // One item plus maxItems more makes 10,001, one over the limit.
             QByteArray items = "{}";
             for (std::size_t i = 0; i < maxItems; ++i)
                 items += ",{}";
             // The 12 is the length of the searched text, so the kept part ends just after the
             // opening bracket.
             const qsizetype open = b.indexOf("\"objects\": [") + 12;
             return b.left(open) + items + b.mid(b.indexOf("\n    ],\n    \"projectId\""));
         }, false, "Too many objects"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = c.edit(base);
        // Without this check, a scan that declined everything would go unnoticed, as both modes
        // could then read the document whole.
        EXPECT_EQ(splitObjectsArray(bytes, maxItems).has_value(), c.split);
        const Outcome split = open(bytes, DocumentParse::ItemsOnAllCores);
        const Outcome whole = open(bytes, DocumentParse::WholeDocument);
        EXPECT_EQ(split.error, c.error);
        EXPECT_EQ(whole.error, c.error);
        EXPECT_EQ(split.objects, whole.objects);
        EXPECT_TRUE(split.saved == whole.saved);
    }
    // The writer's own bytes come back unchanged through the split.
    EXPECT_EQ(open(base, DocumentParse::ItemsOnAllCores).saved, base);
}

// The split itself: the rest is the document with the array emptied, and each
// item spans exactly one object, strings with brackets and escapes included.
TEST(ProjectDocumentSplit, ItemsSpanTheirObjectsExactly)
{
    // The first "objects" is a value and must not be taken for the key; the real key has a blank
    // before its colon.
    const QByteArray bytes = R"({"a": "objects", "objects" : [ {"s": "]\"}"} ,{"t": ["\\", {}]}], "z": 1})";
    const std::optional<ObjectsArraySplit> split = splitObjectsArray(bytes, maxItems);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->rest, R"({"a": "objects", "objects" : [], "z": 1})");
    ASSERT_EQ(split->items.size(), 2u);
    // Offsets count from the start of the original bytes, not from the emptied document in rest.
    EXPECT_EQ(bytes.mid(split->items[0].offset, split->items[0].size), R"({"s": "]\"}"})");
    EXPECT_EQ(bytes.mid(split->items[1].offset, split->items[1].size), R"({"t": ["\\", {}]})");
    // Two items exceed a limit of one, so no split is returned, not a shortened one.
    EXPECT_FALSE(splitObjectsArray(bytes, 1));
}
