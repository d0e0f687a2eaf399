// Reading the DXF group stream, units and layer table: what is accepted, and
// the message every refused file gets.
#include "cad_test_support.h"

#include "import/cad/dxf_drawing.h"
#include "tests/support/error_text.h"

using namespace cad_test;

namespace {

// The unit is passed as text and written unchecked, so a case can give a code that is negative or
// not supported.
QByteArray header(const QString& units)
{
    return DxfText().section("HEADER").group(9, "$INSUNITS").group(70, units).endSection().bytes();
}

// No EOF group is written. Each caller adds its own ending, because what follows the last section
// is often the very thing under test.
QByteArray oneLine(const QString& layer = QStringLiteral("A"))
{
    return DxfText().section("ENTITIES").line(layer, 0, 0, 1, 0).endSection().bytes();
}

} // namespace

// These faults throw and end the import, unlike a malformed entity, which only becomes a warning.
// The line is drawn between places: letters in a polyline's flags cost that polyline, but letters
// in a layer's colour or in a model-space paper flag refuse the whole file.
TEST(DxfReader, RefusedFilesSayWhy)
{
    const QByteArray line = oneLine();
    // Group codes run from 0 to 1071. A second line feed after EOF leaves an empty line where a
    // code is expected, so it fails as a bad code and not as a missing EOF. A block base of 2e12
    // is a valid double but lies outside the accepted range, whereas 1e400 does not even fit a
    // double.
    const struct {
        const char* name;
        // EOF must be the last group and in capitals, or the file counts as truncated. The binary
        // header is built with an explicit length of 22 because it ends in a NUL byte, which would
        // otherwise be lost.
        QByteArray bytes;
        // Millimetres per drawing unit for a file that names no unit. It has to be finite and
        // above zero, which the two fallback cases test with a drawing that has no header.
        double fallback;
        const char* error;
    } cases[] = {
        {"code above 1071", "1072\nX\n" + line + "0\nEOF\n", 1, "Invalid DXF group code"},
        {"negative code", "-1\nX\n" + line + "0\nEOF\n", 1, "Invalid DXF group code"},
        {"code beyond 32 bits", "28762731405\nX\n" + line + "0\nEOF\n", 1, "Invalid DXF group code"},
        {"letter code", "A\nX\n" + line + "0\nEOF\n", 1, "Invalid DXF group code"},
        {"two line feeds after EOF", line + "0\nEOF\n\n", 1, "Invalid DXF group code"},
        {"coordinate overflows a double", "0\nLINE\n10\n1e400\n" + line + "0\nEOF\n", 1, "Invalid DXF coordinate/value"},
        {"coordinate not a number", "0\nLINE\n20\nabc\n" + line + "0\nEOF\n", 1, "Invalid DXF coordinate/value"},
        {"no EOF", line, 1, "Truncated DXF (missing EOF)"},
        {"empty file", "", 1, "Truncated DXF (missing EOF)"},
        {"a group after EOF", line + "0\nEOF\n8\nA\n", 1, "Truncated DXF (missing EOF)"},
        {"lower-case eof", line + "0\neof\n", 1, "Truncated DXF (missing EOF)"},
        {"binary DXF", QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22) + line, 1,
         "Binary DXF is not supported; save as ASCII DXF or import the DWG"},
        {"unit code 17", header("17") + line + "0\nEOF\n", 1, "Unsupported CAD unit; resave drawing using mm"},
        {"unit code 22", header("22") + line + "0\nEOF\n", 1, "Unsupported CAD unit; resave drawing using mm"},
        {"negative unit code", header("-4") + line + "0\nEOF\n", 1, "Unsupported CAD unit; resave drawing using mm"},
        {"zero fallback for a unitless drawing", line + "0\nEOF\n", 0, "Invalid import unit scale"},
        {"infinite fallback", line + "0\nEOF\n", std::numeric_limits<double>::infinity(), "Invalid import unit scale"},
        {"layer colour in letters",
         DxfText().section("TABLES").group(0, "LAYER").group(2, "A").group(62, "red").endSection().bytes() + line
             + "0\nEOF\n",
         1, "Invalid CAD numeric field"},
        {"block base beyond 1e12",
         DxfText().section("BLOCKS").group(0, "BLOCK").group(2, "B").group(10, "2e12").group(0, "ENDBLK")
                 .endSection().bytes()
             + line + "0\nEOF\n",
         1, "Invalid CAD numeric field"},
        {"paper-space flag in letters",
         DxfText().section("ENTITIES").line("A", 0, 0, 1, 0).group(67, "x").endSection().eof(), 1,
         "Invalid CAD numeric field"},
        {"no ENTITIES section", header("4") + "0\nEOF\n", 1, "Missing DXF ENTITIES section"},
        {"empty ENTITIES section", DxfText().section("ENTITIES").endSection().eof(), 1,
         "No supported model-space CAD edges. Import supports LINE, polylines, ARC, CIRCLE, ELLIPSE, SPLINE and "
         "block linework."},
        {"only text", DxfText().section("ENTITIES").group(0, "TEXT").group(8, "A").group(1, "hi").endSection().eof(), 1,
         "No supported model-space CAD edges. Import supports LINE, polylines, ARC, CIRCLE, ELLIPSE, SPLINE and "
         "block linework."},
        {"layer name with a colon", oneLine("A:B") + "0\nEOF\n", 1, "Invalid CAD layer name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is compared in full, so a file refused for a different reason than the
        // intended one fails its case.
        EXPECT_EQ(varno_test::errorOf([&] { importBytes(c.bytes, c.fallback); }), c.error);
    }
}

