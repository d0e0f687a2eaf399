#pragma once

#include <cstdint>

namespace ruvo {

// Memory of this process as the system reports it (working set and its peak).
struct ProcessMemory {
    std::int64_t residentBytes = -1; // -1 when the system cannot tell
    std::int64_t peakResidentBytes = -1;
};

ProcessMemory processMemory();

// Starts the peak over from the present working set, so that a measurement
// sees only its own peak; false where the system cannot.
bool resetPeakResident();

// Hands the memory the allocator keeps free back to the system, after a
// large working set (a closed project) was freed.
void releaseFreedMemory();

} // namespace ruvo
