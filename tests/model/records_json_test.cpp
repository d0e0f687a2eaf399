/*
 * Checks the JSON form of single entities and of the whole objects document in both directions:
 * what is written must read back equal, and damaged input must fail with an exact message. The
 * failure tables share one pattern: start from a valid JSON object, let a table entry change a
 * copy, read it, and compare the text from errorOf with the entry's message. Some entries break
 * two rules at once, so the expected messages also fix the order of the reader's checks.
 */
#include "records_fixtures.h"
#include "records_support.h"

#include "model/records/entity_json.h"
#include "model/document/objects_document.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

using namespace ruvo;
using records_test::errorOf;

namespace {

// Passes the object through JSON text, so that a loss in printing or parsing, such as a number
// with too few digits, shows up in the comparison. Text that does not parse would come back as an
// empty object and fail there too.
QJsonObject viaText(const QJsonObject& o)
{
    return QJsonDocument::fromJson(QJsonDocument(o).toJson()).object();
}

} // namespace

TEST(RecordsJson, EveryKindAndBlockRoundTrips)
{
    for (const Entity& e : records_test::everyKind()) {
        const QJsonObject written = writeEntityJson(e);
        const Entity back = readEntityJson(viaText(written));
        EXPECT_TRUE(back == e) << e.name.toStdString();
        // Writing the result again compares the JSON itself, which also catches a written field
        // that the entity's operator== might not look at.
        EXPECT_EQ(writeEntityJson(back), written);
    }
}

// A key left out stands for its default, so writer and reader must agree on that value. Changing
// it on one side only would make a default entity read back different.
TEST(RecordsJson, DefaultsAreLeftOutAndReadBack)
{
    const Entity e(EntityKind::Rectangle);
    const QJsonObject o = writeEntityJson(e);
    for (const char* key : {"parentId", "componentId", "memberId", "brep", "mesh", "guide", "infiniteGuide",
             "furniture", "meshEditing", "faceColors", "renderMaterial", "renderFaceMaterials", "curve", "doorHinge",
             "panel", "electrical"})
        EXPECT_FALSE(o.contains(QLatin1String(key))) << key;
    // The loop above only proves that the named keys are absent. The exact count also catches a
    // new key that is written for a default entity; such a key has to be counted here or left out
    // by the writer.
    EXPECT_EQ(o.size(), 16);
    // An opaque colour is written with six digits and no alpha.
    EXPECT_EQ(o.value("color").toString(), "#c4ad8b");
    EXPECT_TRUE(readEntityJson(o) == e);
}

TEST(RecordsJson, WriterForms)
{
    Entity e(EntityKind::Rectangle);
    // The writer turns the value 7 into "rectangle" instead of failing, so the kind read back is
    // Rectangle and not 7.
    e.kind = EntityKind(7);
    e.color = QColor(0x12, 0x34, 0x56, 128);
    const QJsonObject o = writeEntityJson(e);
    EXPECT_EQ(o.value("kind").toString(), "rectangle");
    // Alpha comes first in the eight-digit form: 128 is 0x80, followed by 12, 34 and 56. With
    // alpha written last, QColor would read the text as a different colour.
    EXPECT_EQ(o.value("color").toString(), "#80123456");
    EXPECT_EQ(readEntityJson(o).kind, EntityKind::Rectangle);
    e.kind = EntityKind::Rectangle;
    EXPECT_EQ(readEntityJson(writeEntityJson(e)).color, QColor(0x12, 0x34, 0x56, 128));
    EXPECT_EQ(vec3ToJson({1, 2, 3}), (QJsonArray{1, 2, 3}));
    // Equal objects give the same text whatever the insertion order.
    EXPECT_EQ(QJsonDocument(writeEntityJson(e)).toJson(), QJsonDocument(writeEntityJson(Entity(e))).toJson());
}

