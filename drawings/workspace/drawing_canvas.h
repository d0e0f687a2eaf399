#pragma once

#include "model/records/drawing_view.h"

#include <QGraphicsItemGroup>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QPointF>
#include <QString>

#include <functional>

namespace ruvo {

// Item data keys of the drawing scene.
enum DrawingItemKey : int {
    ItemSource = 0,
    ItemDimensionKey = 1,
    ItemCurveReference = 2,
    ItemSymbolId = 3,
};

// What a drag on the canvas reports: a dimension's new presentation, or a
// placed symbol's displacement in drawing millimetres (y up).
using DimensionEditCallback = std::function<void(const QString& key, const DimensionPresentation& presentation)>;
using SymbolMoveCallback = std::function<void(const QString& symbolId, QPointF displacement)>;

// The view a drawing scene is shown in; the wheel zooms by e^(delta / 600)
// while the horizontal scale stays within 0.001..1000.
class DrawingCanvas : public QGraphicsView {
public:
    explicit DrawingCanvas(QGraphicsScene* scene, QWidget* parent = nullptr);
    ~DrawingCanvas() override;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// A dimension or a block reference; with an axis it slides only along it.
class DimensionDrag : public QGraphicsItemGroup {
public:
    DimensionDrag() = default;
    ~DimensionDrag() override;

    std::function<void(QPointF)> onReleased;
    QPointF dragAxis;

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
};

// A dimension's text, reporting how far it was dragged from where it was put.
class DimensionTextDrag : public QGraphicsSimpleTextItem {
public:
    DimensionTextDrag() = default;
    ~DimensionTextDrag() override;

    std::function<void(QPointF)> onReleased;
    QPointF startPos;

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
};

} // namespace ruvo
