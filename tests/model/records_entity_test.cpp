/*
 * Checks entity records from construction and copying through validation to comparison. Validation
 * cases each alter a fresh rectangle and compare the exact message, so both the limits and the
 * wording are fixed. The comparison tests separate three questions: full equality, unchanged in
 * stored form, and same geometry, the last of which is also expressed as a byte signature. The
 * signature is tested down to its layout, including the copying of large geometry in parts. Panel
 * cut sizes and render material equality close the set.
 */
#include "records_support.h"

#include "model/records/entity.h"
#include "model/records/entity_compare.h"
#include "model/records/entity_validation.h"
#include "model/records/render_material.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <cmath>
#include <functional>
#include <limits>

using namespace ruvo;
using records_test::errorOf;

TEST(RecordsEntity, KindConstructorGivesFreshIdsNamesAndDefaults)
{
    const Entity a(EntityKind::Rectangle);
    const Entity b(EntityKind::Rectangle);
    EXPECT_NE(a.id, b.id);
    // A UUID written without braces has 32 hex digits and 4 hyphens. Comparisons of ids are
    // textual, so the form matters as well as the value.
    EXPECT_EQ(a.id.size(), 36);
    EXPECT_FALSE(a.id.contains(QLatin1Char('{')));
    EXPECT_FALSE(QUuid::fromString(a.id).isNull());
    EXPECT_EQ(Entity(EntityKind::Line).name, "Line");
    EXPECT_EQ(Entity(EntityKind::Circle).name, "Circle");
    EXPECT_EQ(Entity(EntityKind::Mesh).name, "Polygon Mesh");
    // Group and Brep share the fallback name Rectangle; only the three kinds above bring a name of
    // their own.
    EXPECT_EQ(Entity(EntityKind::Group).name, "Rectangle");
    EXPECT_EQ(Entity(EntityKind::Brep).name, "Rectangle");

    // The default constructor leaves the id empty, and validation refuses an empty id. Such a
    // record is a blank to be filled in, unlike one built from a kind.
    const Entity d;
    EXPECT_TRUE(d.id.isEmpty());
    EXPECT_EQ(d.kind, EntityKind::Rectangle);
    EXPECT_EQ(d.color, QColor(196, 173, 139, 255));
    EXPECT_EQ(d.end, (Vec3{600, 0, 0}));
    EXPECT_EQ(d.layer, "MODEL");
    EXPECT_EQ(d.phase, "New Construction");
    EXPECT_EQ(d.revision, 1u);
    EXPECT_TRUE(d.visible);
    EXPECT_FALSE(d.panel || d.curve || d.doorHinge || d.electrical);
}

TEST(RecordsEntity, ConstructedKindsValidateUntilGeometryIsMissing)
{
    EXPECT_EQ(errorOf([] { validateEntity(Entity(EntityKind::Rectangle)); }), "");
    EXPECT_EQ(errorOf([] { validateEntity(Entity(EntityKind::Line)); }), "");
    EXPECT_EQ(errorOf([] { validateEntity(Entity(EntityKind::Circle)); }), "");
    EXPECT_EQ(errorOf([] { validateEntity(Entity(EntityKind::Group)); }), "");
    // A new Brep or Mesh has no geometry data yet, so it becomes valid only once that is filled
    // in. A group needs none.
    EXPECT_EQ(errorOf([] { validateEntity(Entity(EntityKind::Brep)); }), "Missing exact B-Rep");
    EXPECT_EQ(errorOf([] { validateEntity(Entity(EntityKind::Mesh)); }), "Missing or invalid polygon mesh");
}

