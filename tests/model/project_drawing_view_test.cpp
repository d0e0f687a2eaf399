/*
 * Checks the JSON form of a drawing view and the rules a view must meet. One richly filled sample
 * feeds nearly all tests: it is written and read back whole, broken in its JSON form to test the
 * reader, and broken as a struct to test validate(). Several messages occur in both tables, since
 * reading also enforces range rules after its checks of keys and types. The remaining tests cover
 * a view that changes while being read and the split of electrical symbols between plans.
 */
#include "project_support.h"

#include "model/records/drawing_view.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <cmath>

using namespace ruvo;
using project_test::errorOf;

namespace {

// The sample has to stay valid, because both tables apply one fault to it and expect that fault's
// message. Rows also rely on its contents: they index the second note and symbol and reach for the
// keys "a" and "k", so removing an entry here can break tests further down.
DrawingView sampleView()
{
    DrawingView v;
    v.id = QStringLiteral("view");
    v.name = QStringLiteral("Plan");
    v.sourceProjectId = QStringLiteral("project");
    // Sources, notes and symbols are listed against their sorted order, "b" before "a" and "n2"
    // before "n1". A writer or reader that sorted them would fail the round trip.
    v.sources = {QStringLiteral("b"), QStringLiteral("a")};
    v.phases = {QStringLiteral("Demolition"), QStringLiteral("Existing")};
    v.notes.push_back({QStringLiteral("n2"), QStringLiteral("Second"), {}, 1, 2});
    v.notes.push_back({QStringLiteral("n1"), QStringLiteral("First"), QStringLiteral("a"), -3, 4});
    // The two symbols cover accepted extremes: kind 25 is the last known one, as 26 is refused,
    // size 1 passes where 0.5 fails, and a full turn of 360 is allowed while -361 is not.
    v.symbols.push_back({QStringLiteral("s2"), 3, false, 5, 6, 120, -45});
    v.symbols.push_back({QStringLiteral("s1"), 25, true, 7, 8, 1, 360});
    v.autoDimensions.insert(QStringLiteral("a"), {QStringLiteral("width"), QStringLiteral("edge:xyz")});
    // An invisible edit must be written explicitly. The reader accepts an edit without the visible
    // key, so leaving it out could bring the dimension back into view.
    DimensionPresentation hidden;
    hidden.visible = false;
    hidden.color = QStringLiteral("#102030");
    v.dimensionEdits.insert(QStringLiteral("k"), hidden);
    // These 64 hex digits make 32 bytes. Half as many digits are still well-formed hex, but the
    // reader refuses them as a drawing signature.
    v.generatedSignature = QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    // This is the largest revision the reader accepts; one more is refused. JSON numbers are
    // doubles, which hold whole numbers exactly only up to 2^53, or 9007199254740992, so the value
    // sits just below the point where neighbouring revisions would merge.
    v.lastGeneratedRevision = 9007199254740990ULL;
    v.electricalPlan = ElectricalPlanLighting;
    v.electricalSymbolScale = 2.5;
    v.sectionAxis = 2;
    // A negative depth is valid, so a reader that clamped it at zero or dropped the sign would be
    // caught by the round trip.
    v.sectionDepth = -1500;
    v.sectionReverse = true;
    v.include3DDimensions = true;
    v.faceColors = true;
    return v;
}

} // namespace

// Comparing whole structs covers the order of lists as well as the values, and a second trip
// repeats the check with the phases a new view starts with.
TEST(ProjectDrawingView, RoundTripKeepsEveryFieldAndOrder)
{
    const DrawingView v = sampleView();
    const QJsonObject o = drawingViewToJson(v);
    // The count pins the set of top-level keys. A field added to the writer has to be added here
    // as well, which is a prompt to extend the reader and the sample too.
    EXPECT_EQ(o.size(), 28);
    // The sample sets no projection, so this text comes from the writer itself. The reader accepts
    // no other value that is tried: "perspective" fails with "Unsupported projection".
    EXPECT_EQ(o.value("projection").toString(), QStringLiteral("orthographic"));
    EXPECT_EQ(drawingViewFromJson(o), v);
    DrawingView defaults = v;
    defaults.phases = DrawingView{}.phases;
    EXPECT_EQ(drawingViewFromJson(drawingViewToJson(defaults)), defaults);
}

