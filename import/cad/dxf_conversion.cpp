/*
 * Converts parsed DXF records into kernel edges, stored per layer in the shared CadImportContext
 * along with counts, warnings and block placements. convertDxfEntities walks a record list and
 * dispatches each record by type; block insertions call it again with a composed transform, so
 * nesting is recursion. Edges enter the context through addCadEdge, which applies the transform
 * and enforces the edge limit. A malformed entity is rolled back and noted as a warning, while
 * cancellation and exceeded limits end the whole import. Rollback truncates lists to earlier
 * sizes, so conversion steps may only append to them.
 */
#include "import/cad/dxf_conversion.h"

#include "geometry/exact/general_transform.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Dir.hxx>
#include <gp_Elips.hxx>
#include <gp_Mat.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Compared with the number of enclosing blocks: an insertion already inside 32 of them is refused,
// which bounds the recursion.
constexpr int kMaxBlockDepth = 32;

// The errors that end the whole import, whatever the depth they arise at.
struct ImportStopped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Expanded: a block insertion, counted once by its own step.
enum class Outcome { Converted, Skipped, Expanded };

gp_GTrsf linearMap(const gp_Mat& linear, const gp_XYZ& translation)
{
    return gp_GTrsf(linear, translation);
}

// Maps a point first by `inner`, then by `outer`.
gp_GTrsf composed(const gp_GTrsf& outer, const gp_GTrsf& inner)
{
    return outer.Multiplied(inner);
}

gp_Pnt mapped(const gp_GTrsf& transform, const gp_Pnt& point)
{
    gp_XYZ xyz = point.XYZ();
    transform.Transforms(xyz);
    return gp_Pnt(xyz);
}

gp_Pnt toPnt(const Vec3& v)
{
    return gp_Pnt(v.x, v.y, v.z);
}

Vec3 toVec3(const gp_XYZ& v)
{
    return {v.X(), v.Y(), v.Z()};
}

std::int64_t integerPart(double value)
{
    return static_cast<std::int64_t>(value); // |value| <= 1e12, checked by number()
}

// A curve end moved past its start by whole turns, so the span lies in (0, 2 pi].
// Whole turns are counted at once: a huge stored angle cannot loop for long.
double endAfterStart(double start, double end)
{
    // From 720 degrees to 0, two turns are added at once, giving 720; the loop then adds one more,
    // because equal angles stand for a full turn. From 350 to 10, nothing is added here and the
    // loop gives 370, a span of 20.
    if (start >= end)
        end += kTwoPi * std::floor((start - end) / kTwoPi);
    while (start >= end)
        end += kTwoPi;
    return end;
}

// Number of a group value inside an entity's own walk of its groups.
double groupNumber(const DxfImportRecord& record, const DxfGroup& group, const char* message)
{
    double value = 0.0;
    // A value beyond 1e12 fails like unreadable text, which also keeps later conversions to
    // integers in range.
    if (!parseDxfDouble(record.raw(group), value) || std::fabs(value) > 1e12)
        throw std::runtime_error(message);
    return value;
}

TopoDS_Edge edgeOf(BRepBuilderAPI_MakeEdge&& maker)
{
    // A maker that failed gives a null edge, which addCadEdge refuses as an empty entity, so
    // callers need no check of their own.
    return maker.IsDone() ? maker.Edge() : TopoDS_Edge();
}

