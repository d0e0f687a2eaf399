#pragma once

#include <QGraphicsScene>
#include <QGraphicsView>

#include <functional>

namespace ruvo {

// One rendered picture on its own scene: fitted to the window until the user
// zooms, then held at the chosen scale. The wheel always zooms, about the
// point under the pointer. GUI thread only.
class RenderImageCanvas : public QGraphicsView {
public:
    explicit RenderImageCanvas(QWidget* parent = nullptr);
    ~RenderImageCanvas() override;

    void fitToWindow();
    // One picture pixel per device pixel.
    void showActualPixels();
    // Device pixels per picture pixel.
    double deviceScale() const;

    std::function<void()> zoomChanged;
    QGraphicsScene scene;
    bool fitMode = true;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitScene();
};

// Multiplies the canvas's device-pixel scale by `factor`, clamped to 2 % to
// 1600 %, and leaves fit mode; nothing for an empty scene.
void zoomImageView(RenderImageCanvas& canvas, double factor);

} // namespace ruvo
