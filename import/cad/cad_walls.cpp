/*
 * Turns the lines on chosen layers of an imported plan into wall solids, and its mapped block
 * insertions into electrical points, collected under one new group. buildWallsFromCad checks the
 * options first, since later steps rely on their ranges, then gathers edges at floor height, makes
 * faces from closed outlines or thickened centrelines, and extrudes them. Points follow the walls
 * into the same result. The import is only read, and a cancel poll between steps throws, so a
 * stopped run returns nothing.
 */
#include "import/cad/cad_walls.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/face_frame.h"
#include "geometry/exact/straight_edge.h"
#include "import/cad/wall_outlines.h"
#include "import/electrical/electrical_points.h"
#include "model/document/scene_validation.h"
#include "model/records/scene_hierarchy.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <ShapeFix_Face.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr std::size_t kWallEdgeLimit = 10'000;
constexpr std::size_t kCentrelineLimit = 500;

void checkOptions(const CadWallOptions& o)
{
    for (double height : {o.socketHeight, o.switchHeight, o.lightHeight})
        if (!std::isfinite(height) || height < 0 || height > 20000)
            throw std::runtime_error("電位高度須在 0–20000 mm 之間。");
    // Finiteness comes first because a NaN makes each range comparison below false and would pass
    // them.
    for (double value : {o.wallHeight, o.wallThickness, o.floorZ, o.joinTolerance})
        if (!std::isfinite(value))
            throw std::runtime_error("起牆尺寸無效。");
    if (o.wallHeight < 1 || o.wallHeight > 20000 || o.wallThickness < 1 || o.wallThickness > 2000
        || std::fabs(o.floorZ) > 10'000'000 || o.joinTolerance < 0.001 || o.joinTolerance > 1)
        throw std::runtime_error("請檢查牆高、厚度、樓面標高及接線容差。");
}

// The chosen layers' edges, each entity moved so its mid-height lies at the floor.
std::vector<TopoDS_Edge> wallLines(const CadImportResult& import, const CadWallOptions& options,
                                   const std::function<void()>& poll)
{
    if (options.wallLayers.isEmpty())
        throw std::runtime_error("請勾選 CAD 牆身圖層；只加電位時可取消「起牆」。");
    std::vector<TopoDS_Edge> edges;
    for (const Entity& entity : flattened(import.entities)) {
        if (entity.kind == EntityKind::Mesh || !options.wallLayers.contains(entity.layer)
            || !(entity.visible || options.includeHidden))
            continue;
        poll();
        const TopoDS_Shape shape = entityWorldShape(entity);
        const Bounds box = shapeBounds(shape);
        // Measured per entity, so entities drawn at different heights are accepted if each is flat
        // by itself. With a tolerance of 0.1, one spanning z 500 to 500.04 passes and is then
        // lifted by floorZ - 500.02.
        if (box.max.z - box.min.z > options.joinTolerance)
            throw std::runtime_error("起牆需要水平 XY 平面線；所選圖層含立體線，請改選牆身平面圖層。");
        gp_Trsf lift;
        lift.SetTranslation(gp_Vec(0, 0, options.floorZ - (box.min.z + box.max.z) / 2));
        const TopoDS_Shape moved = BRepBuilderAPI_Transform(shape, lift, true).Shape();
        for (TopExp_Explorer it(moved, TopAbs_EDGE); it.More(); it.Next()) {
            edges.push_back(TopoDS::Edge(it.Current()));
            if (edges.size() > kWallEdgeLimit)
                throw std::runtime_error("所選牆線超過 10000 條，請分區起牆。");
        }
    }
    if (edges.empty())
        throw std::runtime_error("所選圖層沒有可用牆線。");
    return edges;
}

// Extrudes one face straight up after fixing the orientation of its wires. Crossing outlines are
// refused before the prism is built, and the solid must then pass the exact check with a real
// volume; the negated test refuses a NaN volume too. checkOptions keeps the height at 1 or more,
// so the prism is never flat.
TopoDS_Shape extrudeWallFace(const TopoDS_Face& face, double height, const std::function<void()>& poll)
{
    poll();
    ShapeFix_Face fix(face);
    fix.FixOrientation();
    const TopoDS_Face healed = fix.Face();
    if (!BRepCheck_Analyzer(healed, true).IsValid())
        throw std::runtime_error("牆輪廓相交或重疊，請修正選定牆身圖層後再試。");
    BRepPrimAPI_MakePrism prism(healed, gp_Vec(0, 0, height), true, true);
    const TopoDS_Shape solid = prism.IsDone() ? prism.Shape() : TopoDS_Shape();
    if (solid.IsNull() || !checkExactShape(solid) || !(solidVolume(solid) > 1e-6))
        throw std::runtime_error("牆輪廓未能形成有效封閉實體。");
    return solid;
}

