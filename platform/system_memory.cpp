/*
 * Multiplies the kernel's count of memory units by the unit's size in 128 bits, so the product
 * cannot wrap before the cap.
 */
#include "platform/system_memory.h"

#include <sys/sysinfo.h>

namespace ruvo {

std::uint64_t totalPhysicalMemoryBytes()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return 0;
    const unsigned __int128 total = static_cast<unsigned __int128>(info.totalram) * (info.mem_unit ? info.mem_unit : 1u);
    if (total > UINT64_MAX)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(total);
}

} // namespace ruvo
