#pragma once

#include <cstddef>
#include <functional>

namespace ruvo {

// Runs work(i) for every i below count on the calling thread and on the
// threads of the application's global pool that are free right now, and
// returns when every item is done. Items are taken in ascending order; the
// caller never waits for a pool thread busy with other jobs, so one free
// thread or none still finishes the work. The first exception of `work` ends
// the items not yet taken and is thrown here once every thread has stopped.
void shareWithFreePoolThreads(std::size_t count, const std::function<void(std::size_t)>& work);

} // namespace ruvo