namespace {

// One table row: change edits a valid JSON object in place, and message is the exact error
// expected from reading it. The label is printed when the row fails, as the rows share one
// assertion.
struct JsonCase {
    const char* what;
    std::function<void(QJsonObject&)> change;
    const char* message; // empty: reads
};

// Gives the JSON of an entity that reads without error, so a failure after a change comes from
// that change. B-Rep and mesh entities get geometry bytes for this; the other kinds need none.
QJsonObject baseObject(EntityKind kind)
{
    Entity e(kind);
    // These bytes are no real B-Rep. They serve because readEntityJson hands B-Rep bytes back
    // without interpreting them, as GeometryTextDecoding shows.
    if (kind == EntityKind::Brep)
        e.geometryData = "brep bytes";
    if (kind == EntityKind::Mesh)
        e.geometryData = encodePolygonMeshData(records_test::tetrahedron());
    return writeEntityJson(e);
}

// Every field here is well formed, yet the panel is still refused on the base rectangle, which is
// no solid. Rows that damage one field expect that field's message, so the reader must check the
// fields before it checks the shape.
QJsonObject validPanel()
{
    return QJsonObject{{"role", "Side"}, {"material", "Oak"}, {"grain", "None"}, {"notes", ""},
        {"edgeBands", QJsonArray{0, 0, 0, 0}}};
}

// Lists may be empty but weights must be present: the reader accepts this curve as it stands and
// refuses it once weights is removed.
QJsonObject validCurve()
{
    return QJsonObject{{"mode", 1}, {"degree", 3}, {"closed", false}, {"points", QJsonArray{QJsonArray{0, 0, 0}, QJsonArray{1, 1, 1}}},
        {"weights", QJsonArray{}}, {"knots", QJsonArray{}}};
}

} // namespace