// Rows edit the JSON, so they can give a key the wrong type, which a DrawingView could not hold.
// Most change a single key of a valid view; the empty messages mark values at a limit that must
// still be read.
TEST(ProjectDrawingView, ReaderRules)
{
    struct Case {
        const char* what;
        std::function<void(QJsonObject&)> edit;
        std::string message;
    };
    // The same digits as the sample's signature. In upper case they denote the same bytes and are
    // still refused, so the reader must test the text itself: QByteArray::fromHex takes both cases
    // and skips characters that are not hex.
    const QString hex64 = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    // Limits come in pairs: elevation 89 passes and 89.0001 fails, a name of 256 characters passes
    // and 257 fails. Nested rows show the order of checks. A symbol holding just an ID and a
    // numeric existing flag is refused for the flag, before its missing numbers are noticed. Rows
    // aimed at a later check therefore spell out the earlier keys, as the note with text for x
    // also carries id, text and objectId.
    const Case cases[] = {
        {"no name", [](QJsonObject& o) { o.remove("name"); }, "Missing drawing metadata"},
        {"perspective", [](QJsonObject& o) { o["projection"] = "perspective"; }, "Unsupported projection"},
        {"type 7.5", [](QJsonObject& o) { o["type"] = 7.5; }, "Invalid drawing type"},
        {"type -1", [](QJsonObject& o) { o["type"] = -1; }, "Invalid drawing type"},
        {"type 8", [](QJsonObject& o) { o["type"] = 8; }, "Invalid drawing type"},
        {"plan 1.5", [](QJsonObject& o) { o["electricalPlan"] = 1.5; }, "Invalid electrical plan category"},
        {"plan 3", [](QJsonObject& o) { o["electricalPlan"] = 3; }, "Invalid electrical plan category"},
        {"scale text", [](QJsonObject& o) { o["scale"] = "20"; }, "Invalid drawing options"},
        {"no notes", [](QJsonObject& o) { o.remove("notes"); }, "Missing drawing references/annotations"},
        {"revision too big", [](QJsonObject& o) { o["lastGeneratedRevision"] = 9007199254740991.0; }, "Invalid drawing revision"},
        {"revision largest", [](QJsonObject& o) { o["lastGeneratedRevision"] = 9007199254740990.0; }, ""},
        {"interior as text", [](QJsonObject& o) { o["interior"] = "yes"; }, "Invalid drawing colour/interior flag"},
        {"excluded not array", [](QJsonObject& o) { o["excludedIds"] = "a"; }, "Invalid omitted drawing parts"},
        {"excluded number", [](QJsonObject& o) { o["excludedIds"] = QJsonArray{1}; }, "Invalid omitted drawing part"},
        {"frame group number", [](QJsonObject& o) { o["frameGroupId"] = 1; }, "Invalid frame group"},
        {"azimuth text", [](QJsonObject& o) { o["azimuth"] = "45"; }, "Invalid custom view angle"},
        {"source number", [](QJsonObject& o) { o["sources"] = QJsonArray{1}; }, "Invalid source ID"},
        {"phase number", [](QJsonObject& o) { o["phases"] = QJsonArray{1}; }, "Invalid phase"},
        {"upper-case signature", [=](QJsonObject& o) { o["generatedSignature"] = hex64.toUpper(); }, "Invalid hex signature"},
        {"odd signature", [](QJsonObject& o) { o["generatedSignature"] = "abc"; }, "Invalid hex signature"},
        {"short signature", [](QJsonObject& o) { o["generatedSignature"] = "00112233445566778899aabbccddeeff"; }, "Invalid drawing signature"},
        {"note not object", [](QJsonObject& o) { o["notes"] = QJsonArray{1}; }, "Invalid note"},
        {"note id number", [](QJsonObject& o) { o["notes"] = QJsonArray{QJsonObject{{"id", 1}, {"text", "t"}, {"objectId", ""}, {"x", 0}, {"y", 0}}}; }, "Invalid note metadata"},
        {"note x text", [](QJsonObject& o) { o["notes"] = QJsonArray{QJsonObject{{"id", "n"}, {"text", "t"}, {"objectId", ""}, {"x", "0"}, {"y", 0}}}; }, "Invalid note position"},
        {"two-line note", [](QJsonObject& o) { o["notes"] = QJsonArray{QJsonObject{{"id", "n"}, {"text", "a\nb"}, {"objectId", ""}, {"x", 0}, {"y", 0}}}; }, "Use a single-line note of 1–4096 characters"},
        {"edits array", [](QJsonObject& o) { o["dimensionEdits"] = QJsonArray(); }, "Invalid dimension presentation map"},
        {"edit offset text", [](QJsonObject& o) { o["dimensionEdits"] = QJsonObject{{"k", QJsonObject{{"offset", "1"}}}}; }, "Invalid dimension presentation value"},
        {"edit colour number", [](QJsonObject& o) { o["dimensionEdits"] = QJsonObject{{"k", QJsonObject{{"offset", 1}, {"textHeight", 14}, {"x", 0}, {"y", 0}, {"color", 1}}}}; }, "Invalid dimension colour"},
        {"edit visible number", [](QJsonObject& o) { o["dimensionEdits"] = QJsonObject{{"k", QJsonObject{{"offset", 1}, {"textHeight", 14}, {"x", 0}, {"y", 0}, {"color", "#fff"}, {"visible", 1}}}}; }, "Invalid dimension visibility"},
        {"edit text height 0", [](QJsonObject& o) { o["dimensionEdits"] = QJsonObject{{"k", QJsonObject{{"offset", 1}, {"textHeight", 0}, {"x", 0}, {"y", 0}, {"color", "#fff"}}}}; }, "Invalid drawing dimension presentation"},
        {"edit offset 1e7", [](QJsonObject& o) { o["dimensionEdits"] = QJsonObject{{"k", QJsonObject{{"offset", 1e7}, {"textHeight", 1000}, {"x", 0}, {"y", 0}, {"color", "#fff"}}}}; }, "Invalid drawing dimension presentation"},
        {"rules array", [](QJsonObject& o) { o["autoDimensions"] = QJsonArray(); }, "Invalid automatic dimension rules"},
        {"rule list text", [](QJsonObject& o) { o["autoDimensions"] = QJsonObject{{"a", "width"}}; }, "Invalid automatic dimension options"},
        {"rule number", [](QJsonObject& o) { o["autoDimensions"] = QJsonObject{{"a", QJsonArray{1}}}; }, "Invalid automatic dimension option"},
        {"unknown rule", [](QJsonObject& o) { o["autoDimensions"] = QJsonObject{{"a", QJsonArray{"Width"}}}; }, "Unknown dimension rule"},
        {"symbols object", [](QJsonObject& o) { o["symbols"] = QJsonObject(); }, "Invalid drawing symbol array"},
        {"symbol number", [](QJsonObject& o) { o["symbols"] = QJsonArray{1}; }, "Invalid drawing symbol"},
        {"symbol existing number", [](QJsonObject& o) { o["symbols"] = QJsonArray{QJsonObject{{"id", "s"}, {"existing", 0}}}; }, "Invalid drawing symbol identity/phase"},
        {"symbol size text", [](QJsonObject& o) { o["symbols"] = QJsonArray{QJsonObject{{"id", "s"}, {"existing", true}, {"kind", 1}, {"x", 0}, {"y", 0}, {"size", "1"}, {"rotation", 0}}}; }, "Invalid drawing symbol number"},
        {"symbol kind fraction", [](QJsonObject& o) { o["symbols"] = QJsonArray{QJsonObject{{"id", "s"}, {"existing", true}, {"kind", 1.5}, {"x", 0}, {"y", 0}, {"size", 1}, {"rotation", 0}}}; }, "Invalid drawing symbol kind"},
        {"symbol kind 26", [](QJsonObject& o) { o["symbols"] = QJsonArray{QJsonObject{{"id", "s"}, {"existing", true}, {"kind", 26}, {"x", 0}, {"y", 0}, {"size", 1}, {"rotation", 0}}}; }, "Unknown electrical symbol"},
        {"duplicate sources", [](QJsonObject& o) { o["sources"] = QJsonArray{"a", "a"}; }, "Duplicate/excess source references"},
        {"elevation 89", [](QJsonObject& o) { o["elevation"] = 89; o["azimuth"] = -360; }, ""},
        {"elevation past 89", [](QJsonObject& o) { o["elevation"] = 89.0001; }, "Invalid custom view angle"},
        {"name of 256", [](QJsonObject& o) { o["name"] = QString(256, 'n'); }, ""},
        {"name of 257", [](QJsonObject& o) { o["name"] = QString(257, 'n'); }, "Invalid drawing name"},
        {"blank name", [](QJsonObject& o) { o["name"] = "   "; }, "Invalid drawing name"},
        {"lower-case phase", [](QJsonObject& o) { o["phases"] = QJsonArray{"existing"}; }, "Invalid drawing phase"},
        {"no phases", [](QJsonObject& o) { o["phases"] = QJsonArray(); }, ""},
    };
    // The sample is converted once. Qt containers share data until one copy is changed, so editing
    // o detaches it and leaves good intact for the next row.
    const QJsonObject good = drawingViewToJson(sampleView());
    for (const Case& c : cases) {
        QJsonObject o = good;
        c.edit(o);
        EXPECT_EQ(errorOf([&] { drawingViewFromJson(o); }), c.message) << c.what;
    }
    // The table shows only that an empty phase list is accepted. Here the value is checked too: it
    // must stay empty and not be replaced by default phases.
    QJsonObject empty = good;
    empty["phases"] = QJsonArray();
    EXPECT_TRUE(drawingViewFromJson(empty).phases.isEmpty());
}

