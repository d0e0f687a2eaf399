#pragma once

// A viewport whose frame painter a benchmark reaches, so that a frame can be
// timed without a readback.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_gl_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVector4D>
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

protected:
    // A cleared frame with the model program set for one plain lit colour,
    // its vertex array bound: the start of a floor drawn from bare buffers.
    void beginPlainDraw()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glState->modelProgram.bind();
        glState->modelProgram.setUniformValue("mvp", cameraState->viewProjectionMatrix);
        glState->modelProgram.setUniformValue("normalMatrix", QMatrix3x3());
        glState->modelProgram.setUniformValue("sectionEnabled", 0);
        glState->modelProgram.setUniformValue("useFacePaint", 0);
        glState->modelProgram.setUniformValue("lit", 1);
        glState->modelProgram.setUniformValue("color", QVector4D(0.8f, 0.6f, 0.4f, 1.0f));
        glBindVertexArray(glState->vertexArray);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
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
