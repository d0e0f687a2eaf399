// The import's entities (top group, layer groups, chunks of 128 edges), the
// file routes, and a drawing of a million entities.
#include "cad_test_support.h"

#include "geometry/exact/exact_validation.h"
#include "import/cad/cad_import_report.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "tests/support/error_text.h"
#include "tests/support/sanitizer.h"

#include <cmath>

using namespace cad_test;

namespace {

// Starts a new peak of the resident set (Linux keeps it per process).
void resetResidentPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly) && clear.write("5") == 1);
}

// The peak resident set since the last reset, in MiB.
long residentPeakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

} // namespace

TEST(CadImport, GroupsPerLayerAndChunksOf128Edges)
{
    CadFiles files;
    DxfText dxf;
    dxf.section("ENTITIES");
    for (int i = 0; i < 300; ++i)
        dxf.line("A", 0, i, 10, i);
    dxf.group(0, "TEXT").group(8, "Notes").group(1, "only words");
    dxf.line("b", -5, -7, 0, 0).line("b", 0, 0, 3, 2);
    // Any suffix but DWG is read as DXF; the top group takes the name without the last suffix.
    const QString path = files.write("office.rev.txt", dxf.endSection().eof());
    const ruvo::CadImportResult result = importFile(path);

    const struct {
        const char* name;
        ruvo::EntityKind kind;
        const char* layer;
        int edges;
    } expected[] = {
        {"office.rev", ruvo::EntityKind::Group, "MODEL", 0}, {"A", ruvo::EntityKind::Group, "A", 0},
        {"A · 1", ruvo::EntityKind::Brep, "A", 128},         {"A · 2", ruvo::EntityKind::Brep, "A", 128},
        {"A · 3", ruvo::EntityKind::Brep, "A", 44},          {"Notes", ruvo::EntityKind::Group, "Notes", 0},
        {"b", ruvo::EntityKind::Group, "b", 0},              {"b · 1", ruvo::EntityKind::Brep, "b", 2},
    };
    ASSERT_EQ(result.entities.size(), std::size(expected));
    QString layerGroup;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ruvo::Entity& e = result.entities[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(e.name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(e.kind, expected[i].kind);
        EXPECT_EQ(e.layer, expected[i].layer);
        if (i == 0) {
            EXPECT_EQ(e.id, result.groupId);
            EXPECT_TRUE(e.parentId.isEmpty());
        } else if (e.kind == ruvo::EntityKind::Group) {
            EXPECT_EQ(e.parentId, result.groupId);
            layerGroup = e.id;
        } else {
            EXPECT_EQ(e.parentId, layerGroup);
            int edges = 0;
            for (TopExp_Explorer it(ruvo::readBrepPayload(e.geometryData), TopAbs_EDGE); it.More(); it.Next())
                ++edges;
            EXPECT_EQ(edges, expected[i].edges);
            EXPECT_EQ(e.color, QColor("#DEE4EB"));
        }
    }
    EXPECT_EQ(result.edges, 302);
    EXPECT_EQ(result.convertedEntities, 302);
    EXPECT_EQ(result.sourceEntities, 303);
    EXPECT_EQ(result.readTypes, (QMap<QString, int>{{"LINE", 302}, {"TEXT", 1}}));
    EXPECT_EQ(result.boundsMin, (ruvo::Vec3{-5, -7, 0}));
    EXPECT_EQ(result.boundsMax, (ruvo::Vec3{10, 299, 0}));
}

// A million points written by ezdxf's streaming writer: the reader keeps only
// what conversion can reach, which ends at its record limit.
TEST(CadImport, AMillionEntitiesStopAtTheRecordLimitWithinBoundedMemory)
{
    CadFiles files;
    const QString path = files.ezdxf("million.dxf", QStringLiteral(R"(
from ezdxf.addons import r12writer
with r12writer(path) as dxf:
    dxf.add_line((0, 0), (1000, 0), layer='Walls')
    for i in range(1000000):
        dxf.add_point((i % 1000, i // 1000), layer='Marks')
)"));
    const QFileInfo written(path);
    ASSERT_LT(written.size(), ruvo::kDxfByteLimit);
    resetResidentPeak();
    EXPECT_EQ(varno_test::errorOf([&] { importFile(path); }), "CAD block expansion limit exceeded");
    // The file is some 30 MB; keeping all its records would take about 190 MB.
    const long peak = residentPeakMegabytes();
    EXPECT_GT(peak, 0);
    if (!varno_test::underAddressSanitizer)
        EXPECT_LT(peak, 150);
}

// DWG is paused: a well-formed DWG (by its suffix, in any case) says so; a
// file that is no DWG says that first.
TEST(CadImport, DwgAnswersThatDwgIsPaused)
{
    CadFiles files;
    const QString paused = QString::fromUtf8("DWG requires ODA File Converter. Run Setup with the DWG component. "
                                             "ODA／DWG 功能已暫停；請使用 DXF。");
    const struct {
        const char* name;
        QByteArray bytes;
        QString error;
    } cases[] = {
        {"plan.dwg", "AC1032\0\0\0\0", paused},
        {"PLAN.DWG", "AC1015", paused},
        {"short.dwg", "AC10", paused},
        {"text.dwg", linesDxf("A", 1), QStringLiteral("Invalid DWG signature or exceeds 256 MiB")},
        {"empty.Dwg", "", QStringLiteral("Invalid DWG signature or exceeds 256 MiB")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QString::fromStdString(varno_test::errorOf([&] { importFile(files.write(c.name, c.bytes)); })),
                  c.error);
    }
    EXPECT_EQ(varno_test::errorOf([&] { importFile(files.path("missing.dwg")); }),
              "Invalid DWG signature or exceeds 256 MiB");
    // A DXF without a suffix is still a DXF.
    EXPECT_EQ(importFile(files.write("plan", linesDxf("A", 3))).edges, 3);
}

// Geometry beyond the exact coordinate limit is never committed: a drawing
// lying wholly far out (survey coordinates in millimetres) moves near the
// origin and then saves into a project that opens again in a later run, and
// one whose parts lie too far apart, or a far one left where it is, is refused.
TEST(CadImport, FarGeometryIsMovedNearTheOriginOrRefusedSoEverySavedProjectOpensAgain)
{
    CadFiles files;
    const struct {
        const char* name;
        int units;
        const char* entities;
        double length; // in millimetres
        bool movable;  // within the limit once moved to its own minimum corner
    } cases[] = {
        {"a survey plan 2,700 km north", 4, R"(
msp.add_line((2.5e8, 2.7e9), (2.5e8 + 4000, 2.7e9), dxfattribs={'layer': 'Walls'})
msp.add_lwpolyline([(2.5e8, 2.7e9), (2.5e8, 2.7e9 + 3000), (2.5e8 + 4000, 2.7e9 + 3000)], dxfattribs={'layer': 'Walls'})
)", 4000 + 7000, true},
        {"a block of a survey plan in metres", 6, R"(
block = doc.blocks.new(name='Lamp')
block.add_circle((0, 0), 0.1)
msp.add_line((250000, 2700000), (250000, 2700000.5), dxfattribs={'layer': 'Walls'})
msp.add_blockref('Lamp', (250000, 2700001))
)", 500 + 200 * M_PI, true},
        {"a line at 9e11 mm beside one at the origin", 4, R"(
msp.add_line((0, 0), (1000, 0), dxfattribs={'layer': 'Walls'})
msp.add_line((9e11, 0), (9e11 + 1000, 0), dxfattribs={'layer': 'Walls'})
)", 2000, false},
        {"a polyline in metres whose last point is 2,000 km out", 6, R"(
msp.add_lwpolyline([(0, 0), (10, 0), (2e6, 0)], dxfattribs={'layer': 'Walls'})
)", 2e9, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("plan%1").arg(++index);
        const QString path = files.ezdxf(name + QStringLiteral(".dxf"), QStringLiteral(R"(
doc = ezdxf.new('R2010')
doc.header['$INSUNITS'] = %1
msp = doc.modelspace()
%2
doc.saveas(path)
)").arg(c.units).arg(QString::fromLatin1(c.entities)));
        ruvo::CadImportResult result = importFile(path);
        EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join('\n').toStdString();
        // Left where it is, none of these may be committed.
        EXPECT_EQ(varno_test::errorOf([&] { ruvo::requireCadImportWithinLimit(result, {}); }),
                  ruvo::exactCoordinateMessage);
        const ruvo::Vec3 origin = result.boundsMin;
        const std::string moved = varno_test::errorOf([&] { ruvo::requireCadImportWithinLimit(result, origin); });
        if (!c.movable) {
            EXPECT_EQ(moved, ruvo::exactCoordinateMessage);
            // Moving it anyway refuses too, and leaves the result as it was.
            const std::vector<ruvo::Entity> before = result.entities;
            EXPECT_EQ(varno_test::errorOf([&] { ruvo::recentreCadImport(result, origin); }), ruvo::exactCoordinateMessage);
            EXPECT_EQ(result.entities, before);
            continue;
        }
        ASSERT_EQ(moved, "");
        ruvo::recentreCadImport(result, origin);

        ruvo::ProjectData project;
        project.objects = result.entities;
        const QString saved = files.path(name + QStringLiteral(".ruvo"));
        ruvo::saveProjectFile(saved, project, true);
        // A later run: no payload is known valid.
        ruvo::clearExactValidationCache(true);
        ruvo::CadImportResult reopened;
        ASSERT_EQ(varno_test::errorOf([&] { reopened.entities = ruvo::loadProjectFile(saved).objects; }), "");
        ASSERT_EQ(reopened.entities.size(), result.entities.size());
        double length = 0;
        for (const double each : lengthByLayer(reopened))
            length += each;
        EXPECT_NEAR(length, c.length, 1e-6);
    }
}