// A rectangle of the wall thickness centred on every straight line, fused.
std::vector<TopoDS_Shape> centrelineWalls(const std::vector<TopoDS_Edge>& edges, const CadWallOptions& options,
                                          const std::function<void()>& poll)
{
    if (edges.size() > kCentrelineLimit)
        throw std::runtime_error("中心線模式每次最多 500 條，請分區起牆。");
    std::vector<TopoDS_Shape> solids;
    for (const TopoDS_Edge& edge : edges) {
        poll();
        BRepAdaptor_Curve curve(edge);
        if (!isStraightCurve(curve))
            throw std::runtime_error("中心線模式目前支援直線；曲牆請用封閉輪廓模式。");
        const gp_Pnt p0 = curve.Value(curve.FirstParameter());
        const gp_Pnt p1 = curve.Value(curve.LastParameter());
        const gp_Vec d(p0, p1);
        // Too short to give a wall a direction. What remains has a horizontal part, because
        // wallLines held each entity's height range to the same tolerance, so the normal below has
        // a length to scale.
        if (d.Magnitude() <= options.joinTolerance)
            continue;
        // The perpendicular in plan, half a thickness long. For a line from (0,0) to (1000,0) and
        // thickness 100, n is (0,50) and the corners are (0,50), (1000,50), (1000,-50) and
        // (0,-50).
        const gp_Vec n = gp_Vec(-d.Y(), d.X(), 0).Normalized() * (options.wallThickness / 2);
        BRepBuilderAPI_MakePolygon outline(p0.Translated(n), p1.Translated(n), p1.Translated(-n), p0.Translated(-n),
                                           true);
        BRepBuilderAPI_MakeFace face(outline.Wire(), false);
        solids.push_back(extrudeWallFace(face.Face(), options.wallHeight, poll));
    }
    // A fuse needs a shape on each side, so zero or one solid is returned as it is; the caller
    // reports the empty case.
    if (solids.size() < 2)
        return solids;
    BRepAlgoAPI_Fuse fuse;
    fuse.SetNonDestructive(true);
    TopTools_ListOfShape arguments;
    arguments.Append(solids.front());
    TopTools_ListOfShape tools;
    for (std::size_t i = 1; i < solids.size(); ++i)
        tools.Append(solids[i]);
    fuse.SetArguments(arguments);
    fuse.SetTools(tools);
    fuse.Build();
    // The build runs without polling, so a cancel raised meanwhile takes effect here.
    poll();
    if (!fuse.IsDone() || !checkExactShape(fuse.Shape()))
        throw std::runtime_error("中心線交界未能安全合併；請改用封閉牆輪廓。");
    // Walls that meet come out as one solid and detached ones stay apart, so the wall count can be
    // lower than the number of lines.
    std::vector<TopoDS_Shape> fused;
    for (TopExp_Explorer it(fuse.Shape(), TopAbs_SOLID); it.More(); it.Next())
        fused.push_back(it.Current());
    return fused;
}

double heightAboveFloor(ElectricalKind kind, const CadWallOptions& options)
{
    if (kind == ElectricalKind::FloorSocket)
        return 0.0;
    if (isSwitchKind(kind))
        return options.switchHeight;
    if (kind == ElectricalKind::CeilingLight || kind == ElectricalKind::WallLight || kind == ElectricalKind::LedStrip)
        return options.lightHeight;
    // Kinds not matched by a test above get the socket height.
    return options.socketHeight;
}

