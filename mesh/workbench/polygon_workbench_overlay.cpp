/*
 * Paints the workbench's marks over the viewport: bridge picks, the brush ring, the guide path,
 * bones with their weights, and the chosen triangle. paintOverlay works through a chain of early
 * returns, in which the active tool and then the open tab decide what is drawn. Apart from bridge
 * picks and the brush ring, marks start as mesh coordinates and pass through the object's world
 * transform before being projected to the screen. It only reads the workbench's state, so whatever
 * changes that state has to request a repaint itself.
 */
#include "mesh/workbench/polygon_workbench.h"

#include "mesh/workbench/mesh_frame.h"
#include "mesh/workbench/polygon_stroke_state.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>
#include <QTabWidget>

#include <cmath>

namespace ruvo {
namespace {

// These must match the tab order in tabs_. Index 1 has no constant because nothing page-specific
// is drawn for it.
constexpr int shapePage = 0;
constexpr int uvPage = 2;
constexpr int rigPage = 3;

QPen roundPen(const QColor& colour, double width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

} // namespace

void PolygonWorkbench::paintOverlay(QPainter& painter)
{
    Viewport* viewport = viewport_.data();
    if (!viewport || !target_.mesh || viewport->walkState->walkMode)
        return;
    // Bridge picks replace all other marks and are drawn without regard to the selection. They are
    // projected without a world transform, so they must be held in world coordinates.
    if (toolMode_ == 9) {
        paintBridgePicks(painter, bridgeReceiver_.picks, QColor(QStringLiteral("#FFCF72")));
        paintBridgePicks(painter, bridgeDonor_.picks, QColor(QStringLiteral("#86D6F0")));
        return;
    }
    // Centre and radius are used directly as painter coordinates, with no projection.
    if (hoverValid_) {
        painter.setPen(QPen(QColor(255, 219, 158, 205), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(hoverPoint_, brushCircleRadius_, brushCircleRadius_);
    }
    const QString id = viewport->selectedId();
    const std::vector<Entity>& objects = document().data().objects;
    // The selection can differ from target_. Drawing the target's mesh with another object's
    // transform would put the marks in the wrong place.
    if (id != target_.id || !findEntity(objects, id))
        return;
    const gp_Trsf world = worldTransform(objects, id);
    auto screen = [&](const Vec3& local) { return viewport->projectToScreen(transformPoint(world, local)); };
    const PolygonMesh& mesh = *target_.mesh;

    if (toolMode_ == 5 && guideMeshId_ == id && !guidePath_.points.empty()) {
        QPolygonF line;
        for (const Vec3& point : guidePath_.points)
            line << screen(point);
        const QPen pen(QColor(QStringLiteral("#FFCF72")), 2.0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
        for (const QPointF& point : line)
            painter.drawEllipse(point, 3.0, 3.0);
    }

    // Without tabs the page is -1, which matches none of the constants.
    const int page = tabs_ ? tabs_->currentIndex() : -1;
    if (page == rigPage && mesh.rig) {
        const MeshRig& rig = *mesh.rig;
        const std::vector<gp_Trsf> transforms = rig.boneTransforms();
        const int current = boneList_ ? boneList_->currentIndex() : -1;
        if (toolMode_ == 3 && current >= 0) {
            // During a stroke the stroke's own mesh is shown, so the dots follow its weights
            // rather than those of the target mesh.
            const PolygonMesh& shown = stroke_ ? stroke_->mesh : mesh;
            if (shown.rig && shown.rig->weights.size() == shown.vertices.size()) {
                const std::size_t count = shown.vertices.size();
                // Rounds count / 2500 up, so at most 2500 dots are drawn. 6000 vertices give a
                // step of 3 and 2000 dots; up to 2500 vertices, each one is visited.
                const std::size_t step = std::max<std::size_t>(1, (count + 2499) / 2500);
                painter.setPen(Qt::NoPen);
                for (std::size_t v = 0; v < count; v += step) {
                    // A vertex may list the same bone more than once, so its shares are added up.
                    double w = 0.0;
                    for (const MeshInfluence& influence : shown.rig->weights[v])
                        if (influence.bone == current)
                            w += influence.weight;
                    if (w < 0.01)
                        continue;
                    w = std::min(w, 1.0);
                    // More weight gives a redder and more opaque dot: 0.5 gives green 130 and
                    // alpha 112, while 1.0 gives green 60 and alpha 195.
                    painter.setBrush(QColor(255, int(200 - 140 * w), 40, int(30 + 165 * w)));
                    painter.drawEllipse(screen(shown.vertices[v]), 2.5, 2.5);
                }
            }
        }
        for (std::size_t b = 0; b < rig.bones.size() && b < transforms.size(); ++b) {
            const MeshBone& bone = rig.bones[b];
            const QPointF start = screen(transformPoint(transforms[b], bone.head));
            const QPointF end = screen(transformPoint(transforms[b], bone.tail));
            const bool isCurrent = static_cast<int>(b) == current;
            const QColor colour(isCurrent ? QStringLiteral("#FFD17D") : QStringLiteral("#86D6F0"));
            const QPen line = roundPen(colour, isCurrent ? 3.6 : 2.2);
            painter.setPen(roundPen(QColor(20, 29, 39, 205), 6.0));
            painter.drawLine(start, end);
            painter.setPen(line);
            painter.drawLine(start, end);
            painter.setBrush(colour);
            painter.drawEllipse(start, 3.0, 3.0);
            if (isCurrent)
                painter.drawText(end + QPointF(8.0, -6.0), bone.name);
        }
        return;
    }
    // The box counts faces from 1 and a value below 1 means no face, so value 1 selects triangle
    // 0.
    if ((page != shapePage && page != uvPage) || !faceBox_ || faceBox_->value() < 1)
        return;
    const std::size_t triangle = static_cast<std::size_t>(faceBox_->value() - 1);
    if (triangle >= mesh.triangles.size())
        return;
    // Stays empty when there is no rig or the weights do not match the vertices one to one; the
    // corners then use the stored positions.
    std::vector<gp_Trsf> transforms;
    if (mesh.rig && mesh.rig->weights.size() == mesh.vertices.size())
        transforms = mesh.rig->boneTransforms();
    QPolygonF corners;
    for (const std::uint32_t v : mesh.triangles[triangle]) {
        Vec3 position = mesh.vertices[v];
        // Blends the positions that each bone gives the vertex, by weight, so the outline follows
        // the pose. With weights 0.75 and 0.25 and x positions 10 and 14, the result is 11. Bones
        // out of range and weights that are not positive add nothing.
        if (!transforms.empty()) {
            Vec3 skinned;
            for (const MeshInfluence& influence : mesh.rig->weights[v])
                if (influence.weight > 0.0 && influence.bone >= 0
                    && static_cast<std::size_t>(influence.bone) < transforms.size())
                    skinned += transformPoint(transforms[influence.bone], mesh.vertices[v]) * influence.weight;
            position = skinned;
        }
        corners << screen(position);
    }
    painter.setPen(QPen(QColor(QStringLiteral("#FFD17D")), 2.0));
    painter.setBrush(QColor(255, 183, 83, 75));
    painter.drawPolygon(corners);
    // Corners are numbered from 1, in the triangle's own vertex order.
    if (page == shapePage)
        for (int i = 0; i < corners.size(); ++i)
            painter.drawText(corners[i] + QPointF(5.0, -5.0), QString::number(i + 1));
}

// Ignores the map's triangle keys and draws only the points. It does not test the viewport, so the
// caller must have done so, as paintOverlay does.
void PolygonWorkbench::paintBridgePicks(QPainter& painter, const std::map<int, Vec3>& picks, const QColor& fill)
{
    Viewport* viewport = viewport_.data();
    painter.setPen(QPen(QColor(QStringLiteral("#16212B")), 1.5));
    painter.setBrush(fill);
    for (const auto& [triangle, point] : picks)
        painter.drawEllipse(viewport->projectToScreen(point), 4.5, 4.5);
}

} // namespace ruvo
