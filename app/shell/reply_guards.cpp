/*
 * Builds checks that return quietly while the project still matches its snapshot and throw
 * otherwise. The match is tested when the check runs, not when it is built.
 */
#include "app/shell/reply_guards.h"

#include <stdexcept>

namespace ruvo {

namespace {

std::function<void()> snapshotGuard(std::function<bool()> snapshotMatches, const char* refusal)
{
    // An empty snapshotMatches also refuses. Only the pointer `refusal` is kept, so pass a string
    // literal.
    return [snapshotMatches = std::move(snapshotMatches), refusal] {
        if (!snapshotMatches || !snapshotMatches())
            throw std::runtime_error(refusal);
    };
}

} // namespace

std::function<void()> cadPublishGuard(std::function<bool()> snapshotMatches)
{
    return snapshotGuard(std::move(snapshotMatches), "The project changed before the CAD file was published.");
}

std::function<void()> exportPublishGuard(std::function<bool()> snapshotMatches)
{
    return snapshotGuard(std::move(snapshotMatches), "The project changed before the export was published.");
}

} // namespace ruvo
