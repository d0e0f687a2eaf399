#pragma once

#include "render/path_tracer/path_records.h"

#include <atomic>
#include <functional>

namespace varno::render {

// Renders one path-traced image on the processor: checks the inputs, builds
// the hierarchy, traces rows on several workers and reports progress as a
// percentage. Never throws; a failure or cancel is the result's error, with
// no pixels.
PathResult traceCpuPathImage(const DxrFrame& frame, const PathOptions& options, std::atomic<bool>& cancel,
                             std::function<void(int)> progress);

// The same on a chosen number of workers (at least one), for measuring and
// for checking that the image does not depend on it.
PathResult traceCpuPathImageOn(const DxrFrame& frame, const PathOptions& options, std::atomic<bool>& cancel,
                               std::function<void(int)> progress, int workers);

// Row workers for a machine with `hardwareThreads` threads: one left free,
// at least one, at most sixteen.
int cpuPathWorkerCount(int hardwareThreads);

}  // namespace varno::render