// A view that is both interior and custom does not survive the trip as such. It comes back as a
// front view, and the rest of its state has to match that change.
TEST(ProjectDrawingView, InteriorCustomViewBecomesFront)
{
    DrawingView v = sampleView();
    v.interior = true;
    v.type = DrawingCustom;
    // A non-zero angle is set so that the 0 expected after reading proves a reset and not merely
    // an untouched default.
    v.azimuth = 30;
    const DrawingView read = drawingViewFromJson(drawingViewToJson(v));
    EXPECT_EQ(read.type, DrawingFront);
    EXPECT_EQ(read.azimuth, 0.0);
    EXPECT_EQ(read.elevation, 0.0);
    // The sample began with a full signature and the largest revision. Finding them empty and 0
    // shows that the record of the last generation is dropped together with the custom angles.
    EXPECT_TRUE(read.generatedSignature.isEmpty());
    EXPECT_EQ(read.lastGeneratedRevision, 0u);
}

// Each kind from 0 to 25 belongs to exactly one of the two plans, and without a plan all of them
// are shown. A new kind needs a place in one plan, and the loop bound and totals here must follow.
TEST(ProjectDrawingView, SymbolsInPlans)
{
    int all = 0, lighting = 0, power = 0;
    for (int kind = 0; kind < 26; ++kind) {
        // A bool adds as 0 or 1, so each sum counts the kinds its plan shows.
        all += symbolInPlan(ElectricalPlanNone, kind);
        lighting += symbolInPlan(ElectricalPlanLighting, kind);
        power += symbolInPlan(ElectricalPlanPower, kind);
        // Two bools that differ mean exactly one is true, so no kind is in both plans or in
        // neither. The totals agree: 9 and 17 make 26.
        EXPECT_NE(symbolInPlan(ElectricalPlanLighting, kind), symbolInPlan(ElectricalPlanPower, kind));
    }
    EXPECT_EQ(all, 26);
    EXPECT_EQ(lighting, 9);
    EXPECT_EQ(power, 17);
    // Totals alone would still match if two kinds traded places, so one kind is fixed on each side
    // of the split.
    EXPECT_TRUE(symbolInPlan(ElectricalPlanLighting, 21));
    EXPECT_FALSE(symbolInPlan(ElectricalPlanLighting, 0));
}