void placePoints(const CadImportResult& import, const CadWallOptions& options, CadWallResult& result,
                 const std::function<void()>& poll)
{
    for (const CadBlockPlacement& placement : import.blockPlacements) {
        poll();
        if (!placement.visible && !options.includeHidden)
            continue;
        // An enclosing mapped insertion stands for everything inside it.
        bool inMapped = false;
        for (const QString& outer : placement.path)
            inMapped = inMapped || options.blockMapping.contains(outer);
        // With DESK mapped, a LAMP inside DESK is neither placed nor counted as unmapped, even if
        // LAMP is mapped too.
        if (inMapped)
            continue;
        const auto mapping = options.blockMapping.find(placement.block);
        if (mapping == options.blockMapping.end()) {
            ++result.unmappedBlockCount;
            continue;
        }
        const Vec3& x = placement.xAxis;
        if (std::fabs(x.z) > 1e-6 || std::fabs(placement.yAxis.z) > 1e-6 || std::hypot(x.x, x.y) < 1e-8)
            throw std::runtime_error("電位 Block 必須位於水平 CAD 平面。");
        const CadBlockMapping& map = mapping->second;
        // Only the direction of the X axis counts, so block scale drops out. An X axis of (0,2,0)
        // with 90 extra degrees gives 180 degrees and a frame X axis of (-1,0,0).
        const double a = std::atan2(x.y, x.x) + map.extraRotation * std::numbers::pi / 180.0;
        FaceFrame frame;
        // The height comes from the options; the insertion's own z is ignored.
        frame.origin = {placement.position.x, placement.position.y,
                        options.floorZ + heightAboveFloor(map.kind, options)};
        frame.xAxis = {std::cos(a), std::sin(a), 0};
        const bool flat = map.kind == ElectricalKind::FloorSocket || map.kind == ElectricalKind::CeilingLight
            || map.kind == ElectricalKind::LedStrip;
        // Both branches give a right-handed frame. Flat kinds lie level with the normal up; the
        // others stand with Y up, and at a = 0 their normal points along -Y.
        if (flat) {
            frame.yAxis = {-std::sin(a), std::cos(a), 0};
            frame.normal = {0, 0, 1};
        } else {
            frame.yAxis = {0, 0, 1};
            frame.normal = {std::sin(a), -std::cos(a), 0};
        }
        placeElectricalPoints(result.entities, result.groupId, frame, ElectricalMetadata{map.kind, map.existing, 90, 0});
        ++result.electricalCount;
    }
    if (result.unmappedBlockCount > 0)
        result.warnings.append(QStringLiteral("%1 個未對應 Block 留在 CAD 底圖，未轉成 3D 電位。散線符號須手動放電位。")
                                   .arg(result.unmappedBlockCount));
}

} // namespace

CadWallResult buildWallsFromCad(const CadImportResult& import, const CadWallOptions& options,
                                const std::function<bool()>& cancelled)
{
    const auto poll = [&cancelled] {
        if (cancelled && cancelled())
            throw std::runtime_error("已取消起牆，工程未改動。");
    };
    checkOptions(options);
    poll();

    CadWallResult result;
    Entity group(EntityKind::Group);
    group.name = QStringLiteral("CAD 牆身及電位");
    result.groupId = group.id;
    result.entities.push_back(group);

    if (options.buildWalls) {
        const std::vector<TopoDS_Edge> edges = wallLines(import, options, poll);
        std::vector<TopoDS_Shape> solids;
        if (options.centrelineMode) {
            solids = centrelineWalls(edges, options, poll);
        } else {
            const WallOutlineFaces outlines = wallOutlineFaces(edges, options.joinTolerance, poll);
            result.openOutlineCount = outlines.openOutlines;
            for (const TopoDS_Face& face : outlines.faces)
                solids.push_back(extrudeWallFace(face, options.wallHeight, poll));
        }
        if (solids.empty())
            throw std::runtime_error("沒有可起牆的封閉輪廓。請選牆身雙線外框（封閉），或明確改用中心線加厚。");
        for (const TopoDS_Shape& solid : solids) {
            poll();
            Entity wall(EntityKind::Brep);
            wall.geometryData = writeBrep(solid);
            wall.parentId = result.groupId;
            wall.layer = QStringLiteral("CAD_WALLS");
            wall.color = QColor(QStringLiteral("#DEE4EB"));
            wall.name = QStringLiteral("牆 %1").arg(++result.wallCount);
            result.wallVolume += solidVolume(solid);
            result.entities.push_back(std::move(wall));
        }
        if (result.openOutlineCount > 0)
            result.warnings.append(
                QStringLiteral("%1 條未封閉輪廓未起牆；請核對缺口，不能當作完整牆身。").arg(result.openOutlineCount));
    }
    // Runs with or without walls, and after them so that the points follow the walls in the list.
    placePoints(import, options, result, poll);

    // With walls on, an empty set has already thrown above, so this catches a points-only run that
    // placed nothing.
    if (result.wallCount == 0 && result.electricalCount == 0)
        throw std::runtime_error("沒有起牆或對應電位；請選牆身圖層或設定 Block 種類。");
    poll();
    validateEntities(result.entities);
    return result;
}

} // namespace ruvo
