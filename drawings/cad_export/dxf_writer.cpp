/*
 * Turns a drawing into DXF text and saves it only after the text has been checked and read back.
 * DxfWriter::write prepares the drawing, has serializeDxf produce the bytes, compares the model
 * read from them with the expected one and then stores those same bytes. The section writers share
 * one DxfOutput, which holds the buffer, the handle counter and the handles of the current table
 * and the text style. They must run in file order: the tables hand their block records to the
 * block writer, and the final handle count is patched into the header last.
 */
#include "drawings/cad_export/dxf_writer.h"

#include "drawings/cad_export/cad_conversion.h"
#include "drawings/cad_export/cad_error.h"
#include "drawings/cad_export/dxf_reader.h"
#include "drawings/cad_export/dxf_structure_check.h"
#include "drawings/cad_export/export_report.h"
#include "drawings/cad_export/oda_converter.h"
#include "drawings/cad_export/verified_save.h"
#include "platform/atomic_write.h"

#include <QColor>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>

namespace ruvo {
namespace {

// Fixed handles, like 20 to 26 in writeObjects. All lie below 0x100, where the counter starts, so
// a drawn handle cannot collide with them. They are fixed because tables, blocks and entities
// refer to them before or apart from the place that defines them.
const QByteArray modelSpaceHandle = "1F";
const QByteArray paperSpaceHandle = "1E";
constexpr QByteArrayView handseedPlaceholder = "RUVO_HANDSEED";

double toDegrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

// The measuring angle of a linear dimension, degrees.
double measuringAngle(const DrawingDimension& d)
{
    // A non-finite rotation counts as not set, and then the horizontal flag decides between the x
    // and y directions.
    if (std::isfinite(d.rotation))
        return d.rotation;
    return d.horizontal ? 0.0 : 90.0;
}

// Appends tags to one growing buffer; handles are drawn from a counter.
class DxfOutput {
public:
    QByteArray out;
    // The next free handle. Raising it is the only way handles are drawn, so its final value is
    // above every handle in the file.
    std::uint32_t nextHandle = 0x100;
    // Handle of the table opened last; its records name it as their owner.
    QByteArray currentTable;
    // Empty until writeTables has written the STYLE table; the DIMSTYLE records after it refer to
    // this handle.
    QByteArray textStyle;

    QByteArray drawHandle() { return QByteArray::number(nextHandle++, 16).toUpper(); }

    void tag(int code, QByteArrayView value)
    {
        // A DXF file alternates a line for the code with a line for the value. A line break inside
        // a value would shift every pair after it, so the export stops instead.
        if (value.contains('\n') || value.contains('\r'))
            throwRuntimeError(QStringLiteral("DXF field contains a newline"));
        appendCode(code);
        out.append(value);
        out.append('\n');
    }
    void tag(int code, const QString& value) { tag(code, QByteArrayView(value.toUtf8())); }
    // An exact match for literals, which could otherwise convert to several of the string types.
    // The QByteArray overload below serves the same purpose.
    void tag(int code, const char* value) { tag(code, QByteArrayView(value)); }
    void tag(int code, const QByteArray& value) { tag(code, QByteArrayView(value)); }

    void integer(int code, long long value)
    {
        // The longest long long takes 20 characters with its sign, so to_chars cannot run out of
        // room.
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        tag(code, QByteArrayView(buffer, end - buffer));
    }

    // %.16g, as the value format of every real.
    void real(int code, double value)
    {
        if (!std::isfinite(value))
            throwRuntimeError(QStringLiteral("Non-finite DXF coordinate"));
        // Sixteen significant digits need at most 23 characters, such as -1.234567890123456e-308.
        // They do not restore every double exactly: 0.30000000000000004 is written as 0.3, so a
        // value read back can differ in its last bits.
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16).ptr;
        appendCode(code);
        out.append(buffer, end - buffer);
        out.append('\n');
    }

    // Writes x, y and a zero z under code, code + 10 and code + 20, so 11 gives 11, 21 and 31.
    // Both coordinates are tested first, so a bad y does not leave a lone x in the buffer.
    void point(int code, QPointF p)
    {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            throwRuntimeError(QStringLiteral("Non-finite DXF coordinate"));
        real(code, p.x());
        real(code + 10, p.y());
        tag(code + 20, "0");
    }

    // For places that take plane points without a z: polyline vertices, hatch boundaries and the
    // drawing limits.
    void xy(QPointF p)
    {
        real(10, p.x());
        real(20, p.y());
    }

    // Opens a table and makes it the owner of the records that follow. The entry count comes
    // before the records, so the caller must know it in advance, and the caller also writes the
    // closing ENDTAB.
    void beginTable(const char* name, long long entries)
    {
        currentTable = drawHandle();
        tag(0, "TABLE");
        tag(2, name);
        tag(5, currentTable);
        tag(330, "0");
        tag(100, "AcDbSymbolTable");
        integer(70, entries);
        if (QByteArrayView(name) == "DIMSTYLE") {
            tag(100, "AcDbDimStyleTable");
            integer(71, entries);
        }
    }