// The arc from a to b through the chord's midpoint moved by bulge times half
// the chord turned clockwise (counter-clockwise for a positive bulge), at a's
// height: the circle through the three points, worked out here because the
// kernel's three-point arc reads an unset status for far-off points.
TopoDS_Edge bulgeArc(const gp_Pnt& a, const gp_Pnt& b, double bulge)
{
    const double dx = b.X() - a.X();
    const double dy = b.Y() - a.Y();
    // Ends that meet (within the kernel's confusion) leave no circle to find;
    // say so here rather than leave it to a kernel failure of its own.
    if (!(std::hypot(dx, dy) >= Precision::Confusion()))
        throw std::runtime_error("Invalid polyline arc");
    // Relative to a, so large coordinates keep their digits.
    const double mx = dx / 2 + bulge / 2 * dy;
    const double my = dy / 2 - bulge / 2 * dx;
    // Works out to bulge times the squared chord length, so it has the sign of the bulge and is
    // not zero for distinct ends and the non-zero bulge that addCadPolyline ensures.
    const double d = 2 * (mx * dy - my * dx);
    const double m2 = mx * mx + my * my;
    const double b2 = dx * dx + dy * dy;
    // The centre relative to a. For a (0,0), b (2,0) and bulge 1, the third point is (1,-1), d is
    // 4, m2 is 2 and b2 is 4, which gives centre (1,0) and radius 1: a half circle below the
    // chord.
    const double cx = (m2 * dy - b2 * my) / d;
    const double cy = (b2 * mx - m2 * dx) / d;
    const double radius = std::hypot(cx, cy);
    if (!std::isfinite(cx) || !std::isfinite(cy) || !(radius > 1e-12) || !std::isfinite(radius))
        throw std::runtime_error("Invalid polyline arc");
    const gp_Pnt centre(a.X() + cx, a.Y() + cy, a.Z());
    // The axis sets the direction of travel, so the sweep counts as positive for either sign of
    // bulge.
    const gp_Dir axis = bulge > 0 ? gp::DZ() : -gp::DZ();
    const gp_Dir start(-cx, -cy, 0);
    const gp_Ax2 frame(centre, axis, start);
    const gp_Vec toEnd(centre, gp_Pnt(b.X(), b.Y(), a.Z()));
    double sweep = std::atan2(toEnd.Dot(gp_Vec(frame.YDirection())), toEnd.Dot(gp_Vec(frame.XDirection())));
    // atan2 gives at most half a turn either way. An arc longer than half a circle, from a bulge
    // beyond 1 in size, comes out negative and needs a full turn added.
    if (sweep <= 0)
        sweep += kTwoPi;
    return edgeOf(BRepBuilderAPI_MakeEdge(gp_Circ(frame, radius), 0.0, sweep));
}

Outcome convertCircle(CadImportContext& context, const DxfImportRecord& record, const gp_GTrsf& transform,
                      const QString& layer, bool arc)
{
    const double radius = record.number(40, 0);
    if (!(radius > 0))
        throw std::runtime_error("Invalid circle radius");
    const gp_Circ circle(gp_Ax2(toPnt(record.point(10)), gp::DZ(), gp::DX()), radius);
    // Centre and angles are given in the entity's object frame, so that frame is applied first and
    // the caller's transform after it.
    const gp_GTrsf frame = composed(transform, dxfObjectFrame(record));
    if (!arc) {
        addCadEdge(context, edgeOf(BRepBuilderAPI_MakeEdge(circle)), frame, layer);
        return Outcome::Converted;
    }
    // Arc angles are in degrees, unlike the ellipse parameters below, which are used as radians.
    const double start = record.number(50, 0) * std::numbers::pi / 180.0;
    const double end = endAfterStart(start, record.number(51, 0) * std::numbers::pi / 180.0);
    addCadEdge(context, edgeOf(BRepBuilderAPI_MakeEdge(circle, start, end)), frame, layer);
    return Outcome::Converted;
}

Outcome convertEllipse(CadImportContext& context, const DxfImportRecord& record, const gp_GTrsf& transform,
                       const QString& layer)
{
    const Vec3 centre = record.point(10);
    const Vec3 major = record.point(11);
    const double ratio = record.number(40, 0);
    const double majorRadius = length(major);
    // The kernel's ellipse needs a minor radius no larger than the major one. The negated tests
    // refuse NaN as well.
    if (!(ratio > 0 && ratio <= 1) || !(majorRadius > 0))
        throw std::runtime_error("Invalid ellipse");
    // Ellipse points are world coordinates, so the normal only orients the axes and dxfObjectFrame
    // is not applied. A zero normal makes gp_Dir throw, which ends as a malformed entity.
    const gp_Dir normal(record.number(210, 0), record.number(220, 0), record.number(230, 1));
    const gp_Ax2 axes(toPnt(centre), normal, gp_Dir(major.x, major.y, major.z));
    const gp_Elips ellipse(axes, majorRadius, ratio * majorRadius);
    const double start = record.number(41, 0);
    const double end = endAfterStart(start, record.number(42, kTwoPi));
    addCadEdge(context, edgeOf(BRepBuilderAPI_MakeEdge(ellipse, start, end)), transform, layer);
    return Outcome::Converted;
}

