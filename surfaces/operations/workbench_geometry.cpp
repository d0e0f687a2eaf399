/*
 * Supplies the geometry steps of a surface workbench: it resolves picks to shapes, places cutting
 * planes, orders loft and sweep profiles, chooses an axis and wraps results as entities. The
 * functions keep no shared state and work on their arguments alone. Bounding box centres from
 * shapeCentre stand for whole shapes in both sorts and in the choice of axis. A pick or number
 * that cannot be used raises a runtime_error, while the sorts leave the given order alone when
 * they find no direction to sort by.
 */
#include "surfaces/operations/workbench_geometry.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/face_frame.h"
#include "geometry/exact/subshape_lookup.h"
#include "surfaces/operations/face_operations.h"
#include "geometry/solids/profile_wire.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Curve.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {
namespace {

gp_Pnt toPnt(const Vec3& v)
{
    return gp_Pnt(v.x, v.y, v.z);
}

Vec3 toVec3(const gp_XYZ& p)
{
    return Vec3{p.X(), p.Y(), p.Z()};
}

// Index of the largest absolute component, the first on a tie.
std::int32_t dominantAxis(const Vec3& v)
{
    // Signs are dropped, so (0.2, -0.9, 0.4) gives 1 just as its opposite does.
    const std::array<double, 3> values{std::abs(v.x), std::abs(v.y), std::abs(v.z)};
    std::int32_t best = 0;
    for (std::int32_t i = 1; i < 3; ++i) {
        if (values[static_cast<size_t>(i)] > values[static_cast<size_t>(best)])
            best = i;
    }
    return best;
}

// Returns a reference into p so that callers can assign or add to one coordinate; an axis other
// than 0 or 1 means z.
double& component(gp_XYZ& p, int axis)
{
    return axis == 0 ? p.ChangeCoord(1) : axis == 1 ? p.ChangeCoord(2) : p.ChangeCoord(3);
}

// Keys count from begin, not from the start of the vector, and there must be one for each shape in
// the range. Only the keys are compared, as shapes have no order of their own, and equal keys keep
// their given order.
template <typename Key>
void stableSortByKey(std::vector<TopoDS_Shape>::iterator begin, std::vector<TopoDS_Shape>::iterator end,
                     const std::vector<Key>& keys)
{
    std::vector<std::pair<Key, TopoDS_Shape>> keyed;
    size_t k = 0;
    for (auto it = begin; it != end; ++it)
        keyed.emplace_back(keys[k++], *it);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    k = 0;
    for (auto it = begin; it != end; ++it)
        *it = keyed[k++].second;
}

} // namespace

Vec3 shapeCentre(const TopoDS_Shape& shape)
{
    const Bounds box = shapeBounds(shape);
    return (box.min + box.max) / 2.0;
}

TopoDS_Shape sourceShape(const SurfaceSource& source)
{
    const TopoDS_Shape shape = entityWorldShape(source.entity);
    if (source.kind == 0)
        return shape;
    // A kind other than 0 and 2 is looked up as a face.
    return subShape(shape, source.kind == 2 ? TopAbs_EDGE : TopAbs_FACE, source.index);
}

