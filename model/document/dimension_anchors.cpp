/*
 * Ties dimension points to model objects, then measures, lays out and labels dimensions from them.
 * makeDimensionAnchor turns a picked world point into a form relative to the object's local shape,
 * and resolveDimensionAnchor turns that back into a world point against the entities as they are
 * now. Measuring and line layout go through the resolver, so a lost reference yields no value
 * there and a warning text in the label. The last two functions are separate 2D tests of segments
 * and triangles against a rectangle.
 */
#include "model/document/dimension_anchors.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/face_frame.h"
#include "model/records/scene_hierarchy.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineF>
#include <QPolygonF>
#include <QStringList>

#include <BRepAdaptor_Curve.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_Curve.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {
namespace {

constexpr double kExtentTolerance = 1e-7;
// Vertices catch points from further away than edges and faces do (1e-4 against 1e-6), so a pick
// close to a corner becomes a vertex anchor.
constexpr double kVertexTolerance = 1e-4;
constexpr double kOnTolerance = 1e-6;

gp_Pnt toPnt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 toVec3(const gp_Pnt& p) { return {p.X(), p.Y(), p.Z()}; }

// Keeps six decimals, so 1.23456789 becomes 1.234568. The signatures hash these values, and noise
// in the last digits of a double would otherwise change the whole hash.
double roundMicron(double value)
{
    return std::round(value * 1000000.0) / 1000000.0;
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool nearVertex(const TopoDS_Shape& shape, const gp_Pnt& point)
{
    for (TopExp_Explorer explorer(shape, TopAbs_VERTEX); explorer.More(); explorer.Next())
        if (BRep_Tool::Pnt(TopoDS::Vertex(explorer.Current())).Distance(point) < kVertexTolerance)
            return true;
    return false;
}

// Gives the position within the extent as a fraction: 15 between 10 and 30 is 0.25. A flat extent
// gives 0 instead of a division by zero, and the resolver then lands on the minimum again.
double normalise(double value, double min, double max)
{
    const double extent = max - min;
    return extent <= kExtentTolerance ? 0.0 : (value - min) / extent;
}

} // namespace

// Hashes 16 numbers, the curve type and five points of three coordinates. The callers here pass
// edges of the local shape, so moving the object through its world transform keeps the signature,
// while reshaping the edge changes it and the old reference no longer matches.
QString edgeSignature(const TopoDS_Edge& edge)
{
    const BRepAdaptor_Curve curve(edge);
    const double first = curve.FirstParameter();
    const double last = curve.LastParameter();
    QJsonArray values;
    values.append(static_cast<int>(curve.GetType()));
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const gp_Pnt point = curve.Value(first + (last - first) * t);
        values.append(roundMicron(point.X()));
        values.append(roundMicron(point.Y()));
        values.append(roundMicron(point.Z()));
    }
    return sha256Hex(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

QString faceSignature(const TopoDS_Face& face)
{
    QStringList signatures;
    for (TopExp_Explorer explorer(face, TopAbs_EDGE); explorer.More(); explorer.Next())
        signatures.append(edgeSignature(TopoDS::Edge(explorer.Current())));
    // Sorting makes the result independent of the order in which the explorer meets the edges.
    signatures.sort();
    return sha256Hex(signatures.join(QLatin1Char('|')).toUtf8());
}

// Tries vertex, edge and face in that order and stops at the first hit, since a corner also lies
// on edges and faces. Without a hit the anchor keeps just its place within the bounds.
DimensionAnchor makeDimensionAnchor(const std::vector<Entity>& entities, const QString& id, const Vec3& worldPoint)
{
    DimensionAnchor anchor;
    anchor.objectId = id;
    anchor.point = worldPoint;
    const Entity* entity = findEntity(entities, id);
    // With the id cleared, the anchor is a free world point, which the resolver returns unchanged.
    if (!entity || entity->kind == EntityKind::Group) {
        anchor.objectId.clear();
        return anchor;
    }
    // Bounds, edges and faces below are in the object's own coordinates, so the picked point has
    // to be brought there first.
    const gp_Pnt local = toPnt(worldPoint).Transformed(worldTransform(entities, id).Inverted());
    const TopoDS_Shape shape = entityShape(*entity);
    const Bounds bounds = shapeBounds(shape);
    anchor.point = {normalise(local.X(), bounds.min.x, bounds.max.x), normalise(local.Y(), bounds.min.y, bounds.max.y),
                    normalise(local.Z(), bounds.min.z, bounds.max.z)};
    anchor.normalized = true;

    // The flag holds no vertex index. The position comes from the normalised point, so a corner at
    // 1 on an axis moves from 100 to 200 when a box starting at 0 doubles its width.
    if (nearVertex(shape, local)) {
        anchor.vertex = true;
        return anchor;
    }
    for (TopExp_Explorer explorer(shape, TopAbs_EDGE); explorer.More(); explorer.Next()) {
        const TopoDS_Edge edge = TopoDS::Edge(explorer.Current());
        double first = 0.0;
        double last = 0.0;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
        if (curve.IsNull())
            continue;
        // The projection is limited to the edge's own parameter range. It can find no point at
        // all, and LowerDistance may not be asked for then.
        GeomAPI_ProjectPointOnCurve projection(local, curve, first, last);
        if (projection.NbPoints() == 0 || !(projection.LowerDistance() < kOnTolerance))
            continue;
        anchor.edgeReference = edgeSignature(edge);
        // Stored as a fraction of the range, the inverse of the formula in the resolver: a foot at
        // 3 on a range from 2 to 6 gives 0.25.
        anchor.parameter = last == first ? 0.0 : (projection.LowerDistanceParameter() - first) / (last - first);
        return anchor;
    }
    for (TopExp_Explorer explorer(shape, TopAbs_FACE); explorer.More(); explorer.Next()) {
        const TopoDS_Face face = TopoDS::Face(explorer.Current());
        // A face that makes the frame or the classifier throw is passed over, and the search goes
        // on with the next one.
        try {
            const FaceFrame frame = planarFaceFrame(face, Vec3{});
            BRepClass_FaceClassifier classifier(face, local, 1e-7, Standard_False, 0.1);
            const double distance = frame.toLocal(toVec3(local)).z;
            // Both tests are needed: the classifier judges the point's projection, so a point
            // hovering above the face could still be inside. Points on the border do not count as
            // inside, but the edge loop has already had its chance at those.
            if (std::abs(distance) < kOnTolerance && classifier.State() == TopAbs_IN) {
                anchor.faceReference = faceSignature(face);
                return anchor;
            }
        } catch (const Standard_Failure&) {
        } catch (const std::exception&) {
        }
    }
    return anchor;
}

// An empty result means that the object, edge, face or vertex the anchor relies on can no longer
// be found. Edge anchors take their position from the curve, others from the bounds; face and
// vertex references then merely confirm that position or reject it.
std::optional<Vec3> resolveDimensionAnchor(const std::vector<Entity>& entities, const DimensionAnchor& anchor)
{
    if (anchor.objectId.isEmpty())
        return anchor.point;
    const Entity* entity = findEntity(entities, anchor.objectId);
    if (!entity || entity->kind == EntityKind::Group)
        return std::nullopt;
    const TopoDS_Shape shape = entityShape(*entity);
    gp_Pnt local;
    if (!anchor.edgeReference.isEmpty()) {
        bool found = false;
        for (TopExp_Explorer explorer(shape, TopAbs_EDGE); explorer.More() && !found; explorer.Next()) {
            const TopoDS_Edge edge = TopoDS::Edge(explorer.Current());
            // Degenerated edges have no 3D curve of their own, so they are sorted out before a
            // signature is asked for.
            if (BRep_Tool::Degenerated(edge) || edgeSignature(edge) != anchor.edgeReference)
                continue;
            const BRepAdaptor_Curve curve(edge);
            const double first = curve.FirstParameter();
            const double last = curve.LastParameter();
            local = curve.Value(first + (last - first) * anchor.parameter);
            found = true;
        }
        if (!found)
            return std::nullopt;
    } else if (anchor.normalized) {
        const Bounds bounds = shapeBounds(shape);
        local = gp_Pnt(bounds.min.x + anchor.point.x * (bounds.max.x - bounds.min.x),
                       bounds.min.y + anchor.point.y * (bounds.max.y - bounds.min.y),
                       bounds.min.z + anchor.point.z * (bounds.max.z - bounds.min.z));
    } else {
        // Taken as plain local coordinates. makeDimensionAnchor does not produce this form, as it
        // normalises whenever it keeps an object id.
        local = toPnt(anchor.point);
    }
    if (!anchor.faceReference.isEmpty()) {
        bool found = false;
        for (TopExp_Explorer explorer(shape, TopAbs_FACE); explorer.More() && !found; explorer.Next()) {
            // A face with a degenerate edge has no signature and matches nothing.
            try {
                found = faceSignature(TopoDS::Face(explorer.Current())) == anchor.faceReference;
            } catch (const Standard_Failure&) {
            }
        }
        if (!found)
            return std::nullopt;
    }
    // A point within the bounds can outlive its corner, for instance after the corner was cut off;
    // the anchor then counts as lost.
    if (anchor.vertex && !nearVertex(shape, local))
        return std::nullopt;
    return toVec3(local.Transformed(worldTransform(entities, anchor.objectId)));
}

// One unresolved anchor voids the whole measurement. The first anchor is the base: the apex of an
// angle, or the point from which the distance to the second is taken.
std::optional<double> measureDimension(const std::vector<Entity>& entities, const ModelDimension& dimension)
{
    std::vector<Vec3> points;
    for (const DimensionAnchor& anchor : dimension.anchors) {
        const std::optional<Vec3> point = resolveDimensionAnchor(entities, anchor);
        if (!point)
            return std::nullopt;
        points.push_back(*point);
    }
    if (points.size() < 2)
        return std::nullopt;
    const Vec3 c = points[1] - points[0];
    switch (dimension.kind) {
    case DimensionKind::Horizontal:
        // The dot product gives a true length only if the axis has length 1, as it is not
        // normalised here.
        return std::abs(dot(c, dimension.axisU));
    case DimensionKind::Vertical:
        return std::abs(dot(c, dimension.axisV));
    case DimensionKind::Angular: {
        if (points.size() != 3)
            return std::nullopt;
        const Vec3 a = points[1] - points[0];
        const Vec3 b = points[2] - points[0];
        const double la = length(a);
        const double lb = length(b);
        if (la < 1e-7 || lb < 1e-7)
            return std::nullopt;
        // Rounding can push the quotient slightly past 1, where acos would give NaN, hence the
        // clamp. For a = (2,0,0) and b = (1,1,0) it is 2 / 2.828 = 0.707, which gives 45 degrees.
        return std::acos(std::clamp(dot(a, b) / (la * lb), -1.0, 1.0)) * 180.0 / std::numbers::pi;
    }
    case DimensionKind::Diameter:
        // The two points span a radius, so a distance of 12.5 is reported as 25.
        return 2.0 * length(c);
    default:
        return length(c);
    }
}

// Places the dimension line parallel to the measured direction, through the placement point. With
// first (0,0), second (30,40), a horizontal kind and placement (0,50), the direction is (1,0) and
// the offset (0,1); s is 50 and l is 30, so the line runs from (0,50) to (30,50).
std::optional<LinearDimensionGeometry> linearDimensionGeometry(const std::vector<Entity>& entities,
                                                               const ModelDimension& dimension)
{
    const auto kind = static_cast<std::int32_t>(dimension.kind);
    if (dimension.anchors.size() != 2 || kind < 0 || kind >= 3)
        return std::nullopt;
    const std::optional<Vec3> first = resolveDimensionAnchor(entities, dimension.anchors[0]);
    const std::optional<Vec3> second = resolveDimensionAnchor(entities, dimension.anchors[1]);
    if (!first || !second)
        return std::nullopt;
    Vec3 d = dimension.kind == DimensionKind::Vertical     ? dimension.axisV
             : dimension.kind == DimensionKind::Horizontal ? dimension.axisU
                                                           : *second - *first;
    if (length(d) < 1e-7)
        return std::nullopt;
    d = d / length(d);
    // The plane's normal crossed with d lies in the plane at right angles to d. It vanishes when d
    // runs along the normal or the two axes are parallel, and there is no side to offset to then.
    Vec3 o = cross(cross(dimension.axisU, dimension.axisV), d);
    if (length(o) < 1e-7)
        return std::nullopt;
    o = o / length(o);
    const double s = dot(o, dimension.placement - *first);
    // The sign is kept, so the line end stays level with the second point even when that lies
    // against d.
    const double l = dot(d, *second - *first);
    LinearDimensionGeometry geometry;
    geometry.first = *first;
    geometry.second = *second;
    geometry.lineStart = *first + s * o;
    geometry.lineEnd = geometry.lineStart + l * d;
    geometry.offsetDirection = o;
    return geometry;
}

QString dimensionLabel(const std::vector<Entity>& entities, const ModelDimension& dimension)
{
    const std::optional<double> value = measureDimension(entities, dimension);
    if (!value)
        return QStringLiteral("⚠ Missing reference");
    if (dimension.kind == DimensionKind::Angular)
        return QString::number(*value, 'f', dimension.precision) + QStringLiteral("°");
    // Lengths are divided by the size of the unit, with 1 standing for a millimetre: 50.8 in "in"
    // at precision 2 reads "2.00 in". A unit not listed here leaves the number as it is and is
    // still printed behind it.
    double factor = 1.0;
    if (dimension.unit == QLatin1String("cm"))
        factor = 10.0;
    else if (dimension.unit == QLatin1String("m"))
        factor = 1000.0;
    else if (dimension.unit == QLatin1String("in"))
        factor = 25.4;
    const QString prefix = dimension.kind == DimensionKind::Radius     ? QStringLiteral("R ")
                           : dimension.kind == DimensionKind::Diameter ? QStringLiteral("Ø ")
                                                                       : QString();
    return prefix + QString::number(*value / factor, 'f', dimension.precision) + QLatin1Char(' ') + dimension.unit;
}

bool segmentIntersectsRect(const QPointF& a, const QPointF& b, const QRectF& rect)
{
    // A rectangle dragged up or to the left has negative sizes; without normalising, left would
    // exceed right and the inside test would fail.
    const QRectF r = rect.normalized();
    auto inside = [&](const QPointF& p) {
        return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
    };
    // Needed besides the side tests, because a segment wholly within the rectangle crosses none of
    // its sides. Points on the border count as inside.
    if (inside(a) || inside(b))
        return true;
    const QLineF segment(a, b);
    const QLineF sides[] = {{r.topLeft(), r.topRight()},
                            {r.topRight(), r.bottomRight()},
                            {r.bottomRight(), r.bottomLeft()},
                            {r.bottomLeft(), r.topLeft()}};
    for (const QLineF& side : sides)
        if (segment.intersects(side, nullptr) == QLineF::BoundedIntersection)
            return true;
    return false;
}

bool triangleIntersectsRect(const QPointF& a, const QPointF& b, const QPointF& c, const QRectF& rect)
{
    if (segmentIntersectsRect(a, b, rect) || segmentIntersectsRect(b, c, rect) || segmentIntersectsRect(c, a, rect))
        return true;
    // With no triangle side touching the rectangle, it lies either wholly inside the triangle or
    // wholly outside, so testing one point, its centre, settles it.
    return QPolygonF({a, b, c}).containsPoint(rect.normalized().center(), Qt::OddEvenFill);
}

} // namespace ruvo