Outcome convertLwPolyline(CadImportContext& context, const DxfImportRecord& record, const gp_GTrsf& transform,
                          const QString& layer)
{
    std::vector<gp_Pnt> vertices;
    std::vector<double> bulges;
    double elevation = 0.0;
    // Vertices repeat the same codes, so the order of groups matters: 10 opens a vertex, and a
    // following 20 or 42 belongs to the latest one. A bulge describes the segment that leaves its
    // vertex.
    for (const DxfGroup& group : record.groups) {
        if (group.code == 10) {
            const double x = groupNumber(record, group, "Invalid polyline X");
            if (vertices.empty())
                elevation = record.number(38, 0);
            vertices.emplace_back(x, 0.0, elevation);
            bulges.push_back(0.0);
        } else if (group.code == 20 && !vertices.empty()) {
            vertices.back().SetY(groupNumber(record, group, "Invalid CAD numeric field"));
        } else if (group.code == 42 && !vertices.empty()) {
            bulges.back() = groupNumber(record, group, "Invalid CAD numeric field");
        }
    }
    // A differing count means the vertex list is damaged, so the entity is refused rather than
    // drawn in part.
    if (integerPart(record.number(90, 0)) != std::int64_t(vertices.size()))
        throw std::runtime_error("Polyline vertex count mismatch");
    const bool closed = (integerPart(record.number(70, 0)) & 1) != 0;
    addCadPolyline(context, vertices, bulges, closed, composed(transform, dxfObjectFrame(record)), layer);
    return Outcome::Converted;
}

// The records after index `at` that a POLYLINE takes as its vertices.
std::size_t vertexRunEnd(const std::vector<DxfImportRecord>& records, std::size_t at)
{
    std::size_t end = at + 1;
    while (end < records.size() && records[end].type == QLatin1String("VERTEX"))
        ++end;
    return end;
}

Outcome convertPolyline(CadImportContext& context, const std::vector<DxfImportRecord>& records, std::size_t at,
                        std::size_t end, const gp_GTrsf& transform, const QString& layer)
{
    const DxfImportRecord& record = records[at];
    const std::int64_t flags = integerPart(record.number(70, 0));
    // Bits 16 and 64 mark polygon and polyface meshes, whose vertices do not form one outline.
    // They are counted as skipped without a warning.
    if ((flags & 16) || (flags & 64)) {
        ++context.result.skippedTypes[QStringLiteral("POLYFACE_OR_MESH")];
        return Outcome::Skipped;
    }
    // Bit 8 marks a 3D polyline: its vertices keep their own heights and are world coordinates, so
    // no object frame applies. Otherwise each vertex takes the polyline's elevation in place of
    // its own z.
    const bool threeD = (flags & 8) != 0;
    const double elevation = threeD ? 0.0 : record.number(30, 0);
    std::vector<gp_Pnt> vertices;
    std::vector<double> bulges;
    vertices.reserve(end - at - 1);
    bulges.reserve(end - at - 1);
    for (std::size_t i = at + 1; i < end; ++i) {
        Vec3 p = records[i].point(10);
        if (!threeD)
            p.z = elevation;
        vertices.push_back(toPnt(p));
        bulges.push_back(records[i].number(42, 0));
    }
    addCadPolyline(context, vertices, bulges, (flags & 1) != 0,
                   threeD ? transform : composed(transform, dxfObjectFrame(record)), layer);
    return Outcome::Converted;
}

Outcome convertFace(CadImportContext& context, const DxfImportRecord& record, const gp_GTrsf& transform,
                    const QString& layer, bool objectFrame)
{
    std::vector<gp_Pnt> corners{toPnt(record.point(10)), toPnt(record.point(11)), toPnt(record.point(12)),
                                toPnt(record.point(13))};
    // A square stored as (0,0), (1,0), (0,1), (1,1) would be drawn with two crossing diagonals;
    // the swap gives (0,0), (1,0), (1,1), (0,1).
    if (objectFrame) // SOLID and TRACE list their outline as 1, 2, 4, 3
        std::swap(corners[2], corners[3]);
    // Without bulges the sides are straight. A triangle that repeats a neighbouring corner has a
    // zero-length side, which addCadLine drops.
    addCadPolyline(context, corners, {}, true,
                   objectFrame ? composed(transform, dxfObjectFrame(record)) : transform, layer);
    return Outcome::Converted;
}

