#include "mesh/core/mesh_parts.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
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

void forEachMeshPart(std::size_t size, std::size_t partSize,
                     const std::function<void(std::size_t part, std::size_t begin, std::size_t end)>& run)
{
    const std::size_t parts = meshPartCount(size, partSize);
    std::vector<std::exception_ptr> failed(parts);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t part = next++; part < parts; part = next++) {
            try {
                run(part, part * partSize, std::min(size, (part + 1) * partSize));
            } catch (...) {
                failed[part] = std::current_exception();
            }
        }
    };
    const std::size_t helpers = std::min<std::size_t>(parts, static_cast<std::size_t>(meshWorkerLimit())) - (parts > 0);
    std::vector<std::future<void>> running;
    running.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i)
        running.push_back(std::async(std::launch::async, work));
    work();
    for (std::future<void>& f : running)
        f.get();
    for (const std::exception_ptr& e : failed)
        if (e)
            std::rethrow_exception(e);
}

} // namespace ruvo