    // Writes the common start of a record and leaves it open for the caller's own tags. DIMSTYLE
    // and BLOCK_RECORD do not use it: the first keeps its handle under 105 instead of 5, the
    // second needs handles drawn before its table begins.
    QByteArray tableRecord(const char* type, const char* subclass)
    {
        QByteArray handle = drawHandle();
        tag(0, type);
        tag(5, handle);
        tag(330, currentTable);
        tag(100, "AcDbSymbolTableRecord");
        tag(100, subclass);
        return handle;
    }

    // Writes the part common to all entities and ends with the subclass marker, so the caller goes
    // straight on with the geometry. The owner is the handle of the block record the entity
    // belongs to; only entities of the model space get the tags naming that space.
    void entityHeader(const char* type, const QString& layer, const char* subclass, QByteArrayView owner,
                      const QString& colour)
    {
        const QByteArray handle = drawHandle();
        tag(0, type);
        tag(5, handle);
        tag(330, owner);
        tag(100, "AcDbEntity");
        tag(8, layer);
        if (owner == modelSpaceHandle) {
            tag(67, "0");
            tag(410, "Model");
        }
        // An empty colour writes no tag, which leaves the entity with the colour of its layer.
        // QColor::rgb() carries alpha in its top byte, and the mask removes it: #FF8000 becomes
        // 0xFF8000, written as 16744448.
        if (!colour.isEmpty())
            integer(420, QColor(colour).rgb() & 0xFFFFFF);
        tag(100, subclass);
    }

    void line(QPointF a, QPointF b, const QString& layer, QByteArrayView owner, const QString& colour)
    {
        entityHeader("LINE", layer, "AcDbLine", owner, colour);
        point(10, a);
        point(11, b);
    }

    // The position is the left end of the baseline, since no alignment tags are written, and the
    // rotation is in degrees. The subclass marker appears a second time because TEXT has two parts
    // with the same name; the second one stays empty here.
    void text(QPointF at, double height, double rotation, const QString& value, const QString& layer,
              QByteArrayView owner, const QString& colour)
    {
        entityHeader("TEXT", layer, "AcDbText", owner, colour);
        point(10, at);
        real(40, height);
        real(50, rotation);
        tag(1, value);
        tag(7, "STANDARD");
        tag(100, "AcDbText");
    }

    void curve(const DrawingCurve& c, QByteArrayView owner)
    {
        switch (c.type) {
        case DrawingLine:
            line(c.start, c.end, c.layer, owner, c.color);
            return;
        case DrawingCircle:
        case DrawingArc:
            // An arc is a circle part followed by an AcDbArc part that holds the angles. The
            // drawing keeps them in radians, while DXF wants degrees for arcs.
            entityHeader(c.type == DrawingCircle ? "CIRCLE" : "ARC", c.layer, "AcDbCircle", owner, c.color);
            point(10, c.center);
            real(40, c.radius);
            if (c.type == DrawingArc) {
                tag(100, "AcDbArc");
                real(50, toDegrees(c.startAngle));
                real(51, toDegrees(c.endAngle));
            }
            return;
        case DrawingEllipse:
            entityHeader("ELLIPSE", c.layer, "AcDbEllipse", owner, c.color);
            point(10, c.center);
            // The major axis is a vector from the centre, not a point in the drawing. Unlike those
            // of an arc, the two limits of an ellipse are parameters in radians and go out
            // unconverted.
            point(11, c.majorAxis);
            real(40, c.ratio);
            real(41, c.startAngle);
            real(42, c.endAngle);
            return;
        case DrawingPolyline:
            entityHeader("LWPOLYLINE", c.layer, "AcDbPolyline", owner, c.color);
            // The vertex count has to precede the vertices. Closing is done by the flag, so the
            // first point need not be repeated at the end.
            integer(90, static_cast<long long>(c.points.size()));
            integer(70, c.closed ? 1 : 0);
            for (const QPointF& p : c.points)
                xy(p);
            return;
        // Every type not handled above is written as a spline, so a new curve type needs its own
        // case before this one. An empty weight list makes any_of false and gives a polynomial
        // spline as well.
        default: {
            // Weights all 1 describe a polynomial spline: written as one, readers
            // take it for what it is rather than a rational curve.
            const bool rational
                = std::any_of(c.weights.begin(), c.weights.end(), [](double w) { return w != 1.0; });
            entityHeader("SPLINE", c.layer, "AcDbSpline", owner, c.color);
            // 8 marks the curve as planar, and 12 adds the bit 4 for rational. The weights are
            // written only with that bit set, and then there must be one for each control point.
            integer(70, rational ? 12 : 8);
            integer(71, c.degree);
            // The counts tell a reader how many of the repeated tags below belong together. They
            // must fit the degree: a cubic with 4 control points has 4 + 3 + 1 = 8 knots. No fit
            // points are written, hence the 0 under 74.
            integer(72, static_cast<long long>(c.knots.size()));
            integer(73, static_cast<long long>(c.points.size()));
            integer(74, 0);
            for (double k : c.knots)
                real(40, k);
            if (rational)
                for (double w : c.weights)
                    real(41, w);
            for (const QPointF& p : c.points)
                point(10, p);
            return;
        }
        }
    }