Outcome convertSpline(CadImportContext& context, const DxfImportRecord& record, const gp_GTrsf& transform,
                      const QString& layer)
{
    const std::int64_t degree = integerPart(record.number(71, 0));
    std::vector<gp_Pnt> poles;
    std::vector<double> knots;
    std::vector<double> weights;
    // Repeated codes are paired by order: each 10 opens a pole that later 20 and 30 groups
    // complete, while knots and weights fill their own lists.
    for (const DxfGroup& group : record.groups) {
        switch (group.code) {
        case 10:
            poles.emplace_back(groupNumber(record, group, "Invalid CAD numeric field"), 0.0, 0.0);
            break;
        case 20:
            if (!poles.empty())
                poles.back().SetY(groupNumber(record, group, "Invalid CAD numeric field"));
            break;
        case 30:
            if (!poles.empty())
                poles.back().SetZ(groupNumber(record, group, "Invalid CAD numeric field"));
            break;
        case 40:
            knots.push_back(groupNumber(record, group, "Invalid CAD numeric field"));
            break;
        case 41:
            weights.push_back(groupNumber(record, group, "Invalid CAD numeric field"));
            break;
        default:
            break;
        }
    }
    // A cubic with 4 poles needs 4 + 3 + 1 = 8 knots. The upper degree is the kernel's own
    // maximum, and the pole check keeps the arrays below from being empty.
    if (degree < 1 || degree > 25 || std::int64_t(poles.size()) < degree + 1
        || std::int64_t(knots.size()) != std::int64_t(poles.size()) + degree + 1)
        throw std::runtime_error("Unsupported spline definition");
    // No weights at all means equal ones; weights beyond the number of poles are ignored.
    if (!weights.empty() && weights.size() < poles.size())
        throw std::runtime_error("Unsupported spline definition");
    // The kernel wants distinct knots with multiplicities: 0 0 0 0 1 1 1 1 becomes 0 and 1 with 4
    // and 4. Only exactly equal neighbours merge.
    std::vector<double> distinct;
    std::vector<int> multiplicities;
    for (std::size_t i = 0; i < knots.size(); ++i) {
        if (i > 0 && knots[i] < knots[i - 1])
            throw std::runtime_error("Unsorted spline knots");
        if (i > 0 && knots[i] == knots[i - 1]) {
            ++multiplicities.back();
        } else {
            distinct.push_back(knots[i]);
            multiplicities.push_back(1);
        }
    }
    // Kernel arrays are indexed from 1 here, hence the shift by one when filling them.
    TColgp_Array1OfPnt polesArray(1, int(poles.size()));
    TColStd_Array1OfReal weightsArray(1, int(poles.size()));
    for (std::size_t i = 0; i < poles.size(); ++i) {
        polesArray.SetValue(int(i) + 1, poles[i]);
        weightsArray.SetValue(int(i) + 1, weights.empty() ? 1.0 : weights[i]);
    }
    TColStd_Array1OfReal knotsArray(1, int(distinct.size()));
    TColStd_Array1OfInteger multsArray(1, int(distinct.size()));
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        knotsArray.SetValue(int(i) + 1, distinct[i]);
        multsArray.SetValue(int(i) + 1, multiplicities[i]);
    }
    // The last argument makes the curve non-periodic. Multiplicities the kernel does not accept
    // make the constructor throw, which ends as a malformed entity.
    const Handle(Geom_BSplineCurve) curve =
        new Geom_BSplineCurve(polesArray, weightsArray, knotsArray, multsArray, int(degree), false);
    addCadEdge(context, edgeOf(BRepBuilderAPI_MakeEdge(curve)), transform, layer);
    return Outcome::Converted;
}

// What a failed block expansion must be rolled back to: everything it
// counted, warned about, placed and drew, on every layer.
struct ExpansionMark {
    // Sizes are enough because edges are only appended: truncating brings the earlier list back
    // without copying shapes.
    QMap<QString, std::size_t> layerSizes;
    QMap<QString, int> readTypes;
    QMap<QString, int> skippedTypes;
    qsizetype warnings = 0;
    std::size_t placements = 0;
    std::int32_t sourceEntities = 0;
    std::int32_t convertedEntities = 0;
    std::int32_t edges = 0;

