#pragma once

#include "model/records/reply_numbers.h"

#include <functional>

namespace ruvo {

// The check handed to the output publisher of an agent's CAD export: throws
// "The project changed before the CAD file was published." once `snapshotMatches`
// says the project is no longer the one the file was made from.
std::function<void()> cadPublishGuard(std::function<bool()> snapshotMatches);

} // namespace ruvo
