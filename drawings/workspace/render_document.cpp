// Turns a generated drawing into the items of a graphics scene: the 2D tab's
// editable canvas and the read-only previews of the dialogs.
#include "drawings/workspace/drawing_workspace.h"

#include "model/records/scoped_timer.h"

#include <QBrush>
#include <QFont>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QPainterPath>
#include <QPen>

#include <cmath>
#include <numbers>

namespace ruvo {
namespace {

// Drawing y grows upwards and scene y downwards, so (3, 5) lands at (3, -5). Moves reported by
// scene items need the same sign change on their way back to the drawing.
QPointF toScene(QPointF p)
{
    return {p.x(), -p.y()};
}

// A cosmetic pen keeps its width in screen pixels, so lines don't thicken or vanish when
// fitInView() scales the view.
QPen cosmeticPen(const QColor& color, double width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(color, width, style);
    pen.setCosmetic(true);
    return pen;
}

// Puts all loops into one path with the odd-even rule, so a loop nested inside another cuts a hole
// instead of being filled over.
QPainterPath closedLoops(const QList<std::vector<QPointF>>& boundaries, const std::function<QPointF(QPointF)>& place)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const std::vector<QPointF>& loop : boundaries) {
        // An empty loop has no front() to read.
        if (loop.empty())
            continue;
        path.moveTo(place(loop.front()));
        for (std::size_t i = 1; i < loop.size(); ++i)
            path.lineTo(place(loop[i]));
        path.closeSubpath();
    }
    return path;
}

QPainterPath openPath(const std::vector<QPointF>& points, const std::function<QPointF(QPointF)>& place)
{
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(place(points.front()));
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(place(points[i]));
    return path;
}

void addCurves(QGraphicsScene* scene, const std::vector<DrawingCurve>& curves)
{
    for (const DrawingCurve& curve : curves) {
        // A curve's own colour wins; without one, hidden curves get the lighter grey and visible
        // ones the dark tone.
        const QColor color(!curve.color.isEmpty() ? curve.color
                           : curve.hidden        ? QStringLiteral("#87939a")
                                                 : QStringLiteral("#26333a"));
        const QPen pen = cosmeticPen(color, curve.hidden ? 1.0 : 1.5, curve.hidden ? Qt::DashLine : Qt::SolidLine);
        QAbstractGraphicsShapeItem* shape = nullptr;
        QGraphicsItem* item = nullptr;
        // A straight line needs just its end points. Other curve types are flattened to points and
        // drawn as a path.
        if (curve.type == DrawingLine) {
            auto* line = new QGraphicsLineItem(QLineF(toScene(curve.start), toScene(curve.end)));
            line->setPen(pen);
            item = line;
        } else {
            shape = new QGraphicsPathItem(openPath(flattenCurve(curve, 0.02), toScene));
            shape->setPen(pen);
            item = shape;
        }
        item->setFlag(QGraphicsItem::ItemIsSelectable);
        item->setData(ItemSource, curve.source);
        item->setData(ItemCurveReference, curveReference(curve));
        item->setToolTip(curve.source + QLatin1Char('\n') + curve.layer);
        scene->addItem(item);
    }
}

void addHatches(QGraphicsScene* scene, const std::vector<DrawingHatch>& hatches)
{
    for (const DrawingHatch& hatch : hatches) {
        auto* item = new QGraphicsPathItem(closedLoops(hatch.boundaries, toScene));
        item->setBrush(hatch.color.isEmpty() ? QColor(130, 140, 150, 75) : QColor(hatch.color));
        item->setPen(Qt::NoPen);
        // Hatches are added after the curves, and items of equal z stack in insertion order. The
        // negative z keeps the fills beneath the linework.
        item->setZValue(-1.0);
        item->setFlag(QGraphicsItem::ItemIsSelectable);
        item->setData(ItemSource, hatch.source);
        scene->addItem(item);
    }
}

