/*
 * These tests write small drawings through DxfWriter, read the files back from disk and compare
 * tags, reports and directory contents. The helpers turn file bytes into code and value pairs,
 * which are then filtered by record type, handle or header variable. Expected lists are exact and
 * in file order, so adding a record or moving a handle allocation changes them. The last tests
 * cover drawings without area and refused exports, where the earlier file must survive and the
 * reasons must be logged.
 */
#include "drawings/cad_export/dxf_writer.h"

#include "drawings/cad_export/cad_conversion.h"
#include "drawings/cad_export/verified_save.h"

#include "cad_export_support.h"
#include "dxf_text.h"
#include "tests/support/error_text.h"

#include <QDir>
#include <QTemporaryDir>

#include "qt_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace ruvo;
using namespace cad_test;
using varno_test::errorOf;

namespace {

// Expected both for an empty drawing and for one that has dimensions but no curves, so dimensions
// alone do not count as exportable geometry.
const std::string noGeometry = "DWG 匯出失敗：沒有成功輸出任何可見 CAD 幾何，請檢查模型及投影設定。";

DrawingDocument oneLine(const QString& layer = "MODEL")
{
    DrawingDocument d;
    d.curves.push_back(lineCurve({0, 0}, {100, 50}, layer));
    return d;
}

// Parses the bytes on disk, not anything DxfWriter returns, so the tests see what another program
// would open.
Tags writeAndRead(const QString& path, const DrawingDocument& d)
{
    DxfWriter().write(path, d);
    return parseTags(readAll(path));
}

// (type, handle) of every record that has one, in file order.
QStringList handlesInOrder(const Tags& tags)
{
    QStringList out;
    QString type;
    // DIMSTYLE carries its handle under 105, where other records use 5. SECTION is left out
    // because $HANDSEED is itself a code 5 tag: while the header is read, the last code 0 value is
    // still SECTION, and the seed would be listed as a handle.
    for (const auto& [code, value] : tags) {
        if (code == 0)
            type = value;
        else if ((code == 5 && type != "DIMSTYLE" && type != "SECTION") || (code == 105 && type == "DIMSTYLE"))
            out.append(type + " " + value);
    }
    return out;
}

// A header variable is a code 9 tag with its name, and its value is the tag right after it,
// whatever code that has. An absent variable gives a null string, so comparisons with expected
// text fail.
QString headerValue(const Tags& tags, const QString& variable)
{
    for (std::size_t i = 0; i + 1 < tags.size(); ++i) {
        if (tags[i].first == 9 && tags[i].second == variable)
            return tags[i + 1].second;
    }
    return {};
}

} // namespace