TEST(RecordsEntity, CopiesAreIndependentAndAbsentBlocksCopyOver)
{
    Entity a(EntityKind::Brep);
    a.geometryData = "abc";
    a.faceColors.insert(1, Qt::red);
    Entity b = a;
    // QByteArray shares its buffer between copies until one is written to. Writing through b has
    // to detach it first, and a must still hold its old bytes.
    b.geometryData[0] = 'x';
    b.faceColors[1] = Qt::blue;
    b.name = "Other";
    EXPECT_EQ(a.geometryData, "abc");
    EXPECT_EQ(a.faceColors.value(1), QColor(Qt::red));
    EXPECT_EQ(a.name, "Rectangle");

    Entity withBlocks(EntityKind::Brep);
    withBlocks.panel = PanelMetadata{};
    withBlocks.curve = CurveDefinition{};
    // Assigning an entity without optional blocks must clear those already present. Otherwise a
    // rectangle would keep the curve of the Brep it replaced, which validation refuses.
    withBlocks = Entity(EntityKind::Rectangle);
    EXPECT_FALSE(withBlocks.panel.has_value());
    EXPECT_FALSE(withBlocks.curve.has_value());
}

TEST(RecordsEntity, LengthUsesHypotWithoutOverflow)
{
    EXPECT_EQ(length(Vec3{3, 4, 12}), 13.0);
    // Squaring 1e200 would exceed the range of a double and give infinity, and squaring 1e-200
    // would give zero. Both lengths must still come out right, so a plain root of summed squares
    // will not do.
    EXPECT_NEAR(length(Vec3{1e200, 1e200, 0}) / 1e200, std::sqrt(2.0), 1e-12);
    EXPECT_GT(length(Vec3{1e-200, 1e-200, 0}), 0.0);
}

namespace {

// One row of the validation table: a label for failure messages, the change made to a fresh
// rectangle, and the exact text expected.
struct ValidationCase {
    const char* what;
    std::function<void(Entity&)> change;
    const char* message; // empty: valid
};

// A rectangle that passes as a furniture panel, so each panel row can break one thing at a time.
// Rows assign it over the whole entity, and it sets a thickness because a panel of height 0 is
// refused.
Entity panelBoard()
{
    Entity e(EntityKind::Rectangle);
    e.height = 18;
    e.panel = PanelMetadata{};
    return e;
}

} // namespace

