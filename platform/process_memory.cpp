/*
 * Reads this process's memory figures from the text the kernel offers under /proc, and asks the
 * kernel and the allocator to reset or release memory. A figure whose line is missing or
 * unreadable stays at -1.
 */
#include "platform/process_memory.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ruvo {

ProcessMemory processMemory()
{
    ProcessMemory memory;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return memory;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        // Lines read "VmRSS:	  123456 kB".
        std::int64_t* target = nullptr;
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            target = &memory.residentBytes;
        else if (std::strncmp(line, "VmHWM:", 6) == 0)
            target = &memory.peakResidentBytes;
        if (!target)
            continue;
        char* end = nullptr;
        // strtoll skips the blanks after the colon and stops before "kB"; end still at the start
        // means there was no number.
        const long long kib = std::strtoll(line + 6, &end, 10);
        if (end != line + 6 && kib >= 0)
            *target = static_cast<std::int64_t>(kib) * 1024;
    }
    std::fclose(status);
    return memory;
}

bool resetPeakResident()
{
    // Writing 5 to clear_refs resets the kernel's high-water mark of the
    // resident set (and nothing else).
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs)
        return false;
    const bool written = std::fputs("5", refs) >= 0;
    // fclose comes first in the condition so that the file is closed even after a failed fputs,
    // and because the buffered byte may reach the kernel only then.
    return std::fclose(refs) == 0 && written;
}

void releaseFreedMemory()
{
    malloc_trim(0);
}

} // namespace ruvo
