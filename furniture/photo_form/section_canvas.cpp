/*
 * Shows the reference image and turns mouse gestures into widths, a tip, relief areas and an
 * anchor. Positions are stored in image pixels and pass through toWidget and toImage, so zoom and
 * pan leave the tracing untouched. A press picks an item or sets a gesture flag, moves act on that
 * flag, and release ends the gesture, adding a width or a tip if one was being drawn. Mouse edits
 * are reported through notify.
 */
#include "furniture/photo_form/section_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// Equal to the most widths buildPhotoFormMesh accepts; the relief limit below matches its own as
// well.
constexpr std::size_t maxSections = 256;
constexpr std::size_t maxReliefs = 64;
// In widget pixels, so the reach on screen is the same at any zoom.
constexpr double pickRadius = 7.0;

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

SectionCanvas::SectionCanvas(bool english, QWidget* parent) : QWidget(parent), english_(english)
{
    setObjectName(QStringLiteral("formCanvas"));
    setMinimumSize(260, 220);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

SectionCanvas::~SectionCanvas() = default;

// The old tracing is in pixels of the old image, so it goes too. Neither this nor clearTracing
// calls notify.
void SectionCanvas::setImage(QImage next)
{
    image = std::move(next);
    clearTracing();
    zoom = 1.0;
    pan = {};
    anchor = QPointF(image.width() / 2.0, image.height() / 2.0);
    update();
}

void SectionCanvas::clearTracing()
{
    sections.clear();
    reliefs.clear();
    tipSet = false;
    selectedSection = -1;
    selectedRelief = -1;
    reliefMode = false;
    anchorPick = false;
    // Ends a gesture in progress as well, so that the next move or release does not act on an
    // emptied list.
    draggedEnd_ = -1;
    drawing_ = panning_ = movingRelief_ = sizingRelief_ = hasDragPoint_ = false;
    update();
}

double SectionCanvas::viewScale() const
{
    // A null image has size 0, which would divide by zero. At zoom 1 the image just fits: 2000 x
    // 1000 in a 500 x 400 widget gives min(0.4, 0.25) = 0.25.
    const double w = image.width() < 2 ? 1.0 : image.width();
    const double h = image.height() < 2 ? 1.0 : image.height();
    return zoom * std::min(height() / h, width() / w);
}

// Centres the scaled image in the widget, then shifts it by pan. An image drawn at 500 x 250 in a
// 500 x 400 widget has its corner at (0, 75) without pan.
QPointF SectionCanvas::imageCorner(double scale) const
{
    return pan + QPointF(width(), height()) / 2.0 - (scale / 2.0) * QPointF(image.width(), image.height());
}

QPointF SectionCanvas::toWidget(const QPointF& point) const
{
    const double s = viewScale();
    return imageCorner(s) + s * point;
}

// Inverse of toWidget, which holds only while both use the same scale and corner.
QPointF SectionCanvas::toImage(const QPointF& point) const
{
    const double s = viewScale();
    return (point - imageCorner(s)) / s;
}

bool SectionCanvas::insideImage(const QPointF& p) const
{
    return p.x() >= 0.0 && p.y() >= 0.0 && p.x() <= image.width() && p.y() <= image.height();
}

void SectionCanvas::notify()
{
    if (changed)
        changed();
}

void SectionCanvas::mousePressEvent(QMouseEvent* event)
{
    if (image.isNull())
        return;
    const QPointF pointer = event->position();
    lastPointer_ = pointer;
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        const QPointF p = toImage(pointer);
        if (insideImage(p))
            pressLeft(pointer, p);
    } else if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
        panning_ = true;
    }
}