std::int32_t extendSide(const TopoDS_Face& face, const TopoDS_Edge& edge)
{
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(face, TopAbs_EDGE, edges);
    // The map ignores orientation, so an edge picked with the opposite direction still matches,
    // but it must carry the same location as the face's own edge.
    if (!edges.Contains(edge))
        throw std::runtime_error("請點所選面嘅外邊。 / Click an edge on the selected face.");
    double first = 0.0, last = 0.0;
    // The side is judged in the face's (u, v) parameters, so the edge is needed as a curve on the
    // surface rather than in space.
    const Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(edge, face, first, last);
    if (curve.IsNull())
        throw std::runtime_error("呢條邊未能用嚟延伸。 / The face cannot extend along this edge.");
    double umin = 0.0, umax = 0.0, vmin = 0.0, vmax = 0.0;
    BRepTools::UVBounds(face, umin, umax, vmin, vmax);
    // The order of this array is the returned side number, and it is why sides 0 and 1 compare u
    // and sides 2 and 3 compare v.
    const std::array<double, 4> bounds{umax, umin, vmax, vmin};
    for (std::int32_t side = 0; side < 4; ++side) {
        bool matches = true;
        // Nine samples from end to end must all lie on the bound, so an edge that merely touches
        // it at a corner or crosses it does not count. The tolerance is in parameter units, not
        // millimetres. With u from 0 to 10, an edge that stays at u = 10 gives side 0.
        for (int j = 0; j <= 8 && matches; ++j) {
            const double t = j == 8 ? last : first + j / 8.0 * (last - first);
            const gp_Pnt2d p = curve->Value(t);
            matches = std::abs((side < 2 ? p.X() : p.Y()) - bounds[static_cast<size_t>(side)]) <= 1e-6;
        }
        if (matches)
            return side;
    }
    throw std::runtime_error("請揀四邊面嘅直向外邊。 / Choose a side of a four-sided patch.");
}

