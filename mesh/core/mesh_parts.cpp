#include "mesh/core/mesh_parts.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ruvo {

namespace {

int defaultLimit()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 8u));
}

std::atomic<int>& limitValue()
{
    static std::atomic<int> limit{defaultLimit()};
    return limit;
}

} // namespace

int meshWorkerLimit()
{
    return limitValue().load();
}

void setMeshWorkerLimit(int limit)
{
    limitValue().store(std::max(limit, 1));
}

namespace {

// One split range: its parts are taken in turn by the caller and by any
// pool threads that join before they run out.
struct PartJob {
    std::size_t size = 0;
    std::size_t partSize = 1;
    std::size_t parts = 0;
    const std::function<void(std::size_t, std::size_t, std::size_t)>* run = nullptr;
    std::vector<std::exception_ptr> failed;
    std::atomic<std::size_t> next{0};
    std::size_t finished = 0; // guarded by the mutex
    std::mutex mutex;
    std::condition_variable allFinished;

    void work()
    {
        std::size_t ran = 0;
        for (std::size_t part = next++; part < parts; part = next++, ++ran) {
            try {
                (*run)(part, part * partSize, std::min(size, (part + 1) * partSize));
            } catch (...) {
                failed[part] = std::current_exception();
            }
        }
        if (ran == 0)
            return;
        const std::lock_guard<std::mutex> lock(mutex);
        finished += ran;
        if (finished == parts)
            allFinished.notify_all();
    }
};

// Threads started once and kept, so a split range costs no thread starts.
// The caller works on its own range too and waits only for parts already
// begun: nested ranges and a pool that is busy or gone (after a fork) still
// finish.
class PartPool {
public:
    void help(const std::shared_ptr<PartJob>& job, std::size_t helpers)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            while (threads.size() < helpers) {
                threads.emplace_back([this] { serve(); });
                threads.back().detach();
            }
            for (std::size_t i = 0; i < helpers; ++i)
                queue.push_back(job);
        }
        if (helpers == 1)
            wake.notify_one();
        else
            wake.notify_all();
    }

    void forget(const std::shared_ptr<PartJob>& job)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::erase(queue, job);
    }

private:
    void serve()
    {
        for (;;) {
            std::shared_ptr<PartJob> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return !queue.empty(); });
                job = std::move(queue.front());
                queue.pop_front();
            }
            job->work();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<PartJob>> queue;
    std::vector<std::thread> threads;
};

// Never destroyed: its threads may still wait when the program exits.
PartPool& partPool()
{
    static PartPool* pool = new PartPool;
    return *pool;
}

} // namespace

void forEachMeshPart(std::size_t size, std::size_t partSize,
                     const std::function<void(std::size_t part, std::size_t begin, std::size_t end)>& run)
{
    const auto job = std::make_shared<PartJob>();
    job->size = size;
    job->partSize = partSize;
    job->parts = meshPartCount(size, partSize);
    job->run = &run;
    job->failed.resize(job->parts);
    const std::size_t helpers =
        std::min<std::size_t>(job->parts, static_cast<std::size_t>(meshWorkerLimit())) - (job->parts > 0);
    if (helpers > 0)
        partPool().help(job, helpers);
    job->work();
    if (helpers > 0) {
        partPool().forget(job);
        std::unique_lock<std::mutex> lock(job->mutex);
        job->allFinished.wait(lock, [&] { return job->finished == job->parts; });
    }
    for (const std::exception_ptr& e : job->failed)
        if (e)
            std::rethrow_exception(e);
}

} // namespace ruvo
