#pragma once

#include <cstdint>

namespace ruvo {

// Total physical memory of the machine in bytes; 0 when the system cannot tell.
std::uint64_t totalPhysicalMemoryBytes();

} // namespace ruvo
