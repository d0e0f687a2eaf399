#pragma once

#include "unreal/engine/engine_world.h"

#include <QImage>
#include <QString>

#include <functional>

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

// The brightest lamp, in candela through its brightest colour channel, the
// tracer can light finite: it scales a lamp by 1e6 / 65 for each of up to 4096
// lamps and sums up to 256 samples of 13 such terms a pixel (about 2e11 in
// all), and 1e15 leaves the surfaces' own weights room below 3.4e38.
inline constexpr double kMaxLampCandela = 1e15;

struct FSceneRenderResult {
    QImage Image;  // empty on failure
    QString Error;
};

// Fails with the reason when the view cannot draw the world (see
// SceneTriangleBudgetError).
FSceneRenderResult RenderSceneView(const UWorld& world, const ACameraActor& camera, const FSceneRenderRequest& request);

// Why the view cannot draw the world, empty when it can: the tracer takes at
// most its budget of triangles, counted as the view hands them over (those
// that have an area, of every visible mesh but the panorama's sphere) of the
// actors the game shows, or of those `shown` takes when given.
QString SceneTriangleBudgetError(const UWorld& world, const std::function<bool(const AActor&)>& shown = {});