void SectionCanvas::pressLeft(const QPointF& pointer, const QPointF& p)
{
    // Picking the anchor comes before both modes and lasts for one press.
    if (anchorPick) {
        anchor = p;
        anchorPick = false;
    } else if (!reliefMode) {
        int found = -1;
        int end = -1;
        // Starting from the pick radius means that only an end nearer than 7 pixels is taken, and
        // the nearest wins; on a tie the earlier width keeps it.
        double best = pickRadius;
        for (std::size_t i = 0; i < sections.size(); ++i) {
            for (int e = 0; e < 2; ++e) {
                const double d = distance(pointer, toWidget(e == 0 ? sections[i].start : sections[i].end));
                if (d < best) {
                    best = d;
                    found = static_cast<int>(i);
                    end = e;
                }
            }
        }
        if (found >= 0) {
            selectedSection = found;
            draggedEnd_ = end;
        } else {
            // Nothing is added yet: release decides between a width and a tip, so this path
            // returns without notify.
            if (sections.size() < maxSections) {
                drawing_ = true;
                dragStart_ = dragPoint_ = p;
                hasDragPoint_ = true;
            }
            return;
        }
    } else {
        int found = -1;
        double best = pickRadius;
        for (std::size_t i = 0; i < reliefs.size(); ++i) {
            const double d = distance(pointer, toWidget(reliefs[i].centre));
            if (d < best) {
                best = d;
                found = static_cast<int>(i);
            }
        }
        if (found >= 0) {
            dragStart_ = p;
            selectedRelief = found;
            movingRelief_ = true;
        } else {
            if (reliefs.size() >= maxReliefs)
                return;
            // Nine widget pixels turned into image pixels: 36 at a scale of 0.25. A click without
            // a drag keeps this size.
            const double radius = std::max(9.0 / viewScale(), 0.5);
            reliefs.push_back({p, radius, radius, reliefHeight});
            selectedRelief = static_cast<int>(reliefs.size()) - 1;
            sizingRelief_ = true;
            dragStart_ = p;
        }
    }
    notify();
    update();
}

void SectionCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pointer = event->position();
    if (panning_) {
        pan += pointer - lastPointer_;
    } else if (!image.isNull()) {
        const QPointF p = toImage(pointer);
        // Beyond the image border the dragged item stays at its last position inside.
        if (insideImage(p)) {
            // The index is checked again here, so a selection that no longer fits its list leads
            // to no edit.
            const bool relief = (movingRelief_ || sizingRelief_) && selectedRelief >= 0
                && selectedRelief < static_cast<int>(reliefs.size());
            const bool endpoint = draggedEnd_ >= 0 && selectedSection >= 0
                && selectedSection < static_cast<int>(sections.size());
            if (relief && sizingRelief_) {
                // The tremor of a click stays under 3 pixels and leaves the starting radius alone.
                // Beyond that the radii follow the pointer's offset from the centre, with a floor
                // that keeps them above zero.
                if (distance(pointer, toWidget(dragStart_)) > 3.0) {
                    FormRelief& r = reliefs[static_cast<std::size_t>(selectedRelief)];
                    r.radiusX = std::max(std::abs(p.x() - dragStart_.x()), 0.25);
                    r.radiusY = std::max(std::abs(p.y() - dragStart_.y()), 0.25);
                }
                notify();
            } else if (relief) {
                reliefs[static_cast<std::size_t>(selectedRelief)].centre = p;
                notify();
            } else if (endpoint) {
                FormSection& s = sections[static_cast<std::size_t>(selectedSection)];
                (draggedEnd_ == 0 ? s.start : s.end) = p;
                notify();
            } else if (drawing_) {
                dragPoint_ = p;
                hasDragPoint_ = true;
            }
        }
    }
    lastPointer_ = pointer;
    update();
}

void SectionCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
        panning_ = false;
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The move handler has already written the change, so release only ends the gesture.
    if (movingRelief_ || sizingRelief_) {
        movingRelief_ = sizingRelief_ = false;
        notify();
        update();
        return;
    }
    if (drawing_ && !image.isNull()) {
        const QPointF p = toImage(event->position());
        // Two widget pixels separate a drag from a click. A drag adds a width; a click places the
        // tip, which needs two widths to have a direction. A release outside the image adds
        // neither.
        if (insideImage(p) && distance(event->position(), toWidget(dragStart_)) >= 2.0) {
            FormSection section;
            section.start = dragStart_;
            section.end = p;
            // A new width continues at the depth of the one before it.
            section.depth = sections.empty() ? 0.0 : sections.back().depth;
            if (!sections.empty())
                orderSectionEdges(sections.back(), section);
            sections.push_back(section);
            // The tip belongs beyond the last width, which has just changed.
            tipSet = false;
            selectedSection = static_cast<int>(sections.size()) - 1;
            notify();
        } else if (insideImage(p) && sections.size() >= 2) {
            tip = p;
            tipSet = true;
            notify();
        }
    }
    drawing_ = false;
    draggedEnd_ = -1;
    hasDragPoint_ = false;
    update();
}

