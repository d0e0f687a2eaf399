#pragma once

namespace ruvo {

// The waits of a render session in milliseconds. One record for the process,
// so a test can shorten the renderer's time-outs instead of waiting them out.
struct UnrealSessionTimings {
    int poll = 250;
    int livePoll = 40;
    int stillTimeout = 2'400'000;
    int liveTimeout = 600'000;
    int lightingAcknowledge = 1800;
    int navigationAcknowledge = 3000;
    int sceneAcknowledge = 5000;
    int sceneSettle = 140;
    int killWait = 1500;
};

UnrealSessionTimings& unrealSessionTimings();

} // namespace ruvo
