#pragma once

#include <cstdint>

namespace ruvo {

// Memory of this process as the system reports it (working set and its peak).
struct ProcessMemory {
    std::int64_t residentBytes = -1; // -1 when the system cannot tell
    std::int64_t peakResidentBytes = -1;
};

ProcessMemory processMemory();

} // namespace ruvo
