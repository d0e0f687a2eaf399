#pragma once

#include "furniture/photo_form/form_frame.h"
#include "model/records/polygon_mesh.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QWidget>

namespace ruvo {

// The traced part as a shaded, rotatable view, rasterised on the processor
// with back-face culling and a depth buffer.
class FormPreview : public QWidget {
public:
    explicit FormPreview(QWidget* parent = nullptr);
    ~FormPreview() override;

    // Keeps the mesh; one with vertices also sets the fit centre and size.
    void setMesh(PolygonMesh next);
    const PolygonMesh& mesh() const { return mesh_; }

    // The picture at `size` device pixels, as the widget paints it.
    QImage render(QSize size, double ratio) const;

    QColor partColour{QStringLiteral("#D6B890")};
    FormFrame frame;
    double yaw = -0.4;
    double pitch = 0.16;
    double zoom = 1.0;
    QPointF pan;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    PolygonMesh mesh_;
    Vec3 fitCentre_;
    double fitSize_ = 1.0;
    QPointF lastPointer_;
};

} // namespace ruvo