    // Writes a solid fill. The elevation point and the extrusion direction (0, 0, 1) place it in
    // the drawing plane, and the boundary count must precede the boundaries.
    void hatch(const DrawingHatch& h, QByteArrayView owner)
    {
        entityHeader("HATCH", h.layer, "AcDbHatch", owner, h.color);
        point(10, QPointF(0.0, 0.0));
        tag(210, "0");
        tag(220, "0");
        tag(230, "1");
        tag(2, "SOLID");
        integer(70, 1);
        integer(71, 0);
        integer(91, h.boundaries.size());
        bool first = true;
        for (const std::vector<QPointF>& boundary : h.boundaries) {
            // 2 says the boundary is a polyline, and 1 is added for the outermost one. The first
            // boundary in the list therefore has to be the outer outline, with the others
            // following it.
            integer(92, first ? 3 : 2);
            first = false;
            // No bulges, so each vertex is just an x and y, and the loop is closed without
            // repeating its first point. The 0 under 97 after the vertices says that no source
            // entities are linked.
            integer(72, 0);
            integer(73, 1);
            integer(93, static_cast<long long>(boundary.size()));
            for (const QPointF& p : boundary)
                xy(p);
            integer(97, 0);
        }
        // Style 0 fills by alternating areas, so a boundary inside the outer one becomes a hole.
        integer(75, 0);
        integer(76, 1);
        integer(98, 0);
    }

    // Opens a dictionary under one of the fixed handles. The caller appends its entries as pairs
    // of a name (3) and a handle (350); with none appended the dictionary is simply empty.
    void dictionary(const char* handle, const char* owner)
    {
        tag(0, "DICTIONARY");
        tag(5, handle);
        tag(330, owner);
        tag(100, "AcDbDictionary");
        integer(281, 1);
    }

private:
    void appendCode(int code)
    {
        char buffer[12];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, code).ptr;
        out.append(buffer, end - buffer);
        out.append('\n');
    }
};

// The area the file opens on: the geometry with a margin, the notes and the
// dimension texts and strokes.
QRectF drawingArea(const DrawingDocument& d, const CadModel& expected)
{
    const double scale = d.view.scale;
    // The margin grows with the scale but never drops below 20 units: scale 1 gives 20, scale 10
    // gives 50.
    const double m = std::max(5.0 * scale, 20.0);
    QRectF area = expected.drawingBounds.adjusted(-m, -m, m, m);
    for (const DrawingNote& note : d.view.notes)
        area = area.united(QRectF(QPointF(note.x - m, note.y - m),
                                  QSizeF(std::max(double(note.text.size()) * scale, m), 2.0 * m)));
    for (const DrawingDimension& dim : d.dimensions) {
        const QLineF line = dim.dimensionLine();
        const QPointF text = line.center() + dim.textOffset - QPointF(m, m);
        area = area.united(QRectF(text, QSizeF(std::max(dim.textHeight * 20.0, m), 2.0 * m)));
        // Strokes may run in any direction, so the corners are sorted before the union. A
        // horizontal or vertical stroke has no area but still extends the rectangle.
        for (const QLineF& stroke : dim.strokes())
            area = area.united(QRectF(stroke.p1(), stroke.p2()).normalized());
    }
    return area;
}

// Ties a block name to the handle of its table record. That handle is also the owner of everything
// written inside the block.
struct BlockRecord {
    QString name;
    QByteArray handle;
};

