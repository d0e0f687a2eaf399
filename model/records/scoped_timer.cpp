/*
 * Measures how long an object lives on the steady clock and hands the difference to the
 * performance log.
 */
#include "model/records/scoped_timer.h"

#include "model/records/performance_log.h"

#include <chrono>

namespace ruvo {

double steadyMilliseconds()
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    return static_cast<double>(ns) / 1e6;
}

ScopedTimer::ScopedTimer(const char* timerName)
    : name(QString::fromUtf8(timerName))
{
    if (PerformanceLog::instance().isEnabled())
        startMs = steadyMilliseconds();
}

ScopedTimer::~ScopedTimer()
{
    // Zero marks a timer built while the log was off, so enabling the log midway records nothing
    // for this scope.
    if (startMs != 0.0) {
        try {
            PerformanceLog::instance().record(name, steadyMilliseconds() - startMs);
        } catch (...) {
            // A timer must never throw from a destructor, also while unwinding.
        }
    }
}

} // namespace ruvo
