#pragma once

#include "model/records/reply_numbers.h"

#include <functional>

namespace ruvo {

// The check the drawing export of an agent's project call hands to the atomic
// writer of its CAD file: throws "The project changed before the CAD file was
// published." once `snapshotMatches` says the project is no longer the one the
// file was made from.
std::function<void()> cadPublishGuard(std::function<bool()> snapshotMatches);

// The check the project call hands to the output publisher before the staged
// export is moved to its target: throws "The project changed before the export
// was published." on the same condition.
std::function<void()> exportPublishGuard(std::function<bool()> snapshotMatches);

} // namespace ruvo
