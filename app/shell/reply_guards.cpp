#include "app/shell/reply_guards.h"

#include <stdexcept>

namespace ruvo {

std::function<void()> cadPublishGuard(std::function<bool()> snapshotMatches)
{
    return [snapshotMatches = std::move(snapshotMatches)] {
        if (!snapshotMatches || !snapshotMatches())
            throw std::runtime_error("The project changed before the CAD file was published.");
    };
}

} // namespace ruvo