    explicit ExpansionMark(const CadImportContext& context)
        : readTypes(context.result.readTypes), skippedTypes(context.result.skippedTypes),
          warnings(context.result.warnings.size()), placements(context.result.blockPlacements.size()),
          sourceEntities(context.result.sourceEntities), convertedEntities(context.result.convertedEntities),
          edges(context.result.edges)
    {
        for (auto it = context.layerEdges.cbegin(); it != context.layerEdges.cend(); ++it)
            layerSizes.insert(it.key(), it.value().size());
    }

    void restore(CadImportContext& context) const
    {
        for (auto it = context.layerEdges.begin(); it != context.layerEdges.end();) {
            const auto kept = layerSizes.constFind(it.key());
            // A layer first seen during the expansion goes away entirely instead of staying behind
            // empty.
            if (kept == layerSizes.cend()) {
                it = context.layerEdges.erase(it);
            } else {
                it.value().resize(*kept);
                ++it;
            }
        }
        // expandedRecords is not restored, so the records walked in a failed block still count
        // towards the expansion limit.
        CadImportResult& result = context.result;
        result.readTypes = readTypes;
        result.skippedTypes = skippedTypes;
        result.warnings.resize(warnings);
        result.blockPlacements.resize(placements);
        result.sourceEntities = sourceEntities;
        result.convertedEntities = convertedEntities;
        result.edges = edges;
    }
};

