#pragma once

// Work over a range split into fixed parts, run on a few threads. The
// parts never depend on the thread count, so results merged part by part
// are the same however many threads ran them.

#include <cstddef>
#include <functional>
#include <future>

namespace ruvo {

// Threads a split range may use (at least 1); tests set 1 to compare.
int meshWorkerLimit();
void setMeshWorkerLimit(int limit);

// How a task beside the main work starts: on its own thread, or deferred
// to when its result is taken when the limit is 1.
inline std::launch meshWorkerLaunch()
{
    return meshWorkerLimit() > 1 ? std::launch::async : std::launch::deferred;
}

// Calls run(part, begin, end) once for each part of [0, size) of at most
// partSize items, from up to meshWorkerLimit() threads; the first exception
// by part order is rethrown after every part ends.
void forEachMeshPart(std::size_t size, std::size_t partSize,
                     const std::function<void(std::size_t part, std::size_t begin, std::size_t end)>& run);

// Parts forEachMeshPart makes of size items.
inline std::size_t meshPartCount(std::size_t size, std::size_t partSize)
{
    return (size + partSize - 1) / partSize;
}

} // namespace ruvo
