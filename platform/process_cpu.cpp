/*
 * Adds the user and system time getrusage reports for all threads together; 2 s and 500000 µs
 * count as 2.5.
 */
#include "platform/process_cpu.h"

#include <sys/resource.h>

namespace ruvo {

double processCpuSeconds()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1.0;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace ruvo
