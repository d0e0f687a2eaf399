// The import report, and moving an import near the model origin.
#include "cad_test_support.h"

#include "geometry/exact/entity_shape.h"
#include "import/cad/cad_import_report.h"
#include "tests/support/error_text.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace cad_test;

namespace {

// Lines far from the origin, an unsupported entity and a block insertion.
ruvo::CadImportResult farAway()
{
    // Everything sits on layer A except the line inside block B. The 5-unit block line lands at
    // (150500, 200500), inside the area spanned by the two direct lines, so it adds an edge and a
    // placement without widening the bounds.
    DxfText dxf;
    dxf.section("BLOCKS").group(0, "BLOCK").group(2, "B").line("0", 0, 0, 5, 0).group(0, "ENDBLK").endSection();
    dxf.section("ENTITIES").line("A", 150000, 200000, 151000, 200000).line("A", 151000, 200000, 151000, 201000);
    // TEXT has no converted counterpart here. It is read and counted as skipped, which gives the
    // report a difference between source and converted entities.
    dxf.group(0, "TEXT").group(8, "A").group(0, "INSERT").group(2, "B").group(8, "A").group(10, "150500")
        .group(20, "200500");
    // With ten millimetres per unit, x = 150000 becomes 1500000 mm, the minimum expected in the
    // report below.
    return importBytes(dxf.endSection().eof(), 10); // a drawing without units, taken as centimetres
}

} // namespace

TEST(CadImportReport, CountsTypesUnitsBoundsAndWarnings)
{
    ruvo::CadImportResult result = farAway();
    // Replacing whatever the import recorded gives the report two known warnings whose order can
    // be checked.
    result.warnings = {"first", "second"};
    QJsonObject report = ruvo::cadImportReport(result);
    // Five source entities are three LINEs, one INSERT and one TEXT; leaving out the TEXT gives
    // four converted. The three edges include the line reached through the block.
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "block_placements": 1,
        "bounds_max": [1510000, 2010000, 0],
        "bounds_min": [1500000, 2000000, 0],
        "converted_entities": 4,
        "edges": 3,
        "millimeters_per_unit": 10,
        "read_types": {"INSERT": 1, "LINE": 3, "TEXT": 1},
        "skipped_types": {"TEXT": 1},
        "source_entities": 5,
        "units_code": 0,
        "warnings": ["first", "second"]
    })").object();
    // Written as the file holds it: keys in alphabetical order.
    const QByteArray text = QJsonDocument(report).toJson(QJsonDocument::Indented);
    // The bounds are those of the exact edges, to the last few digits.
    for (const char* key : {"bounds_min", "bounds_max"}) {
        // Taking the key out of the report leaves the remainder free for an exact comparison after
        // the loop. The text was serialised beforehand, so it still holds both bounds.
        const QJsonArray got = report.take(key).toArray();
        const QJsonArray want = expected[key].toArray();
        // A size mismatch ends the test here, before the loop indexes three coordinates.
        ASSERT_EQ(got.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i].toDouble(), want[i].toDouble(), 1e-6) << key;
    }
    QJsonObject rest = expected;
    rest.remove("bounds_min");
    rest.remove("bounds_max");
    EXPECT_EQ(report, rest) << QJsonDocument(report).toJson().toStdString();
    EXPECT_LT(text.indexOf("\"block_placements\""), text.indexOf("\"bounds_max\""));
    EXPECT_LT(text.indexOf("\"units_code\""), text.indexOf("\"warnings\""));
}

// Recentring edits a result in place. The B-Rep payloads and block placements move by the shift,
// while the recorded bounds keep the source coordinates and a last warning states the shift.
TEST(CadImportReport, RecentringMovesTheGeometryAndPlacementsNotTheRecord)
{
    const ruvo::CadImportResult source = farAway();
    const struct {
        const char* name;
        // Without an origin the result moves by its own minimum corner; a given origin is
        // subtracted instead, so 1000000.5 becomes a shift of -1000000.5. A zero origin moves
        // nothing but still adds the warning.
        std::optional<ruvo::Vec3> origin;
        ruvo::Vec3 shift;
        const char* line;
    } cases[] = {
        {"own minimum", std::nullopt, {-1500000, -2000000, 0},
         "Recentered by (-1500000, -2000000, 0) mm; recorded bounds refer to source coordinates"},
        {"shared origin", ruvo::Vec3{1000000.5, 2000000, -20}, {-1000000.5, -2000000, 20},
         "Recentered by (-1000000.5, -2000000, 20) mm; recorded bounds refer to source coordinates"},
        {"zero", ruvo::Vec3{0, 0, 0}, {0, 0, 0}, "Recentered by (0, 0, 0) mm; recorded bounds refer to source coordinates"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps shifts and warnings from adding up.
        ruvo::CadImportResult result = source;
        ruvo::recentreCadImport(result, c.origin);
        EXPECT_EQ(result.warnings.last(), c.line);
        EXPECT_EQ(result.boundsMin, source.boundsMin);
        EXPECT_EQ(result.boundsMax, source.boundsMax);
        ASSERT_EQ(result.entities.size(), source.entities.size());
        for (std::size_t i = 0; i < result.entities.size(); ++i) {
            // The shift is stored in the payload's coordinates, so the entity's own position must
            // stay as it was.
            EXPECT_EQ(result.entities[i].position, source.entities[i].position);
            if (result.entities[i].kind != ruvo::EntityKind::Brep)
                continue;
            const ruvo::Bounds was = ruvo::shapeBounds(ruvo::readBrepPayload(source.entities[i].geometryData));
            const ruvo::Bounds now = ruvo::shapeBounds(ruvo::readBrepPayload(result.entities[i].geometryData));
            EXPECT_NEAR(now.min.x, was.min.x + c.shift.x, 1e-6);
            EXPECT_NEAR(now.max.y, was.max.y + c.shift.y, 1e-6);
            EXPECT_NEAR(now.min.z, was.min.z + c.shift.z, 1e-6);
        }
        EXPECT_NEAR(result.blockPlacements[0].position.x, source.blockPlacements[0].position.x + c.shift.x, 1e-6);
        // The INSERT gives no height, so its source z is 0 and the moved z equals the shift alone,
        // for example 20 for the shared origin.
        EXPECT_NEAR(result.blockPlacements[0].position.z, c.shift.z, 1e-9);
    }

    // Geometry that cannot be read, or a shared origin that would move it past
    // the exact coordinate limit, leaves the result as it was.
    ruvo::CadImportResult damaged = source;
    // Damaging the last entity leaves readable ones before it. A recentre that stored each moved
    // entity as it went would fail the comparison below.
    damaged.entities.back().geometryData = "not a B-rep";
    const struct {
        ruvo::CadImportResult result;
        std::optional<ruvo::Vec3> origin;
        std::string error;
    } refused[] = {
        {damaged, std::nullopt, "Invalid B-Rep payload"},
        {source, ruvo::Vec3{-2e9, 0, 0}, ruvo::exactCoordinateMessage},
    };
    for (const auto& r : refused) {
        // The call works on a copy so that the untouched input remains for comparison after the
        // refusal.
        ruvo::CadImportResult result = r.result;
        EXPECT_EQ(varno_test::errorOf([&] { ruvo::recentreCadImport(result, r.origin); }), r.error);
        EXPECT_EQ(result.entities, r.result.entities);
        EXPECT_EQ(result.warnings, r.result.warnings);
        EXPECT_EQ(result.blockPlacements, r.result.blockPlacements);
    }
}
