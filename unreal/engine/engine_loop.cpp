/*
 * Takes the game from its command line to its exit code. The constructor registers the console
 * variables, creates the viewport and publishes raw pointers to its own members in GEngine(),
 * where the rest of the engine finds them; the destructor clears them again. Hence one loop should
 * exist at a time and has to outlive whatever reads those globals. Run then repeats TickFrame
 * until something requests an exit.
 */
#include "unreal/engine/engine_loop.h"

#include "unreal/engine/engine_services.h"
#include "unreal/engine/interchange.h"

#include <chrono>
#include <thread>

FEngineGlobals& GEngine() {
    static FEngineGlobals globals;
    return globals;
}

bool IsRayTracingEnabled() {
    IConsoleVariable* v = IConsoleManager::Get().FindConsoleVariable("r.Raytracing.Enable");
    // The variable alone is not enough: it is registered as "1", yet the answer stays false
    // without device support or under -NullRHI. An unregistered variable also counts as off.
    return v && v->GetInt() != 0 && GEngine().bDeviceSupportsRayTracing && !GEngine().bNullRHI;
}

bool VirtualShadowMapsInUse() {
    IConsoleVariable* v = IConsoleManager::Get().FindConsoleVariable("r.Shadow.Virtual.Enable");
    return v && v->GetInt() != 0 && !GEngine().bNullRHI;
}

namespace {
void registerEngineVariables() {
    IConsoleManager& m = IConsoleManager::Get();
    m.Register("r.Raytracing.Enable", "1");
    m.Register("r.Shadow.Virtual.Enable", "1");
    m.Register("r.Lumen.HardwareRayTracing", "1");
    m.Register("r.Lumen.HardwareRayTracing.LightingMode", "0");
    m.Register("r.Shadow.Virtual.ResolutionLodBiasDirectional", "-1.5");
    m.Register("r.Shadow.Virtual.Clipmap.MinCameraViewportWidth", "0");
    m.Register("r.Shadow.Virtual.SMRT.RayCountDirectional", "8");
    m.Register("r.Shadow.Virtual.SMRT.SamplesPerRayDirectional", "4");
    m.Register("r.AllowGlobalClipPlane", "1");
    m.Register("MoviePipeline.SpatialSampleLimit", "0");
}
}  // namespace

FEngineLoop::FEngineLoop(const QStringList& arguments, std::unique_ptr<IPlatformWindowInput> input) {
    FCommandLine::Set(arguments);
    registerEngineVariables();
    // Follows the registration so that values from the command line replace the defaults and not
    // the other way round.
    IConsoleManager::Get().ApplyCommandLine(arguments);
    QString resX = "1280", resY = "720";
    FParse::Value(arguments, "ResX=", resX);
    FParse::Value(arguments, "ResY=", resY);
    // toInt gives 0 for text that is no number, so "-ResX=abc" falls back to 1280 just as a zero
    // or negative width does.
    Viewport = std::make_unique<UGameViewportClient>(std::move(input), resX.toInt() > 0 ? resX.toInt() : 1280,
                                                     resY.toInt() > 0 ? resY.toInt() : 720);
    FEngineGlobals& g = GEngine();
    g.World = &World;
    g.GameViewport = Viewport.get();
    g.MovieQueue = &MovieQueue;
    g.bNullRHI = FParse::Param(arguments, "NullRHI");
    auto defaultMaterial = std::make_shared<UMaterial>();
    defaultMaterial->Name = "WorldGridMaterial";
    g.DefaultSurfaceMaterial = defaultMaterial;
}

FEngineLoop::~FEngineLoop() {
    // The order matters: workers may still post tasks, so they finish first; the tasks may use the
    // globals, so these are cleared last.
    UInterchangeManager::GetInterchangeManager().WaitForWorkers();
    FGameThreadTasks::RunPending();
    GEngine() = {};
}

void FEngineLoop::TickFrame(AGameModeBase& gameMode, float deltaSeconds) {
    FGameThreadTasks::RunPending();
    MovieQueue.Tick();
    // The exit request is tested again because a task or the render queue may have made it earlier
    // in this frame.
    if (!FPlatformMisc::ExitRequest().bRequested && gameMode.PrimaryActorTick.bCanEverTick) gameMode.Tick(deltaSeconds);
    if (!GEngine().bNullRHI) Viewport->Tick(World, FPlatformTime::Seconds());
}

int FEngineLoop::Run(const std::shared_ptr<AGameModeBase>& gameMode) {
    gameMode->BeginPlay();
    // Taken after BeginPlay, so that a slow start does not become a huge first time step.
    auto last = std::chrono::steady_clock::now();
    while (!FPlatformMisc::ExitRequest().bRequested) {
        const auto now = std::chrono::steady_clock::now();
        const float delta = std::chrono::duration<float>(now - last).count();
        last = now;
        TickFrame(*gameMode, delta);
        // Frames are paced like a windowed game's; a still renders as fast as it can.
        if (!MovieQueue.IsRendering() && FGameThreadTasks::PendingCount() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    return FPlatformMisc::ExitRequest().ReturnCode;
}