CuttingPlane surfaceCutPlane(const TopoDS_Shape& shape, const gp_Trsf& frame, const PreciseCut& cut)
{
    if (cut.axis < 0 || cut.axis > 2 || !std::isfinite(cut.offset) || !std::isfinite(cut.turn)
        || !std::isfinite(cut.tilt))
        throw std::runtime_error("切割位置或角度無效 / Enter a valid position and angle");
    // Position and angles are worked out in frame coordinates and mapped to the world at the end,
    // so box sides and offsets follow the frame's axes.
    const gp_Trsf inverse = frame.Inverted();
    gp_XYZ base(0.0, 0.0, 0.0);
    double offset = cut.offset;
    if (cut.reference == 3) {
        if (!cut.referencePoint)
            throw std::runtime_error("請先揀磁吸基準點 / Pick a snap reference first");
        // The picked point replaces the box centre in all three coordinates, and the offset then
        // moves it along the cut axis.
        base = toPnt(*cut.referencePoint).Transformed(inverse).XYZ();
    } else {
        // The box is taken after moving the shape into the frame; a world box would give other
        // sides when the frame is rotated.
        const Bounds box = shapeBounds(BRepBuilderAPI_Transform(shape, inverse, Standard_True).Shape());
        base = gp_XYZ((box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0, (box.min.z + box.max.z) / 2.0);
        const std::array<double, 3> low{box.min.x, box.min.y, box.min.z};
        const std::array<double, 3> high{box.max.x, box.max.y, box.max.z};
        if (cut.reference == 1) {
            component(base, cut.axis) = low[static_cast<size_t>(cut.axis)];
        } else if (cut.reference == 2) {
            component(base, cut.axis) = high[static_cast<size_t>(cut.axis)];
            // The sign flips so that a positive offset goes into the shape: high side 50 with
            // offset 5 cuts at 45.
            offset = -cut.offset;
        }
    }
    component(base, cut.axis) += offset;
    const gp_Pnt origin = gp_Pnt(base).Transformed(frame);

    const double t = cut.tilt * std::numbers::pi / 180.0;
    const double s = cut.turn * std::numbers::pi / 180.0;
    // With both angles at zero the normal is the chosen axis. For x and y, turn swings it within
    // the xy plane and tilt raises it towards z, so axis 0 turned by 90 gives (0, 1, 0). For z,
    // tilt leans it over and turn sets the side it leans to, so turn alone changes nothing.
    gp_Vec normal;
    if (cut.axis == 0)
        normal = gp_Vec(std::cos(s) * std::cos(t), std::sin(s) * std::cos(t), std::sin(t));
    else if (cut.axis == 1)
        normal = gp_Vec(-std::sin(s) * std::cos(t), std::cos(s) * std::cos(t), std::sin(t));
    else
        normal = gp_Vec(std::cos(s) * std::sin(t), std::sin(s) * std::sin(t), std::cos(t));
    // A vector takes the frame's rotation and scale but not its translation, and gp_Dir brings it
    // back to unit length.
    const gp_Dir direction(normal.Transformed(frame)); // raises on a zero vector
    return {toVec3(origin.XYZ()), toVec3(direction.XYZ())};
}

void sortProfilesAlongSpread(std::vector<TopoDS_Shape>& shapes)
{
    if (shapes.size() < 3)
        return;
    std::vector<Vec3> centres;
    for (const TopoDS_Shape& shape : shapes)
        centres.push_back(shapeCentre(shape));
    size_t p = 0, q = 0;
    // Starts below any distance so that the first pair is taken even when its centres coincide.
    double farthest = -1.0;
    for (size_t i = 0; i < centres.size(); ++i) {
        for (size_t j = i + 1; j < centres.size(); ++j) {
            const double d = length(centres[j] - centres[i]);
            if (d > farthest) {
                farthest = d;
                p = i;
                q = j;
            }
        }
    }
    // Coinciding centres give no line to sort along, and the division by farthest below would
    // fail.
    if (!(farthest > 1e-7))
        return;
    // The first shape given decides which end the order starts from. Centres at x = 40, 0 and 50
    // have 0 and 50 farthest apart; 40 is nearer 50, so the keys are 10, 50 and 0 and the order
    // becomes 50, 40, 0.
    const bool qNearer = length(centres[0] - centres[q]) < length(centres[0] - centres[p]);
    const size_t start = qNearer ? q : p;
    const size_t end = qNearer ? p : q;
    const Vec3 direction = (centres[end] - centres[start]) / farthest;
    std::vector<double> keys;
    for (const Vec3& c : centres)
        keys.push_back(dot(direction, c - centres[start]));
    stableSortByKey(shapes.begin(), shapes.end(), keys);
}

void sortProfilesAlongRail(std::vector<TopoDS_Shape>& shapes)
{
    // A rail with a single profile has nothing to order.
    if (shapes.size() < 3)
        return;
    struct RailEdge {
        Handle(Geom_Curve) curve;
        double first = 0.0;
        double last = 0.0;
        bool reversed = false;
        // Rail length covered before this edge begins, in the direction of travel.
        double before = 0.0;
    };
    std::vector<RailEdge> rail;
    double travelled = 0.0;
    // The explorer follows the edges as they connect, not as they are stored, which makes the
    // running total a distance from the rail's start.
    for (BRepTools_WireExplorer it(profileWire(shapes.front())); it.More(); it.Next()) {
        RailEdge edge;
        edge.curve = BRep_Tool::Curve(it.Current(), edge.first, edge.last);
        if (edge.curve.IsNull())
            return;
        // A reversed edge is travelled from its last parameter to its first.
        edge.reversed = it.Current().Orientation() == TopAbs_REVERSED;
        edge.before = travelled;
        GeomAdaptor_Curve adaptor(edge.curve);
        travelled += GCPnts_AbscissaPoint::Length(adaptor, edge.first, edge.last);
        rail.push_back(edge);
    }

    std::vector<double> keys;
    for (size_t i = 1; i < shapes.size(); ++i) {
        const gp_Pnt c = toPnt(shapeCentre(shapes[i]));
        double bestDistance = 0.0;
        double bestKey = 0.0;
        bool found = false;
        for (const RailEdge& edge : rail) {
            const double toFirst = c.Distance(edge.curve->Value(edge.first));
            const double toLast = c.Distance(edge.curve->Value(edge.last));
            // The nearer end is the starting guess, because a projection finds only perpendicular
            // feet and may have none within the edge, for instance when the profile lies beyond
            // the rail's end.
            double distance = toFirst <= toLast ? toFirst : toLast;
            double parameter = toFirst <= toLast ? edge.first : edge.last;
            GeomAPI_ProjectPointOnCurve projection(c, edge.curve, edge.first, edge.last);
            if (projection.NbPoints() > 0 && projection.LowerDistance() < distance) {
                distance = projection.LowerDistance();
                parameter = projection.LowerDistanceParameter();
            }
            // The strict comparison keeps the earlier edge on a tie, such as at a corner shared by
            // two edges.
            if (!found || distance < bestDistance) {
                found = true;
                bestDistance = distance;
                GeomAdaptor_Curve adaptor(edge.curve);
                // Measured from the end where travel enters the edge. On an edge 40 long with 100
                // before it, a foot 10 away from the first parameter gives 110 when forward and
                // 130 when reversed.
                const double along = edge.reversed ? GCPnts_AbscissaPoint::Length(adaptor, parameter, edge.last)
                                                   : GCPnts_AbscissaPoint::Length(adaptor, edge.first, parameter);
                bestKey = edge.before + along;
            }
        }
        keys.push_back(bestKey);
    }
    // Skips the rail in front, matching the keys, which were gathered from the second shape on.
    stableSortByKey(shapes.begin() + 1, shapes.end(), keys);
}

std::int32_t automaticSurfaceDirection(const TopoDS_Shape& faceShape, const std::optional<Vec3>& point,
                                       const TopoDS_Shape& other)
{
    const TopoDS_Face face = singleFace(faceShape);
    if (BRepAdaptor_Surface(face, Standard_True).GetType() == GeomAbs_Plane)
        return 3;
    // Without a picked point the centre of the other shape is used. If no frame can be found
    // there, the line from the face's centre to the other's decides; coinciding centres then give
    // axis 0 by the tie rule.
    try {
        const Vec3 at = point ? *point : shapeCentre(other);
        return dominantAxis(surfacePointFrame(face, at).normal);
    } catch (const Standard_Failure&) {
    } catch (const std::runtime_error&) {
    }
    return dominantAxis(shapeCentre(other) - shapeCentre(faceShape));
}

Entity cutPieceEntity(const TopoDS_Shape& piece, const SurfaceSource& source, const Entity& stored, int n)
{
    // The shape is set on a private copy with its parent link cleared, as the one-element list
    // holds no parent to look up.
    std::vector<Entity> holder{source.entity};
    holder.front().parentId.clear();
    setWorldShape(holder, holder.front().id, piece);
    Entity entity = holder.front();
    // Each piece gets a new id, the first one too. What sets the first apart is that it keeps the
    // name, component and member ids, door hinge and revision of the source.
    entity.id = newId();
    entity.parentId = stored.parentId;
    entity.position = stored.position;
    entity.rotation = stored.rotation;
    entity.visible = stored.visible;
    if (n > 0) {
        entity.name += QStringLiteral(" · %1").arg(n + 1);
        entity.componentId.clear();
        entity.memberId.clear();
        entity.doorHinge.reset();
        entity.revision = 1;
    }
    return entity;
}

Entity surfaceResultEntity(const TopoDS_Shape& result, const SurfaceSource* source, const QString& name,
                           const QString& parentId, const std::vector<Entity>& entities)
{
    Entity entity = makeBrepEntity(result, name, parentId, entities);
    if (source != nullptr) {
        const Entity& look = source->entity;
        const bool facePick = source->kind == 1;
        entity.layer = look.layer;
        // A picked face passes on its own colour and material where it has them, looked up by face
        // number; other picks, and faces without an override, take the object's look.
        entity.color = facePick && look.faceColors.contains(source->index) ? look.faceColors.value(source->index)
                                                                            : look.color;
        entity.renderMaterial = facePick && look.renderFaceMaterials.contains(source->index)
                                    ? look.renderFaceMaterials.value(source->index)
                                    : look.renderMaterial;
    }
    return entity;
}

} // namespace ruvo
