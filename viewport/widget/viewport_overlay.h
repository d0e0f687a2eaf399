#pragma once

#include <QWidget>

namespace ruvo {

class Viewport;

// Transparent child that paints the 2D overlays of its viewport over the GL frame.
class ViewportOverlay : public QWidget {
public:
    explicit ViewportOverlay(Viewport* viewport);

    Viewport* viewport = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ruvo
