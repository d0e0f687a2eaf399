#pragma once

#include "model/records/scoped_timer.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

class QThreadPool;
class QWidget;

namespace ruvo {

// Shared between the waiting GUI thread and the computation.
struct CadTaskProgress {
    std::atomic<bool> cancelled{false};
    std::atomic<std::int32_t> current{0};
    std::int32_t total = 0;
};

// The one process-wide worker pool for exact-geometry work: a single thread
// that never expires, so CAD jobs run one after the other.
QThreadPool* cadWorkerPool();

// Sets a pool up as the CAD worker's is: at most one thread, never expiring.
void setUpSingleWorkerPool(QThreadPool& pool);

// Counts one job on the CAD worker pool and, once per thread, the thread.
void countCadWorkerJob();

namespace detail {
// Shows no dialog for the first 400 ms, then builds and shows the progress
// dialog; submits `job` to the worker pool and waits until `ready` answers
// true. Returns whether the task counts as cancelled.
bool waitForCadTask(QWidget* parent, const QString& label, const std::shared_ptr<CadTaskProgress>& progress,
                    std::function<void()> job, const std::function<bool()>& ready);
} // namespace detail

// Runs `function` on the CAD worker while the GUI thread waits in a local
// event loop; throws the computation's own exception, or a cancel message
// when the user cancelled. Must not be called from a CAD worker job.
template <typename Function>
auto cadTask(QWidget* parent, const QString& label, Function function,
             std::shared_ptr<CadTaskProgress> progress = {}) -> std::invoke_result_t<Function&>
{
    using Result = std::invoke_result_t<Function&>;
    auto task = std::make_shared<std::packaged_task<Result()>>(
        [function = std::move(function)]() mutable -> Result {
            countCadWorkerJob();
            ScopedTimer timer("background_cad");
            return function();
        });
    std::future<Result> future = task->get_future();
    const bool cancelled = detail::waitForCadTask(
        parent, label, progress, [task] { (*task)(); },
        [&future] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    if constexpr (std::is_void_v<Result>) {
        future.get();
        if (cancelled)
            throw std::runtime_error("Operation cancelled; exact result was not committed");
    } else {
        Result result = future.get();
        if (cancelled)
            throw std::runtime_error("Operation cancelled; exact result was not committed");
        return result;
    }
}

} // namespace ruvo
