/*
 * Forwards a named amount to the shared performance log, converting the name only when it is
 * enabled.
 */
#include "viewport/display/performance_count.h"

#include "model/records/performance_log.h"

namespace ruvo {

void addPerformanceCount(const char* name, double value)
{
    PerformanceLog& log = PerformanceLog::instance();
    if (log.isEnabled())
        log.add(QString::fromLatin1(name), value);
}

} // namespace ruvo
