/*
 * Turns the project's 3D dimensions into flat ones for a single view. Each passes through a chain
 * of tests: shown in this view, facing it, anchors found and drawn, and finally the same measured
 * value after projection. What survives goes to the collector. The drawing's curves must be
 * complete beforehand, since they decide which objects count as drawn.
 */
#include "drawings/cad_export/model_dimensions_in_drawing.h"

#include "drawings/views/view_frame.h"
#include "model/document/dimension_anchors.h"
#include "model/records/project_data.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace ruvo {
namespace {

// The position in the table is the view type, so its order must match the type numbers: 6 gives
// "Iso", and anything outside 0 to 7 an empty name.
QString viewName(int type)
{
    static const char* const names[] = {"Plan", "Front", "Right", "Section", "Left", "Back", "Iso", "Custom"};
    return type >= 0 && type < 8 ? QString::fromLatin1(names[type]) : QString();
}

int drawingKind(DimensionKind kind)
{
    switch (kind) {
    case DimensionKind::Angular:
        return DimensionAngle;
    case DimensionKind::Radius:
        return DimensionRadius;
    case DimensionKind::Diameter:
        return DimensionDiameter;
    default:
        return DimensionLinear;
    }
}

double dot(QPointF a, QPointF b)
{
    return a.x() * b.x() + a.y() * b.y();
}

} // namespace

void addModelDimensions(const ProjectData& project, DrawingDocument& drawing, DimensionCollector& collector,
                        const DrawingViewFrame& frame)
{
    const QString name = viewName(drawing.view.type);
    QSet<QString> drawn;
    for (const DrawingCurve& c : drawing.curves)
        drawn.insert(c.source);

    for (const ModelDimension& m : project.dimensions) {
        const Vec3 normal = cross(m.axisU, m.axisV);
        // With unit axes, 0.999999 allows a tilt of about 0.08 degrees, and fabs accepts a plane
        // seen from behind. The negated comparison also turns away NaN.
        if (!m.viewVisibility.contains(name) || !(std::fabs(dot(normal, frame.direction)) >= 0.999999))
            continue;
        std::vector<QPointF> points;
        bool shown = true;
        bool missing = false;
        for (const DimensionAnchor& anchor : m.anchors) {
            // An anchor that cannot be resolved earns a warning, while one on an undrawn object
            // drops the dimension silently. The first such anchor decides: if anchor 1 is undrawn,
            // a missing anchor 2 is not reported.
            const std::optional<Vec3> point = resolveDimensionAnchor(project.objects, anchor);
            if (!point) {
                missing = true;
                break;
            }
            if (!anchor.objectId.isEmpty() && !drawn.contains(anchor.objectId)) {
                shown = false;
                break;
            }
            points.push_back(projectToView(*point, frame));
        }
        if (missing) {
            drawing.warnings.append(QStringLiteral("Missing 3D dimension reference: ") + m.id);
            continue;
        }
        if (!shown || points.size() < 2)
            continue;

        DrawingDimension d;
        d.id = m.anchors.front().objectId;
        d.p1 = points[0];
        d.p2 = points[1];
        d.kind = drawingKind(m.kind);
        if (d.kind == DimensionAngle && points.size() > 2)
            d.p3 = points[2];
        d.horizontal = true;
        d.offset = 40.0;
        d.textHeight = 14.0;
        d.color = m.color.name();
        d.source = QStringLiteral("3D:") + m.id;
        d.arcPoint = projectToView(m.placement, frame);

        if (d.kind == DimensionLinear) {
            const std::optional<LinearDimensionGeometry> line = linearDimensionGeometry(project.objects, m);
            if (!line)
                continue;
            const QPointF l1 = projectToView(line->lineStart, frame);
            const QPointF l2 = projectToView(line->lineEnd, frame);
            // The direction is taken from the projected line, in degrees: from (0, 0) to (0, 5) it
            // is 90.
            d.rotation = std::atan2(l2.y() - l1.y(), l2.x() - l1.x()) * 180.0 / std::numbers::pi;
            const QPointF n = d.offsetDirection();
            // Measured along n from the farther of the two points: a line at 50 with points at 10
            // and 20 gives an offset of 30.
            d.offset = dot(n, l1) - std::max(dot(n, d.p1), dot(n, d.p2));
        }
        const std::optional<double> measured = measureDimension(project.objects, m);
        // Foreshortening would make the drawn value differ from the 3D one, so more than 1e-5
        // apart, or NaN, rejects the dimension.
        if (!measured || !(std::fabs(*measured - d.measuredValue()) <= 1e-5)) {
            drawing.warnings.append(QStringLiteral("3D dimension cannot preserve measurement in this view: ") + m.id);
            continue;
        }
        // Computed last, because textPosition() is asked of d with its points, kind and offset
        // already filled in.
        d.textOffset = projectToView(m.placement + m.textOffset, frame) - d.textPosition();
        collector.add(d);
    }
}

} // namespace ruvo
