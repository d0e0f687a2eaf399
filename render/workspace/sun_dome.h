#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>

namespace ruvo {

// The sun on its half-circle arc over a tilted horizon ring. Dragging the sun
// moves it along the arc, dragging the ring turns the arc; arrow keys step.
// The widget changes nothing itself: it reports through its three hooks.
class SunDome : public QWidget {
public:
    enum DragMode { None = 0, Direction = 1, Arc = 2 };

    explicit SunDome(QWidget* parent = nullptr);
    ~SunDome() override;

    // Leaves the angles alone while a drag is in progress.
    void setSun(double azimuth, double elevation, bool on);

    QSize sizeHint() const override;

    double shownAzimuth() const { return azimuth; }
    double shownElevation() const { return elevation; }
    DragMode drag() const { return dragMode; }
    // Screen points of the drawing for the current size.
    QPointF sunPoint() const;
    QPointF ringPoint(double azimuthDegrees) const;
    QPointF arcPoint(double azimuthDegrees, double elevationDegrees) const;
    QPointF directionHandle() const;

    std::function<void(double, double)> preview;
    std::function<void(double, double)> commit;
    std::function<void()> previewEnded;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Geometry {
        double radius;
        QPointF centre;
    };
    Geometry geometry() const;
    void dragTo(const QPointF& position);
    void cancelDrag();

    double azimuth = 35.0;
    double elevation = 40.0;
    double pressAzimuth = 35.0;
    double pressElevation = 40.0;
    DragMode dragMode = None;
    QPointF grabOffset;
    bool sunEnabled = true;
};

// The IEEE remainder of an angle by 360, so -180..180 with 180 kept.
double wrapDegrees(double degrees);

} // namespace ruvo