// Each row starts from the same default rectangle, so rows about blocks that a rectangle may not
// carry, such as a curve or electrical data, test the refusal that depends on the kind.
TEST(RecordsJson, BadInputsGiveExactMessages)
{
    // Near neighbours in the table mark the limits. Face key "0" is a proper number and fails
    // later with "Invalid face colour", while "01", "+1" and " 1" fail as an index, and so does
    // 4294967296, which is 2^32 and too large for 32 bits. A missing layer reads, but a layer of
    // the wrong type does not. A guide given as text is accepted, whereas furniture given as text
    // is refused.
    const std::vector<JsonCase> cases = {
        {"id number", [](QJsonObject& o) { o["id"] = 5; }, "Invalid object metadata"},
        {"name missing", [](QJsonObject& o) { o.remove("name"); }, "Invalid object metadata"},
        {"visible string", [](QJsonObject& o) { o["visible"] = "true"; }, "Invalid visibility or lock state"},
        {"locked missing", [](QJsonObject& o) { o.remove("locked"); }, "Invalid visibility or lock state"},
        {"kind capitalised", [](QJsonObject& o) { o["kind"] = "Rectangle"; }, "Unsupported geometry type"},
        {"kind missing", [](QJsonObject& o) { o.remove("kind"); }, "Unsupported geometry type"},
        {"kind number", [](QJsonObject& o) { o["kind"] = 1; }, "Unsupported geometry type"},
        {"parent number", [](QJsonObject& o) { o["parentId"] = 1; }, "Invalid hierarchy/geometry field"},
        {"member null", [](QJsonObject& o) { o["memberId"] = QJsonValue(); }, "Invalid hierarchy/geometry field"},
        {"brep array", [](QJsonObject& o) { o["brep"] = QJsonArray{}; }, "Invalid hierarchy/geometry field"},
        {"mesh on rectangle number", [](QJsonObject& o) { o["mesh"] = 3; }, "Invalid hierarchy/geometry field"},
        {"mesh editing on rectangle", [](QJsonObject& o) { o["meshEditing"] = QJsonObject{}; }, "Invalid mesh editing settings"},
        {"infinite guide number", [](QJsonObject& o) { o["infiniteGuide"] = 1; }, "Invalid infinite guide marker"},
        {"furniture string", [](QJsonObject& o) { o["furniture"] = "yes"; }, "Invalid furniture marker"},
        {"guide string reads false", [](QJsonObject& o) { o["guide"] = "yes"; }, ""},
        {"position two numbers", [](QJsonObject& o) { o["position"] = QJsonArray{1, 2}; }, "Invalid vector"},
        {"rotation object", [](QJsonObject& o) { o["rotation"] = QJsonObject{}; }, "Invalid vector"},
        {"end with string", [](QJsonObject& o) { o["end"] = QJsonArray{1, "2", 3}; }, "Invalid vector number"},
        {"width missing", [](QJsonObject& o) { o.remove("width"); }, "Missing or invalid numeric property"},
        {"radius string", [](QJsonObject& o) { o["radius"] = "10"; }, "Missing or invalid numeric property"},
        {"colour missing", [](QJsonObject& o) { o.remove("color"); }, "Invalid colour"},
        {"colour unreadable", [](QJsonObject& o) { o["color"] = "#12345"; }, "Invalid colour"},
        {"colour keyword", [](QJsonObject& o) { o["color"] = "steelblue"; }, ""},
        {"face colours array", [](QJsonObject& o) { o["faceColors"] = QJsonArray{}; }, "Invalid face colours"},
        {"face key leading zero", [](QJsonObject& o) { o["faceColors"] = QJsonObject{{"01", "#ff0000"}}; }, "Invalid face colour index"},
        {"face key plus", [](QJsonObject& o) { o["faceColors"] = QJsonObject{{"+1", "#ff0000"}}; }, "Invalid face colour index"},
        {"face key blank", [](QJsonObject& o) { o["faceColors"] = QJsonObject{{" 1", "#ff0000"}}; }, "Invalid face colour index"},
        {"face key too large", [](QJsonObject& o) { o["faceColors"] = QJsonObject{{"4294967296", "#ff0000"}}; }, "Invalid face colour index"},
        {"face value number", [](QJsonObject& o) { o["faceColors"] = QJsonObject{{"1", 255}}; }, "Invalid face colour index"},
        {"face key zero", [](QJsonObject& o) { o["faceColors"] = QJsonObject{{"0", "#ff0000"}}; }, "Invalid face colour"},
        {"face colour bad", [](QJsonObject& o) { o["faceColors"] = QJsonObject{{"3", "rouge"}}; }, "Invalid face colour"},
        {"material number", [](QJsonObject& o) { o["renderMaterial"] = 1; }, "Invalid material ID"},
        {"face materials array", [](QJsonObject& o) { o["renderFaceMaterials"] = QJsonArray{}; }, "Invalid face materials"},
        {"face material key 0", [](QJsonObject& o) { o["renderFaceMaterials"] = QJsonObject{{"0", "m"}}; }, "Invalid material face ID"},
        {"face material value", [](QJsonObject& o) { o["renderFaceMaterials"] = QJsonObject{{"2", true}}; }, "Invalid material face ID"},
        {"layer number", [](QJsonObject& o) { o["layer"] = 2; }, "Invalid layer"},
        {"layer missing", [](QJsonObject& o) { o.remove("layer"); }, ""},
        {"layer bad text", [](QJsonObject& o) { o["layer"] = "a:b"; }, "Invalid CAD layer name"},
        {"phase bool", [](QJsonObject& o) { o["phase"] = true; }, "Invalid phase"},
        {"revision 1.5", [](QJsonObject& o) { o["revision"] = 1.5; }, "Invalid revision"},
        {"revision 0", [](QJsonObject& o) { o["revision"] = 0; }, "Invalid revision"},
        {"revision 2^53-1", [](QJsonObject& o) { o["revision"] = 9007199254740991.0; }, "Invalid revision"},
        {"revision string", [](QJsonObject& o) { o["revision"] = "3"; }, "Missing or invalid numeric property"},
        {"hinge number", [](QJsonObject& o) { o["doorHinge"] = 1; }, "Invalid door hinge metadata"},
        {"hinge no angle", [](QJsonObject& o) { o["doorHinge"] = QJsonObject{{"pivot", QJsonArray{0, 0, 0}}, {"axisEnd", QJsonArray{0, 0, 1}}}; },
            "Missing or invalid numeric property"},
        {"hinge short pivot", [](QJsonObject& o) { o["doorHinge"] = QJsonObject{{"pivot", QJsonArray{0, 0}}, {"axisEnd", QJsonArray{0, 0, 1}}, {"angle", 90}}; },
            "Invalid vector"},
        {"panel string", [](QJsonObject& o) { o["panel"] = "x"; }, "Invalid panel metadata"},
        {"panel no notes", [](QJsonObject& o) { QJsonObject p = validPanel(); p.remove("notes"); o["panel"] = p; }, "Invalid panel field"},
        {"panel three bands", [](QJsonObject& o) { QJsonObject p = validPanel(); p["edgeBands"] = QJsonArray{0, 0, 0}; o["panel"] = p; }, "Invalid panel bands"},
        {"panel band string", [](QJsonObject& o) { QJsonObject p = validPanel(); p["edgeBands"] = QJsonArray{0, "1", 0, 0}; o["panel"] = p; }, "Invalid band"},
        {"panel on flat rectangle", [](QJsonObject& o) { o["panel"] = validPanel(); }, "A panel must be a rectangular solid"},
        {"electrical string", [](QJsonObject& o) { o["electrical"] = "x"; }, "Invalid electrical metadata"},
        {"electrical kind 1.5", [](QJsonObject& o) { o["electrical"] = QJsonObject{{"kind", 1.5}, {"existing", true}, {"size", 10}, {"angle", 0}}; },
            "Invalid electrical metadata fields"},
        {"electrical no existing", [](QJsonObject& o) { o["electrical"] = QJsonObject{{"kind", 1}, {"size", 10}, {"angle", 0}}; },
            "Invalid electrical metadata fields"},
        {"electrical on rectangle", [](QJsonObject& o) { o["electrical"] = QJsonObject{{"kind", 1}, {"existing", true}, {"size", 10}, {"angle", 0}}; },
            "Electrical symbol requires a group or exact strokes"},
        {"curve on rectangle", [](QJsonObject& o) { o["curve"] = validCurve(); }, "Curve definition requires a B-Rep entity"},
    };
    for (const JsonCase& c : cases) {
        // A fresh object for each row keeps one change from leaking into the next.
        QJsonObject o = baseObject(EntityKind::Rectangle);
        c.change(o);
        // errorOf gives empty text when nothing is thrown, so a row with an empty message demands
        // a successful read.
        EXPECT_EQ(errorOf([&] { readEntityJson(o); }), c.message) << c.what;
    }
}

