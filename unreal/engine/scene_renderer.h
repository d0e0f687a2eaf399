#pragma once

#include "unreal/engine/engine_world.h"

#include <QImage>
#include <QString>

// Draws the world as the view of one camera on the processor tracer, in the
// desktop's light units and display curve: stills bounce light four times and
// pass the desktop's denoiser, the walkthrough window bounces once.
struct FSceneRenderRequest {
    int Width = 640;
    int Height = 360;
    int Samples = 1;
    int MaxBounces = 1;
    bool bDenoise = false;
};

struct FSceneRenderResult {
    QImage Image;  // empty on failure
    QString Error;
};

FSceneRenderResult RenderSceneView(const UWorld& world, const ACameraActor& camera, const FSceneRenderRequest& request);
