#pragma once

#include "model/records/render_settings.h"
#include "render/path_tracer/dxr_renderer.h"
#include "render/path_tracer/path_records.h"
#include "viewport/widget/path_jobs.h"

#include <QByteArray>
#include <qopengl.h>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QMatrix4x4>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

namespace ruvo {

// The last scene snapshot of one use and the key of what it was built from.
struct DxrSceneSlot {
    std::shared_ptr<const varno::render::DxrScene> scene;
    QByteArray key;
};

// A presentation frame waiting for its asynchronous surface transfer.
struct PendingDxrCapture {
    std::shared_ptr<DxrJob> job;
    varno::render::DxrFrame frame;
};

// The ray-traced presentation frame: the capture decision, the composite
// textures of the uploaded result and the camera it was made for.
struct DxrCompositeState {
    QByteArray captureKey;
    QMatrix4x4 captureView;
    QElapsedTimer captureTimer;  // restarted whenever the frame key changes
    QElapsedTimer dispatchTimer; // restarted at every interactive capture attempt
    bool cameraMoving = false;
    int motionDispatchInterval = 55; // ms, 55..240
    int adaptiveLevel = 3;
    int fastFrameStreak = 0;
    bool bypass = false; // set while the presentation draws auxiliary passes
    QString surfacePassError;

    GLuint mapTexture = 0;
    GLuint worldTexture = 0;
    GLuint indoorTexture = 0;
    GLuint bounceTexture = 0;
    GLuint probeTexture = 0;
    std::shared_ptr<const std::vector<varno::render::DxrProbe>> probeData;
    float probeOrigin[3] = {0.0f, 0.0f, 0.0f};
    float probeSpacing = 0.0f;
    std::uint32_t probeGrid[3] = {0, 0, 0};
    std::uint32_t cacheSamples = 0;
    QByteArray probeStateKey;

    QByteArray resultKey;
    QByteArray resultStateKey; // empty: the result may not be reprojected
    bool resultIsMotion = false;
    QMatrix4x4 sourceViewProjection;
    float sourceEye[3] = {0.0f, 0.0f, 0.0f};
    float sourceParallel[3] = {0.0f, 0.0f, 0.0f};
    QJsonObject frameStatistics;
};

// The render settings, scene measures, scene snapshots, the path-traced image
// export and the live path-traced preview.
struct ViewportPathState {
    std::size_t measuredRevision = std::numeric_limits<std::size_t>::max();
    std::size_t measuredObjects = 0;
    std::array<double, 6> bounds{}; // min x, y, z, max x, y, z
    double sceneSpan = 100.0;
    // The last sceneBounds answer and what it was measured on.
    mutable std::array<double, 6> boundsCache{};
    mutable bool boundsCacheValid = false;
    mutable std::size_t boundsCacheRevision = 0;
    mutable std::size_t boundsCacheObjects = 0;
    mutable std::int64_t boundsCacheGeneration = -1;

    // One text shared by every ray-tracing step; empty means no error.
    QString rayTracingError;
    QString lastRenderError;
    QJsonObject exportStatus;
    bool exportRunning = false;

    DxrSceneSlot sceneSlots[2]; // presentation frames, path-traced images

    // The path tracer's environment, with the source and panorama bytes it was built from.
    std::shared_ptr<const varno::render::DxrHdrEnvironment> dxrHdrEnvironment;
    int dxrHdrSource = 0;
    QByteArray dxrHdrBytes;

    // Surface readback for ray-traced frames (GUI thread, context current);
    // the surface buffer read is the presentation's optical scene buffer.
    GLuint transferFramebuffer = 0;
    GLuint transferTextures[4] = {0, 0, 0, 0}; // colour, normal, world position, depth
    int transferWidth = -1;
    int transferHeight = -1;
    GLuint readbackBuffer = 0;
    std::uint64_t readbackCapacity = 0;
    GLsync readbackFence = nullptr;
    PendingDxrCapture pendingCapture;
    bool asyncReadbackFailed = false;
    QJsonObject surfaceTransferStatus;
    std::shared_ptr<DxrJob> dxrJob;
    std::shared_ptr<varno::render::DxrRenderer> dxrRenderer; // presentation frames, made on first use
    DxrCompositeState composite;

    // Live path-traced preview.
    bool livePreviewEnabled = true;
    QByteArray liveKey;
    QElapsedTimer settle;
    std::uint64_t generation = 0;
    std::shared_ptr<LivePathJob> liveJob;
    std::shared_ptr<varno::render::DxrRenderer> liveRenderer;
    QSize liveImageSize;
    std::int64_t liveSamples = 0;
    bool liveFallback = false;
    bool polling = false;
    QJsonObject liveStatus;
    GLuint liveTexture = 0; // RGBA16F, the frame on display; made on the first upload
};

} // namespace ruvo