// Here a row changes the curve object and not the entity around it. The reader is strict about
// mode, points, weights and closed, but lenient about knots: text in place of the array counts as
// no knots, while a bad element inside a real array is refused.
TEST(RecordsJson, CurveReading)
{
    const std::vector<JsonCase> cases = {
        {"mode 3", [](QJsonObject& c) { c["mode"] = 3; }, "Invalid curve definition"},
        {"mode missing", [](QJsonObject& c) { c.remove("mode"); }, "Invalid curve definition"},
        {"points object", [](QJsonObject& c) { c["points"] = QJsonObject{}; }, "Invalid curve definition"},
        {"weights missing", [](QJsonObject& c) { c.remove("weights"); }, "Invalid curve definition"},
        {"closed number", [](QJsonObject& c) { c["closed"] = 0; }, "Invalid curve definition"},
        {"bad point", [](QJsonObject& c) { c["points"] = QJsonArray{QJsonValue(QJsonArray{0, 0})}; }, "Invalid vector"},
        {"bad weight", [](QJsonObject& c) { c["weights"] = QJsonArray{1, "w"}; }, "Invalid curve weight"},
        {"bad knot", [](QJsonObject& c) { c["knots"] = QJsonArray{0, QJsonValue()}; }, "Invalid spline knot"},
        {"knots not an array", [](QJsonObject& c) { c["knots"] = "none"; }, ""},
    };
    for (const JsonCase& c : cases) {
        QJsonObject o = baseObject(EntityKind::Brep);
        QJsonObject curve = validCurve();
        c.change(curve);
        // The entity stores a copy of the curve, so it must be inserted after the change; inserted
        // earlier, the entity would keep the valid curve.
        o["curve"] = curve;
        EXPECT_EQ(errorOf([&] { readEntityJson(o); }), c.message) << c.what;
    }

    QJsonObject o = baseObject(EntityKind::Brep);
    QJsonObject curve = validCurve();
    // Without these two keys the curve still reads, with degree 0 and no knots. The 0 comes from
    // the reader and is not the 3 that validCurve holds.
    curve.remove("degree");
    curve.remove("knots");
    o["curve"] = curve;
    const Entity e = readEntityJson(o);
    ASSERT_TRUE(e.curve);
    EXPECT_EQ(e.curve->degree, 0);
    EXPECT_TRUE(e.curve->knots.empty());
    EXPECT_EQ(e.curve->points.size(), 2u);

    o["curve"] = 7; // not an object: read as an empty one
    EXPECT_EQ(errorOf([&] { readEntityJson(o); }), "Invalid curve definition");
}

