#pragma once

#include "model/performance_log.h"

#include <QString>

#include <TopoDS_Shape.hxx>

#include <stdexcept>
#include <string>

namespace exact_test {

// Turns instrumentation on for one test and reads counters relative to the start.
class CounterScope {
public:
    CounterScope()
    {
        ruvo::PerformanceLog::instance().clear();
        ruvo::PerformanceLog::instance().setEnabled(true);
    }
    ~CounterScope() { ruvo::PerformanceLog::instance().setEnabled(false); }
    double operator[](const char* name) const
    {
        return ruvo::PerformanceLog::instance().countersSnapshot().value(QString::fromUtf8(name), 0.0);
    }
};

template <typename F>
std::string errorText(F&& f)
{
    try {
        f();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

}  // namespace exact_test
