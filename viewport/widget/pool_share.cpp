#include "viewport/widget/pool_share.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

namespace ruvo {

void shareWithFreePoolThreads(std::size_t count, const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next{0};
    std::mutex failing;
    std::exception_ptr failure;
    const auto drain = [&] {
        try {
            for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
                 i = next.fetch_add(1, std::memory_order_relaxed))
                work(i);
        } catch (...) {
            // The first failure stops the items not yet taken and is thrown to the caller.
            next.store(count, std::memory_order_relaxed);
            std::lock_guard lock(failing);
            if (!failure)
                failure = std::current_exception();
        }
    };
    QThreadPool& pool = *QThreadPool::globalInstance();
    // The calling thread is one of the pool's share of the processor.
    const std::size_t helpers =
        std::min<std::size_t>(count > 0 ? count - 1 : 0, std::size_t(std::max(pool.maxThreadCount() - 1, 0)));
    QSemaphore finished;
    int started = 0;
    while (std::size_t(started) < helpers && pool.tryStart([&] {
        drain();
        finished.release();
    }))
        ++started;
    drain();
    // Every helper is done with the locals above before they go.
    finished.acquire(started);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace ruvo
