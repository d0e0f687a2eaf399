/*
 * Runs ray-traced frames, live previews and still images on worker threads and hands their results
 * back through shared records. A worker fills the result first and raises its atomic flag last, so
 * a reader that sees the flag can read the data. Live images pass through LivePathJob, which holds
 * only the newest.
 */
#include "viewport/widget/path_jobs.h"

#include <QRunnable>
#include <QThreadPool>

namespace ruvo {

void LivePathJob::publish(varno::render::PathResult result)
{
    if (cancel.load())
        return;
    std::lock_guard lock(mutex);
    latest.pixels = std::move(result.pixels);
    std::swap(latest.error, result.error);
    std::swap(latest.statistics, result.statistics);
    hasResult.store(true, std::memory_order_release);
}

bool LivePathJob::take(varno::render::PathResult& out)
{
    if (cancel.load() || !hasResult.exchange(false, std::memory_order_acq_rel))
        return false;
    std::lock_guard lock(mutex);
    out = std::move(latest);
    latest = {};
    return true;
}

void runDxrJob(DxrJob& job, varno::render::DxrRenderer& renderer, varno::render::DxrFrame frame)
{
    // The surface samples are moved out of the frame only after the render, which still needs the
    // whole frame.
    job.result = renderer.renderFrame(frame);
    job.surface = std::move(frame.surface);
    job.done.store(true, std::memory_order_release);
}

void runLivePathJob(LivePathJob& job, varno::render::DxrRenderer& renderer, const varno::render::DxrFrame& frame,
                    const varno::render::PathOptions& options)
{
    // The tracer lends its image as const, so each partial result is copied before publish moves
    // it on.
    const auto partial = [&job](const varno::render::PathResult& image) {
        varno::render::PathResult copy;
        copy.pixels = image.pixels;
        copy.error = image.error;
        copy.statistics = image.statistics;
        job.publish(std::move(copy));
    };
    job.publish(renderer.renderPath(frame, options, job.cancel, {}, partial));
    // Raised after the last publish, and also after a cancelled run whose image was dropped.
    job.finished.store(true, std::memory_order_release);
}

void raiseProgress(std::atomic<int>& progress, int percent)
{
    // A failed exchange reloads `seen`, so the test repeats against the newer value: at 40, a
    // report of 30 changes nothing and 55 is stored.
    int seen = progress.load();
    while (percent > seen && !progress.compare_exchange_weak(seen, percent)) {
    }
}

void runPathImage(varno::render::PathResult& result, const varno::render::DxrFrame& frame,
                  const varno::render::PathOptions& options, std::atomic<bool>& cancel, std::atomic<int>& progress,
                  std::atomic<bool>& done)
{
    auto renderer = std::make_unique<varno::render::DxrRenderer>();
    varno::render::PathResult image =
        renderer->renderPath(frame, options, cancel, [&progress](int p) { raiseProgress(progress, p); }, {});
    result.pixels = std::move(image.pixels);
    std::swap(result.error, image.error);
    std::swap(result.statistics, image.statistics);
    // Past this point only the local renderer is touched, so the result can be used while the
    // renderer is still being torn down.
    done.store(true, std::memory_order_release);
    renderer.reset();
}

void startLivePathTask(std::shared_ptr<LivePathJob> job, std::shared_ptr<varno::render::DxrRenderer> renderer,
                       varno::render::DxrFrame frame, varno::render::PathOptions options)
{
    QThreadPool::globalInstance()->start(
        [job = std::move(job), renderer = std::move(renderer), frame = std::move(frame), options]() {
            runLivePathJob(*job, *renderer, frame, options);
        },
        0);
}

} // namespace ruvo
