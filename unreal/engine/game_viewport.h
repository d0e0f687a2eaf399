#pragma once

#include "unreal/engine/engine_world.h"
#include "unreal/platform/window_input.h"

#include <cstdint>
#include <memory>

// The game's window: created when first asked for, drawn at a low
// resolution by the scene renderer a few times a second.
class UGameViewportClient {
public:
    UGameViewportClient(std::unique_ptr<IPlatformWindowInput> input, int width, int height);
    // The native window handle, 0 when no window can be made.
    std::uint64_t GetNativeWindowHandle();
    bool HasWindow() const { return Handle != 0; }
    EMouseCaptureMode MouseCaptureMode = EMouseCaptureMode::CapturePermanently;
    IPlatformWindowInput& Input() { return *WindowInput; }
    // Pumps the window's events and redraws the view of the player's view target.
    void Tick(UWorld& world, double now);

private:
    std::unique_ptr<IPlatformWindowInput> WindowInput;
    int Width;
    int Height;
    std::uint64_t Handle = 0;
    double NextDraw = 0.0;
};
