#pragma once

#include "unreal/engine/game_framework.h"
#include "unreal/engine/game_viewport.h"
#include "unreal/engine/movie_pipeline.h"

#include <QStringList>

#include <memory>

// The engine for one run of the game: reads the command line ("-NullRHI",
// "-ResX=", "-ResY=", "-dpcvars="), holds the world and the subsystems, and
// runs begin-play and the frame loop until an exit is requested.
class FEngineLoop {
public:
    FEngineLoop(const QStringList& arguments, std::unique_ptr<IPlatformWindowInput> input);
    ~FEngineLoop();
    // The exit code of the run.
    int Run(const std::shared_ptr<AGameModeBase>& gameMode);
    // One frame: posted tasks, the render queue, the game mode's tick, the viewport.
    void TickFrame(AGameModeBase& gameMode, float deltaSeconds);

    UWorld World;
    std::unique_ptr<UGameViewportClient> Viewport;
    UMoviePipelineQueueEngineSubsystem MovieQueue;
};
