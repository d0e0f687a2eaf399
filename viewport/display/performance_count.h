#pragma once

namespace ruvo {

// Adds to a counter of the performance log; builds no name while the log is off.
void addPerformanceCount(const char* name, double value = 1.0);

} // namespace ruvo
