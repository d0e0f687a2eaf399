#pragma once

// A viewport whose frame painter a benchmark reaches, so that a frame can be
// timed without a readback.
#include "viewport/widget/viewport.h"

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
