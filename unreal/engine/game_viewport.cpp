/*
 * Runs the game's window: it is made on the first request for its handle, and until then Tick does
 * nothing. Each later Tick takes in events, but a frame is drawn only when due and when the view
 * target is a camera.
 */
#include "unreal/engine/game_viewport.h"

#include "unreal/engine/scene_renderer.h"

#include <algorithm>

UGameViewportClient::UGameViewportClient(std::unique_ptr<IPlatformWindowInput> input, int width, int height)
    : WindowInput(std::move(input)), Width(std::clamp(width, 64, 7680)), Height(std::clamp(height, 64, 4320)) {}

std::uint64_t UGameViewportClient::GetNativeWindowHandle() {
    if (!Handle && WindowInput) Handle = WindowInput->CreateWindow(Width, Height, "VarnoUnreal");
    return Handle;
}

void UGameViewportClient::Tick(UWorld& world, double now) {
    if (!Handle) return;
    if (APlayerController* pc = world.GetFirstPlayerController()) pc->MouseWheelAxis = WindowInput->PumpEvents();
    // Limits drawing to about five frames a second, with `now` in seconds.
    if (now < NextDraw) return;
    NextDraw = now + 0.2;
    APlayerController* pc = world.GetFirstPlayerController();
    auto camera = pc ? std::dynamic_pointer_cast<ACameraActor>(pc->GetViewTarget()) : nullptr;
    if (!camera) return;
    FSceneRenderRequest request;
    request.Width = 320;
    // Keeps the window's shape: 1920 x 1080 gives 320 x 180.
    request.Height = std::max(16, 320 * Height / Width);
    const FSceneRenderResult frame = RenderSceneView(world, *camera, request);
    if (!frame.Image.isNull()) WindowInput->Present(frame.Image);
}