// Calling validate() on the struct reaches states that the JSON tests cannot, such as a NaN angle,
// for which JSON has no number. The order of checks counts here too: with a bad plan and an empty
// ID, the plan is reported.
TEST(ProjectDrawingView, ValidationRules)
{
    struct Case {
        const char* what;
        std::function<void(DrawingView&)> edit;
        std::string message;
    };
    // Identifiers must be shorter than 128 characters: 127 passes and 128 fails, unlike the name,
    // which may have 256. NaN needs care when a range check is rewritten, because each ordered
    // comparison with it is false and a plain "greater than 89" test would let it through.
    // Uniqueness is judged per list: two notes or two symbols may not share an ID, but a note and
    // a symbol may.
    const Case cases[] = {
        {"id of 127", [](DrawingView& v) { v.id = QString(127, 'i'); }, ""},
        {"id of 128", [](DrawingView& v) { v.id = QString(128, 'i'); }, "Invalid drawing identity"},
        {"no project", [](DrawingView& v) { v.sourceProjectId.clear(); }, "Invalid drawing identity"},
        {"plan before identity", [](DrawingView& v) { v.electricalPlan = -1; v.id.clear(); }, "Invalid electrical plan category"},
        {"type 8", [](DrawingView& v) { v.type = 8; }, "Unsupported view type"},
        {"frame group of 128", [](DrawingView& v) { v.frameGroupId = QString(128, 'f'); }, "Invalid drawing frame group"},
        {"10,001 omitted parts", [](DrawingView& v) { v.excludedIds = QList<QString>(10'001, "p"); }, "Too many omitted drawing parts"},
        {"empty omitted part", [](DrawingView& v) { v.excludedIds = {QString()}; }, "Invalid omitted part"},
        {"azimuth past 360", [](DrawingView& v) { v.azimuth = 360.5; }, "Invalid custom view angle"},
        {"NaN elevation", [](DrawingView& v) { v.elevation = std::nan(""); }, "Invalid custom view angle"},
        {"section axis 3", [](DrawingView& v) { v.sectionAxis = 3; }, "Invalid section axis"},
        {"section axis -1", [](DrawingView& v) { v.sectionAxis = -1; }, "Invalid section axis"},
        {"section depth far", [](DrawingView& v) { v.sectionDepth = 10'000'001; }, "Invalid section depth"},
        {"scale 1000", [](DrawingView& v) { v.scale = 1000; }, ""},
        {"scale 0.5", [](DrawingView& v) { v.scale = 0.5; }, "Invalid drawing scale"},
        {"symbol scale 0.05", [](DrawingView& v) { v.electricalSymbolScale = 0.05; }, "Invalid plan electrical symbol scale"},
        {"empty source", [](DrawingView& v) { v.sources = {QString()}; }, "Invalid source reference"},
        {"source of 128", [](DrawingView& v) { v.sources = {QString(128, 's')}; }, "Invalid source reference"},
        {"1001 notes",
            [](DrawingView& v) {
                // The sample's own notes are cleared so that the total is exactly 1001. The
                // running number gives each note its own ID, so the count is what fails and not
                // the check for duplicates.
                v.notes.clear();
                for (int i = 0; i < 1001; ++i)
                    v.notes.push_back({QString::number(i), "n", {}, 0, 0});
            },
            "Too many drawing notes"},
        {"edit with empty key", [](DrawingView& v) { v.dimensionEdits.insert(QString(), {}); }, "Invalid drawing dimension presentation"},
        {"edit colour unparsable", [](DrawingView& v) { v.dimensionEdits["k"].color = "nope"; }, "Invalid drawing dimension presentation"},
        {"rule key of 128", [](DrawingView& v) { v.autoDimensions.insert(QString(128, 'k'), {"width"}); }, "Invalid auto dimension request"},
        {"1001 rules", [](DrawingView& v) { v.autoDimensions["a"] = QList<QString>(1001, "width"); }, "Invalid auto dimension request"},
        {"duplicate symbol", [](DrawingView& v) { v.symbols[1].id = v.symbols[0].id; }, "Invalid/duplicate drawing symbol ID"},
        {"symbol kind -1", [](DrawingView& v) { v.symbols[0].kind = -1; }, "Unknown electrical symbol"},
        {"symbol size 0.5", [](DrawingView& v) { v.symbols[0].size = 0.5; }, "Invalid electrical symbol size/angle"},
        {"symbol turned past 360", [](DrawingView& v) { v.symbols[0].rotation = -361; }, "Invalid electrical symbol size/angle"},
        {"symbol far", [](DrawingView& v) { v.symbols[0].y = 1e8; }, "Invalid electrical symbol position"},
        {"duplicate note", [](DrawingView& v) { v.notes[1].id = v.notes[0].id; }, "Invalid/duplicate annotation ID"},
        {"blank note", [](DrawingView& v) { v.notes[0].text = "  "; }, "Use a single-line note of 1–4096 characters"},
        {"note of 4097", [](DrawingView& v) { v.notes[0].text = QString(4097, 't'); }, "Use a single-line note of 1–4096 characters"},
        {"note with return", [](DrawingView& v) { v.notes[0].text = "a\rb"; }, "Use a single-line note of 1–4096 characters"},
        {"note far", [](DrawingView& v) { v.notes[0].x = -1e8; }, "Invalid note coordinates"},
        {"symbol and note share an id", [](DrawingView& v) { v.notes[0].id = v.symbols[0].id; }, ""},
    };
    // A new sample is built for each row, so edits do not add up. The dimensionEdits["k"] and
    // autoDimensions["a"] rows alter entries that already exist in it; under another key,
    // operator[] would silently insert a new default entry instead.
    for (const Case& c : cases) {
        DrawingView v = sampleView();
        c.edit(v);
        EXPECT_EQ(errorOf([&] { v.validate(); }), c.message) << c.what;
    }
}