Outcome expandBlock(CadImportContext& context, const DxfImportRecord& record, const gp_GTrsf& transform,
                    const QString& layer, const QStringList& blockPath, bool visible, bool dimension)
{
    const QString name = record.text(2);
    const auto found = context.blocks.constFind(name);
    if (found == context.blocks.cend()) {
        ++context.result.skippedTypes[record.type + QStringLiteral("_MISSING_BLOCK")];
        return Outcome::Skipped;
    }
    // The path holds the blocks being expanded right now, so one block used twice side by side is
    // fine and only a block inside itself is refused.
    if (blockPath.contains(name) || blockPath.size() >= kMaxBlockDepth)
        throw std::runtime_error("Cyclic/deep CAD block");
    QStringList path = blockPath;
    path.append(name);
    const DxfBlock& block = found.value();
    if (block.records.empty()) {
        ++context.result.skippedTypes[QStringLiteral("EMPTY_OR_XREF_BLOCK")];
        return Outcome::Skipped;
    }
    // A dimension's block holds its drawing already in place, so its records take the caller's
    // transform alone and the dimension records no placement.
    if (dimension) {
        convertDxfEntities(context, block.records, transform, layer, path, true);
        ++context.result.convertedEntities;
        return Outcome::Expanded;
    }

    const std::int64_t columns = integerPart(record.number(70, 1));
    const std::int64_t rows = integerPart(record.number(71, 1));
    // Each factor is bounded before the product is formed, so the product cannot overflow. 200
    // columns by 50 rows make exactly 10,000 cells and pass; 200 by 51 do not.
    if (columns < 1 || rows < 1 || columns > 10'000 || rows > 10'000 || columns * rows > 10'000)
        throw std::runtime_error("Invalid CAD array");
    const double rotation = record.number(50, 0) * std::numbers::pi / 180.0;
    const double sx = record.number(41, 1);
    const double sy = record.number(42, 1);
    const double sz = record.number(43, 1);
    if (std::fabs(sx * sy * sz) < 1e-12)
        throw std::runtime_error("Singular block scale");
    const double columnSpacing = record.number(44, 0);
    const double rowSpacing = record.number(45, 0);
    const gp_XYZ insertion = toPnt(record.point(10)).XYZ();
    const gp_XYZ base = toPnt(block.base).XYZ();

    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    const gp_Mat turn(c, -s, 0, s, c, 0, 0, 0, 1);
    const gp_Mat turnScale = turn.Multiplied(gp_Mat(sx, 0, 0, 0, sy, 0, 0, 0, sz));
    const gp_GTrsf placed = composed(transform, dxfObjectFrame(record));
    // Visibility is only recorded on placements; edges are converted regardless. A layer missing
    // from the map counts as visible.
    const bool placementVisible = visible && context.layerVisible.value(layer, true);
    for (std::int64_t j = 0; j < rows; ++j) {
        for (std::int64_t i = 0; i < columns; ++i) {
            // The spacing turns with the insertion but is not multiplied by its scale.
            const gp_XYZ offset = gp_XYZ(double(i) * columnSpacing, double(j) * rowSpacing, 0).Multiplied(turn);
            // Chosen so that the block's base point lands on insertion + offset. With base (1,0),
            // scale 2, rotation 90 degrees and insertion (10,0), turnScale takes the base to
            // (0,2), the translation is (10,-2), and the base ends at (10,0).
            const gp_XYZ translation = insertion + offset - base.Multiplied(turnScale);
            const gp_GTrsf cell = composed(placed, linearMap(turnScale, translation));
            CadBlockPlacement placement;
            placement.block = name;
            placement.layer = layer;
            // Enclosing blocks only; the block itself joins the path handed to its own records.
            placement.path = blockPath;
            placement.position = toVec3(mapped(cell, gp_Pnt(base)).XYZ());
            const gp_Mat linear = cell.VectorialPart();
            placement.xAxis = toVec3(linear.Column(1));
            placement.yAxis = toVec3(linear.Column(2));
            placement.visible = placementVisible;
            context.result.blockPlacements.push_back(std::move(placement));
            // A throw from one cell undoes the cells before it too, since the caller's mark was
            // taken before the first.
            convertDxfEntities(context, block.records, cell, layer, path, placementVisible);
        }
    }
    // Once per insertion, however many cells it has. The caller counts only Converted outcomes, so
    // this must be done here.
    ++context.result.convertedEntities;
    return Outcome::Expanded;
}

void checkWarnings(const CadImportContext& context)
{
    if (context.result.warnings.size() > kCadWarningLimit)
        throw ImportStopped("More than 100 malformed CAD entities; import stopped");
}

// Converts one record by its type.
Outcome convertRecord(CadImportContext& context, const std::vector<DxfImportRecord>& records, std::size_t at,
                      std::size_t vertexEnd, const gp_GTrsf& transform, const QString& layer,
                      const QStringList& blockPath, bool visible)
{
    const DxfImportRecord& record = records[at];
    const QString& type = record.type;
    if (type == QLatin1String("LINE")) {
        addCadLine(context, toPnt(record.point(10)), toPnt(record.point(11)), transform, layer);
        return Outcome::Converted;
    }
    if (type == QLatin1String("CIRCLE") || type == QLatin1String("ARC"))
        return convertCircle(context, record, transform, layer, type == QLatin1String("ARC"));
    if (type == QLatin1String("ELLIPSE"))
        return convertEllipse(context, record, transform, layer);
    if (type == QLatin1String("LWPOLYLINE"))
        return convertLwPolyline(context, record, transform, layer);
    if (type == QLatin1String("POLYLINE"))
        return convertPolyline(context, records, at, vertexEnd, transform, layer);
    if (type == QLatin1String("3DFACE"))
        return convertFace(context, record, transform, layer, false);
    if (type == QLatin1String("SOLID") || type == QLatin1String("TRACE"))
        return convertFace(context, record, transform, layer, true);
    if (type == QLatin1String("SPLINE"))
        return convertSpline(context, record, transform, layer);
    if (type == QLatin1String("INSERT") || type == QLatin1String("DIMENSION"))
        return expandBlock(context, record, transform, layer, blockPath, visible, type == QLatin1String("DIMENSION"));
    // Types without a converter are counted by name and raise no warning.
    ++context.result.skippedTypes[type];
    return Outcome::Skipped;
}

// Records a malformed entity: everything it added is taken back (for a block
// expansion, on every layer and in every count), then its warning and skip
// count are added; its own layer entry stays.
void malformed(CadImportContext& context, const DxfImportRecord& record, const std::optional<ExpansionMark>& mark,
               const QString& layer, std::size_t ownSize, std::int32_t edges, const QString& message)
{
    if (mark) {
        mark->restore(context);
    } else {
        context.layerEdges[layer].resize(ownSize);
        context.result.edges = edges;
    }
    // Added after the rollback, which would otherwise wipe out the skip count and the warning of a
    // failed insertion.
    ++context.result.skippedTypes[record.type];
    context.result.warnings.append(record.type + QStringLiteral(": ") + message);
    checkWarnings(context);
}

QString kernelMessage(const Standard_Failure& failure)
{
    const char* message = failure.GetMessageString();
    // Falls back to the exception's class name so that the warning is not blank.
    return QString::fromUtf8(message && *message ? message : failure.DynamicType()->Name());
}

} // namespace