void SectionCanvas::wheelEvent(QWheelEvent* event)
{
    if (image.isNull())
        return;
    // One wheel notch reports 120; pixelDelta is used when there is no vertical angle. Four
    // notches zoom by about 2.44.
    const double steps = event->angleDelta().y() != 0 ? event->angleDelta().y() / 120.0
                                                       : event->pixelDelta().y() / 40.0;
    const QPointF pointer = event->position();
    // Must be taken before zoom changes. Pan then absorbs the shift, so the image point under the
    // pointer stays there.
    const QPointF under = toImage(pointer);
    zoom = std::clamp(zoom * std::pow(1.25, steps), 0.25, 64.0);
    pan += pointer - toWidget(under);
    update();
    event->accept();
}

void SectionCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(QStringLiteral("#20252B")));
    if (image.isNull()) {
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter,
                         english_ ? QStringLiteral("Open a reference image to draw.")
                                  : QStringLiteral("開啟參考圖開始畫。"));
        return;
    }
    const double s = viewScale();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(imageCorner(s), QSizeF(image.width() * s, image.height() * s)), image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor outline(QStringLiteral("#89E6C2"));
    const QColor highlight(QStringLiteral("#FFCE68"));
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const QPointF a = toWidget(sections[i].start);
        const QPointF b = toWidget(sections[i].end);
        // Start joins start and end joins end, so a width with reversed ends shows up as crossed
        // lines.
        if (i > 0) {
            painter.setPen(QPen(outline, 1.4));
            painter.drawLine(toWidget(sections[i - 1].start), a);
            painter.drawLine(toWidget(sections[i - 1].end), b);
        }
        painter.setPen(QPen(static_cast<int>(i) == selectedSection ? highlight : QColor(Qt::white), 1.6));
        painter.drawLine(a, b);
        painter.setBrush(QColor(QStringLiteral("#263741")));
        painter.drawEllipse(a, 3.0, 3.0);
        painter.drawEllipse(b, 3.0, 3.0);
        painter.setBrush(Qt::NoBrush);
        painter.drawText(a + QPointF(5, -5), QString::number(i + 1));
    }
    if (drawing_ && hasDragPoint_) {
        painter.setPen(QPen(highlight, 2.0, Qt::DashLine));
        painter.drawLine(toWidget(dragStart_), toWidget(dragPoint_));
    }
    if (tipSet && !sections.empty()) {
        const QPointF t = toWidget(tip);
        painter.setPen(QPen(outline, 1.4));
        painter.drawLine(toWidget(sections.back().start), t);
        painter.drawLine(toWidget(sections.back().end), t);
        painter.drawEllipse(t, 2.0, 2.0);
    }
    painter.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < reliefs.size(); ++i) {
        const FormRelief& r = reliefs[i];
        const QColor colour(r.height < 0.0 ? QStringLiteral("#77CFFF") : QStringLiteral("#FFB27D"));
        painter.setPen(QPen(colour, reliefMode && static_cast<int>(i) == selectedRelief ? 2.0 : 1.0));
        const QPointF c = toWidget(r.centre);
        // Radii are in image pixels and grow with zoom, unlike the centre mark, which keeps its
        // size.
        painter.drawEllipse(c, s * r.radiusX, s * r.radiusY);
        painter.drawLine(c - QPointF(3, 0), c + QPointF(3, 0));
        // A raised area gets a plus, a recess only the bar of a minus.
        if (r.height >= 0.0)
            painter.drawLine(c - QPointF(0, 3), c + QPointF(0, 3));
    }
    const QPointF o = toWidget(anchor);
    painter.setPen(QPen(QColor(QStringLiteral("#70CFFF")), 1.3));
    painter.drawLine(o - QPointF(6, 0), o + QPointF(6, 0));
    painter.drawLine(o - QPointF(0, 6), o + QPointF(0, 6));
}

} // namespace ruvo