// Draws each insert as one group, so a symbol is selected and moved as a whole. Block geometry is
// baked into scene coordinates while the group itself stays at the origin.
void addInserts(QGraphicsScene* scene, const DrawingDocument& document, const SymbolMoveCallback& symbolMoved)
{
    const QPen defaultPen = cosmeticPen(QColor(QStringLiteral("#597e86")), 1.0);
    for (const DrawingInsert& insert : document.inserts) {
        auto* group = new DimensionDrag;
        scene->addItem(group);
        group->setData(ItemSource, insert.source);
        group->setFlag(QGraphicsItem::ItemIsSelectable);
        const bool electrical = insert.blockName.contains(QStringLiteral("RUVO_ELEC_"));
        // Points whose source comes from the model are edited in 3D. They get a tooltip saying so,
        // but no symbol id and no drag handler.
        const bool modelPoint = electrical && insert.source.startsWith(QStringLiteral("model-electrical:"));
        if (electrical) {
            QString tip = insert.blockName + QLatin1Char('\n') + insert.layer;
            if (modelPoint)
                tip += QStringLiteral("\n牆上電位：請在 3D 移動／修改來源電位");
            group->setToolTip(tip);
        }
        if (electrical && !modelPoint) {
            group->setData(ItemSymbolId, insert.source);
            if (symbolMoved) {
                group->setFlag(QGraphicsItem::ItemIsMovable);
                // The handler runs long after this function has returned, so it captures the
                // callback and the id by value. The sign change turns a scene move of (10, -4)
                // into (10, 4) in the drawing.
                group->onReleased = [symbolMoved, id = insert.source](QPointF moved) {
                    symbolMoved(id, QPointF(moved.x(), -moved.y()));
                };
            }
        }
        const double width = electrical ? 2.0 : 1.0;
        const double radians = insert.rotation * std::numbers::pi / 180.0;
        // The scale is folded into the rotation terms, and the insert position is added
        // afterwards. With scale 2, rotation 90 and position (10, 5), block point (1, 0) becomes
        // (0, 2), then (10, 7), and lands in the scene at (10, -7).
        const double c = std::cos(radians) * insert.scale;
        const double s = std::sin(radians) * insert.scale;
        const auto place = [&](QPointF p) {
            return toScene(QPointF(p.x() * c - p.y() * s, p.x() * s + p.y() * c) + insert.position);
        };
        // Blocks are matched by name. An insert without a matching block leaves an empty group in
        // the scene.
        for (const DrawingBlock& block : document.blocks) {
            if (block.name != insert.blockName)
                continue;
            for (const DrawingHatch& hatch : block.hatches) {
                auto* fill = new QGraphicsPathItem(closedLoops(hatch.boundaries, place));
                fill->setBrush(QColor(hatch.color));
                fill->setPen(Qt::NoPen);
                group->addToGroup(fill);
            }
            for (const DrawingCurve& curve : block.curves) {
                // Flattening happens in block coordinates, before place() scales and rotates the
                // points.
                auto* stroke = new QGraphicsPathItem(openPath(flattenCurve(curve, 0.001), place));
                QPen pen = curve.color.isEmpty() ? defaultPen : cosmeticPen(QColor(curve.color), 1.0);
                // Overrides the width of either pen, so electrical symbols are drawn at 2 pixels
                // even when the curve brings its own colour.
                pen.setWidthF(width);
                stroke->setPen(pen);
                stroke->setBrush(Qt::NoBrush);
                group->addToGroup(stroke);
            }
        }
    }
}

