/*
 * Turns one frame into a finished image: the inputs are checked, the traversal scene is built, row
 * workers fill the pixels through one shared job, and the denoiser runs last if it was asked for.
 * The two entry points differ only in how they choose the worker count. Failures travel as
 * exceptions to a single catch, which turns them into the result's error text.
 */
#include "render/path_tracer/path_driver.h"

#include "render/path_tracer/path_denoiser.h"
#include "render/path_tracer/path_integrator.h"

#include <QElapsedTimer>
#include <QThread>

#include <stdexcept>
#include <thread>

namespace varno::render {

// From 2 to 17 threads one is left free, so 8 gives 7 and 17 gives 16; a count of 0 or 1 still
// gives one worker.
int cpuPathWorkerCount(int c) { return c >= 18 ? 16 : std::max(c, 2) - 1; }

namespace {

PathResult trace(const DxrFrame& frame, const PathOptions& options, std::atomic<bool>& cancel,
                 const std::function<void(int)>& progress, int workers) {
    PathResult result;
    try {
        const QString invalid = cpuPathInputError(frame, options);
        if (!invalid.isEmpty()) throw std::runtime_error(invalid.toStdString());
        QElapsedTimer timer;
        timer.start();
        CpuTraceScene scene;
        buildCpuTraceScene(scene, frame, cancel);
        result.pixels.assign(std::size_t(options.width) * std::size_t(options.height) * 4, 0.0f);
        std::vector<DenoiseGuide> guides;
        if (options.denoise) guides.resize(std::size_t(options.width) * std::size_t(options.height));
        // The initialisers are positional and must follow the member order of CpuPathJob, where
        // height comes before width; swapping the two would still compile.
        CpuPathJob job{cancel, {}, options.height, options.width, options, {}, guides, scene, result, {}, progress};
        std::copy(frame.constants.inverseViewProjection, frame.constants.inverseViewProjection + 16, job.camera);
        {
            // Joining threads: an error while starting one still waits for
            // those already running to finish the image.
            std::vector<std::jthread> threads;
            for (int i = 0; i < workers; ++i) threads.emplace_back([&job] { cpuPathWorker(job); });
        }
        // Workers leave early on a cancel without reporting it, so the flag is read again after
        // they have joined; otherwise a partly traced image would pass as complete.
        if (cancel.load()) throw std::runtime_error(kPathTracingCancelled);
        result.statistics = QJsonObject{{"backend", "CPU path tracing"},
                                        {"workers", workers},
                                        {"samples", qint64(options.samples)},
                                        {"max_depth", qint64(options.maxDepth)},
                                        {"lights", qint64(frame.constants.localLightCount)},
                                        {"elapsed_ms", double(timer.nsecsElapsed()) / 1e6}};
        // Runs after elapsed_ms is taken, so that figure covers the scene build and the tracing
        // but not the filter.
        if (options.denoise)
            denoisePathImage(result, options.width, options.height, guides, cancel, progress, false);
    } catch (const std::exception& e) {
        result.pixels.clear();
        result.pixels.shrink_to_fit();
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

}  // namespace

PathResult traceCpuPathImage(const DxrFrame& frame, const PathOptions& options, std::atomic<bool>& cancel,
                             std::function<void(int)> progress) {
    return trace(frame, options, cancel, progress, cpuPathWorkerCount(QThread::idealThreadCount()));
}

PathResult traceCpuPathImageOn(const DxrFrame& frame, const PathOptions& options, std::atomic<bool>& cancel,
                               std::function<void(int)> progress, int workers) {
    return trace(frame, options, cancel, progress, std::max(workers, 1));
}

}  // namespace varno::render