gp_GTrsf dxfObjectFrame(const DxfImportRecord& record)
{
    const gp_Dir normal(record.number(210, 0), record.number(220, 0), record.number(230, 1));
    const double limit = 1.0 / 64.0;
    // X is Y or Z crossed with the normal. Y serves when the normal is close to the Z axis, where
    // crossing with Z would give almost nothing. A normal of (0,0,-1) gives X (-1,0,0) and Y
    // (0,1,0), so the point (3,2,0) lands at (-3,2,0).
    const gp_Dir reference = std::fabs(normal.X()) < limit && std::fabs(normal.Y()) < limit ? gp::DY() : gp::DZ();
    const gp_Dir xAxis = reference.Crossed(normal);
    const gp_Dir yAxis = normal.Crossed(xAxis);
    return linearMap(gp_Mat(xAxis.XYZ(), yAxis.XYZ(), normal.XYZ()), gp_XYZ(0, 0, 0));
}

void addCadEdge(CadImportContext& context, const TopoDS_Edge& edge, const gp_GTrsf& transform,
                const QString& layer)
{
    if (edge.IsNull())
        throw std::runtime_error("Empty CAD entity");
    bool similar = false;
    gp_Trsf rigid;
    try {
        // SetValues forces the matrix into a rotation with one uniform scale. If the result still
        // equals the input, the plain kernel transform can carry it. A scale of 2 on X alone does
        // not survive this, so it takes the general route.
        rigid.SetValues(transform.Value(1, 1), transform.Value(1, 2), transform.Value(1, 3), transform.Value(1, 4),
                        transform.Value(2, 1), transform.Value(2, 2), transform.Value(2, 3), transform.Value(2, 4),
                        transform.Value(3, 1), transform.Value(3, 2), transform.Value(3, 3), transform.Value(3, 4));
        similar = true;
        for (int row = 1; row <= 3 && similar; ++row) {
            for (int column = 1; column <= 4 && similar; ++column) {
                const double given = transform.Value(row, column);
                // Relative for entries above 1 in size, so large translations are not failed by
                // rounding, and absolute for smaller ones.
                similar = std::fabs(rigid.Value(row, column) - given) <= 1e-12 * std::max(std::fabs(given), 1.0);
            }
        }
    } catch (const Standard_Failure&) {
        similar = false;
    }
    const TopoDS_Shape moved = similar ? BRepBuilderAPI_Transform(edge, rigid, true).Shape()
                                       : generalTransformShape(edge, transform);
    // Looked up after the transform, so a transform that throws leaves the list and the edge count
    // as they were.
    std::vector<TopoDS_Shape>& list = context.layerEdges[layer];
    for (TopExp_Explorer it(moved, TopAbs_EDGE); it.More(); it.Next()) {
        if (++context.result.edges > kCadEdgeLimit)
            throw ImportStopped("CAD import exceeds 50,000 edges; split the source drawing");
        list.push_back(it.Current());
    }
}

void addCadLine(CadImportContext& context, const gp_Pnt& start, const gp_Pnt& end, const gp_GTrsf& transform,
                const QString& layer)
{
    // A line without length is dropped without an error, and its entity still counts as converted.
    // The length is measured before the transform.
    if (start.Distance(end) < 1e-9)
        return;
    addCadEdge(context, edgeOf(BRepBuilderAPI_MakeEdge(start, end)), transform, layer);
}