void writeHeader(DxfOutput& o, const DrawingDocument& d, const QRectF& area)
{
    const double scale = d.view.scale;
    // $DIMTXT is multiplied by $DIMSCALE when shown, so the height is divided by the scale here:
    // 17.5 at scale 5 becomes 3.5. A scale of 0 would give a non-finite value, which real()
    // refuses.
    const double textHeight = d.dimensions.empty() ? 2.5 : d.dimensions.front().textHeight / scale;
    o.tag(0, "SECTION");
    o.tag(2, "HEADER");
    o.tag(9, "$ACADVER");
    // AC1027 stands for the AutoCAD 2013 format. Its text is UTF-8, which is what the QString
    // overload of tag() produces, whatever code page is named further down.
    o.tag(1, "AC1027");
    o.tag(9, "$HANDSEED");
    // The hand seed must be higher than any handle in use, and that is known only when all
    // sections are written. serializeDxf replaces this word at the end.
    o.tag(5, handseedPlaceholder);
    // Millimetres, metric defaults and decimal lengths with three places.
    const std::pair<const char*, int> flags[] = {{"$INSUNITS", 4}, {"$MEASUREMENT", 1}, {"$LUNITS", 2}, {"$LUPREC", 3}};
    for (const auto& [name, value] : flags) {
        o.tag(9, name);
        o.integer(70, value);
    }
    o.tag(9, "$DIMSTYLE");
    o.tag(2, "STANDARD");
    // A $DIMTSZ above 0 selects oblique ticks instead of arrowheads. The 0.35 recurs in the
    // dimension styles and in the strokes of writeDimensionGraphics; the three have to agree, or a
    // dimension changes its look when a program redraws it.
    const std::pair<const char*, double> reals[] = {{"$DIMSCALE", scale}, {"$DIMTXT", textHeight}, {"$DIMASZ", 0.5},
                                                    {"$DIMTSZ", 0.35},    {"$DIMLFAC", 1.0},       {"$DIMEXO", 0.0},
                                                    {"$DIMEXE", 0.0}};
    for (const auto& [name, value] : reals) {
        o.tag(9, name);
        o.real(40, value);
    }
    // Three decimals with trailing zeros dropped, so 12.500 is shown as 12.5.
    o.tag(9, "$DIMDEC");
    o.integer(70, 3);
    o.tag(9, "$DIMZIN");
    o.integer(70, 8);
    o.tag(9, "$DWGCODEPAGE");
    o.tag(3, "ANSI_1252");
    o.tag(9, "$EXTMIN");
    // The top of a QRectF is its smaller y, so left and top form the lower left corner in DXF,
    // where y grows upwards.
    o.point(10, QPointF(area.left(), area.top()));
    o.tag(9, "$EXTMAX");
    o.point(10, QPointF(area.right(), area.bottom()));
    o.tag(9, "$LIMMIN");
    o.xy(QPointF(area.left(), area.top()));
    o.tag(9, "$LIMMAX");
    o.xy(QPointF(area.right(), area.bottom()));
    o.tag(9, "$TILEMODE");
    o.integer(70, 1);
    o.tag(0, "ENDSEC");
}

