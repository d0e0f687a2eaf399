#pragma once

namespace ruvo {

class Viewport;

// What the 3D view is in the middle of; the tools that change the model, the
// selection, the edit context, the open project or the walk refuse while the
// parts their checks name are set.
struct ViewportActivity {
    bool preview = false;       // a tool preview shows in place of the scene
    bool drawing = false;       // the active drawing tool has placed its first point
    bool temporaryTool = false; // a temporary tool runs over a remembered one
    bool queuedJobs = false;    // background drawing jobs wait to be committed
};

ViewportActivity viewportActivity(const Viewport& viewport);

} // namespace ruvo