TEST(RecordsJson, GeometryTextDecoding)
{
    QJsonObject mesh = baseObject(EntityKind::Mesh);
    const QString text = mesh.value("mesh").toString();
    // The stray character sits after 8 characters, a whole number of base64 groups, so skipping it
    // would restore the original bytes. Mesh text must be refused all the same.
    mesh["mesh"] = text.left(8) + "!" + text.mid(8);
    EXPECT_EQ(errorOf([&] { readEntityJson(mesh); }), "Missing or invalid polygon mesh");

    QJsonObject underBrep = baseObject(EntityKind::Mesh);
    // take removes "mesh" while returning its value, which leaves sound mesh data under the wrong
    // key. The reader must not fall back to "brep" for a mesh entity.
    underBrep["brep"] = underBrep.take("mesh");
    EXPECT_EQ(errorOf([&] { readEntityJson(underBrep); }), "Missing or invalid polygon mesh");

    QJsonObject brep = baseObject(EntityKind::Brep);
    const QString brepText = brep.value("brep").toString();
    // B-Rep text is treated the opposite way from mesh text: characters outside the base64
    // alphabet are skipped, and the remaining ones decode to the original bytes.
    brep["brep"] = brepText.left(4) + "!*" + brepText.mid(4);
    EXPECT_EQ(readEntityJson(brep).geometryData, QByteArray("brep bytes"));

    QJsonObject guide = baseObject(EntityKind::Rectangle);
    // The table of bad inputs shows only that such a value reads without error; this checks that
    // the result is false, not true.
    guide["guide"] = "yes";
    EXPECT_FALSE(readEntityJson(guide).guide);
}

