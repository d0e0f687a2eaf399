#pragma once

#include <QString>

namespace ruvo {

// Times the enclosing scope into the performance log. Reads no clock while
// the log is disabled.
class ScopedTimer {
public:
    explicit ScopedTimer(const char* timerName);
    ~ScopedTimer();

    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

    QString name;
    double startMs = 0.0;
};

// Steady-clock milliseconds with a fractional part.
double steadyMilliseconds();

} // namespace ruvo