void addCadPolyline(CadImportContext& context, const std::vector<gp_Pnt>& vertices,
                    const std::vector<double>& bulges, bool closed, const gp_GTrsf& transform,
                    const QString& layer)
{
    const std::size_t n = vertices.size();
    // Four vertices give 3 segments when open and 4 when closed, the last wrapping to vertex 0.
    // Comparing i + 1 with n avoids computing n - 1 on an empty list, which also never reaches the
    // modulo by zero.
    for (std::size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
        const gp_Pnt& a = vertices[i];
        const gp_Pnt& b = vertices[(i + 1) % n];
        const double bulge = i < bulges.size() ? bulges[i] : 0.0;
        if (std::fabs(bulge) < 1e-12) {
            addCadLine(context, a, b, transform, layer);
            continue;
        }
        if (std::fabs(a.Z() - b.Z()) > 1e-7)
            throw std::runtime_error("Non-planar bulge");
        addCadEdge(context, bulgeArc(a, b, bulge), transform, layer);
    }
}

void convertDxfEntities(CadImportContext& context, const std::vector<DxfImportRecord>& records,
                        const gp_GTrsf& transform, const QString& layerOverride, const QStringList& blockPath,
                        bool visible)
{
    CadImportResult& result = context.result;
    for (std::size_t at = 0; at < records.size(); ++at) {
        const DxfImportRecord& record = records[at];
        if (context.cancelled && context.cancelled())
            throw ImportStopped("Import cancelled");
        // Counts records at every depth, skipped ones included, because nested blocks multiply:
        // ten insertions of a block holding ten insertions already expand the innermost one a
        // hundred times.
        if (context.expandedRecords++ >= kCadRecordLimit)
            throw ImportStopped("CAD block expansion limit exceeded");
        const QString& type = record.type;
        // These belong to another entity and are not counted as source entities.
        if (type == QLatin1String("SEQEND") || type == QLatin1String("VERTEX") || type == QLatin1String("ATTRIB"))
            continue;
        // Counted before the mark is taken, so a failed insertion still shows up as read.
        ++result.readTypes[type];
        ++result.sourceEntities;
        // Outside the per-entity handling: a bad flag here ends the import at
        // the top level and fails the expanding insertion inside a block.
        if (record.number(67, 0) != 0 || record.number(60, 0) != 0) {
            ++result.skippedTypes[QStringLiteral("PAPER_SPACE_OR_INVISIBLE")];
            continue;
        }
        QString layer = record.find(8) ? record.text(8) : QStringLiteral("0");
        // Inside a block inserted on WALLS, a line on layer 0 goes to WALLS, while one on DOORS
        // stays on DOORS.
        if (layer == QLatin1String("0") && !layerOverride.isEmpty())
            layer = layerOverride;

        const std::size_t vertexEnd = type == QLatin1String("POLYLINE") ? vertexRunEnd(records, at) : at + 1;
        // Only block expansions reach other layers; a plain entity only its own.
        const std::size_t ownSize = context.layerEdges[layer].size();
        // Set only for types that expand blocks, sparing other records the map copies. It is taken
        // after the entity's own layer entry exists, so that entry survives a rollback.
        std::optional<ExpansionMark> mark;
        const std::int32_t edges = result.edges;
        if (type == QLatin1String("INSERT") || type == QLatin1String("DIMENSION"))
            mark.emplace(context);

        Outcome outcome = Outcome::Skipped;
        try {
            outcome = convertRecord(context, records, at, vertexEnd, transform, layer, blockPath, visible);
        } catch (const ImportStopped&) {
            // ImportStopped is itself a std::exception, so its handler must come first; otherwise
            // a cancel would be recorded as a malformed entity.
            throw;
        } catch (const std::exception& error) {
            if (result.edges > kCadEdgeLimit || context.expandedRecords > kCadRecordLimit)
                throw;
            malformed(context, record, mark, layer, ownSize, edges, QString::fromUtf8(error.what()));
            // Steps over the vertices of a failed POLYLINE as well, since the loop's own increment
            // then moves to the record after them.
            at = vertexEnd - 1;
            continue;
        } catch (const Standard_Failure& failure) {
            if (result.edges > kCadEdgeLimit || context.expandedRecords > kCadRecordLimit)
                throw;
            malformed(context, record, mark, layer, ownSize, edges, kernelMessage(failure));
            at = vertexEnd - 1;
            continue;
        }
        at = vertexEnd - 1;
        if (outcome == Outcome::Converted) {
            ++result.convertedEntities;
            checkWarnings(context);
        }
    }
}

} // namespace ruvo