void writeClasses(DxfOutput& o)
{
    o.tag(0, "SECTION");
    o.tag(2, "CLASSES");
    // The last number is how many such objects the file holds: two layouts, one dictionary with a
    // default and one placeholder. Adding or removing any of them in writeObjects means changing
    // it here.
    const std::tuple<const char*, const char*, int> classes[] = {{"LAYOUT", "AcDbLayout", 2},
                                                                 {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", 1},
                                                                 {"ACDBPLACEHOLDER", "AcDbPlaceHolder", 1}};
    for (const auto& [record, name, instances] : classes) {
        o.tag(0, "CLASS");
        o.tag(1, record);
        o.tag(2, name);
        o.tag(3, "ObjectDBX Classes");
        o.integer(90, 0);
        o.integer(91, instances);
        o.integer(280, 0);
        o.integer(281, 0);
    }
    o.tag(0, "ENDSEC");
}

// Layer name to hidden, later elements overriding earlier ones.
std::map<QString, bool> layerTable(const DrawingDocument& d)
{
    // These layers are written even for an empty drawing: block starts and ends lie on 0,
    // dimensions and notes on the other two.
    std::map<QString, bool> layers{{QStringLiteral("0"), false},
                                   {QStringLiteral("DIMENSIONS"), false},
                                   {QStringLiteral("ANNOTATIONS"), false}};
    for (const DrawingCurve& c : d.curves)
        layers[c.layer] = c.hidden;
    for (const DrawingBlock& b : d.blocks) {
        for (const DrawingCurve& c : b.curves)
            layers[c.layer] = c.hidden;
    }
    // Hatches and inserts come after all curves and reset the flag. A layer holding both a hidden
    // curve and a hatch therefore ends up as not hidden. For curves alone, the last one on the
    // layer decides.
    for (const DrawingBlock& b : d.blocks) {
        for (const DrawingHatch& h : b.hatches)
            layers[h.layer] = false;
    }
    for (const DrawingHatch& h : d.hatches)
        layers[h.layer] = false;
    for (const DrawingInsert& i : d.inserts)
        layers[i.layer] = false;
    return layers;
}

// Writes all tables and returns the block records, because their handles are needed again as
// owners in the BLOCKS section. STYLE has to stay ahead of DIMSTYLE, which refers to its handle.
std::vector<BlockRecord> writeTables(DxfOutput& o, const DrawingDocument& d, const QRectF& area)
{
    const double scale = d.view.scale;
    o.tag(0, "SECTION");
    o.tag(2, "TABLES");

    o.beginTable("VPORT", 1);
    o.tableRecord("VPORT", "AcDbViewportTableRecord");
    o.tag(2, "*ACTIVE");
    o.integer(70, 0);
    o.real(10, 0);
    o.real(20, 0);
    o.real(11, 1);
    o.real(21, 1);
    o.real(12, area.center().x());
    o.real(22, area.center().y());
    o.real(16, 0);
    o.real(26, 0);
    o.real(36, 1);
    o.point(17, QPointF(0.0, 0.0));
    // View height that fits the whole area into a window of aspect 1.5 with a tenth to spare. For
    // an area of 600 by 300 the width decides: 600 / 1.5 = 400, so the height is 440 and the
    // visible width 660.
    o.real(40, 1.1 * std::max(area.width() / 1.5, area.height()));
    o.real(41, 1.5);
    o.real(42, 50);
    o.integer(71, 0);
    o.integer(72, 100);
    o.tag(0, "ENDTAB");

    o.beginTable("LTYPE", 4);
    for (const char* name : {"BYBLOCK", "BYLAYER", "CONTINUOUS"}) {
        o.tableRecord("LTYPE", "AcDbLinetypeTableRecord");
        o.tag(2, name);
        o.integer(70, 0);
        o.tag(3, QByteArrayView(name) == "CONTINUOUS" ? "Solid line" : "");
        o.integer(72, 65);
        o.integer(73, 0);
        o.real(40, 0);
    }
    o.tableRecord("LTYPE", "AcDbLinetypeTableRecord");
    o.tag(2, "HIDDEN");
    o.integer(70, 0);
    o.tag(3, "Hidden edges");
    o.integer(72, 65);
    o.integer(73, 2);
    // The pattern length is the sum of its parts without their signs: a dash of 8 and a gap of 4,
    // the gap being negative. The 2 above is the number of parts.
    o.real(40, 12);
    o.real(49, 8);
    o.integer(74, 0);
    o.real(49, -4);
    o.integer(74, 0);
    o.tag(0, "ENDTAB");

    const std::map<QString, bool> layers = layerTable(d);
    o.beginTable("LAYER", static_cast<long long>(layers.size()));
    // The map is sorted by name, so the same drawing gives the layers in the same order each time.
    for (const auto& [name, hidden] : layers) {
        o.tableRecord("LAYER", "AcDbLayerTableRecord");
        o.tag(2, name);
        o.integer(70, 0);
        // Colour 8 is grey and 7 is black or white depending on the background. SECTION_HATCH gets
        // only the grey; its line type and weight still follow the hidden flag.
        o.integer(62, hidden || name == QLatin1String("SECTION_HATCH") ? 8 : 7);
        o.tag(6, hidden ? "HIDDEN" : "CONTINUOUS");
        // Line weights are in hundredths of a millimetre, so 0.13 or 0.25 mm.
        o.integer(370, hidden ? 13 : 25);
        // The plot style placeholder that writeObjects creates under the fixed handle 24.
        o.tag(390, "24");
    }
    o.tag(0, "ENDTAB");

    o.beginTable("STYLE", 1);
    o.textStyle = o.tableRecord("STYLE", "AcDbTextStyleTableRecord");
    o.tag(2, "STANDARD");
    o.integer(70, 0);
    // Height 0 leaves the style without a fixed size, so each text sets its own.
    o.real(40, 0);
    o.real(41, 1);
    o.real(50, 0);
    o.integer(71, 0);
    o.real(42, 2.5);
    o.tag(3, "arial.ttf");
    o.tag(4, "");
    o.tag(0, "ENDTAB");

    o.beginTable("VIEW", 0);
    o.tag(0, "ENDTAB");
    o.beginTable("UCS", 0);
    o.tag(0, "ENDTAB");

    o.beginTable("APPID", 1);
    o.tableRecord("APPID", "AcDbRegAppTableRecord");
    o.tag(2, "ACAD");
    o.integer(70, 0);
    o.tag(0, "ENDTAB");

    const std::size_t n = d.dimensions.size();
    o.beginTable("DIMSTYLE", static_cast<long long>(n + 1));
    const double standardText = n == 0 ? 2.5 : d.dimensions.front().textHeight / scale;
    // Record 0 is the general style and record i belongs to dimension i - 1, so each dimension can
    // have its own text height. The dimension at index 1 uses RUVO_DIM_2, the name writeEntities
    // builds again from its index.
    for (std::size_t i = 0; i <= n; ++i) {
        o.tag(0, "DIMSTYLE");
        o.tag(105, o.drawHandle());
        o.tag(330, o.currentTable);
        o.tag(100, "AcDbSymbolTableRecord");
        o.tag(100, "AcDbDimStyleTableRecord");
        o.tag(2, i == 0 ? QStringLiteral("STANDARD") : QStringLiteral("RUVO_DIM_%1").arg(i));
        o.integer(70, 0);
        o.real(40, scale);
        o.real(41, 0.5);
        o.real(140, i == 0 ? standardText : d.dimensions[i - 1].textHeight / scale);
        o.integer(271, 3);
        o.integer(78, 8);
        o.integer(144, 1);
        o.real(142, 0.35);
        o.tag(340, o.textStyle);
    }
    o.tag(0, "ENDTAB");

    // The order is a contract with writeBlocks, which finds the content by position: model space,
    // paper space, one block per dimension, then the drawing's own blocks. Handles are drawn here,
    // before the table opens, because its header needs the number of records.
    std::vector<BlockRecord> records{{QStringLiteral("*Model_Space"), modelSpaceHandle},
                                     {QStringLiteral("*Paper_Space"), paperSpaceHandle}};
    for (std::size_t i = 1; i <= n; ++i)
        records.push_back({QStringLiteral("*D%1").arg(i), o.drawHandle()});
    for (const DrawingBlock& b : d.blocks)
        records.push_back({b.name, o.drawHandle()});
    o.beginTable("BLOCK_RECORD", static_cast<long long>(records.size()));
    for (const BlockRecord& r : records) {
        o.tag(0, "BLOCK_RECORD");
        o.tag(5, r.handle);
        o.tag(330, o.currentTable);
        o.tag(100, "AcDbSymbolTableRecord");
        o.tag(100, "AcDbBlockTableRecord");
        o.tag(2, r.name);
        // The two spaces point to their LAYOUT objects, which point back with their last tag.
        // Other blocks have no layout.
        if (r.handle == modelSpaceHandle)
            o.tag(340, "25");
        else if (r.handle == paperSpaceHandle)
            o.tag(340, "26");
        // Insertion units in millimetres, the same as $INSUNITS. The next two tags allow the block
        // to be exploded and scaled freely.
        o.integer(70, 4);
        o.integer(280, 1);
        o.integer(281, 0);
    }
    o.tag(0, "ENDTAB");
    o.tag(0, "ENDSEC");
    return records;
}

// Draws the ready-made picture of a dimension into its own block, so that a program can show it
// without working out the strokes itself. Only the text takes the dimension's colour; the lines
// keep that of their layer.
void writeDimensionGraphics(DxfOutput& o, const DrawingDimension& d, double scale, QByteArrayView owner)
{
    const QString layer = QStringLiteral("DIMENSIONS");
    for (const QLineF& stroke : d.strokes())
        o.line(stroke.p1(), stroke.p2(), layer, owner, QString());
    const QLineF line = d.dimensionLine();
    const double t = 0.35 * scale;
    // A tick is a 45 degree stroke centred on each end of the dimension line. At scale 10, t is
    // 3.5, so an end at (100, 50) gets a tick from (96.5, 46.5) to (103.5, 53.5).
    for (const QPointF& e : {line.p1(), line.p2()})
        o.line(e - QPointF(t, t), e + QPointF(t, t), layer, owner, QString());
    // Only linear dimensions turn their text along the measuring direction; for the others it
    // stays level.
    o.text(d.textPosition(), d.textHeight, d.kind == DimensionLinear ? measuringAngle(d) : 0.0, d.label(), layer,
           owner, d.color);
}

void writeBlocks(DxfOutput& o, const DrawingDocument& d, const std::vector<BlockRecord>& records)
{
    o.tag(0, "SECTION");
    o.tag(2, "BLOCKS");
    const std::size_t n = d.dimensions.size();
    for (std::size_t r = 0; r < records.size(); ++r) {
        const BlockRecord& record = records[r];
        // With three dimensions, records 2 to 4 are their blocks and record 5 is d.blocks[0].
        // Records 0 and 1 are the two spaces and stay empty here, because the content of the model
        // space goes into the ENTITIES section.
        const bool dimension = r >= 2 && r < 2 + n;
        o.entityHeader("BLOCK", QStringLiteral("0"), "AcDbBlockBegin", record.handle, QString());
        o.tag(2, record.name);
        // 1 marks an anonymous block, which fits the generated names beginning with *D.
        o.integer(70, dimension ? 1 : 0);
        o.point(10, QPointF(0.0, 0.0));
        o.tag(3, record.name);
        o.tag(1, "");
        if (dimension) {
            writeDimensionGraphics(o, d.dimensions[r - 2], d.view.scale, record.handle);
        } else if (r >= 2 + n) {
            const DrawingBlock& block = d.blocks[r - 2 - n];
            for (const DrawingCurve& c : block.curves)
                o.curve(c, record.handle);
            for (const DrawingHatch& h : block.hatches)
                o.hatch(h, record.handle);
        }
        o.entityHeader("ENDBLK", QStringLiteral("0"), "AcDbBlockEnd", record.handle, QString());
    }
    o.tag(0, "ENDSEC");
}

// Writes the content of the model space. Inserts and dimensions refer to blocks by name only, so
// the names must match those in the block records exactly.
void writeEntities(DxfOutput& o, const DrawingDocument& d)
{
    o.tag(0, "SECTION");
    o.tag(2, "ENTITIES");
    for (const DrawingInsert& i : d.inserts) {
        o.entityHeader("INSERT", i.layer, "AcDbBlockReference", modelSpaceHandle, QString());
        o.tag(2, i.blockName);
        o.point(10, i.position);
        // The same factor for x, y and z keeps the block's proportions.
        o.real(41, i.scale);
        o.real(42, i.scale);
        o.real(43, i.scale);
        o.real(50, i.rotation);
    }
    for (const DrawingHatch& h : d.hatches)
        o.hatch(h, modelSpaceHandle);
    for (const DrawingCurve& c : d.curves)
        o.curve(c, modelSpaceHandle);
    for (std::size_t i = 0; i < d.dimensions.size(); ++i) {
        const DrawingDimension& dim = d.dimensions[i];
        const QLineF line = dim.dimensionLine();
        const bool round = dim.kind == DimensionDiameter || dim.kind == DimensionRadius;
        // Code 10 means something different for each kind: one end of the measured line for radius
        // and diameter, a point on the arc for angles, and a point on the dimension line for the
        // rest.
        const QPointF p = round ? line.p1() : dim.kind == DimensionAngle ? dim.arcPoint : line.p2();
        o.entityHeader("DIMENSION", QStringLiteral("DIMENSIONS"), "AcDbDimension", modelSpaceHandle, dim.color);
        // The block holding this dimension's picture, numbered from 1 as in writeTables.
        o.tag(2, QStringLiteral("*D%1").arg(i + 1));
        o.point(10, p);
        o.point(11, dim.textPosition());
        // The enum value goes into the file as the DXF dimension type, so renumbering the enum
        // would change the output. 32 is added because the block is used by this dimension alone.
        o.integer(70, dim.kind + 32);
        const double value = dim.measuredValue();
        // Measured angles are in degrees here but in radians in DXF, so 90 is written as
        // 1.5707963.
        o.real(42, dim.kind == DimensionAngle ? value * std::numbers::pi / 180.0 : value);
        o.tag(3, QStringLiteral("RUVO_DIM_%1").arg(i + 1));
        if (dim.kind == DimensionAngle) {
            o.tag(100, "AcDb3PointAngularDimension");
            // 13 and 14 lie on the two legs and 15 is the vertex, so p1 is the corner of the
            // angle.
            o.point(13, dim.p2);
            o.point(14, dim.p3);
            o.point(15, dim.p1);
        } else if (round) {
            o.tag(100, dim.kind == DimensionDiameter ? "AcDbDiametricDimension" : "AcDbRadialDimension");
            o.point(15, line.p2());
            o.real(40, 0);
        } else {
            // All remaining kinds are written as rotated dimensions. These consist of an aligned
            // part with the two measured points and the angle, followed by a marker with no tags
            // of its own.
            o.tag(100, "AcDbAlignedDimension");
            o.point(13, dim.p1);
            o.point(14, dim.p2);
            o.real(50, measuringAngle(dim));
            o.tag(100, "AcDbRotatedDimension");
        }
    }
    for (const DrawingNote& note : d.view.notes)
        o.text(QPointF(note.x, note.y), 0.7 * d.view.scale, 0.0, note.text, QStringLiteral("ANNOTATIONS"),
               modelSpaceHandle, QString());
    o.tag(0, "ENDSEC");
}

// Writes the dictionaries, the plot style and the two layouts, all under fixed handles that layers
// and block records already refer to. The section is left open; serializeDxf closes it.
void writeObjects(DxfOutput& o, const QRectF& area)
{
    o.tag(0, "SECTION");
    o.tag(2, "OBJECTS");
    // The root dictionary must be the first object, and its owner 0 means that it has none. The
    // handles listed in it are those of the three dictionaries that follow.
    o.dictionary("20", "0");
    o.tag(3, "ACAD_GROUP");
    o.tag(350, "21");
    o.tag(3, "ACAD_LAYOUT");
    o.tag(350, "22");
    o.tag(3, "ACAD_PLOTSTYLENAME");
    o.tag(350, "23");
    o.dictionary("21", "20");
    o.dictionary("22", "20");
    o.tag(3, "Model");
    o.tag(350, "25");
    o.tag(3, "Layout1");
    o.tag(350, "26");
    o.tag(0, "ACDBDICTIONARYWDFLT");
    o.tag(5, "23");
    o.tag(330, "20");
    o.tag(100, "AcDbDictionary");
    o.integer(281, 1);
    o.tag(3, "Normal");
    o.tag(350, "24");
    o.tag(100, "AcDbDictionaryWithDefault");
    // The default entry is the same placeholder as the one named Normal, so an unknown plot style
    // name also leads to it.
    o.tag(340, "24");
    o.tag(0, "ACDBPLACEHOLDER");
    o.tag(5, "24");
    o.tag(330, "23");
    // Both layouts have the same tags in the same order. Codes such as 70 and 76 occur twice in
    // each: before the AcDbLayout marker they belong to the plot settings, after it to the layout,
    // so tags must not move across that marker.
    for (const bool model : {true, false}) {
        o.tag(0, "LAYOUT");
        o.tag(5, model ? "25" : "26");
        o.tag(330, "22");
        o.tag(100, "AcDbPlotSettings");
        o.tag(1, "");
        o.tag(4, "A3");
        o.tag(6, "");
        for (int code : {40, 41, 42, 43, 46, 47, 48, 49, 140, 141})
            o.real(code, 0);
        // A3 paper lying on its side, in millimetres.
        o.real(44, 420);
        o.real(45, 297);
        o.real(142, 1);
        o.real(143, 1);
        // 1024 marks the plot settings as those of the model space.
        o.integer(70, model ? 1024 : 0);
        o.integer(72, 1);
        o.integer(73, 0);
        o.integer(74, 5);
        o.tag(7, "");
        o.integer(75, 16);
        o.integer(76, 0);
        o.integer(77, 2);
        o.integer(78, 300);
        o.real(147, 1);
        o.real(148, 0);
        o.real(149, 0);
        o.tag(100, "AcDbLayout");
        o.tag(1, model ? "Model" : "Layout1");
        o.integer(70, 1);
        // The tab order, with the model tab first.
        o.integer(71, model ? 0 : 1);
        o.real(10, area.left());
        o.real(20, area.top());
        o.real(11, area.right());
        o.real(21, area.bottom());
        o.point(12, QPointF(0.0, 0.0));
        o.point(14, QPointF(area.left(), area.top()));
        o.point(15, QPointF(area.right(), area.bottom()));
        o.real(146, 0);
        o.point(13, QPointF(0.0, 0.0));
        o.point(16, QPointF(1.0, 0.0));
        o.point(17, QPointF(0.0, 1.0));
        o.integer(76, 1);
        // The first 330 of the object names the dictionary that owns it; this one names the block
        // record whose content the layout shows.
        o.tag(330, model ? modelSpaceHandle : paperSpaceHandle);
    }
}

} // namespace

