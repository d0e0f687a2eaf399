#pragma once

#include "render/path_tracer/dxr_renderer.h"
#include "render/path_tracer/path_records.h"

#include <QByteArray>
#include <QMatrix4x4>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace ruvo {

// One ray-traced presentation frame handed to a pool thread. The GUI thread
// fills the keys and the camera before the job runs; the worker writes
// `result` and `surface` and then sets `done`.
struct DxrJob {
    std::atomic<bool> done{false};
    QByteArray key;
    QByteArray stateKey;
    QMatrix4x4 viewProjection;
    float eye[3] = {0.0f, 0.0f, 0.0f};
    float parallelDirection[3] = {0.0f, 0.0f, 0.0f};
    std::vector<varno::render::DxrSurfaceSample> surface;
    bool motion = false;
    varno::render::DxrFrameResult result;
};

// The live path-traced preview shared by the viewport and its pool task.
struct LivePathJob {
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> hasResult{false};
    std::mutex mutex;
    varno::render::PathResult latest;

    // Keeps `result` as the newest image unless the job was cancelled.
    void publish(varno::render::PathResult result);
    // The newest image when one is waiting since the last take.
    bool take(varno::render::PathResult& out);
};

// The worker bodies. Each renders on the renderer it is given and reports
// through its job; none of them throws.
void runDxrJob(DxrJob& job, varno::render::DxrRenderer& renderer, varno::render::DxrFrame frame);
void runLivePathJob(LivePathJob& job, varno::render::DxrRenderer& renderer, const varno::render::DxrFrame& frame,
                    const varno::render::PathOptions& options);

// Raises `progress` to `percent` when larger; it never goes down.
void raiseProgress(std::atomic<int>& progress, int percent);

// The image thread's body: a renderer of its own, progress raised as the
// tracer reports, the result moved into `result` before `done` is set.
void runPathImage(varno::render::PathResult& result, const varno::render::DxrFrame& frame,
                  const varno::render::PathOptions& options, std::atomic<bool>& cancel, std::atomic<int>& progress,
                  std::atomic<bool>& done);

// Starts the live task on the global thread pool; the task keeps its job,
// renderer and frame alive by itself.
void startLivePathTask(std::shared_ptr<LivePathJob> job, std::shared_ptr<varno::render::DxrRenderer> renderer,
                       varno::render::DxrFrame frame, varno::render::PathOptions options);

} // namespace ruvo