TEST(DxfWriter, HandlesFollowTheFileOrder)
{
    QTemporaryDir dir;
    const Tags tags = writeAndRead(dir.filePath("one.dxf"), oneLine());
    // Handles are hexadecimal and drawn from a counter that starts at 100, so LAYER 109 is
    // followed by 10A. The model and paper space block records and the closing dictionaries,
    // placeholder and layouts keep fixed low numbers (1E to 26) and draw nothing from the counter.
    EXPECT_EQ(handlesInOrder(tags),
              (QStringList{"TABLE 100", "VPORT 101", "TABLE 102", "LTYPE 103", "LTYPE 104", "LTYPE 105", "LTYPE 106",
                           "TABLE 107", "LAYER 108", "LAYER 109", "LAYER 10A", "LAYER 10B", "TABLE 10C", "STYLE 10D",
                           "TABLE 10E", "TABLE 10F", "TABLE 110", "APPID 111", "TABLE 112", "DIMSTYLE 113",
                           "TABLE 114", "BLOCK_RECORD 1F", "BLOCK_RECORD 1E", "BLOCK 115", "ENDBLK 116", "BLOCK 117",
                           "ENDBLK 118", "LINE 119", "DICTIONARY 20", "DICTIONARY 21", "DICTIONARY 22",
                           "ACDBDICTIONARYWDFLT 23", "ACDBPLACEHOLDER 24", "LAYOUT 25", "LAYOUT 26"}));
    // The seed is the next free handle: the line took 119, so it must be 11A. A seed at or below a
    // used handle would let a CAD program hand out duplicates.
    EXPECT_EQ(headerValue(tags, "$HANDSEED"), "11A");
    EXPECT_EQ(headerValue(tags, "$ACADVER"), "AC1027");
    EXPECT_EQ(headerValue(tags, "$INSUNITS"), "4");
    EXPECT_EQ(headerValue(tags, "$DIMTXT"), "2.5");
    // Layers 0, ANNOTATIONS and DIMENSIONS are written even though the drawing uses only MODEL.
    EXPECT_EQ(valuesOf(tags, "LAYER", 2), (QStringList{"0", "ANNOTATIONS", "DIMENSIONS", "MODEL"}));
    EXPECT_EQ(valuesOf(tags, "DIMSTYLE", 2), QStringList{"STANDARD"});
    EXPECT_EQ(valuesOf(tags, "BLOCK", 2), (QStringList{"*Model_Space", "*Paper_Space"}));
    EXPECT_EQ(valuesOf(tags, "LINE", 420), QStringList());
    const QByteArray bytes = readAll(dir.filePath("one.dxf"));
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(bytes.startsWith("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n"));
    EXPECT_TRUE(bytes.endsWith("0\nENDSEC\n0\nEOF\n"));

    // Two dimensions: their block records draw the handles after the last
    // dimension style, then the block record table its own.
    DrawingDocument dimensioned = oneLine();
    dimensioned.dimensions.push_back(linearDimension({0, 0}, {100, 0}, true, "a"));
    dimensioned.dimensions.push_back(linearDimension({0, 0}, {0, 50}, false, "b"));
    // Only the second dimension gets its own text height. Its style shows 1.75 for code 140, a
    // twentieth of 35, while the first keeps the same 0.7 as STANDARD.
    dimensioned.dimensions[1].textHeight = 35;
    const Tags two = writeAndRead(dir.filePath("two.dxf"), dimensioned);
    const QStringList handles = handlesInOrder(two);
    // With two dimensions the styles take 113, 114 and 115, so 115 is the last style and marks
    // where the block record handles begin.
    const qsizetype style = handles.indexOf("DIMSTYLE 115");
    ASSERT_GE(style, 0);
    EXPECT_EQ(handles.mid(style, 4), (QStringList{"DIMSTYLE 115", "TABLE 118", "BLOCK_RECORD 1F", "BLOCK_RECORD 1E"}));
    // Handle order and file order differ here: 116 and 117 were taken before the table's 118, yet
    // they are written after it and after the two fixed records.
    EXPECT_EQ(handles.mid(style + 4, 2), (QStringList{"BLOCK_RECORD 116", "BLOCK_RECORD 117"}));
    EXPECT_EQ(valuesOf(two, "BLOCK_RECORD", 2), (QStringList{"*Model_Space", "*Paper_Space", "*D1", "*D2"}));
    EXPECT_EQ(valuesOf(two, "DIMSTYLE", 2), (QStringList{"STANDARD", "RUVO_DIM_1", "RUVO_DIM_2"}));
    EXPECT_EQ(valuesOf(two, "DIMSTYLE", 140), (QStringList{"0.7", "0.7", "1.75"}));
    // Each dimension names the anonymous block that holds its drawn form, so these names must
    // match the block records above.
    EXPECT_EQ(valuesOf(two, "DIMENSION", 2), (QStringList{"*D1", "*D2"}));
    // 32 is the linear type 0 plus the flag saying that the block is referenced by this dimension
    // alone.
    EXPECT_EQ(valuesOf(two, "DIMENSION", 70), (QStringList{"32", "32"}));
    EXPECT_EQ(valuesOf(two, "DIMENSION", 42), (QStringList{"100", "50"}));
    // True colour is one decimal number: 5865094 is 0x597E86, red 0x59, green 0x7E and blue 0x86.
    EXPECT_EQ(valuesOf(two, "DIMENSION", 420), (QStringList{"5865094", "5865094"}));
}

