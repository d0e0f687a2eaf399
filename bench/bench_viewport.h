#pragma once

// A viewport whose frame painter a benchmark reaches, so that a frame can be
// timed without a readback.
#include "viewport/widget/viewport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>

class BenchViewport : public ruvo::Viewport {
public:
    using ruvo::Viewport::Viewport;

    void paintFrame()
    {
        makeCurrent();
        paintGL();
        glFinish();
    }
};

// Shows a widget and waits up to 10 s for its window to be exposed, so the
// first frame a benchmark draws has a surface.
inline void showExposed(QWidget& widget)
{
    widget.show();
    QElapsedTimer wait;
    wait.start();
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed()) && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