// Builds two items per dimension, a group with its lines and a separate text, so that each can be
// dragged by itself. Both carry the same key, which tells the edit callback what dimension was
// changed.
void addDimensions(QGraphicsScene* scene, const DrawingDocument& document, const DimensionEditCallback& edited)
{
    // Half the extent of an end tick, growing with the view scale: at scale 50 it is 17.5, so a
    // tick spans 35 units in x and in y.
    const double tick = 0.35 * document.view.scale;
    for (const DrawingDimension& d : document.dimensions) {
        const QString key = dimensionKey(d);
        const QPointF a = d.offsetDirection();
        auto* group = new DimensionDrag;
        // The offset direction is in drawing axes, so its y is flipped to serve as an axis in the
        // scene.
        group->dragAxis = QPointF(a.x(), -a.y());
        // Qt sends position changes to itemChange() only when this flag is set.
        group->setFlag(QGraphicsItem::ItemSendsGeometryChanges);
        scene->addItem(group);
        const QPen pen = cosmeticPen(QColor(d.color), 1.0);
        const auto addLine = [&](QPointF from, QPointF to) {
            auto* line = new QGraphicsLineItem(QLineF(toScene(from), toScene(to)));
            line->setPen(pen);
            group->addToGroup(line);
        };
        for (const QLineF& stroke : d.strokes())
            addLine(stroke.p1(), stroke.p2());
        const QLineF dimensionLine = d.dimensionLine();
        for (const QPointF e : {dimensionLine.p1(), dimensionLine.p2()})
            addLine(e - QPointF(tick, tick), e + QPointF(tick, tick));

        auto* text = new DimensionTextDrag;
        text->setText(d.label());
        QFont font;
        // Pixel sizes are integers, so the font stays at 100 and the item scale sets the real
        // height, fractions included. A text height of 250 gives a scale of 2.5.
        font.setPixelSize(100);
        text->setFont(font);
        text->setScale(d.textHeight / 100.0);
        text->setBrush(QColor(d.color));
        // For a linear dimension a finite rotation wins; otherwise the horizontal flag picks 0 or
        // 90 degrees. Other kinds keep their text level.
        const double angle = d.kind == DimensionLinear
            ? (std::isfinite(d.rotation) ? d.rotation : d.horizontal ? 0.0 : 90.0)
            : 0.0;
        // Qt turns clockwise for positive angles, while drawing angles run anticlockwise.
        text->setRotation(-angle);
        const QPointF at = d.textPosition();
        const double radians = angle * std::numbers::pi / 180.0;
        const double h = d.textHeight;
        // A text item is placed by its top left corner, so the position is shifted one text height
        // along the text's own upward direction. With height 250 and text position (1000, 400),
        // angle 0 gives scene (1000, -650) and angle 90 gives (750, -400).
        text->setPos(at.x() - h * std::sin(radians), -(at.y() + h * std::cos(radians)));
        // Has to follow setPos(), because it records the place the text was given.
        text->startPos = text->pos();
        scene->addItem(text);

        for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(group), static_cast<QGraphicsItem*>(text)}) {
            item->setData(ItemSource, d.source);
            item->setData(ItemDimensionKey, key);
            item->setFlag(QGraphicsItem::ItemIsSelectable);
            // Without an edit callback, as in a read-only preview, dimensions can be selected but
            // not dragged.
            item->setFlag(QGraphicsItem::ItemIsMovable, bool(edited));
        }
        if (!edited)
            continue;
        // Snapshot of the values as rendered. Each handler copies it and changes just its own
        // fields, so colour and text height pass through unchanged.
        DimensionPresentation start;
        start.offset = d.offset;
        start.textHeight = d.textHeight;
        start.x = d.textOffset.x();
        start.y = d.textOffset.y();
        start.color = d.color;
        group->onReleased = [edited, key, start, a](QPointF moved) {
            DimensionPresentation next = start;
            // Takes the part of the move that lies along the offset direction, with scene y
            // flipped. For direction (0, 1), offset 500 and a move of (30, -200), the new offset
            // is 700 and the sideways 30 is dropped.
            next.offset = start.offset + moved.x() * a.x() - moved.y() * a.y();
            edited(key, next);
        };
        text->onReleased = [edited, key, start](QPointF moved) {
            DimensionPresentation next = start;
            // Text moves freely in both axes: from offset (0, 0), a scene move of (15, -40) stores
            // (15, 40).
            next.x = start.x + moved.x();
            next.y = start.y - moved.y();
            edited(key, next);
        };
    }
}

void addNotes(QGraphicsScene* scene, const DrawingView& view)
{
    QFont font;
    font.setPixelSize(100);
    for (const DrawingNote& note : view.notes) {
        auto* text = new QGraphicsSimpleTextItem(note.text);
        text->setFont(font);
        // Note text is 0.7 units high per unit of view scale. At scale 50 that is 35 units, a
        // factor of 0.35 on the 100 pixel font.
        text->setScale(0.7 * view.scale / 100.0);
        text->setBrush(QColor(QStringLiteral("#294950")));
        text->setPos(note.x, -note.y);
        scene->addItem(text);
    }
}

} // namespace

void DrawingWorkspace::renderDocument(QGraphicsScene* scene, QGraphicsView* view, const DrawingDocument& document,
                                      const DimensionEditCallback& dimensionEdited,
                                      const SymbolMoveCallback& symbolMoved)
{
    ScopedTimer timer("drawing_scene_rebuild");
    // Deletes the items of the previous render, so a pointer kept to one of them dangles from here
    // on.
    scene->clear();
    addCurves(scene, document.curves);
    addHatches(scene, document.hatches);
    addInserts(scene, document, symbolMoved);
    addDimensions(scene, document, dimensionEdited);
    addNotes(scene, document.view);

    const QRectF bounds = scene->itemsBoundingRect();
    // An empty drawing has empty bounds; the scene rectangle and the zoom then stay as they were.
    if (bounds.width() > 0.0 && bounds.height() > 0.0) {
        const QRectF grown = bounds.adjusted(-40.0, -40.0, 40.0, 40.0);
        scene->setSceneRect(grown);
        view->fitInView(grown, Qt::KeepAspectRatio);
    }
}

} // namespace ruvo