// Runs every table row on its own entity, so a change made by one row cannot reach the next. Both
// refused and accepted values are listed, which catches a rule that is too strict as well as one
// that is too loose.
TEST(RecordsEntity, ValidationRulesAndMessages)
{
    // The name row captures this string by reference, so it is declared before the table and lives
    // as long as the rows. Three blanks count as an empty name although the length is 3.
    const QString blanks3 = QStringLiteral("   ");
    // Many rows stand in pairs around a limit: ids end at 127 characters, names at 256 and layers
    // at 128, while revisions stop at 2^53 - 2. Some rules depend on the kind: a height of 5e-8 is
    // refused for a rectangle but accepted for a Brep. Edge bands are checked as a sum: two of 10
    // on a width of 20 leave nothing, so the panel is refused although each band is allowed. Door
    // angles may be negative, up to 170 degrees either way, but not zero.
    const std::vector<ValidationCase> cases = {
        {"empty id", [](Entity& e) { e.id.clear(); }, "Invalid object ID"},
        {"id 128 chars", [](Entity& e) { e.id = QString(128, 'a'); }, "Invalid object ID"},
        {"id 127 chars", [](Entity& e) { e.id = QString(127, 'a'); }, ""},
        {"name of blanks", [&](Entity& e) { e.name = blanks3; }, "Name must contain 1–256 characters"},
        {"name 256", [](Entity& e) { e.name = QString(256, 'n'); }, ""},
        {"name 257", [](Entity& e) { e.name = QString(257, 'n'); }, "Name must contain 1–256 characters"},
        {"invalid colour", [](Entity& e) { e.color = QColor(); }, "Invalid colour"},
        {"electrical on rectangle", [](Entity& e) { e.electrical = ElectricalMetadata{ElectricalKind::Tv, false, 80, 0}; },
            "Electrical symbol requires a group or exact strokes"},
        {"electrical kind 25", [](Entity& e) { e.kind = EntityKind::Group; e.electrical = ElectricalMetadata{ElectricalKind(25), true, 80, 0}; }, ""},
        {"electrical kind 26", [](Entity& e) { e.kind = EntityKind::Group; e.electrical = ElectricalMetadata{ElectricalKind(26), true, 80, 0}; },
            "Invalid electrical symbol settings"},
        {"electrical kind -1", [](Entity& e) { e.kind = EntityKind::Group; e.electrical = ElectricalMetadata{ElectricalKind(-1), true, 80, 0}; },
            "Invalid electrical symbol settings"},
        {"electrical size 0.5", [](Entity& e) { e.kind = EntityKind::Group; e.electrical = ElectricalMetadata{ElectricalKind(1), true, 0.5, 0}; },
            "Invalid electrical symbol settings"},
        {"electrical size 1", [](Entity& e) { e.kind = EntityKind::Group; e.electrical = ElectricalMetadata{ElectricalKind(1), true, 1, -360}; }, ""},
        {"electrical angle 361", [](Entity& e) { e.kind = EntityKind::Group; e.electrical = ElectricalMetadata{ElectricalKind(1), true, 1, 361}; },
            "Invalid electrical symbol settings"},
        {"face colour key 0", [](Entity& e) { e.faceColors.insert(0, Qt::red); }, "Invalid face colour"},
        {"face colour invalid", [](Entity& e) { e.faceColors.insert(2, QColor()); }, "Invalid face colour"},
        {"layer with slash", [](Entity& e) { e.layer = "A/B"; }, "Invalid CAD layer name"},
        {"layer with tab", [](Entity& e) { e.layer = "A\tB"; }, "Invalid CAD layer name"},
        {"empty layer", [](Entity& e) { e.layer.clear(); }, "Invalid CAD layer name"},
        {"layer 128", [](Entity& e) { e.layer = QString(128, 'L'); }, ""},
        {"layer 129", [](Entity& e) { e.layer = QString(129, 'L'); }, "Invalid CAD layer name"},
        {"layer letters digits blanks", [](Entity& e) { e.layer = "Wall 2 north"; }, ""},
        {"phase lower case", [](Entity& e) { e.phase = "existing"; }, "Invalid construction phase"},
        {"phase reference", [](Entity& e) { e.phase = "Hidden / Reference"; }, ""},
        {"revision 0", [](Entity& e) { e.revision = 0; }, "Invalid entity revision"},
        {"revision max", [](Entity& e) { e.revision = 9'007'199'254'740'990ULL; }, ""},
        {"revision above max", [](Entity& e) { e.revision = 9'007'199'254'740'991ULL; }, "Invalid entity revision"},
        {"hinge infinite", [](Entity& e) { e.doorHinge = DoorHingeMetadata{{0, 0, 0}, {0, 0, 1}, -std::numeric_limits<double>::infinity()}; }, "Invalid door hinge"},
        {"hinge far", [](Entity& e) { e.doorHinge = DoorHingeMetadata{{2e7, 0, 0}, {0, 0, 1}, 90}; }, "Invalid door hinge"},
        {"hinge angle 0", [](Entity& e) { e.doorHinge = DoorHingeMetadata{{0, 0, 0}, {0, 0, 1}, 0}; }, "Invalid door opening angle/axis"},
        {"hinge angle 170", [](Entity& e) { e.doorHinge = DoorHingeMetadata{{0, 0, 0}, {0, 0, 1}, 170}; }, ""},
        {"hinge angle -170", [](Entity& e) { e.doorHinge = DoorHingeMetadata{{0, 0, 0}, {0, 0, 1}, -170}; }, ""},
        {"hinge angle 170.5", [](Entity& e) { e.doorHinge = DoorHingeMetadata{{0, 0, 0}, {0, 0, 1}, 170.5}; }, "Invalid door opening angle/axis"},
        {"hinge pivot on axis end", [](Entity& e) { e.doorHinge = DoorHingeMetadata{{1, 1, 1}, {1, 1, 1}, 90}; }, "Invalid door opening angle/axis"},
        {"panel on circle", [](Entity& e) { e = panelBoard(); e.kind = EntityKind::Circle; }, "A panel must be a rectangular solid"},
        {"panel height 0", [](Entity& e) { e = panelBoard(); e.height = 0; }, "A panel must be a rectangular solid"},
        {"panel no material", [](Entity& e) { e = panelBoard(); e.panel->material = " "; }, "Panel material/role required"},
        {"panel notes too long", [](Entity& e) { e = panelBoard(); e.panel->notes = QString(4097, 'n'); }, "Panel metadata too long"},
        {"panel grain", [](Entity& e) { e = panelBoard(); e.panel->grain = "along x"; }, "Invalid grain direction"},
        {"band 100", [](Entity& e) { e = panelBoard(); e.panel->edgeBands = {100, 0, 0, 0}; }, ""},
        {"band -0", [](Entity& e) { e = panelBoard(); e.panel->edgeBands = {-0.0, 0, 0, 0}; }, ""},
        {"band 100.5", [](Entity& e) { e = panelBoard(); e.panel->edgeBands = {100.5, 0, 0, 0}; }, "Invalid edge band thickness"},
        {"band negative", [](Entity& e) { e = panelBoard(); e.panel->edgeBands = {0, -1, 0, 0}; }, "Invalid edge band thickness"},
        {"bands exceed width", [](Entity& e) { e = panelBoard(); e.width = 20; e.panel->edgeBands = {10, 10, 0, 0}; }, "Edge bands exceed panel size"},
        {"position infinite", [](Entity& e) { e.position.y = std::numeric_limits<double>::infinity(); }, "Value must be finite and within ±10,000,000"},
        {"width beyond limit", [](Entity& e) { e.width = 10'000'000.5; }, "Value must be finite and within ±10,000,000"},
        {"width at limit", [](Entity& e) { e.width = 10'000'000; }, ""},
        {"kind 6", [](Entity& e) { e.kind = EntityKind(6); }, "Unknown entity kind"},
        {"kind -1", [](Entity& e) { e.kind = EntityKind(-1); }, "Unknown entity kind"},
        {"zero line", [](Entity& e) { e.kind = EntityKind::Line; e.end = {}; }, "Line has zero length"},
        {"zero circle", [](Entity& e) { e.kind = EntityKind::Circle; e.radius = 0; }, "Radius must be positive"},
        {"flat rectangle", [](Entity& e) { e.depth = 1e-8; }, "Rectangle dimensions must be positive"},
        {"own parent", [](Entity& e) { e.parentId = e.id; }, "Invalid parent ID"},
        {"curve on rectangle", [](Entity& e) { e.curve = CurveDefinition{}; }, "Curve definition requires a B-Rep entity"},
        {"mesh guide", [](Entity& e) { e.kind = EntityKind::Mesh; e.geometryData = "x"; e.guide = true; }, "Missing or invalid polygon mesh"},
        {"sculpt on rectangle", [](Entity& e) { e.meshEditing.insert("brush", 1); }, "Sculpt settings need editable polygon geometry"},
        {"component on rectangle", [](Entity& e) { e.componentId = "c"; }, "Component instance must be a group"},
        {"infinite guide not guide", [](Entity& e) { e.kind = EntityKind::Line; e.infiniteGuide = true; }, "An infinite guide must be reference-line geometry"},
        {"infinite guide line", [](Entity& e) { e.kind = EntityKind::Line; e.guide = e.infiniteGuide = true; }, ""},
        {"furniture rectangle", [](Entity& e) { e.furniture = true; }, "Furniture assembly must be a group"},
        {"height 5e-8 rectangle", [](Entity& e) { e.height = 5e-8; }, "Extrusion must be zero or positive"},
        {"height 5e-8 brep", [](Entity& e) { e.kind = EntityKind::Brep; e.geometryData = "x"; e.height = 5e-8; }, ""},
        {"height -1 brep", [](Entity& e) { e.kind = EntityKind::Brep; e.geometryData = "x"; e.height = -1; }, "Extrusion must be zero or positive"},
        {"height -1 mesh", [](Entity& e) { e.kind = EntityKind::Mesh; e.geometryData = "x"; e.height = -1; }, "Extrusion must be zero or positive"},
    };
    for (const ValidationCase& c : cases) {
        // Each row starts from a valid rectangle, so any message must come from its own change.
        Entity e(EntityKind::Rectangle);
        c.change(e);
        // The copy is taken after the change, so the comparison below shows that validation itself
        // left the entity alone, even when it threw.
        const Entity before = e;
        EXPECT_EQ(errorOf([&] { validateEntity(e); }), c.message) << c.what;
        // This relies on the rows using infinity and not NaN for values that are not finite:
        // infinity equals itself, while an entity holding NaN would differ from its own copy.
        EXPECT_TRUE(e == before) << c.what;
    }
}

// Three rules are broken at once, and the message must name the first. Once the id is mended, the
// name is reported next; the zero revision stays hidden behind it. Reordering the checks would
// change which message a caller sees.
TEST(RecordsEntity, RulesApplyInOrder)
{
    Entity e(EntityKind::Rectangle);
    e.id.clear();
    e.name = " ";
    e.revision = 0;
    EXPECT_EQ(errorOf([&] { validateEntity(e); }), "Invalid object ID");
    e.id = "a";
    EXPECT_EQ(errorOf([&] { validateEntity(e); }), "Name must contain 1–256 characters");
}

TEST(RecordsCompare, RevisionColourAndGeometryBytes)
{
    Entity a(EntityKind::Rectangle);
    Entity b = a;
    b.revision = 2;
    EXPECT_FALSE(a == b);
    // The last argument decides whether a differing revision is ignored. Full equality has no such
    // choice and always counts it.
    EXPECT_TRUE(entityUnchanged(a, b, true));
    EXPECT_FALSE(entityUnchanged(a, b, false));

    // Equal 8-bit channels, different 16-bit values: only the stored form decides.
    Entity c = a;
    Entity d = a;
    // QColor keeps 16 bits per channel. Here the high bytes agree (12, 34, 56) and only the low
    // bytes differ, so both colours are the same once reduced to 8 bits. Full equality still tells
    // them apart.
    c.color = QColor::fromRgba64(0x1200, 0x3400, 0x5600);
    d.color = QColor::fromRgba64(0x1201, 0x3402, 0x5603);
    c.faceColors.insert(1, QColor::fromRgba64(0x1200, 0x3400, 0x5600));
    d.faceColors.insert(1, QColor::fromRgba64(0x1201, 0x3400, 0x5600));
    EXPECT_FALSE(c == d);
    EXPECT_TRUE(entityUnchanged(c, d, false));
    // Green differs in the 8-bit form too, so now the face colours count as changed.
    d.faceColors[1] = Qt::green;
    EXPECT_FALSE(entityUnchanged(c, d, false));

    Entity g1(EntityKind::Brep);
    g1.geometryData = QByteArray(1000, 'a');
    Entity g2 = g1;
    // Only the very last byte differs while the sizes match, so comparing lengths or leading bytes
    // would not be enough. Ignoring the revision does not excuse a change in geometry.
    g2.geometryData[999] = 'b';
    EXPECT_FALSE(entityUnchanged(g1, g2, true));
    EXPECT_FALSE(g1 == g2);
    // This copy still shares its bytes with g1, so equal content is also recognised without
    // separate buffers.
    Entity shared = g1;
    EXPECT_TRUE(entityUnchanged(g1, shared, false));
}

TEST(RecordsCompare, UnchangedCountsOnTheLog)
{
    // The log session is opened before the comparison so that its counter is recorded; one call
    // must count exactly once.
    records_test::LogSession log;
    const Entity a(EntityKind::Rectangle);
    EXPECT_TRUE(entityUnchanged(a, a, false));
    EXPECT_EQ(log.counter("unchanged_entity_comparisons"), 1.0);
}

TEST(RecordsCompare, DoublesCompareByIeeeEquality)
{
    Entity a(EntityKind::Rectangle);
    Entity b = a;
    a.height = 0.0;
    // Positive and negative zero are equal under IEEE rules although their bits differ, so the
    // fields cannot be compared as raw memory.
    b.height = -0.0;
    EXPECT_TRUE(a == b);
    // NaN is unequal even to itself, so an entity with a NaN width matches neither its copy nor
    // that copy's geometry.
    a.width = b.width = std::nan("");
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a.sameGeometry(b, true));
}

TEST(RecordsCompare, SameGeometryAndSignature)
{
    Entity a(EntityKind::Rectangle);
    Entity b = a;
    b.position = {10, 0, 0};
    // Passing true leaves the position out of the comparison. The signature has no such option: it
    // contains the position, so moving an entity changes it.
    EXPECT_TRUE(a.sameGeometry(b, true));
    EXPECT_FALSE(a.sameGeometry(b, false));
    EXPECT_NE(geometrySignature(a), geometrySignature(b));

    // Colour, layer, guide flag, name and revision do not describe the shape. Changing them must
    // leave the strict geometry comparison and the signature as they were.
    for (auto change : std::vector<std::function<void(Entity&)>>{
             [](Entity& e) { e.color = Qt::red; },
             [](Entity& e) { e.layer = "OTHER"; },
             [](Entity& e) { e.guide = true; },
             [](Entity& e) { e.name = "Renamed"; e.revision = 9; }}) {
        Entity c = a;
        change(c);
        EXPECT_TRUE(a.sameGeometry(c, false));
        EXPECT_EQ(geometrySignature(a), geometrySignature(c));
    }

    Entity withoutCurve(EntityKind::Brep);
    withoutCurve.geometryData = "x";
    Entity withCurve = withoutCurve;
    withCurve.curve = CurveDefinition{};
    // Even a curve without points differs from having no curve at all, so presence must be
    // compared before content.
    withCurve.curve->points.clear();
    EXPECT_FALSE(withoutCurve.sameGeometry(withCurve, true));
    const QByteArray s1 = geometrySignature(withoutCurve);
    const QByteArray s2 = geometrySignature(withCurve);
    EXPECT_NE(s1, s2);
    // The signature without a curve ends with the curve flag. Dropping that byte leaves a prefix
    // that the other signature shares, after which its own flag and curve data follow.
    EXPECT_EQ(s1.chopped(1), s2.left(s1.size() - 1)) << "the signatures part at the curve flag";

    Entity k1 = withCurve;
    // A change in the knots alone must show in both the comparison and the signature.
    k1.curve->knots = {0, 0, 1, 1};
    EXPECT_FALSE(k1.sameGeometry(withCurve, true));
    EXPECT_NE(geometrySignature(k1), s2);
}

TEST(RecordsCompare, SignatureLayoutIsBigEndianDataStream)
{
    Entity e(EntityKind::Line);
    const QByteArray s = geometrySignature(e);
    // flag, kind, empty byte array (length 0), 4 + 3 + 3 + 3 doubles, curve flag.
    ASSERT_EQ(s.size(), 1 + 4 + 4 + 13 * 8 + 1);
    // The length is passed explicitly because the bytes are zeros, and a plain C string would end
    // at the first one.
    EXPECT_EQ(s.mid(1, 4), QByteArray("\0\0\0\0", 4));
    // QDataStream writes a null byte array as ff ff ff ff and an empty one as zero. Expecting zero
    // here means that both must lead to the same signature.
    EXPECT_EQ(s.mid(5, 4), QByteArray("\0\0\0\0", 4)) << "no geometry bytes, null or not";
    // 600 is 1.171875 * 2^9, so the exponent field is 1023 + 9 = 1032, or hex 408, followed by the
    // fraction 2c. In big-endian order the high byte comes first.
    EXPECT_EQ(s.mid(9, 8), QByteArray::fromHex("4082c00000000000")); // 600.0
}

// A large blob copied in parts gives the key a whole copy gives, whatever
// order the parts run in; a curve after the blob still follows it.
TEST(RecordsCompare, SignatureOfLargeBlobCopiedInParts)
{
    Entity e(EntityKind::Mesh);
    e.position = {1, 2, 3};
    e.curve = CurveDefinition{};
    e.curve->points = {{1, 1, 1}, {2, 2, 2}};
    // The first size is too small to be split. The second is 5,242,897 bytes, and the odd 17 bytes
    // make an uneven end likely to show up.
    for (const qsizetype size : {qsizetype{100}, qsizetype{5} * 1024 * 1024 + 17}) {
        // The buffer starts uninitialised, which is fine because the loop writes every byte before
        // it is read.
        e.geometryData = QByteArray(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            e.geometryData[i] = static_cast<char>((i * 131) >> 3);
        std::size_t calls = 0;
        // This stands in for a parallel runner: it cuts n into parts and calls run with the part
        // number, its start and its end. It goes from the last part to the first, so a copy that
        // appended parts in calling order would give wrong bytes. For n = 10 and a part size of 4
        // it calls (2, 8, 10), (1, 4, 8) and (0, 0, 4).
        const PolygonMeshParts backwards = [&](std::size_t n, std::size_t partSize,
                                               const std::function<void(std::size_t, std::size_t, std::size_t)>& run) {
            ++calls;
            // The part count is rounded up so that a remainder gets its own part. Testing before
            // decrementing lets the unsigned counter reach part 0 without the loop relying on a
            // negative value.
            for (std::size_t part = (n + partSize - 1) / partSize; part-- > 0;)
                run(part, part * partSize, std::min(n, (part + 1) * partSize));
        };
        EXPECT_EQ(geometrySignature(e, backwards), geometrySignature(e)) << size;
        EXPECT_EQ(calls, size > 100 ? 1u : 0u) << "only a large blob is split";
    }
}

TEST(RecordsCompare, PanelCutSize)
{
    Entity e(EntityKind::Rectangle);
    e.width = 600;
    e.depth = 400;
    e.height = 18;
    // Without panel data there is no cut size, and the call throws instead of returning the full
    // size.
    EXPECT_EQ(errorOf([&] { panelCutSize(e); }), "Not a furniture panel");
    e.panel = PanelMetadata{};
    // The first two bands reduce the width, 600 - 1 - 1 = 598, and the other two the depth, 400 -
    // 2 - 0 = 398. The thickness stays 18.
    e.panel->edgeBands = {1, 1, 2, 0};
    EXPECT_EQ(panelCutSize(e), (Vec3{598, 398, 18}));
    // The cut size depends on valid panel data, so an unknown grain direction is refused here as
    // well as in validateEntity.
    e.panel->grain = "diagonal";
    EXPECT_EQ(errorOf([&] { panelCutSize(e); }), "Invalid grain direction");
}

TEST(RecordsCompare, RenderMaterialEqualityCoversEveryField)
{
    const RenderMaterial base;
    EXPECT_TRUE(base == RenderMaterial{});
    // Each change must set a value other than the default, or the record would still equal the
    // base. A new field that equality should cover needs its own entry here.
    std::vector<std::function<void(RenderMaterial&)>> changes = {
        [](RenderMaterial& m) { m.name = "x"; }, [](RenderMaterial& m) { m.tint = Qt::red; },
        [](RenderMaterial& m) { m.ior = 1.5; }, [](RenderMaterial& m) { m.mirror = true; },
        [](RenderMaterial& m) { m.offsetV = 1; }, [](RenderMaterial& m) { m.heightMap = "builtin:oak"; },
        [](RenderMaterial& m) { m.mirrored = false; }, [](RenderMaterial& m) { m.roughnessChannel = 2; }};
    for (auto& change : changes) {
        // A fresh record for each change keeps differences from adding up, so every failure points
        // to a single field.
        RenderMaterial m;
        change(m);
        EXPECT_FALSE(base == m);
    }
}
