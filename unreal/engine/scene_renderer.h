#pragma once

#include "unreal/engine/engine_world.h"

#include <QImage>
#include <QString>

// Draws the world as the view of one camera on the processor tracer: the
// path tracer with several bounces for path-traced frames, direct light
// only for the rasterised ones and the walkthrough window.
struct FSceneRenderRequest {
    int Width = 640;
    int Height = 360;
    int Samples = 1;
    int MaxBounces = 1;
};

struct FSceneRenderResult {
    QImage Image;  // empty on failure
    QString Error;
};

FSceneRenderResult RenderSceneView(const UWorld& world, const ACameraActor& camera, const FSceneRenderRequest& request);
