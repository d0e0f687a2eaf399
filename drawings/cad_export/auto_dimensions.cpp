/*
 * Turns the auto-dimension requests of a drawing view into dimensions appended to that drawing.
 * For each requested source it projects the parts that were drawn, unites their rectangles, and
 * measures from this rectangle and from the visible curves, so curves and source ids must be in
 * the drawing beforehand. Every new dimension passes through one DimensionCollector, whose key set
 * starts with the dimensions already present and keeps repeats out. Requests that cannot be met
 * become warnings and do not stop the others.
 */
#include "drawings/cad_export/auto_dimensions.h"

#include "drawings/cad_export/model_dimensions_in_drawing.h"
#include "drawings/views/view_frame.h"
#include "geometry/exact/entity_shape.h"
#include "model/records/polygon_mesh.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {
namespace {

// One drawn object and its extent in view coordinates, kept per part because internal and
// thickness dimensions need more than the united rectangle.
struct PartBounds {
    QString id;
    QRectF rect;
};

// A coordinate on one axis with the name of what produced it. The name ends up in the dimension's
// key, so it has to identify the part side or curve.
struct Mark {
    double value;
    QString id;
};

// Expects at least one point, as the infinities are only starting values. Points (2, 5) and (7, 1)
// give left 2, top 1, width 5 and height 4, so top() is the smallest y.
QRectF boundingRect(const std::vector<QPointF>& points)
{
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        minY = std::min(minY, p.y());
        maxX = std::max(maxX, p.x());
        maxY = std::max(maxY, p.y());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

// The object's projected extent: mesh vertices (posed when rigged), else
// the corners of its shape's box, placed in the world and projected.
QRectF projectedRect(const Entity& object, const DrawingViewFrame& frame)
{
    const gp_Trsf placement = localTransform(object);
    std::vector<QPointF> points;
    const auto add = [&](const gp_Pnt& local) {
        const gp_Pnt p = local.Transformed(placement);
        points.push_back(projectToView({p.X(), p.Y(), p.Z()}, frame));
    };
    if (object.kind == EntityKind::Mesh) {
        const PolygonMesh mesh = decodePolygonMeshData(object.geometryData);
        // A mesh is decoded anew at each call, so an object that belongs to several requested
        // sources is decoded once for each of them.
        const std::vector<Vec3> vertices = mesh.rig ? mesh.rig->posedVertices(mesh) : mesh.vertices;
        for (const Vec3& v : vertices)
            add(gp_Pnt(v.x, v.y, v.z));
    } else {
        const Bounds b = shapeBounds(entityShape(object));
        // The three bits of `corner` choose between min and max for x, y and z: corner 5, binary
        // 101, is max x, min y, max z. The box is taken before placement, so for a turned round
        // shape the result encloses the outline and may be larger than it.
        for (int corner = 0; corner < 8; ++corner)
            add(gp_Pnt(corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y,
                       corner & 4 ? b.max.z : b.min.z));
    }
    return boundingRect(points);
}

// Signed angle, counter-clockwise with y up: from (0, 0) to (1, 1) is 45 degrees, and the reverse
// direction is -135.
double degreesOf(QPointF from, QPointF to)
{
    return std::atan2(to.y() - from.y(), to.x() - from.x()) * 180.0 / std::numbers::pi;
}

// Fills in a horizontal linear dimension; callers then change direction, rotation or kind before
// handing it to the collector. All dimensions of one request share the source's id, and `source`
// holds the key that tells them apart.
DrawingDimension autoDimension(const QString& sourceId, QPointF first, QPointF second, double offset, const QString& key)
{
    DrawingDimension d;
    d.id = sourceId;
    d.p1 = first;
    d.p2 = second;
    d.horizontal = true;
    d.offset = offset;
    d.textHeight = 14.0;
    d.textOffset = {};
    d.color = QStringLiteral("#597e86");
    d.source = key;
    d.kind = DimensionLinear;
    return d;
}

// Chains of neighbouring coordinate marks along one axis.
void addInternalChain(const QString& source, DimensionCollector& collector, std::vector<Mark> marks, bool alongX,
                      const QRectF& all, double unit)
{
    // Equal values are ordered by name, so the mark that survives the merging below, and with it
    // the key, does not depend on the order in which parts and curves were gathered.
    std::sort(marks.begin(), marks.end(),
              [](const Mark& a, const Mark& b) { return a.value < b.value || (a.value == b.value && a.id < b.id); });
    std::vector<Mark> kept;
    for (Mark& m : marks) {
        // Compares with the last mark kept. Marks at 0, 18, 18, 582 and 600 leave four, which give
        // spans of 18, 564 and 18.
        if (kept.empty() || !(std::fabs(m.value - kept.back().value) < 1e-7))
            kept.push_back(std::move(m));
    }
    // Two marks would make a single span from end to end, which the overall dimension already
    // covers.
    if (kept.size() < 3)
        return;
    const QString axis = alongX ? QStringLiteral("X") : QStringLiteral("Y");
    for (std::size_t i = 1; i < kept.size(); ++i) {
        const QString suffix = QStringLiteral("internal:%1:%2:%3").arg(axis, kept[i - 1].id, kept[i].id);
        // Both chains lie two units out, beyond the overall dimension at one unit. X spans start
        // from the lower edge, since top() is the smallest y, and Y spans from the left edge.
        if (alongX)
            addLinearDimension(source, collector, suffix, {kept[i - 1].value, all.top()}, {kept[i].value, all.top()},
                               true, 2 * unit);
        else
            addLinearDimension(source, collector, suffix, {all.left(), kept[i - 1].value},
                               {all.left(), kept[i].value}, false, 2 * unit);
    }
}

} // namespace

void DimensionCollector::add(const DrawingDimension& dimension)
{
    // Values that are not finite, or not above 1e-7, are dropped before the key is recorded, so a
    // degenerate dimension does not block a later good one with the same key.
    const double value = dimension.measuredValue();
    if (!std::isfinite(value) || !(value > 1e-7))
        return;
    const QString key = dimensionKey(dimension);
    // The first dimension with a key wins; later ones are ignored without a warning.
    if (keys.contains(key))
        return;
    keys.insert(key);
    drawing.dimensions.push_back(dimension);
}

bool belongsToSource(const ProjectData& project, const QString& objectId, const QString& sourceId)
{
    // Looks up the descendants at each call, which suits single questions. addAutoDimensions()
    // tests many ids against one source and builds a set instead.
    return objectId == sourceId || descendantIds(project.objects, sourceId, true).contains(objectId);
}

void addLinearDimension(const QString& sourceId, DimensionCollector& collector, const QString& suffix, QPointF first,
                        QPointF second, bool horizontal, double offset)
{
    // The key joins source and suffix: source "wall" with suffix "X" gives "wall:X". Suffixes
    // therefore have to be unique only within one source.
    DrawingDimension d = autoDimension(sourceId, first, second, offset, sourceId + u':' + suffix);
    d.horizontal = horizontal;
    collector.add(d);
}

void addAutoDimensions(const ProjectData& project, DrawingDocument& drawing)
{
    DimensionCollector collector{drawing, {}};
    for (const DrawingDimension& d : drawing.dimensions)
        collector.keys.insert(dimensionKey(d));
    // Hidden curves count here too, so a part whose lines are all hidden still enters the
    // rectangle. The visibility test applies only later, when single curves are measured.
    QSet<QString> curveSources;
    for (const DrawingCurve& c : drawing.curves)
        curveSources.insert(c.source);
    const QSet<QString> drawnIds(drawing.sourceIds.cbegin(), drawing.sourceIds.cend());
    const std::vector<Entity> objects = flattened(project.objects);
    const DrawingViewFrame frame = drawingViewFrame(project, drawing.view);
    const DrawingView& view = drawing.view;
    // Step between rows of dimensions, growing with the view scale: at scale 50 it is 200. Overall
    // dimensions use one step, internal ones two, thickness and edges three, hole spacing four.
    const double unit = 4.0 * view.scale;
    const bool side = view.type == DrawingRight || view.type == DrawingLeft;

    for (auto request = view.autoDimensions.cbegin(); request != view.autoDimensions.cend(); ++request) {
        const QString& source = request.key();
        const QList<QString>& tokens = request.value();
        const auto has = [&](const char* token) { return tokens.contains(QLatin1String(token)); };
        if (!findEntity(project.objects, source)) {
            drawing.warnings.append(QStringLiteral("Missing auto-dimension source: ") + source);
            continue;
        }
        // Membership by one look-up of the source's descendants.
        const QList<QString> inside = descendantIds(project.objects, source, true);
        const QSet<QString> members(inside.cbegin(), inside.cend());
        const auto belongs = [&](const QString& id) { return id == source || members.contains(id); };

        std::vector<PartBounds> parts;
        QRectF all;
        for (const Entity& object : objects) {
            // Meshes are recognised by the drawing's list of source ids, other kinds by having at
            // least one curve in it.
            const bool drawn = object.kind == EntityKind::Mesh ? drawnIds.contains(object.id)
                                                               : curveSources.contains(object.id);
            if (!drawn || !belongs(object.id))
                continue;
            const QRectF rect = projectedRect(object, frame);
            parts.push_back({object.id, rect});
            // `all` starts as a null rectangle, and united() with a null one returns the other, so
            // the first part sets the extent without pulling in the origin.
            all = all.united(rect);
        }
        if (parts.empty()) {
            drawing.warnings.append(QStringLiteral("No projected geometry for auto dimensions: ") + source);
            continue;
        }
        // Drawing y runs up: the rectangle's top() is its bottom edge.
        const double left = all.left();
        const double right = all.right();
        const double bottom = all.top();
        const double top = all.bottom();

        // The same word can mean another axis in another view: "depth" runs across in a left or
        // right view and up in a top view. "overall", "horizontal" and "vertical" mean the same in
        // each.
        const bool wantX = has("overall") || has("horizontal") || (side ? has("depth") : has("width"));
        const bool wantY = has("overall") || has("vertical")
            || (side ? has("height") : view.type == DrawingTop ? has("depth") : has("height"));
        if (wantX)
            addLinearDimension(source, collector, QStringLiteral("X"), {left, bottom}, {right, bottom}, true, unit);
        if (wantY)
            addLinearDimension(source, collector, QStringLiteral("Y"), {left, bottom}, {left, top}, false, unit);

        const auto visibleOfSource = [&](const DrawingCurve& c) { return !c.hidden && belongs(c.source); };
        if (has("internal")) {
            for (const bool alongX : {true, false}) {
                std::vector<Mark> marks;
                for (const PartBounds& part : parts) {
                    const double min = alongX ? part.rect.left() : part.rect.top();
                    const double extent = alongX ? part.rect.width() : part.rect.height();
                    marks.push_back({min, part.id + QStringLiteral(":min")});
                    marks.push_back({min + extent, part.id + QStringLiteral(":max")});
                }
                for (const DrawingCurve& c : drawing.curves) {
                    if (!visibleOfSource(c) || c.type != DrawingLine)
                        continue;
                    // Only a line square to the measured axis marks a position on it: one from
                    // (18, 0) to (18, 600) gives an X mark at 18 and no Y mark. Slanted lines give
                    // neither.
                    if (alongX && std::fabs(c.start.x() - c.end.x()) < 1e-7)
                        marks.push_back({c.start.x(), curveReference(c)});
                    else if (!alongX && std::fabs(c.start.y() - c.end.y()) < 1e-7)
                        marks.push_back({c.start.y(), curveReference(c)});
                }
                addInternalChain(source, collector, std::move(marks), alongX, all, unit);
            }
        }

        if (has("thickness")) {
            for (const PartBounds& part : parts) {
                const Entity* object = findEntity(objects, part.id);
                if (!object || !object->panel)
                    continue;
                // A panel's thickness is its height in its own frame. It can be dimensioned only
                // where the projected rectangle has the same extent: thickness 18 in a rectangle
                // of 600 by 18 is measured upwards. A panel seen face on or at a slant matches
                // neither side and gives a warning.
                const double t = object->height;
                const QRectF& r = part.rect;
                const QString suffix = QStringLiteral("thickness:") + part.id;
                const bool across = std::fabs(r.width() - t) < 1e-5;
                const bool up = std::fabs(r.height() - t) < 1e-5;
                if (across)
                    addLinearDimension(source, collector, suffix, {r.left(), r.top()}, {r.right(), r.top()}, true,
                                       3 * unit);
                if (up)
                    addLinearDimension(source, collector, suffix, {r.left(), r.top()}, {r.left(), r.bottom()}, false,
                                       3 * unit);
                if (!across && !up)
                    drawing.warnings.append(QStringLiteral("Panel thickness is not visible in this view: ")
                                            + object->name);
            }
        }

        const bool holes = has("holes");
        const bool aligned = has("aligned");
        int hole = 0;
        const std::size_t curveCount = drawing.curves.size();
        for (std::size_t i = 0; i < curveCount; ++i) {
            // The reference stays valid through the loop because the collector appends to the
            // dimensions and leaves the curves alone.
            const DrawingCurve& c = drawing.curves[i];
            if (!visibleOfSource(c))
                continue;
            const bool circle = c.type == DrawingCircle;
            const bool line = c.type == DrawingLine;
            const QString reference = curveReference(c);
            if (holes && circle) {
                const QPointF centre = c.center;
                // Each hole is located from the left and bottom edges of the united rectangle. The
                // counter moves later holes outwards: the first uses offsets of 3 and 4 units, the
                // second 4 and 5.
                addLinearDimension(source, collector, QStringLiteral("hole:") + reference + QStringLiteral(":X"),
                                   {left, centre.y()}, centre, true, (hole + 3) * unit);
                addLinearDimension(source, collector, QStringLiteral("hole:") + reference + QStringLiteral(":Y"),
                                   {centre.x(), bottom}, centre, false, (hole + 4) * unit);
                ++hole;
            }
            const QString edge = QStringLiteral("edge:") + reference;
            // "aligned" takes in all visible straight lines, while circles, arcs and other curves
            // need an edge token of their own.
            if (!tokens.contains(edge) && !(aligned && line))
                continue;
            if (line) {
                DrawingDimension d = autoDimension(source, c.start, c.end, 3 * unit, edge);
                // Turning the dimension along the line makes it measure the true length: from (0,
                // 0) to (30, 40) the rotation is about 53.13 degrees and the ends are 50 apart.
                d.rotation = degreesOf(c.start, c.end);
                collector.add(d);
            } else if (circle || c.type == DrawingArc) {
                // A radius runs from the centre to a point on the curve, so the two ends are one
                // radius apart.
                DrawingDimension d = autoDimension(source, c.center, curvePoint(c, 0.0), 3 * unit, edge);
                d.kind = DimensionRadius;
                collector.add(d);
            } else {
                drawing.warnings.append(
                    QStringLiteral("Selected edge is not a line/circular arc; use a 3D reference dimension: ") + source);
            }
        }

        if (holes) {
            std::vector<QPointF> centres;
            for (std::size_t i = 0; i < curveCount; ++i) {
                const DrawingCurve& c = drawing.curves[i];
                if (!visibleOfSource(c) || c.type != DrawingCircle)
                    continue;
                // Circles with a common centre, such as a hole and its counterbore, count once;
                // otherwise they would give spacings of zero.
                const bool known = std::any_of(centres.begin(), centres.end(), [&](const QPointF& p) {
                    return std::hypot(p.x() - c.center.x(), p.y() - c.center.y()) < 1e-7;
                });
                if (!known)
                    centres.push_back(c.center);
            }
            // Sorting by x, then y fixes which centres are neighbours. (10, 5), (10, 45) and (60,
            // 5) give a spacing of 40 straight up, then one of about 64.03 at -38.66 degrees.
            std::sort(centres.begin(), centres.end(), [](const QPointF& a, const QPointF& b) {
                return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
            });
            for (std::size_t i = 1; i < centres.size(); ++i) {
                // The key carries the position in the sorted list, not the circles' references, so
                // it depends on which holes are visible.
                DrawingDimension d = autoDimension(source, centres[i - 1], centres[i], 4 * unit,
                                                   source + QStringLiteral(":hole-spacing:") + QString::number(i));
                d.rotation = degreesOf(centres[i - 1], centres[i]);
                collector.add(d);
            }
        }

        for (const QString& token : tokens) {
            // Runs after the curve loop, when each edge token that was met and could be measured
            // is among the keys. What remains names an edge that is gone, hidden, outside the
            // source or without a usable length.
            if (token.startsWith(QStringLiteral("edge:")) && !collector.keys.contains(token))
                drawing.warnings.append(QStringLiteral("Missing or changed selected-edge reference: ") + token);
        }
    }

    // Done once after all requests, even if there were none, and through the same collector, so
    // model dimensions are checked against the keys of everything added above.
    if (view.include3DDimensions)
        addModelDimensions(project, drawing, collector, frame);
}

} // namespace ruvo
