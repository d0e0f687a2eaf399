/*
 * Checks that the project JSON writer and reader agree: what is written reads back equal and
 * rewrites to the same bytes, the version number follows the content, and a broken document fails
 * with an exact message. Most tests obtain valid JSON from the writer itself, change one thing in
 * it with a lambda, serialise it and pass it to readProjectJson. The error text caught by errorOf
 * is then compared with the expected one, where an empty text stands for a document that reads
 * without error. The last tests call single section functions directly.
 */
#include "project_support.h"

#include "model/records/json_point.h"
#include "model/document/project_document.h"
#include "model/records/project_render_sections.h"
#include "model/document/project_sections.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace ruvo;
using project_test::errorOf;

namespace {

// Text that does not parse, or whose root is an array, gives an empty object here instead of an
// error. Lookups on it then return undefined values, so bad writer output shows up in the caller's
// own expectations.
QJsonObject parse(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// QJsonObject keeps its keys sorted, so the order in which a test inserts or replaces keys has no
// effect on the bytes handed to the reader.
QByteArray serialise(const QJsonObject& o)
{
    return QJsonDocument(o).toJson();
}

// A minimal valid document of the given version, as the writer would give it.
QJsonObject baseDocument(int version)
{
    // An empty project goes through the real writer, so a core key added to the format later
    // appears here without editing the tests.
    ProjectData p;
    QJsonObject o = parse(writeProjectJson(p));
    // Inserting an existing key replaces its value, so the version chosen by the writer gives way
    // to the requested one. The reader applies its section rules by this number.
    o.insert(QStringLiteral("version"), version);
    // The reader answers "Missing render light data" to a version 6 document with no such array,
    // so an empty one has to be present.
    if (version >= 6)
        o.insert(QStringLiteral("renderLights"), QJsonArray());
    // Version 7 also needs a configuration that is not empty: the reader refuses {} with "Missing
    // render configuration".
    if (version == 7)
        o.insert(QStringLiteral("renderConfiguration"), renderSettingsToJson({}, true));
    return o;
}

// Taking the light from the writer gives it the keys the writer emits for a default light. A test
// can then remove or retype one key and know that this key alone causes the result.
QJsonObject validLight()
{
    RenderLight light;
    light.id = QStringLiteral("l");
    return renderLightsToJson({light}).at(0).toObject();
}

} // namespace

// Two comparisons work together here. Struct equality shows that the values survive, and byte
// equality of the second write also catches a written field that operator== might leave out.
TEST(ProjectDocument, FullProjectRoundTripsAndRewritesIdentically)
{
    const ProjectData project = project_test::fullProject();
    const QByteArray first = writeProjectJson(project);
    const ProjectData read = readProjectJson(first);
    EXPECT_TRUE(read == project);
    EXPECT_EQ(read.objects.size(), project.objects.size());
    // The configuration is held as a JSON object and not unpacked into fields, so a note stored
    // inside it has to come back unchanged.
    EXPECT_EQ(read.renderConfiguration.value(QStringLiteral("viewerNote")).toString(),
        QStringLiteral("kept as read"));
    EXPECT_EQ(read.drawings, project.drawings);
    EXPECT_EQ(read.underlays, project.underlays);
    EXPECT_EQ(read.renderLights, project.renderLights);
    EXPECT_EQ(read.definitions.size(), 1u);
    // Loading and saving an unedited project must not alter a single byte. This needs a stable
    // order of lists and keys, and numbers that survive the trip through text.
    EXPECT_EQ(writeProjectJson(read), first);
    EXPECT_EQ(parse(first).value(QStringLiteral("version")).toInt(), 7);
}

// Sections with nothing in them, such as savedViews, renderLights or renderTextures, are left out.
// A key that the writer starts to emit unconditionally makes this test fail.
TEST(ProjectDocument, EntitiesOnlyProjectHasExactlyTheCoreKeys)
{
    ProjectData p;
    p.objects.push_back(Entity(EntityKind::Rectangle));
    const QJsonObject o = parse(writeProjectJson(p));
    // keys() returns the names in sorted order, so the expected list must stay alphabetical when a
    // key is added to it.
    QStringList keys = o.keys();
    QStringList expected{"definitions", "dimensions", "drawings", "format", "geometry", "objects",
        "projectId", "underlays", "units", "version", "visibility"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(o.value(QStringLiteral("version")).toInt(), 3);
    // A new project hides the rest but does not isolate the active part. Both are written out
    // because the reader refuses a visibility object without hideRest.
    const QJsonObject visibility = o.value(QStringLiteral("visibility")).toObject();
    EXPECT_TRUE(visibility.value(QStringLiteral("hideRest")).toBool());
    EXPECT_FALSE(visibility.value(QStringLiteral("isolateActive")).toBool());
    // The line break and four spaces pin the indented layout, since compact output would hold the
    // same data yet fail here. The format name matters too: the reader rejects any other.
    EXPECT_TRUE(writeProjectJson(p).contains("\n    \"format\": \"Solvane\""));
}

// The writer derives the version from what the project holds. An entities-only project gives 3,
// and each row adds a single feature to an empty project to show how far that feature alone raises
// the number.
TEST(ProjectDocument, VersionFollowsContent)
{
    // The text in what is printed on failure to name the row. lightsKey tells whether renderLights
    // must appear, which is a matter of version and not of having lights: the mirror material row
    // has none and still expects the key.
    struct Case {
        const char* what;
        std::function<void(ProjectData&)> edit;
        int version;
        bool lightsKey;
    };
    // The lambdas below capture these bytes by reference, so they must be declared before the
    // table and live as long as it does.
    const QByteArray png = project_test::pngBytes(2, 2);
    // The source radius shows how fine the choice is. A light left at its default of 30 fits
    // version 6, while 29.5 needs version 7. This agrees with the reader, which takes 30 when the
    // radius is absent.
    const Case cases[] = {
        {"underlay", [&](ProjectData& p) { PdfUnderlay u; u.id = "u"; u.png = png; p.underlays.push_back(u); }, 4, false},
        {"texture only", [&](ProjectData& p) { p.renderTextures.insert(project_test::sha256Hex(png), png); }, 5, false},
        {"transmissive material", [](ProjectData& p) { RenderMaterial m; m.transmission = 0.5; p.renderMaterials.insert("m", m); }, 6, true},
        {"mirror material", [](ProjectData& p) { RenderMaterial m; m.mirror = true; p.renderMaterials.insert("m", m); }, 6, true},
        {"light of radius 30", [](ProjectData& p) { RenderLight l; l.id = "l"; p.renderLights.push_back(l); }, 6, true},
        {"light of radius 29.5", [](ProjectData& p) { RenderLight l; l.id = "l"; l.sourceRadius = 29.5; p.renderLights.push_back(l); }, 7, true},
        {"gloss channel", [](ProjectData& p) { RenderMaterial m; m.roughnessChannel = 2; p.renderMaterials.insert("m", m); }, 7, true},
        {"held configuration", [](ProjectData& p) { p.renderConfiguration = renderSettingsToJson({}, false); }, 7, true},
    };
    for (const Case& c : cases) {
        ProjectData p;
        c.edit(p);
        const QByteArray bytes = writeProjectJson(p);
        const QJsonObject o = parse(bytes);
        EXPECT_EQ(o.value(QStringLiteral("version")).toInt(), c.version) << c.what;
        EXPECT_EQ(o.contains(QStringLiteral("renderLights")), c.lightsKey) << c.what;
        // The gloss channel and 29.5 radius rows set no configuration themselves, yet the output
        // must contain one, because the reader refuses version 7 without it.
        if (c.version == 7)
            EXPECT_TRUE(o.value(QStringLiteral("renderConfiguration")).isObject()) << c.what;
    }
}

// The flipped normal map forces version 7 while the project holds no configuration, so the writer
// has to supply a default marked automatic. Reading stores that default in the project, and the
// next write must reuse it and not build another.
TEST(ProjectDocument, DefaultConfigurationIsAddedOnceAndThenHeld)
{
    ProjectData p;
    RenderMaterial m;
    m.normalFlipY = true;
    p.renderMaterials.insert(QStringLiteral("m"), m);
    const QByteArray first = writeProjectJson(p);
    const QJsonObject configuration = parse(first).value(QStringLiteral("renderConfiguration")).toObject();
    EXPECT_TRUE(configuration.value(QStringLiteral("automatic")).toBool());
    EXPECT_EQ(configuration.value(QStringLiteral("schema")).toInt(), 1);
    const ProjectData read = readProjectJson(first);
    // This is the state that separates the two writes: the first started from an empty
    // configuration, the second starts from the one just read.
    EXPECT_FALSE(read.renderConfiguration.isEmpty());
    EXPECT_EQ(writeProjectJson(read), first);
}

// The messages pin the order of checks as well as the rules. In "origin before version" both
// values are bad and the origin is the one reported, so moving a check changes which message a
// user sees.
TEST(ProjectDocument, VersionRulesOfTheReader)
{
    struct Case {
        const char* what;
        std::function<void(QJsonObject&)> edit;
        std::string message;
    };
    // Versions are whole numbers from 1 to 7: 0, 8 and 2.5 are refused, while 3.0 passes because
    // JSON does not distinguish it from 3. Requirements do not simply grow with the number.
    // Version 4 insists on underlays, but version 5 accepts a document where they are missing or
    // not an array. Version 2 does not look at definitions or dimensions, so broken ones there do
    // no harm, whereas version 3 fails if dimensions are absent.
    const Case cases[] = {
        {"version 3.0", [](QJsonObject& o) { o["version"] = 3.0; }, ""},
        {"version as text", [](QJsonObject& o) { o["version"] = "3"; }, "Unsupported project version/schema"},
        {"version 0", [](QJsonObject& o) { o["version"] = 0; }, "Unsupported project version/schema"},
        {"version 8", [](QJsonObject& o) { o["version"] = 8; }, "Unsupported project version/schema"},
        {"version 2.5", [](QJsonObject& o) { o["version"] = 2.5; }, "Unsupported project version/schema"},
        {"no version", [](QJsonObject& o) { o.remove("version"); }, "Unsupported project version/schema"},
        {"project id not text", [](QJsonObject& o) { o["projectId"] = 5; }, "Unsupported project version/schema"},
        {"no drawings", [](QJsonObject& o) { o.remove("drawings"); }, "Unsupported project version/schema"},
        {"v6 without lights", [](QJsonObject& o) { o["version"] = 6; }, "Missing render light data"},
        {"v7 with empty configuration",
            [](QJsonObject& o) { o["version"] = 7; o["renderLights"] = QJsonArray(); o["renderConfiguration"] = QJsonObject(); },
            "Missing render configuration"},
        {"v3 without dimensions", [](QJsonObject& o) { o.remove("dimensions"); }, "Missing version 3 project data"},
        {"v4 without underlays", [](QJsonObject& o) { o["version"] = 4; o.remove("underlays"); }, "Missing PDF underlays"},
        {"v5 without underlays", [](QJsonObject& o) { o["version"] = 5; o.remove("underlays"); }, ""},
        {"v5 with non-array underlays", [](QJsonObject& o) { o["version"] = 5; o["underlays"] = 3; }, ""},
        {"v2 with broken definitions", [](QJsonObject& o) { o["version"] = 2; o["definitions"] = 7; o["dimensions"] = "x"; }, ""},
        {"origin before version",
            [](QJsonObject& o) { o["version"] = "bad"; o["cadReferenceOrigin"] = QJsonArray{2e12, 0, 0}; },
            "Invalid CAD reference origin"},
        {"wrong format", [](QJsonObject& o) { o["format"] = "Other"; }, "Unsupported project format/version"},
        {"inches", [](QJsonObject& o) { o["units"] = "in"; }, "Only millimetre projects are supported"},
        {"project rule at the end", [](QJsonObject& o) { o["projectId"] = ""; }, "Invalid project ID"},
    };
    // Each row edits its own fresh version 3 document, so one row's damage cannot reach the next.
    // EXPECT_EQ does not stop the loop, and the remaining rows still run after a failure.
    for (const Case& c : cases) {
        QJsonObject o = baseDocument(3);
        c.edit(o);
        EXPECT_EQ(errorOf([&] { readProjectJson(serialise(o)); }), c.message) << c.what;
    }
    // A cut-off object, a valid array and plain text share one message, since the root has to be a
    // JSON object before any key is looked at.
    EXPECT_EQ(errorOf([] { readProjectJson("{\"version\": 3"); }), "Invalid project JSON");
    EXPECT_EQ(errorOf([] { readProjectJson("[1, 2]"); }), "Invalid project JSON");
    EXPECT_EQ(errorOf([] { readProjectJson("not json at all"); }), "Invalid project JSON");
}

// Reading version 1 skips sections that later versions use. The drawing put into the document is
// not loaded, while the CAD origin still is.
TEST(ProjectDocument, VersionOneIsTheBareObjectsDocument)
{
    QJsonObject o = baseDocument(3);
    o["version"] = 1;
    QJsonObject drawing = drawingViewToJson(DrawingView{});
    o["drawings"] = QJsonArray{drawing};
    o["projectId"] = "";
    o["cadReferenceOrigin"] = QJsonArray{1, 2, 3};
    const ProjectData p = readProjectJson(serialise(o));
    EXPECT_TRUE(p.drawings.empty());
    // The empty ID in the document is replaced by one of 36 characters. In version 3 the same
    // empty ID is an error, "Invalid project ID".
    EXPECT_EQ(p.projectId.size(), 36);
    // ASSERT leaves the test here if the origin is absent, because dereferencing an empty optional
    // on the next line would be undefined behaviour.
    ASSERT_TRUE(p.cadReferenceOrigin.has_value());
    EXPECT_EQ(*p.cadReferenceOrigin, (Vec3{1, 2, 3}));
}

// Every row starts from a valid version 3 document and names the message for one broken section.
// Optional sections such as lights, textures and saved views are checked in version 3 too when
// present, so only rows that depend on a later version change the number.
TEST(ProjectDocument, SectionMessages)
{
    // Neighbouring rows show which check answers first. A renderLights object gives the collection
    // message in version 5, but in version 6 the earlier presence check reports missing data. An
    // empty texture decodes without error and is refused afterwards by validation. Limits are
    // paired where they matter: an ID of 128 characters passes and 129 fails, and a CAD origin of
    // 5e9 passes although a light at 2e7 is already too far.
    struct Case {
        const char* what;
        std::function<void(QJsonObject&)> edit;
        std::string message;
    };
    // Turns a change to one light into an edit of the whole document. The returned lambda runs
    // long after this call has ended, so change is captured by value; a reference to the parameter
    // would dangle. The three helpers below follow the same pattern.
    auto withLight = [](std::function<void(QJsonObject&)> change) {
        return [change](QJsonObject& o) {
            QJsonObject light = validLight();
            change(light);
            o["renderLights"] = QJsonArray{light};
        };
    };
    auto withView = [](std::function<void(QJsonObject&)> change) {
        return [change](QJsonObject& o) {
            SavedView view;
            view.id = "v";
            view.name = "View";
            // The distance of -5 is wrong on purpose. With no further change the view fails with
            // "Invalid saved camera projection", and the other view rows get their own messages
            // instead, which shows that key and type checks run before the values are validated.
            view.pose = {Vec3{}, -5, 0, 0, 45, true};
            QJsonObject v = savedViewsToJson({view}).at(0).toObject();
            change(v);
            o["savedViews"] = QJsonArray{v};
        };
    };
    // No object is assigned to either anchor, so the empty second list is enough for the writer.
    // The anchors lie 10 apart along the first axis.
    auto withDimension = [](std::function<void(QJsonObject&)> change) {
        return [change](QJsonObject& o) {
            ModelDimension d;
            d.id = "d";
            d.anchors = {DimensionAnchor{}, DimensionAnchor{}};
            d.anchors[1].point = {10, 0, 0};
            QJsonObject j = dimensionsToJson({d}, {}).at(0).toObject();
            change(j);
            o["dimensions"] = QJsonArray{j};
        };
    };
    // The image is a real PNG, so the underlay is valid until change runs. The row that only
    // removes visible confirms this by reading without error.
    auto withUnderlay = [](std::function<void(QJsonObject&)> change) {
        return [change](QJsonObject& o) {
            PdfUnderlay u;
            u.id = "u";
            u.png = project_test::pngBytes(2, 2);
            QJsonObject j = underlaysToJson({u}).at(0).toObject();
            change(j);
            o["underlays"] = QJsonArray{j};
        };
    };
    // An array nested in an array is spelt as a QJsonValue: clang copies a
    // lone QJsonArray in braces where g++ nests it.
    const Case cases[] = {
        // Saved views, origin, visibility.
        {"views not array", [](QJsonObject& o) { o["savedViews"] = QJsonObject(); }, "Invalid saved camera views"},
        {"target of two", withView([](QJsonObject& v) { v["target"] = QJsonArray{1, 2}; }), "Invalid saved camera view"},
        {"target text", withView([](QJsonObject& v) { v["target"] = QJsonArray{1, "2", 3}; }), "Invalid saved camera target"},
        {"no field of view", withView([](QJsonObject& v) { v.remove("fieldOfView"); }), "Invalid saved camera parameter"},
        {"negative distance left to validation", withView([](QJsonObject&) {}), "Invalid saved camera projection"},
        {"origin too far", [](QJsonObject& o) { o["cadReferenceOrigin"] = QJsonArray{2e12, 0, 0}; }, "Invalid CAD reference origin"},
        {"origin far but allowed", [](QJsonObject& o) { o["cadReferenceOrigin"] = QJsonArray{5e9, 0, 0}; }, ""},
        {"visibility array", [](QJsonObject& o) { o["visibility"] = QJsonArray(); }, "Invalid visibility data"},
        {"visibility without hideRest", [](QJsonObject& o) { QJsonObject v = o["visibility"].toObject(); v.remove("hideRest"); o["visibility"] = v; }, "Invalid visibility schema"},
        {"layer as number", [](QJsonObject& o) { QJsonObject v = o["visibility"].toObject(); v["layers"] = QJsonObject{{"MODEL", 1}}; o["visibility"] = v; }, "Invalid layer visibility"},
        {"batch not array", [](QJsonObject& o) { QJsonObject v = o["visibility"].toObject(); v["hiddenBatches"] = QJsonArray{"a"}; o["visibility"] = v; }, "Invalid visibility IDs"},
        {"empty hidden id", [](QJsonObject& o) { QJsonObject v = o["visibility"].toObject(); v["hiddenBatches"] = QJsonArray{QJsonValue(QJsonArray{""})}; o["visibility"] = v; }, "Invalid visibility ID"},
        {"id of 129", [](QJsonObject& o) { QJsonObject v = o["visibility"].toObject(); v["isolated"] = QJsonArray{QString(129, 'a')}; o["visibility"] = v; }, "Invalid visibility ID"},
        {"id of 128", [](QJsonObject& o) { QJsonObject v = o["visibility"].toObject(); v["isolated"] = QJsonArray{QString(128, 'a')}; o["visibility"] = v; }, ""},
        // Render library.
        {"library array", [](QJsonObject& o) { o["version"] = 5; o["renderMaterials"] = QJsonArray(); }, "Invalid render library"},
        {"material as number", [](QJsonObject& o) { o["version"] = 5; o["renderMaterials"] = QJsonObject{{"m", 3}}; }, "Invalid material text"},
        {"textures array", [](QJsonObject& o) { o["renderTextures"] = QJsonArray(); }, "Invalid texture library"},
        {"texture number", [](QJsonObject& o) { o["renderTextures"] = QJsonObject{{"t", 1}}; }, "Invalid embedded texture"},
        {"texture base64", [](QJsonObject& o) { o["renderTextures"] = QJsonObject{{"t", "@@@@"}}; }, "Invalid texture base64"},
        {"empty texture left to validation", [](QJsonObject& o) { o["renderTextures"] = QJsonObject{{"t", ""}}; }, "Invalid texture data (maximum 64 MiB per image)"},
        {"lights object in v5", [](QJsonObject& o) { o["version"] = 5; o["renderLights"] = QJsonObject(); }, "Invalid render light collection"},
        {"lights object in v6", [](QJsonObject& o) { o["version"] = 6; o["renderLights"] = QJsonObject(); }, "Missing render light data"},
        {"light not object", [](QJsonObject& o) { o["renderLights"] = QJsonArray{1}; }, "Invalid render light"},
        {"spot as number", withLight([](QJsonObject& l) { l["spot"] = 0; }), "Invalid render light fields"},
        {"strength text", withLight([](QJsonObject& l) { l["strength"] = "3"; }), "Invalid render light number"},
        {"no range", withLight([](QJsonObject& l) { l.remove("range"); }), "Invalid render light number"},
        {"no position", withLight([](QJsonObject& l) { l.remove("position"); }), "Invalid reference point"},
        {"far position", withLight([](QJsonObject& l) { l["position"] = QJsonArray{0, 2e7, 0}; }), "Invalid reference coordinate"},
        {"no source radius", withLight([](QJsonObject& l) { l.remove("sourceRadius"); }), ""},
        {"configuration array", [](QJsonObject& o) { o["renderConfiguration"] = QJsonArray(); }, "Invalid render configuration schema"},
        {"configuration bad", [](QJsonObject& o) { o["renderConfiguration"] = QJsonObject{{"schema", 2}}; }, "Unsupported photographic render configuration"},
        {"hdr empty", [](QJsonObject& o) { o["hdrImage"] = ""; }, "Invalid embedded HDR panorama data"},
        {"hdr not text", [](QJsonObject& o) { o["hdrImage"] = 12; }, "Invalid embedded HDR panorama size"},
        {"hdr too long", [](QJsonObject& o) { o["hdrImage"] = QString(44'739'245, 'A'); }, "Invalid embedded HDR panorama size"},
        {"hdr not base64", [](QJsonObject& o) { o["hdrImage"] = "%%%%"; }, "Invalid embedded HDR panorama data"},
        {"hdr not a panorama", [](QJsonObject& o) { o["hdrImage"] = QString::fromLatin1(QByteArray("hello").toBase64()); }, "Invalid or unsupported Radiance RGBE panorama"},
        // Definitions and dimensions.
        {"definition without members", [](QJsonObject& o) { o["definitions"] = QJsonArray{QJsonObject{{"id", "d"}, {"name", "D"}}}; }, "Invalid component definition"},
        {"definition member number", [](QJsonObject& o) { o["definitions"] = QJsonArray{QJsonObject{{"id", "d"}, {"name", "D"}, {"members", QJsonArray{1}}}}; }, "Invalid object metadata"},
        {"dimension kind text", withDimension([](QJsonObject& d) { d["kind"] = "0"; }), "Invalid dimension schema"},
        {"dimension without axisU", withDimension([](QJsonObject& d) { d.remove("axisU"); }), "Invalid reference point"},
        {"dimension kind 2.5", withDimension([](QJsonObject& d) { d["kind"] = 2.5; }), "Invalid model dimension"},
        {"anchor normalized 1", withDimension([](QJsonObject& d) { QJsonArray a = d["anchors"].toArray(); QJsonObject x = a[0].toObject(); x["normalized"] = 1; a[0] = x; d["anchors"] = a; }), "Invalid dimension anchor"},
        {"anchor without point", withDimension([](QJsonObject& d) { QJsonArray a = d["anchors"].toArray(); QJsonObject x = a[0].toObject(); x.remove("point"); a[0] = x; d["anchors"] = a; }), "Invalid reference point"},
        {"bad colour", withDimension([](QJsonObject& d) { d["color"] = "not a colour"; }), "Invalid dimension colour"},
        // Underlays and drawings.
        {"underlay not object", [](QJsonObject& o) { o["underlays"] = QJsonArray{1}; }, "Invalid PDF underlay schema"},
        {"underlay without origin", withUnderlay([](QJsonObject& u) { u.remove("origin"); }), "Invalid reference point"},
        {"underlay without page", withUnderlay([](QJsonObject& u) { u.remove("page"); }), "Invalid PDF underlay data (12 MiB/page limit)"},
        {"underlay png not base64", withUnderlay([](QJsonObject& u) { u["png"] = "*"; }), "Invalid PDF underlay data (12 MiB/page limit)"},
        {"underlay without visible", withUnderlay([](QJsonObject& u) { u.remove("visible"); }), ""},
        {"drawing array", [](QJsonObject& o) { o["drawings"] = QJsonArray{QJsonValue(QJsonArray())}; }, "Invalid drawing definition"},
        {"drawing foreign", [](QJsonObject& o) { DrawingView v; v.id = "d"; v.name = "D"; v.sourceProjectId = "other"; o["drawings"] = QJsonArray{drawingViewToJson(v)}; }, "Invalid drawing project/ID"},
    };
    // Adding what to the failure output is the only way to tell the rows apart, as they all fail
    // on the same source line.
    for (const Case& c : cases) {
        QJsonObject o = baseDocument(3);
        c.edit(o);
        EXPECT_EQ(errorOf([&] { readProjectJson(serialise(o)); }), c.message) << c.what;
    }
}

// Keys are removed or spoilt here and the read still has to succeed, with a fixed default for
// each. These defaults decide how documents lacking the keys look, so changing one alters existing
// projects on load.
TEST(ProjectDocument, SectionDefaultsOnReading)
{
    QJsonObject o = baseDocument(5);
    QJsonObject light = validLight();
    light.remove("sourceRadius");
    o["renderLights"] = QJsonArray{light};
    ModelDimension d;
    d.id = "d";
    d.anchors = {DimensionAnchor{}, DimensionAnchor{}};
    d.precision = 4;
    QJsonObject dim = dimensionsToJson({d}, {}).at(0).toObject();
    // Both anchors share one point, so the measured value is 0. The fallback of -1 keeps a missing
    // or null value from passing as that zero.
    EXPECT_EQ(dim.value("measurementValue").toDouble(-1), 0.0);
    // An anchor that names an object absent from the list cannot be measured. The writer then
    // stores an explicit null: isNull() is false for a missing key, so leaving the key out would
    // fail here.
    ModelDimension lost = d;
    lost.anchors[0].objectId = QStringLiteral("erased");
    EXPECT_TRUE(dimensionsToJson({lost}, {}).at(0).toObject().value("measurementValue").isNull());
    dim.remove("textOffset");
    dim.remove("color");
    dim.remove("viewVisibility");
    // A fractional precision is not cut down to 1, and the earlier 4 plays no part: the expected
    // result is 0.
    dim["precision"] = 1.5;
    // JSON values are copied out of their parent, so removing keys from anchor leaves dim
    // untouched until the rebuilt array is stored back below.
    QJsonObject anchor = dim["anchors"].toArray()[0].toObject();
    for (const char* key : {"vertex", "edgeReference", "parameter", "faceReference"})
        anchor.remove(key);
    dim["anchors"] = QJsonArray{anchor, dim["anchors"].toArray()[1]};
    o["dimensions"] = QJsonArray{dim};
    const ProjectData p = readProjectJson(serialise(o));
    // The size is asserted first because indexing an empty list on the next lines would be
    // undefined behaviour.
    ASSERT_EQ(p.renderLights.size(), 1u);
    EXPECT_EQ(p.renderLights[0].sourceRadius, 30.0);
    EXPECT_EQ(p.renderLights[0].linearLength, 0.0);
    ASSERT_EQ(p.dimensions.size(), 1u);
    EXPECT_EQ(p.dimensions[0].textOffset, (Vec3{0, 0, 0}));
    EXPECT_EQ(p.dimensions[0].color, QColor(QStringLiteral("#AEDDCB")));
    // With the key absent the reader fills in five entries. The end of the test checks the
    // opposite case.
    EXPECT_EQ(p.dimensions[0].viewVisibility.size(), 5);
    EXPECT_EQ(p.dimensions[0].precision, 0);
    EXPECT_FALSE(p.dimensions[0].anchors[0].vertex);
    EXPECT_EQ(p.dimensions[0].anchors[0].parameter, 0.0);

    // An empty array that is present stays empty and does not get the five defaults, so the reader
    // must distinguish a missing key from an empty list.
    dim["viewVisibility"] = QJsonArray();
    o["dimensions"] = QJsonArray{dim};
    EXPECT_TRUE(readProjectJson(serialise(o)).dimensions[0].viewVisibility.isEmpty());
}

// Leaving the key out at zero loses nothing, because an absent length reads back as 0. Ordinary
// lights therefore carry no extra key.
TEST(ProjectDocument, LinearLengthWrittenOnlyWhenPositive)
{
    RenderLight light;
    light.id = "l";
    EXPECT_FALSE(renderLightsToJson({light}).at(0).toObject().contains("linearLength"));
    light.linearLength = 1200;
    const QJsonObject o = renderLightsToJson({light}).at(0).toObject();
    EXPECT_EQ(o.value("linearLength").toDouble(), 1200.0);
    EXPECT_EQ(readRenderLights(QJsonArray{o}).at(0).linearLength, 1200.0);
}

// The limit of ten million is inclusive in both directions: 1e7 and -1e7 pass, 10,000,001 does
// not. A wrong shape and a wrong coordinate have different messages.
TEST(ProjectDocument, ReferencePoint)
{
    EXPECT_EQ(readReferencePoint(QJsonArray{1, 2, 3}), (Vec3{1, 2, 3}));
    EXPECT_EQ(readReferencePoint(QJsonArray{1e7, -1e7, 0}), (Vec3{1e7, -1e7, 0}));
    // The undefined value is what a lookup of a missing key returns. This is why a light without
    // position or an underlay without origin fails with "Invalid reference point".
    const std::pair<QJsonValue, std::string> bad[] = {
        {QJsonArray{1, 10'000'001, 0}, "Invalid reference coordinate"},
        {QJsonArray{"1", 2, 3}, "Invalid reference coordinate"},
        {QJsonArray{1, 2}, "Invalid reference point"},
        {QJsonArray{1, 2, 3, 4}, "Invalid reference point"},
        {QJsonValue(QJsonValue::Undefined), "Invalid reference point"},
    };
    // C++17 does not let a lambda capture a structured binding by name, so the capture introduces
    // point as a reference to it.
    for (const auto& [value, message] : bad)
        EXPECT_EQ(errorOf([&point = value] { readReferencePoint(point); }), message);
}
