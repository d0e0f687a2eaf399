#pragma once

#include <cstdint>

namespace ruvo {

// True only when `window` names an existing top-level window of the display
// whose owning client is the process `processId` (the X server's own record
// of the client, else the window's _NET_WM_PID). False without a display.
bool isWindowOfProcess(std::uint64_t window, std::uint64_t processId);

// Where the owner of a window is looked up. One record for the process, so a
// test can leave the X Resource extension unasked and see the _NET_WM_PID
// fallback alone, as a server without the extension gives it.
struct WindowOwnerLookup {
    bool resourceExtension = true;
};

WindowOwnerLookup& windowOwnerLookup();

} // namespace ruvo