TEST(DxfWriter, LayersCurvesAndSplinesAreWrittenAsGiven)
{
    DrawingDocument d;
    // A layer's look follows from its contents. BACK holds only a curve passed with true, so it
    // becomes HIDDEN with colour 8 and weight 13. MIXED also has a curve passed with false, and
    // FILLED has a hatch, so both stay CONTINUOUS with colour 7.
    d.curves.push_back(lineCurve({0, 0}, {10, 0}, "BACK", true));
    d.curves.push_back(lineCurve({0, 0}, {0, 10}, "MIXED", true));
    d.curves.push_back(lineCurve({0, 10}, {10, 10}, "MIXED", false));
    d.curves.push_back(lineCurve({10, 10}, {10, 0}, "FILLED", true));
    // SECTION_HATCH gets colour 8 like BACK but keeps the continuous line and weight 25.
    d.curves.push_back(lineCurve({5, 0}, {5, 10}, "SECTION_HATCH"));
    DrawingHatch fill;
    fill.layer = "FILLED";
    fill.boundaries.push_back({{0, 0}, {10, 0}, {10, 10}});
    d.hatches.push_back(fill);
    DrawingCurve arc;
    arc.type = DrawingArc;
    arc.layer = "MIXED";
    arc.radius = 5;
    // The drawing holds arc angles in radians and the ARC record takes degrees, so π/2 and π are
    // expected as 90 and 180. The ellipse's end parameter below stays in radians in the file.
    arc.startAngle = M_PI / 2;
    arc.endAngle = M_PI;
    arc.color = "#597e86";
    d.curves.push_back(arc);
    DrawingCurve ellipse;
    ellipse.type = DrawingEllipse;
    ellipse.layer = "MIXED";
    ellipse.majorAxis = {8, 0};
    ellipse.ratio = 0.5;
    ellipse.startAngle = 0;
    ellipse.endAngle = M_PI;
    d.curves.push_back(ellipse);
    DrawingCurve spline;
    spline.type = DrawingSpline;
    spline.layer = "MIXED";
    spline.degree = 2;
    spline.points = {{0, 0}, {5, 8}, {10, 0}};
    // A spline needs points + degree + 1 knots, here 3 + 2 + 1 = 6. Repeating the end knots three
    // times makes the curve start and end on its outer points.
    spline.knots = {0, 0, 0, 1, 1, 1};
    d.curves.push_back(spline);
    // The same spline object is pushed three times with different weights, so the three SPLINE
    // records differ only in what the weights cause.
    spline.weights = {1, 0.5, 1};
    d.curves.push_back(spline);
    // Weights all 1 are a polynomial spline: no rational flag, no weights.
    spline.weights = {1, 1, 1};
    d.curves.push_back(spline);

    QTemporaryDir dir;
    const Tags tags = writeAndRead(dir.filePath("curves.dxf"), d);
    EXPECT_EQ(valuesOf(tags, "LAYER", 2), (QStringList{"0", "ANNOTATIONS", "BACK", "DIMENSIONS", "FILLED", "MIXED",
                                                       "SECTION_HATCH"}));
    EXPECT_EQ(valuesOf(tags, "LAYER", 62), (QStringList{"7", "7", "8", "7", "7", "7", "8"}));
    EXPECT_EQ(valuesOf(tags, "LAYER", 6), (QStringList{"CONTINUOUS", "CONTINUOUS", "HIDDEN", "CONTINUOUS",
                                                       "CONTINUOUS", "CONTINUOUS", "CONTINUOUS"}));
    EXPECT_EQ(valuesOf(tags, "LAYER", 370), (QStringList{"25", "25", "13", "25", "25", "25", "25"}));
    EXPECT_EQ(valuesOf(tags, "ARC", 50), QStringList{"90"});
    EXPECT_EQ(valuesOf(tags, "ARC", 51), QStringList{"180"});
    EXPECT_EQ(valuesOf(tags, "ARC", 420), QStringList{QString::number(0x597e86)});
    EXPECT_EQ(valuesOf(tags, "ELLIPSE", 42), QStringList{"3.141592653589793"});
    // Flag 8 means planar and 4 means rational, so only the second spline, with weights 1, 0.5, 1,
    // gets 12.
    EXPECT_EQ(valuesOf(tags, "SPLINE", 70), (QStringList{"8", "12", "8"}));
    // valuesOf joins the values of all SPLINE records, so exactly three weights here proves that
    // the first and third splines wrote none.
    EXPECT_EQ(valuesOf(tags, "SPLINE", 41), (QStringList{"1", "0.5", "1"}));
    // 3 combines the external boundary flag 1 with the polyline flag 2.
    EXPECT_EQ(valuesOf(tags, "HATCH", 92), QStringList{"3"});
}

TEST(DxfWriter, ReportsWhatWasWrittenAndVerified)
{
    QTemporaryDir dir;
    // The upper-case extension is deliberate: the .dxf filename check must ignore case.
    const QString path = dir.filePath("BOX.DXF");
    DrawingDocument d = boxDrawing();
    DrawingNote note;
    note.text = "Oak 橡木";
    note.x = 50;
    note.y = 450;
    d.view.notes.push_back(note);
    const ExportReport report = DxfWriter().write(path, d);
    EXPECT_EQ(report.curveCount, 5);
    EXPECT_EQ(report.dimensionCount, 2);
    EXPECT_EQ(report.textCount, 1);
    EXPECT_EQ(report.byteSize, QFileInfo(path).size());
    const CadModel& v = report.verification;
    // Five curves, two dimensions and one note make eight entities. The "Projected Edges" line of
    // the log counts the curves alone and stays at five.
    EXPECT_EQ(v.exportedEntityCount, 8);
    EXPECT_EQ(v.projectedEntityCount, 8);
    EXPECT_EQ(v.sourceGeometryCount, 1);
    EXPECT_EQ(v.writerStatus, "Written and disk bytes verified");
    // The writer's own check is kept apart from a reading by another program, which is why
    // independent_reopen_verified stays false in the JSON although the bytes were verified.
    EXPECT_EQ(v.readbackStatus, "Internal structure/geometry verified; independent CAD readback NOT RUN");
    EXPECT_EQ(v.fileFormat, "DXF AC1027 / AutoCAD 2013 UTF-8");
    EXPECT_EQ(v.dimensionMeasurements, (std::vector<double>{600, 400}));
    EXPECT_TRUE(v.openingView.present);
    const QJsonObject json = QJsonDocument::fromJson(readAll(path + ".validation.json")).object();
    EXPECT_EQ(json.value("writer_status"), "Written and disk bytes verified");
    EXPECT_EQ(json.value("independent_reopen_verified"), false);
    EXPECT_EQ(json.value("exported_entity_count"), 8);
    EXPECT_TRUE(readAll(path + ".export.log").startsWith("Source Objects: 1\nProjected Edges: 5\n"));
    // The note must appear as raw UTF-8 after its code 1 line, without escape sequences.
    EXPECT_TRUE(readAll(path).contains("\n1\nOak 橡木\n"));
}

