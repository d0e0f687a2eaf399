#pragma once

#include "furniture/photo_form/form_frame.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <vector>

namespace ruvo {

// The reference photo on which the designer traces a part: widths across
// it, a pointed tip beyond the last width, relief areas and the anchor
// pixel. Points are image pixels; the dialog reads and edits the fields.
class SectionCanvas : public QWidget {
public:
    SectionCanvas(bool english, QWidget* parent = nullptr);
    ~SectionCanvas() override;

    // A new photo: the tracing cleared, the view reset, the anchor at its centre.
    void setImage(QImage image);
    // Clears widths, reliefs, tip, drags, selections and modes; keeps the photo and anchor.
    void clearTracing();

    double viewScale() const;
    QPointF toWidget(const QPointF& image) const;
    QPointF toImage(const QPointF& widget) const;

    // Called after every edit of the tracing.
    std::function<void()> changed;

    QImage image;
    double zoom = 1.0;
    QPointF pan;
    std::vector<FormSection> sections;
    std::vector<FormRelief> reliefs;
    QPointF tip;
    bool tipSet = false;
    int selectedSection = -1;
    int selectedRelief = -1;
    bool reliefMode = false;
    double reliefHeight = 2.0;
    bool anchorPick = false;
    QPointF anchor;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointF imageCorner(double scale) const;
    bool insideImage(const QPointF& p) const;
    void notify();
    void pressLeft(const QPointF& pointer, const QPointF& p);

    bool english_ = false;
    QPointF lastPointer_;
    QPointF dragStart_;
    QPointF dragPoint_;
    bool hasDragPoint_ = false;
    int draggedEnd_ = -1;
    bool drawing_ = false;
    bool panning_ = false;
    bool movingRelief_ = false;
    bool sizingRelief_ = false;
};

} // namespace ruvo
