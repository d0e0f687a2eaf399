#pragma once

namespace ruvo {

// CPU time this process has used so far, kernel plus user, in seconds;
// -1 when the system cannot tell.
double processCpuSeconds();

} // namespace ruvo
