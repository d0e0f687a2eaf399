#pragma once

#include <QString>

namespace ruvo {

// The 2D overlays and the cursor: sizes, the hover text, the performance
// overlay and the frame and latency figures it shows.
struct ViewportOverlayState {
    int crosshairSize = 16;
    int cursorSize = 40;
    QString cursorKey; // of the cursor last set
    QString hoverText;
    bool performanceOverlay = false;
    double pendingEventTime = 0.0; // steady-clock ms of the latest unpresented input, 0 = none
    double lastFrameTime = 0.0;
    bool presented = false;
    // Performance overlay text, refreshed at most twice a second.
    double performanceTextTime = 0.0;
    double performanceCpuSeconds = 0.0;
    QString performanceText;
};

} // namespace ruvo
