#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace ruvo {

// Runs body(begin, end) over [0, count) in contiguous chunks of at least
// minChunk on all cores, the calling thread among them; threads take the next
// chunk as they finish one, so a busy core delays no more than one chunk. When
// chunks throw, the exception of the lowest one is rethrown after all have
// ended, so a body that stops at its first fault reports the same fault as one
// pass in order would.
template <class Body>
void forEachChunk(std::size_t count, std::size_t minChunk, const Body& body)
{
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t chunks
        = std::min(cores * 8, std::max<std::size_t>(1, count / std::max<std::size_t>(1, minChunk)));
    if (chunks <= 1 || cores == 1) {
        body(std::size_t(0), count);
        return;
    }
    std::vector<std::exception_ptr> errors(chunks);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t chunk = next++; chunk < chunks; chunk = next++) {
            try {
                body(count * chunk / chunks, count * (chunk + 1) / chunks);
            } catch (...) {
                errors[chunk] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    const std::size_t helpers = std::min(cores, chunks) - 1;
    threads.reserve(helpers);
    try {
        for (std::size_t i = 0; i < helpers; ++i)
            threads.emplace_back(work);
    } catch (...) {
        // No thread to spare: the threads there are, this one included, do the rest.
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
}

} // namespace ruvo