TEST(RecordsObjectsDocument, RoundTripThroughText)
{
    const std::vector<Entity> list = records_test::everyKind();
    const QByteArray bytes = objectsDocumentBytes(list);
    // A copied list must give identical bytes, so the output may depend only on the entities'
    // values and not on where they lie in memory.
    EXPECT_EQ(bytes, objectsDocumentBytes(std::vector<Entity>(list)));
    const QJsonObject document = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(document.value("format").toString(), "Solvane");
    EXPECT_EQ(document.value("geometry").toString(), "OCCT parametric BRep");
    const std::vector<Entity> back = readObjectsDocument(document);
    // This has to stop the test on a mismatch, because the loop below indexes both lists by the
    // size of the first.
    ASSERT_EQ(back.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_TRUE(back[i] == list[i]) << i;
    EXPECT_EQ(objectsDocumentBytes(back), bytes);
}

TEST(RecordsObjectsDocument, BadDocumentsGiveExactMessages)
{
    // One rectangle and one group form a valid document. Rows append to it, so the first two
    // elements read well and the error comes from what was added.
    const QJsonObject good = writeObjectsDocument({records_test::rectangle("a"), records_test::group("g")});
    // Plain numbers would fail as "Invalid object" if they were looked at. Expecting "Too many
    // objects" instead proves that the count is checked before the elements.
    QJsonArray tooMany;
    for (int i = 0; i < 10'001; ++i)
        tooMany.append(i); // elements are never read
    // Format and version are compared strictly: "solvane" in lower case and the text "1" are both
    // refused. An entity's own error leaves the document reader unchanged, as the "bad entity" row
    // shows. The geometry key is written but not required.
    const std::vector<JsonCase> cases = {
        {"version 2", [](QJsonObject& d) { d["version"] = 2; }, "Unsupported project format/version"},
        {"version string", [](QJsonObject& d) { d["version"] = "1"; }, "Unsupported project format/version"},
        {"format other", [](QJsonObject& d) { d["format"] = "solvane"; }, "Unsupported project format/version"},
        {"format missing", [](QJsonObject& d) { d.remove("format"); }, "Unsupported project format/version"},
        {"units cm", [](QJsonObject& d) { d["units"] = "cm"; }, "Only millimetre projects are supported"},
        {"units missing", [](QJsonObject& d) { d.remove("units"); }, "Only millimetre projects are supported"},
        {"objects missing", [](QJsonObject& d) { d.remove("objects"); }, "Missing objects"},
        {"objects object", [](QJsonObject& d) { d["objects"] = QJsonObject{}; }, "Missing objects"},
        {"too many", [&](QJsonObject& d) { d["objects"] = tooMany; }, "Too many objects"},
        {"number element", [](QJsonObject& d) { QJsonArray a = d["objects"].toArray(); a.append(3); d["objects"] = a; }, "Invalid object"},
        {"bad entity", [](QJsonObject& d) { QJsonArray a = d["objects"].toArray(); a.append(QJsonObject{{"id", "x"}}); d["objects"] = a; },
            "Invalid object metadata"},
        {"duplicate", [](QJsonObject& d) { QJsonArray a = d["objects"].toArray(); a.append(a.at(0)); d["objects"] = a; }, "Duplicate object ID"},
        {"missing parent", [](QJsonObject& d) {
             Entity child = records_test::rectangle("c");
             // The rectangle is valid by itself; only the parent's absence from the list makes the
             // document fail.
             child.parentId = "nowhere";
             // toArray returns a copy, so the longer array must be assigned back or the document
             // stays as it was.
             QJsonArray a = d["objects"].toArray();
             a.append(writeEntityJson(child));
             d["objects"] = a; }, "Missing group parent"},
        {"no geometry key", [](QJsonObject& d) { d.remove("geometry"); }, ""},
        {"empty objects", [](QJsonObject& d) { d["objects"] = QJsonArray{}; }, ""},
    };
    for (const JsonCase& c : cases) {
        QJsonObject d = good;
        c.change(d);
        EXPECT_EQ(errorOf([&] { readObjectsDocument(d); }), c.message) << c.what;
    }
    // The smallest accepted document: three header values and an empty list, which gives no
    // entities and no error.
    EXPECT_TRUE(readObjectsDocument(QJsonObject{{"format", "Solvane"}, {"version", 1}, {"units", "mm"}, {"objects", QJsonArray{}}}).empty());
}

TEST(RecordsObjectsDocument, InvalidGeometryPassesThrough)
{
    Entity bad(EntityKind::Mesh);
    bad.geometryData = encodePolygonMeshData(records_test::tetrahedron());
    // Only the fourth byte changes, so the base64 text stays valid and the damage is found in the
    // mesh data itself. The expected message therefore differs from "Missing or invalid polygon
    // mesh", which reports text that cannot be decoded.
    bad.geometryData[3] = '9'; // "VNM9"
    EXPECT_EQ(errorOf([&] { readObjectsDocument(writeObjectsDocument({bad})); }), "Invalid varno polygon mesh data.");
}
