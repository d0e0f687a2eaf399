#pragma once

#include "render/path_tracer/cpu_trace_scene.h"

#include <atomic>
#include <functional>
#include <vector>

namespace varno::render {

// What the row workers of one image share. Everything it refers to outlives
// the workers; the scene is only read.
struct CpuPathJob {
    std::atomic<bool>& cancel;
    // The claim and finish counters each sit on a cache line of their own:
    // every worker writes them, and the fields below are read at every pixel.
    alignas(64) std::atomic<int> nextRow{0};
    int height = 0;
    int width = 0;
    PathOptions options;
    float camera[16] = {};  // inverse view-projection, column-major
    std::vector<DenoiseGuide>& guides;
    const CpuTraceScene& scene;
    PathResult& result;
    alignas(64) std::atomic<int> finishedRows{0};
    const std::function<void(int)>& progress;
};

// The body of one row worker: claims rows until none is left or the image is
// cancelled, and traces every pixel of them. Seeds depend only on the pixel
// and the sample, so any number of workers gives the same image.
void cpuPathWorker(CpuPathJob& job);

}  // namespace varno::render
