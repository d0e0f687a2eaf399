#pragma once

#include "model/records/vec3.h"
#include "viewport/widget/viewport.h"

#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace ruvo {

// Overlay over the viewport that picks a project's walk start in two clicks:
// a floor the walker can stand on, then a point to face (Enter keeps the
// current heading). Escape, a right click or a hidden viewport cancel.
class WalkStartPicker : public QWidget {
public:
    using Done = std::function<void(const std::optional<Viewport::WalkStart>&)>;

    WalkStartPicker(Viewport* viewport, bool english, Done done);
    ~WalkStartPicker() override;

    Viewport* viewport = nullptr;
    bool english = false;
    std::optional<Vec3> start;
    std::optional<Vec3> savedStart;
    QPointF pointer;
    QString hint;
    Done done;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void finish(const std::optional<Viewport::WalkStart>& result);
    QString text(const char* english, const char* chinese) const;
};

} // namespace ruvo