// The bounds of one straight vertical line have no area; it still exports.
TEST(DxfWriter, ASingleStraightLineExports)
{
    QTemporaryDir dir;
    // One line has zero width and the other zero height. QRectF calls both empty, so a test for
    // usable bounds built on isEmpty() would refuse them.
    for (const QPointF end : {QPointF(0, 500), QPointF(500, 0)}) {
        DrawingDocument d;
        d.curves.push_back(lineCurve({0, 0}, end));
        const QString path = dir.filePath(QString("line%1.dxf").arg(end.x()));
        EXPECT_EQ(errorOf([&] { DxfWriter().write(path, d); }), "") << end.x();
        EXPECT_TRUE(QFile::exists(path));
    }
}

// Every refused export leaves the file that was there before as it was, and
// its reasons in the reports beside it.
TEST(DxfWriter, RefusedExportsLeaveTheExistingFileAlone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case changes a fresh box drawing in one way and names the exact error expected, so a
    // check that fires earlier with another message fails the test.
    struct Case {
        const char* name;
        QString file;
        std::function<void(DrawingDocument&)> change;
        std::string error;
    } cases[] = {
        {"dwg name", "box.dwg", [](DrawingDocument&) {}, "DXF writer requires a .dxf filename; DWG is not available"},
        {"empty drawing", "box.dxf", [](DrawingDocument& d) { d = DrawingDocument(); }, noGeometry},
        {"only dimensions", "box.dxf", [](DrawingDocument& d) { d.curves.clear(); }, noGeometry},
        {"not finite", "box.dxf", [nan](DrawingDocument& d) { d.curves[0].start.setY(nan); },
         "Invalid/out-of-range CAD coordinate"},
        {"beyond 1e9 mm", "box.dxf", [](DrawingDocument& d) { d.curves[0].end.setX(1.5e9); },
         "Invalid/out-of-range CAD coordinate"},
        {"multi-line note", "box.dxf",
         [](DrawingDocument& d) {
             d.view.notes.push_back({});
             d.view.notes.back().text = "two\nlines";
         },
         "DXF field contains a newline"},
        {"infinite insert scale", "box.dxf",
         [](DrawingDocument& d) {
             // The block itself is valid and only the insert's scale is infinite, so the error
             // must come from checking the transform.
             d.blocks.push_back({"B", {lineCurve({0, 0}, {1, 0})}, {}});
             d.inserts.push_back({"B", {}, "0", {}, std::numeric_limits<double>::infinity(), 0});
         },
         "Invalid CAD block transform"},
        {"zero scale", "box.dxf", [](DrawingDocument& d) { d.view.scale = 0; }, "Non-finite DXF coordinate"},
    };
    for (const Case& c : cases) {
        // A new directory per case keeps the file count at the end meaningful.
        QTemporaryDir dir;
        const QString path = dir.filePath(c.file);
        writeAll(path, "previous drawing");
        DrawingDocument d = boxDrawing();
        c.change(d);
        EXPECT_EQ(errorOf([&] { DxfWriter().write(path, d); }), c.error) << c.name;
        EXPECT_EQ(readAll(path), "previous drawing") << c.name;
        // Even the refusal for a wrong file name is logged, so reporting has to start before the
        // first check can fail.
        EXPECT_TRUE(readAll(path + ".export.log").contains("Writer Status: FAILED: " + QByteArray(c.error.c_str())))
            << c.name;
        // The three files are the untouched target, the .export.log and the .validation.json. A
        // fourth would be a temporary file left behind by the refused write.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3) << c.name;
    }
}
