#pragma once

#include <QWidget>

#include <functional>

class QPainter;

namespace ruvo {

// A transparent child of the 3D view that paints the workbench's feedback
// over the frame; the view keeps every mouse event.
class PolygonViewportOverlay : public QWidget {
public:
    explicit PolygonViewportOverlay(QWidget* viewport);
    ~PolygonViewportOverlay() override;

    std::function<void(QPainter&)> painter;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ruvo