QString dxfFormatLabel()
{
    return QStringLiteral("DXF AC1027 / AutoCAD 2013 UTF-8");
}

QByteArray serializeDxf(const DrawingDocument& d, const CadModel& expected)
{
    const QRectF area = drawingArea(d, expected);
    DxfOutput o;
    // A rough size that avoids repeated growth of the buffer, not a limit. 100 curves and 10
    // dimensions reserve 16384 + 240 * 140 = 49984 bytes.
    o.out.reserve(static_cast<qsizetype>(16384 + 240 * (d.curves.size() + 4 * d.dimensions.size())));
    writeHeader(o, d, area);
    writeClasses(o);
    const std::vector<BlockRecord> records = writeTables(o, d, area);
    writeBlocks(o, d, records);
    writeEntities(o, d);
    writeObjects(o, area);
    o.tag(0, "ENDSEC");
    o.tag(0, "EOF");
    // The first match is the one in the header, since nothing from the drawing is written before
    // it. A note containing the same word is left alone. The counter now stands at the first
    // unused handle.
    const qsizetype at = o.out.indexOf(handseedPlaceholder);
    o.out.replace(at, handseedPlaceholder.size(), QByteArray::number(o.nextHandle, 16).toUpper());
    return std::move(o.out);
}

ExportReport DxfWriter::write(const QString& path, const DrawingDocument& drawing)
{
    const DrawingDocument prepared = prepareCadDocument(drawing);
    ExportLog log = beginExportReport(path, dxfFormatLabel(), prepared);
    return recordingFailures(log, [&] {
        // Tested inside the callback, so a wrong file name goes through recordingFailures like any
        // later failure.
        if (!path.endsWith(QStringLiteral(".dxf"), Qt::CaseInsensitive))
            throwRuntimeError(QStringLiteral("DXF writer requires a .dxf filename; DWG is not available"));
        // The expected model comes from the same prepared drawing as the bytes, not from the
        // drawing passed in, so that changes made while preparing do not show up as differences.
        CadModel expected = buildCadModel(prepared);
        expected.validate();
        const QByteArray bytes = serializeDxf(prepared, expected);
        // The structure check, the read-back and the comparison all come before saveVerifiedDxf.
        // An exception from any of them leaves this callback before the save.
        checkDxfStructure(bytes);
        CadModel actual = readDxfModel(bytes);
        expected.compareReadBack(actual);

        if (!converterPath.isEmpty()) {
            // The directory and its content are removed when this block is left, also through an
            // exception.
            QTemporaryDir workspace;
            if (!workspace.isValid() || !QDir(workspace.path()).mkpath(QStringLiteral("input"))
                || !QDir(workspace.path()).mkpath(QStringLiteral("decoded")))
                throwRuntimeError(QStringLiteral("Cannot create DXF verification workspace"));
            const QString input = workspace.filePath(QStringLiteral("input"));
            if (QString error; !writeFileAtomically(input + QStringLiteral("/drawing.dxf"), bytes, error))
                throwRuntimeError(QStringLiteral("Cannot stage DXF verification: ") + error);
            throwDwgPaused(converterPath, {input, workspace.filePath(QStringLiteral("decoded")),
                                           QStringLiteral("ACAD2013"), QStringLiteral("DXF"), QStringLiteral("0"),
                                           QStringLiteral("0"), QStringLiteral("*.dxf")});
        }

        saveVerifiedDxf(path, bytes);
        // The file on disk holds exactly these bytes, so their read-back is the file's.
        CadModel final = std::move(actual);
        final.independentReader.clear();
        // Warnings and entity counts are taken from the expected model, not from the one read
        // back.
        final.warnings = expected.warnings;
        final.sourceGeometryCount = expected.sourceGeometryCount;
        final.projectedEntityCount = expected.projectedEntityCount;
        final = verificationSummary(log, std::move(final));

        ExportReport report;
        // The counts are those of the prepared drawing, which is what the file contains.
        report.curveCount = static_cast<std::int32_t>(prepared.curves.size());
        report.dimensionCount = static_cast<std::int32_t>(prepared.dimensions.size());
        report.textCount = static_cast<std::int32_t>(prepared.view.notes.size());
        report.byteSize = bytes.size();
        report.verification = std::move(final);
        return report;
    });
}

} // namespace ruvo
