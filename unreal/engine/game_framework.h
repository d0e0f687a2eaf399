#pragma once

#include "unreal/engine/engine_world.h"

#include <cstdint>
#include <memory>

class UGameViewportClient;
class UMoviePipelineQueueEngineSubsystem;

// What the engine holds for the running game: its one world, the game
// viewport, the engine subsystems and the renderer's device facts.
struct FEngineGlobals {
    UWorld* World = nullptr;
    UGameViewportClient* GameViewport = nullptr;
    UMoviePipelineQueueEngineSubsystem* MovieQueue = nullptr;
    bool bNullRHI = false;
    bool bDeviceSupportsRayTracing = true;  // the processor tracer traces anything
    std::shared_ptr<UMaterialInterface> DefaultSurfaceMaterial;
};
FEngineGlobals& GEngine();

// "r.Raytracing.Enable" on and a device that can trace.
bool IsRayTracingEnabled();
// "r.Shadow.Virtual.Enable" on and a renderer that is not the null renderer.
bool VirtualShadowMapsInUse();

class AGameModeBase : public AActor {
public:
    struct { bool bCanEverTick = false; } PrimaryActorTick;
    const void* DefaultPawnClass = "DefaultPawn";
    virtual void BeginPlay() {}
    virtual void Tick(float) {}
    UWorld* GetWorld() const { return GEngine().World; }
};
