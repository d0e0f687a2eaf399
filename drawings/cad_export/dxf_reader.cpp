/*
 * Turns DXF bytes into a CAD model in two stages. The bytes are first split into tags and records;
 * one loop over the records then follows the sections, storing layers, block contents and
 * model-space entities. Entities are read only after that loop, because they need the complete
 * layers and blocks. Block references make the entity functions call each other, with the
 * placement and layer passed down and a shared budget that limits the total work. Faults are
 * thrown, while hidden or unsupported content is noted in the model.
 */
#include "drawings/cad_export/dxf_reader.h"

#include "drawings/cad_export/cad_error.h"
#include "drawings/cad_export/cad_names.h"
#include "drawings/cad_export/dxf_values.h"
#include "model/records/drawing_document.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {
namespace {

[[noreturn]] void fail(const char* message)
{
    throwRuntimeError(QString::fromUtf8(message));
}

double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// The callers pass results of DxfRecord::number, which are finite; a NaN would pass both range
// tests and reach the cast.
std::int32_t integer(double value)
{
    // Truncated toward zero; values beyond 32 bits saturate instead of being undefined.
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

// The records hold spans into tags, and the tags hold views of their text. The tag list must not
// grow once records exist, and this object and the input bytes must outlive every record taken
// from it.
struct Parsed {
    DxfValueStore store;
    std::vector<DxfTag> tags;
    std::vector<DxfRecord> records;
};

void parse(const QByteArray& bytes, Parsed& out)
{
    DxfLines lines(bytes, out.store);
    // Lines come in pairs of group code and value, so an odd count means that a value is missing.
    if (lines.count() < 4 || lines.count() % 2 != 0)
        fail("Truncated CAD tag stream");

    // Types first, then spans into the finished tag list.
    std::vector<std::pair<QByteArrayView, std::size_t>> opened;
    out.tags.reserve(std::size_t(lines.count() / 2));
    for (qsizetype i = 0; i < lines.count(); i += 2) {
        const std::optional<std::int32_t> code = dxfInteger(out.store.trimmed(lines.next()));
        if (!code)
            fail("Invalid CAD group code");
        const QByteArrayView value = out.store.trimmed(lines.next());
        // Group-0 tags open a record and are not stored as tags; the record remembers where its
        // own tags begin. For 0/SECTION, 2/HEADER, 0/ENDSEC, 0/EOF the starts are 0, 1 and 1, so
        // SECTION gets one tag and the other two get empty spans.
        if (*code == 0)
            opened.emplace_back(value, out.tags.size());
        else if (opened.empty())
            fail("Missing CAD section");
        else
            out.tags.push_back({*code, value});
    }
    out.records.reserve(opened.size());
    for (std::size_t i = 0; i < opened.size(); ++i) {
        const std::size_t end = i + 1 < opened.size() ? opened[i + 1].second : out.tags.size();
        out.records.push_back(
            {opened[i].first, std::span<const DxfTag>(out.tags.data() + opened[i].second, end - opened[i].second)});
    }
    if (out.records.empty() || out.records.back().type != "EOF")
        fail("CAD file has no EOF");
}

// State shared by all levels of block expansion. The model and blocks must be filled from the
// tables and block sections before the first entity is read.
struct Reader {
    CadModel model;
    QMap<QString, std::vector<DxfRecord>> blocks;
    // Records that block references may still expand to. Nested references
    // multiply: a few kilobytes could otherwise keep the reader busy for hours.
    std::int64_t expansionBudget = 0;
    // Counts per type of the top-level entities, added to the model at the end.
    std::vector<std::pair<QByteArrayView, std::int32_t>> typeCounts;
    // The layer of the entity read last: most entities share their neighbour's.
    struct {
        std::optional<QByteArrayView> bytes;
        QString override;
        QString name;
        bool visible = false;
        // Needed for the first entity: without a layer tag and override it would equal the empty
        // cache and get an empty layer name.
        bool known = false;
    } lastLayer;
};

// The layer an entity is drawn on, and whether it is visible; an unknown
// layer is refused.
std::pair<QString, bool> entityLayer(Reader& reader, const DxfRecord& r, const QString& layerOverride)
{
    auto& last = reader.lastLayer;
    // The raw bytes are compared, so a repeated layer needs neither decoding nor a map lookup. The
    // override is part of the key because it can change what layer "0" means.
    const std::optional<QByteArrayView> bytes = r.find(8);
    if (last.known && last.bytes == bytes && last.override == layerOverride)
        return {last.name, last.visible};
    QString layer = bytes ? dxfText(*bytes) : QStringLiteral("0");
    // Layer "0" inside a block stands for the layer of the reference that placed it; other layers
    // keep their own name.
    if (layer == QLatin1String("0") && !layerOverride.isEmpty())
        layer = layerOverride;
    const auto visible = reader.model.layerVisibility.constFind(layer);
    if (visible == reader.model.layerVisibility.cend())
        throwRuntimeError(QStringLiteral("Undefined CAD layer: ") + layer);
    last = {bytes, layerOverride, layer, *visible, true};
    return {layer, *visible};
}

// Counts by raw bytes in a short list; the type names are decoded once per distinct type, at the
// end of readDxfModel.
void countType(Reader& reader, QByteArrayView type)
{
    for (auto& [name, count] : reader.typeCounts) {
        if (name == type) {
            ++count;
            return;
        }
    }
    reader.typeCounts.emplace_back(type, 1);
}

// Declared ahead because it and readEntity call each other when a block reference is expanded.
void readEntities(Reader& reader, std::span<const DxfRecord> records, QPointF origin, double scale, double rotation,
                  const QString& layerOverride, int depth);

// Curves of the read-back: the fields the geometry accounting reads.
bool readCurve(const DxfRecord& r, DrawingCurve& curve)
{
    // Read before the type is known, so a malformed coordinate here throws even for an entity that
    // is not a curve.
    curve.start = r.point(10);
    curve.end = r.point(11);
    curve.center = curve.start;
    if (r.type == "LINE") {
        curve.type = DrawingLine;
    } else if (r.type == "CIRCLE" || r.type == "ARC") {
        curve.type = r.type == "CIRCLE" ? DrawingCircle : DrawingArc;
        curve.radius = r.number(40, 0.0);
        // Arc angles are in degrees in DXF and become radians here; the ellipse parameters below
        // are already radians and are taken as they are.
        curve.startAngle = radians(r.number(50, 0.0));
        curve.endAngle = radians(r.number(51, 0.0));
    } else if (r.type == "ELLIPSE") {
        curve.type = DrawingEllipse;
        curve.majorAxis = r.point(11);
        curve.ratio = r.number(40, 0.0);
        curve.startAngle = r.number(41, 0.0);
        curve.endAngle = r.number(42, 0.0);
    } else if (r.type == "LWPOLYLINE" || r.type == "SPLINE") {
        curve.type = r.type == "SPLINE" ? DrawingSpline : DrawingPolyline;
        curve.degree = integer(r.number(71, 0.0));
        curve.knots = r.sequence(40);
        curve.weights = r.sequence(41);
        // Only the lowest bit means closed: flags of 129 give a closed curve, 128 an open one.
        curve.closed = (integer(r.number(70, 0.0)) & 1) != 0;
        const std::vector<double> xs = r.sequence(10);
        const std::vector<double> ys = r.sequence(20);
        // The coordinates are collected separately and paired by position, so unequal counts would
        // leave a vertex without a partner.
        if (xs.size() != ys.size())
            fail("Invalid CAD vertices");
        curve.points.reserve(xs.size());
        for (std::size_t i = 0; i < xs.size(); ++i)
            curve.points.emplace_back(xs[i], ys[i]);
        if (r.type == "LWPOLYLINE") {
            for (double bulge : r.sequence(42)) {
                if (bulge != 0.0)
                    fail("Read-back polyline bulges require explicit arc support");
            }
        }
    } else {
        return false;
    }
    return true;
}

// Works out the dimension value from the definition points, so that the stored value can be
// compared with it. Type 5 gives radians, the other types a length.
double dimensionMeasurement(const DxfRecord& r, int type)
{
    const QPointF p10 = r.point(10);
    const QPointF p13 = r.point(13);
    const QPointF p14 = r.point(14);
    const QPointF p15 = r.point(15);
    const double a = radians(r.number(50, 0.0));
    switch (type) {
    case 1:
        return std::hypot(p14.x() - p13.x(), p14.y() - p13.y());
    case 3:
    case 4:
        return std::hypot(p15.x() - p10.x(), p15.y() - p10.y());
    case 5: {
        const QPointF u = p13 - p15;
        const QPointF v = p14 - p15;
        const double cosine = (u.x() * v.x() + u.y() * v.y()) / (std::hypot(u.x(), u.y()) * std::hypot(v.x(), v.y()));
        // Rounding can push the cosine of parallel legs slightly past 1 or -1, where acos would
        // return NaN.
        return std::acos(std::clamp(cosine, -1.0, 1.0));
    }
    default:
        // Length of the projection on the dimension direction. From (0, 0) to (3, 4) an angle of 0
        // gives 3 and 90 degrees gives 4, while the aligned case 1 gives 5.
        return std::fabs(std::cos(a) * (p14.x() - p13.x()) + std::sin(a) * (p14.y() - p13.y()));
    }
}

// Reads the record at i and adds it to the model. The index is a reference because a POLYLINE also
// consumes the VERTEX records after it.
void readEntity(Reader& reader, std::span<const DxfRecord> records, std::size_t& i, QPointF origin, double scale,
                double rotation, const QString& layerOverride, int depth)
{
    CadModel& model = reader.model;
    const DxfRecord& r = records[i];
    // Only entities placed directly in the drawing are counted, not block contents. Counting comes
    // before the visibility test, so hidden entities are included.
    if (depth == 0) {
        ++model.exportedEntityCount;
        countType(reader, r.type);
    }
    const auto [layer, visible] = entityLayer(reader, r, layerOverride);
    if (!visible || r.number(60, 0.0) != 0.0) {
        model.conversionErrors.append(QStringLiteral("Invisible entity/layer: ") + layer);
        return;
    }
    // These groups hold the z values that belong to points 10 to 14; a group that is absent gives
    // an empty sequence and passes.
    for (std::int32_t code = 30; code <= 34; ++code) {
        for (double z : r.sequence(code)) {
            if (!(std::fabs(z) <= 1e-6))
                fail("2D CAD geometry is outside the drawing plane");
        }
    }
    // The extrusion direction must be (0, 0, 1), which is also what absent tags give. Any other
    // direction would mean that x and y are not drawing coordinates.
    if (!(std::fabs(r.number(210, 0.0)) <= 1e-9) || !(std::fabs(r.number(220, 0.0)) <= 1e-9)
        || !(std::fabs(r.number(230, 1.0) - 1.0) <= 1e-9))
        fail("Unexpected CAD entity coordinate system");

    DrawingCurve curve;
    curve.layer = layer;
    if (r.type == "POLYLINE") {
        curve.type = DrawingPolyline;
        curve.closed = (integer(r.number(70, 0.0)) & 1) != 0;
        // Leaves i on the last vertex, so the loop in readEntities goes on with the record after
        // it.
        while (i + 1 < records.size() && records[i + 1].type == "VERTEX")
            curve.points.push_back(records[++i].point(10));
        model.addCurve(curve, origin, scale, rotation);
    } else if (readCurve(r, curve)) {
        model.addCurve(curve, origin, scale, rotation);
    } else if (r.type == "INSERT") {
        const auto block = reader.blocks.constFind(r.value(2));
        if (block == reader.blocks.cend())
            fail("Missing CAD block reference");
        const double sx = r.number(41, 1.0);
        const double sy = r.number(42, 1.0);
        // One scale factor is passed down, so x and y must agree; unequal factors would turn
        // circles into ellipses.
        if (!(std::fabs(sx - sy) <= 1e-9))
            fail("Unsupported non-uniform block scale");
        // The insertion point is placed with the outer placement and becomes the new origin.
        // Scales multiply and rotations add: a reference scaled by 3 and turned by 45 degrees
        // inside one scaled by 2 and turned by 30 gives 6 and 75 degrees.
        readEntities(reader, *block, CadPlacement(origin, scale, rotation)(r.point(10)), scale * sx,
                     rotation + r.number(50, 0.0), layer, depth + 1);
    } else if (r.type == "DIMENSION") {
        // The graphics block must exist and hold a record, but it is not expanded; the dimension
        // adds only its measurement to the model.
        const auto block = reader.blocks.constFind(r.value(2));
        if (block == reader.blocks.cend() || block->empty())
            fail("Dimension has no graphics block");
        // The low three bits are the dimension type, the higher ones flags: 33 becomes type 1 and
        // 160 type 0.
        const int type = integer(r.number(70, 0.0)) & 7;
        const double m = dimensionMeasurement(r, type);
        // The computed value is also the fallback, so a dimension without a stored measurement
        // passes.
        if (!(std::fabs(r.number(42, m) - m) <= 0.001))
            fail("CAD dimension measurement mismatch");
        if (type == 5)
            model.dimensionAngles.push_back(degrees(m));
        else
            model.dimensionMeasurements.push_back(m);
    } else if (r.type == "TEXT") {
        if (!(r.number(40, 0.0) > 0.0) || r.value(1).isEmpty())
            fail("Invisible CAD text");
    } else if (r.type == "HATCH") {
        const std::vector<double> xs = r.sequence(10);
        const std::vector<double> ys = r.sequence(20);
        // The first pair is the hatch elevation point, not a corner. Four pairs therefore mean at
        // least a triangle, and the loop below starts at 1.
        if (xs.size() < 4 || xs.size() != ys.size())
            fail("Invalid hatch boundary");
        const CadPlacement place(origin, scale, rotation);
        for (std::size_t k = 1; k < xs.size(); ++k)
            model.includePoint(place(QPointF(xs[k], ys[k])));
        ++model.visibleGeometryCount;
    } else {
        model.unsupportedGeometry.append(dxfText(r.type));
    }
}

void readEntities(Reader& reader, std::span<const DxfRecord> records, QPointF origin, double scale, double rotation,
                  const QString& layerOverride, int depth)
{
    // A block that refers to itself ends here after 16 nested levels.
    if (depth > 16)
        fail("Cyclic/deep CAD block");
    // The whole block is charged before any of it is read, each time it is expanded; top-level
    // records cost nothing.
    if (depth > 0) {
        reader.expansionBudget -= std::int64_t(records.size());
        if (reader.expansionBudget < 0)
            fail("Cyclic/deep CAD block");
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        // VERTEX records still met here follow a polyline that was left early because it is
        // hidden; they must not be taken for entities.
        if (records[i].type == "SEQEND" || records[i].type == "VERTEX")
            continue;
        readEntity(reader, records, i, origin, scale, rotation, layerOverride, depth);
    }
}

} // namespace

std::optional<QByteArrayView> DxfRecord::find(std::int32_t code) const
{
    for (const DxfTag& tag : tags) {
        if (tag.code == code)
            return tag.value;
    }
    return std::nullopt;
}

// A tag that is present but empty gives the empty text, not the fallback, unlike number().
QString DxfRecord::value(std::int32_t code, const QString& fallback) const
{
    const std::optional<QByteArrayView> v = find(code);
    return v ? dxfText(*v) : fallback;
}

namespace {

std::optional<double> finiteReal(QByteArrayView text)
{
    std::optional<double> v = dxfReal(text);
    if (!v) {
        // The fast path only knows ASCII; let Qt judge anything else.
        bool ok = false;
        const double slow = dxfText(text).trimmed().toDouble(&ok);
        if (ok)
            v = slow;
    }
    // Text such as "inf" or "nan" can parse as a number, so infinite and NaN results are turned
    // into "no number" here.
    if (v && !std::isfinite(*v))
        return std::nullopt;
    return v;
}

} // namespace

double DxfRecord::number(std::int32_t code, double fallback) const
{
    const std::optional<QByteArrayView> v = find(code);
    if (!v || v->isEmpty())
        return fallback;
    const std::optional<double> n = finiteReal(*v);
    if (!n)
        fail("Invalid DXF number");
    return *n;
}

QPointF DxfRecord::point(std::int32_t code) const
{
    return {number(code, 0.0), number(code + 10, 0.0)};
}

std::vector<double> DxfRecord::sequence(std::int32_t code) const
{
    std::vector<double> out;
    for (const DxfTag& tag : tags) {
        if (tag.code != code)
            continue;
        // An empty value is refused rather than skipped, since a dropped x would pair all later x
        // values with the wrong y.
        const std::optional<double> n = tag.value.isEmpty() ? std::nullopt : finiteReal(tag.value);
        if (!n)
            fail("Invalid DXF sequence");
        out.push_back(*n);
    }
    return out;
}

CadModel readDxfModel(const QByteArray& bytes)
{
    Parsed parsed;
    parse(bytes, parsed);

    Reader reader;
    // A file of 1,000 records may expand 1,064,000 block records in total.
    reader.expansionBudget = 1'000'000 + 64 * std::int64_t(parsed.records.size());
    CadModel& model = reader.model;
    model.units = 0;
    // Only collected in the loop and read after it, so the order of the sections in the file does
    // not matter.
    std::vector<DxfRecord> modelSpace;
    bool entities = false;
    std::optional<QByteArrayView> section;
    std::optional<QString> block;
    for (const DxfRecord& r : parsed.records) {
        if (r.type == "SECTION") {
            section = r.find(2).value_or(QByteArrayView());
            if (*section == "HEADER") {
                // A header variable is a group-9 name followed by its value. No group-0 tag
                // separates them, so all variables are tags of the SECTION record itself.
                for (std::size_t k = 0; k + 1 < r.tags.size(); ++k) {
                    if (r.tags[k].code == 9 && r.tags[k].value == "$INSUNITS")
                        model.units = dxfInteger(r.tags[k + 1].value).value_or(0);
                }
            }
            entities |= *section == "ENTITIES";
        } else if (r.type == "ENDSEC") {
            section.reset();
        } else if (!section) {
            continue;
        } else if (*section == "TABLES") {
            if (r.type == "VPORT" && r.find(2) == QByteArrayView("*ACTIVE")) {
                model.openingView = {QPointF(r.number(12, 0.0), r.number(22, 0.0)), r.number(40, 0.0),
                                     r.number(41, 0.0), true};
                if (!r.value(331).isEmpty())
                    model.conversionErrors.append(QStringLiteral("Opening viewport has frozen layers"));
            } else if (r.type == "LAYER") {
                const QString name = r.value(2);
                if (!isValidCadName(name))
                    throwRuntimeError(QStringLiteral("Invalid CAD layer name: ") + name);
                const bool frozen = (integer(r.number(70, 0.0)) & 1) != 0;
                // A negative colour number means that the layer is switched off: -7 is hidden, 7
                // visible. Without a colour tag the layer counts as visible unless it is frozen.
                model.layerVisibility[name] = !frozen && r.number(62, 7.0) > 0.0;
            }
        } else if (*section == "BLOCKS") {
            // The name stays set until ENDBLK, and the records between go to that block. The BLOCK
            // record itself is not stored.
            if (r.type == "BLOCK")
                block = r.value(2);
            else if (r.type == "ENDBLK")
                block.reset();
            else if (block && !block->isEmpty())
                reader.blocks[*block].push_back(r);
        } else if (*section == "ENTITIES") {
            // An entity belongs to the model only if its paper-space flag is 0 or absent and its
            // layout is "Model" or not named.
            if (r.number(67, 0.0) == 0.0 && r.value(410, QStringLiteral("Model")) == QLatin1String("Model"))
                modelSpace.push_back(r);
            else
                ++model.paperSpaceCount;
        }
    }
    if (!entities)
        fail("No CAD ENTITIES section");
    readEntities(reader, modelSpace, QPointF(0.0, 0.0), 1.0, 0.0, QString(), 0);
    for (const auto& [type, count] : reader.typeCounts)
        model.entityTypes[dxfText(type)] += count;
    // A member is not moved implicitly on return, so without std::move the whole model would be
    // copied.
    return std::move(reader.model);
}

} // namespace ruvo