TEST(DxfReader, LooseButValidTextIsReadAsIfPlain)
{
    // CRLF ends, padded values, a comment, a unit given twice (the later
    // counts) and no line feed after EOF.
    const QByteArray bytes = "999\r\nwritten by hand\r\n  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$INSUNITS\r\n 70\r\n6\r\n"
                             "  9\r\n$INSUNITS\r\n 70\r\n   1  \r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n"
                             "  0\r\nLINE\r\n  8\r\n  Walls \r\n 10\r\n  0.0\r\n 20\r\n0\r\n 11\r\n 2.0 \r\n 21\r\n0\r\n"
                             "  0\r\nENDSEC\r\n  0\r\nEOF";
    // Each source of the unit would give its own length for this line of 2 units: the fallback 10
    // gives 20, the first code 6 (metres) gives 2000, and the later code 1 (inches) gives 2 x 25.4
    // = 50.8.
    const ruvo::CadImportResult result = importBytes(bytes, 10.0);
    EXPECT_EQ(result.unitsCode, 1);
    EXPECT_EQ(result.millimetersPerUnit, 25.4);
    const QMap<QString, double> lengths = lengthByLayer(result);
    // The key also shows that the spaces around the layer name were trimmed.
    ASSERT_EQ(lengths.keys(), QStringList{"Walls"});
    EXPECT_NEAR(lengths["Walls"], 50.8, 1e-9);
}

