/*
 * Ignores SIGXFSZ process-wide, so an oversized write returns EFBIG.
 */
#include "platform/file_size_signal.h"

#include <csignal>

namespace ruvo {

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace ruvo
