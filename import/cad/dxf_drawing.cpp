/*
 * Sorts the records of an ASCII DXF into layer table, blocks and entities, and settles how many
 * millimetres a drawing unit is. The stream reader pushes records one at a time into a callback,
 * which tracks the current section and block and files records by them. A list per block and one
 * for the entities cap what is kept. A failure inside the callback is held back until the stream
 * is read and the units are settled, so stream and unit errors are reported first.
 */
#include "import/cad/dxf_drawing.h"

#include "import/cad/dxf_stream.h"

#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ruvo {
namespace {

// Appends records to one list as conversion would walk it: the VERTEX
// records right after a POLYLINE are taken by it and never visited, every
// other record is. Stops keeping records once one would pass the visit limit.
class RecordList {
public:
    explicit RecordList(std::vector<DxfImportRecord>& records) : records_(&records) {}

    void append(DxfImportRecord&& record)
    {
        const bool vertex = record.type == QLatin1String("VERTEX");
        const bool consumed = vertex && inPolyline_;
        // A VERTEX leaves the state alone, so a whole run after one POLYLINE costs one visit; any
        // other type ends the run. POLYLINE, VERTEX, VERTEX, SEQEND makes two visits, and a VERTEX
        // after that SEQEND is a visit of its own.
        inPolyline_ = vertex ? inPolyline_ : record.type == QLatin1String("POLYLINE");
        // Tested before counting, so the 250,001st visited record is still stored and conversion
        // can run into its limit instead of seeing a list that looks complete. Whatever follows is
        // dropped, vertices included.
        if (visited_ > kCadRecordLimit)
            return;
        if (!consumed)
            ++visited_;
        records_->push_back(std::move(record));
    }

private:
    std::vector<DxfImportRecord>* records_;
    std::int32_t visited_ = 0;
    bool inPolyline_ = false;
};

} // namespace

std::optional<double> millimetersPerCadUnit(std::int32_t code)
{
    switch (code) {
    case 1: return 25.4;
    case 2: return 304.8;
    case 3: return 1609344.0;
    case 4: return 1.0;
    case 5: return 10.0;
    case 6: return 1000.0;
    case 7: return 1000000.0;
    case 8: return 2.54e-5;
    case 9: return 0.0254;
    case 10: return 914.4;
    case 11: return 1e-7;
    case 12: return 1e-6;
    case 13: return 0.001;
    case 14: return 100.0;
    case 15: return 10000.0;
    case 16: return 100000.0;
    // The US survey foot, 1200/3937 m or about 304.8006 mm, is distinct from the 304.8 mm of code
    // 2.
    case 21: return 1200000.0 / 3937.0;
    default: return std::nullopt;
    }
}

QColor cadLayerColor(double colorIndex)
{
    static const char* const palette[] = {"#E76C6C", "#E5D876", "#70C990", "#62DDE5", "#6E9BE8", "#D67BD5"};
    const double index = std::trunc(std::fabs(colorIndex));
    if (index >= 1 && index <= 6)
        return QColor(QString::fromLatin1(palette[int(index) - 1]));
    return QColor(QString::fromLatin1(kUnlistedLayerColor));
}

DxfDrawing readDxfDrawing(const QByteArray& bytes, double fallbackMillimetersPerUnit)
{
    if (bytes.startsWith("AutoCAD Binary DXF"))
        throw std::runtime_error("Binary DXF is not supported; save as ASCII DXF or import the DWG");

    DxfDrawing drawing;
    RecordList entities(drawing.entities);
    std::map<QString, RecordList> blockLists;
    QString section;
    QString block;
    bool entitiesSeen = false;
    // The sections pass can only fail once the stream has been read whole:
    // group and EOF errors come first, then the units, then this.
    std::optional<std::runtime_error> sectionError;

    const auto take = [&](DxfImportRecord&& record) {
        if (sectionError)
            return;
        try {
            const QString& type = record.type;
            if (type == QLatin1String("SECTION")) {
                section = record.text(2);
                if (section == QLatin1String("ENTITIES"))
                    entitiesSeen = true;
            } else if (type == QLatin1String("ENDSEC")) {
                section.clear();
                block.clear();
            } else if (section == QLatin1String("TABLES")) {
                if (type == QLatin1String("LAYER")) {
                    const QString name = record.text(2);
                    const double color = record.number(62, 7);
                    const auto flags = static_cast<std::int64_t>(record.number(70, 0));
                    // The sign of the colour carries visibility: -3 hides the layer yet still
                    // gives it the third palette colour. A missing group 62 reads as 7, which is
                    // visible; bit 1 of group 70 (frozen) hides the layer whatever its colour.
                    drawing.layerVisible[name] = color > 0 && (flags & 1) == 0;
                    drawing.layerColor[name] = cadLayerColor(color);
                }
            } else if (section == QLatin1String("BLOCKS")) {
                if (type == QLatin1String("BLOCK")) {
                    block = record.text(2);
                    const Vec3 base = record.point(10);
                    DxfBlock& entry = drawing.blocks[block];
                    entry.base = base;
                    // The list points into a map node, which stays put while further blocks are
                    // added. A repeated block name replaces the base point but appends to the same
                    // records, and try_emplace keeps the running count.
                    blockLists.try_emplace(block, entry.records);
                } else if (type == QLatin1String("ENDBLK")) {
                    block.clear();
                } else if (!block.isEmpty()) {
                    // at() finds a list here: had point(10) thrown after the name was set,
                    // sectionError would have stopped every later record.
                    blockLists.at(block).append(std::move(record));
                }
            } else if (section == QLatin1String("ENTITIES")) {
                entities.append(std::move(record));
            }
        } catch (const std::runtime_error& error) {
            sectionError = error;
        }
    };
    const DxfStream stream = readDxfStream(bytes, take);

    drawing.unitsCode = stream.unitsCode;
    const std::optional<double> unit = millimetersPerCadUnit(stream.unitsCode);
    if (stream.unitsCode != 0 && !unit)
        throw std::runtime_error("Unsupported CAD unit; resave drawing using mm");
    drawing.millimetersPerUnit = stream.unitsCode == 0 ? fallbackMillimetersPerUnit : *unit;
    // The negated test also refuses a NaN fallback, which would slip through a plain "<= 0".
    if (!(drawing.millimetersPerUnit > 0.0) || !std::isfinite(drawing.millimetersPerUnit))
        throw std::runtime_error("Invalid import unit scale");
    if (sectionError)
        throw *sectionError;
    if (!entitiesSeen)
        throw std::runtime_error("Missing DXF ENTITIES section");
    return drawing;
}

} // namespace ruvo