// $INSUNITS from ezdxf: a drawing unit becomes its millimetres; a drawing
// without units takes the caller's choice.
TEST(DxfReader, UnitsBecomeMillimetres)
{
    CadFiles files;
    const struct {
        const char* name;
        const char* units; // Python for the header variable, or None
        // Where the file names a unit this is 7, a scale that no case expects, so a fallback used
        // by mistake would show.
        double fallback;
        int code;
        double millimetres;
    } cases[] = {
        {"inches", "1", 7, 1, 25.4},
        {"metres", "6", 7, 6, 1000},
        {"millimetres", "4", 7, 4, 1},
        {"unitless", "0", 304.8, 0, 304.8},
        {"absent", "None", 10, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The unit replaces %1 as Python source, so None is the Python value and makes the script
        // delete the header variable. That differs from a unit of 0, which is written to the file;
        // both must end as code 0 with the fallback scale.
        const QString path = files.ezdxf(QString::fromLatin1(c.name) + ".dxf", QStringLiteral(R"(
doc = ezdxf.new('R2010')
units = %1
if units is None:
    del doc.header['$INSUNITS']
else:
    doc.header['$INSUNITS'] = units
doc.modelspace().add_line((1, 1), (4, 5), dxfattribs={'layer': 'Plan'})
doc.saveas(path)
)").arg(QString::fromLatin1(c.units)));
        const ruvo::CadImportResult result = importFile(path, c.fallback);
        EXPECT_EQ(result.unitsCode, c.code);
        EXPECT_DOUBLE_EQ(result.millimetersPerUnit, c.millimetres);
        // From (1, 1) to (4, 5) is a 3-4-5 triangle, so the length is 5 units. The tolerance grows
        // with the unit, since metres give 5000 where millimetres give 5.
        EXPECT_NEAR(lengthByLayer(result)["Plan"], 5 * c.millimetres, 1e-9 * c.millimetres);
        // The bounds show that positions are scaled about the drawing's origin and not moved: in
        // metres, x starts at 1000 and y ends at 5000.
        EXPECT_NEAR(result.boundsMin.x, c.millimetres, 1e-7 * c.millimetres);
        EXPECT_NEAR(result.boundsMax.y, 5 * c.millimetres, 1e-7 * c.millimetres);
    }
}

TEST(DxfReader, LayerTableGivesVisibilityAndColour)
{
    DxfText dxf;
    dxf.section("TABLES");
    const struct {
        const char* layer;
        // A negative colour switches the layer off, and its absolute value still picks the colour.
        // 6.9 is cut down to 6, magenta; rounded to 7 it would come out as #DEE4EB. Colours 0 and
        // 256 fall back to that same shade, and 0 also hides the layer.
        const char* color;
        // Bit 1 means frozen and hides the layer. Bit 4 means locked, which leaves Red visible.
        const char* flags;
        bool visible;
        const char* shown;
    } layers[] = {
        {"Off", "-5", "0", false, "#6E9BE8"},  {"Frozen", "7", "1", false, "#DEE4EB"},
        {"ByLayer", "256", "0", true, "#DEE4EB"}, {"Red", "1", "4", true, "#E76C6C"},
        {"Magenta", "6.9", "0", true, "#D67BD5"}, {"Zero", "0", "0", false, "#DEE4EB"},
    };
    for (const auto& l : layers)
        dxf.group(0, "LAYER").group(2, l.layer).group(62, l.color).group(70, l.flags);
    dxf.endSection().section("ENTITIES");
    // Each layer needs a line of its own, because the checks below look for a drawn chunk on it as
    // well as a group.
    for (const auto& l : layers)
        dxf.line(QString::fromLatin1(l.layer), 0, 0, 1, 0);
    dxf.line("Unlisted", 0, 0, 1, 0);
    const ruvo::CadImportResult result = importBytes(dxf.endSection().eof());
    // Both maps point into result.entities, so the result has to stay alive and unchanged while
    // they are used.
    QMap<QString, const ruvo::Entity*> groups;
    QMap<QString, const ruvo::Entity*> chunks;
    for (const ruvo::Entity& e : result.entities)
        (e.kind == ruvo::EntityKind::Group ? groups : chunks)[e.layer] = &e;
    for (const auto& l : layers) {
        SCOPED_TRACE(l.layer);
        // This must stop the test before the lookups below: operator[] on a missing key would add
        // a null pointer, which is then dereferenced.
        ASSERT_TRUE(groups.contains(l.layer) && chunks.contains(l.layer));
        EXPECT_EQ(groups[l.layer]->visible, l.visible);
        // Hiding is done on the layer's group alone. The chunk stays visible itself, so showing
        // the group again is enough to bring the lines back.
        EXPECT_TRUE(chunks[l.layer]->visible);
        EXPECT_EQ(chunks[l.layer]->color, QColor(QString::fromLatin1(l.shown)));
    }
    EXPECT_TRUE(groups["Unlisted"]->visible);
    EXPECT_EQ(chunks["Unlisted"]->color, QColor("#DEE4EB"));
}

// The whole file is read up to 64 MiB and refused one byte past it.
TEST(DxfReader, SixtyFourMebibytesAndNotAByteMore)
{
    CadFiles files;
    const QByteArray tail = DxfText().section("ENTITIES").line("A", 0, 0, 1, 0).endSection().eof();
    // The padding is the value of a 999 comment group, which the reader passes over. The 5 bytes
    // subtracted are "999" with its line feed and the line feed after the value.
    QByteArray bytes = "999\n" + QByteArray(ruvo::kDxfByteLimit - 5 - tail.size(), 'x') + "\n" + tail;
    ASSERT_EQ(bytes.size(), ruvo::kDxfByteLimit);
    const QString exact = files.write("exact.dxf", bytes);
    EXPECT_EQ(importFile(exact).edges, 1);
    // Offset 4 is the start of the comment's value, so the text stays valid and the extra byte is
    // the sole reason for refusing it.
    bytes.insert(4, 'x');
    const QString over = files.write("over.txt", bytes);
    EXPECT_EQ(varno_test::errorOf([&] { importFile(over); }), "Cannot read converted DXF (64 MiB limit)");
    // A file that cannot be opened gives the same message as one that is too large.
    EXPECT_EQ(varno_test::errorOf([&] { importFile(files.path("missing.dxf")); }),
              "Cannot read converted DXF (64 MiB limit)");
}
