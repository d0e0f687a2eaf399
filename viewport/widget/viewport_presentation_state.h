#pragma once

#include "model/records/render_settings.h"
#include "model/records/vec3.h"
#include "viewport/presentation/material_texture_cache.h"
#include "viewport/presentation/presentation_resources.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ruvo {

struct DisplayObject;

// A run of triangles of one object that share a render material.
struct MaterialBatch {
    QString material;
    int first = 0;
    int count = 0;
};

struct MaterialBatchEntry {
    std::int64_t geometryRevision = -1;
    QString material;
    QMap<int, QString> faceMaterials;
    std::vector<MaterialBatch> batches;
};

// What the probe of the displayed scene found.
struct RenderSceneAnalysis {
    std::int64_t analysedRevision = -1;
    float spanMm = 1000.0f;
    float openness = 1.0f;
    float windowAzimuth = 35.0f;
    bool interiorHeuristic = false;
    int triangleSamples = 0;
    double ceilingHeight = 0.0;
    bool ceilingFound = false;
};

struct SunPreview {
    bool active = false;
    float azimuth = 0.0f;
    float elevation = 0.0f;
};

// The presentation display: settings in effect and requested, the frame's
// budgets and cache, and the GL objects of its passes.
struct ViewportPresentationState {
    varno::render::Settings renderSettings;
    varno::render::Settings requestedRenderSettings;
    varno::render::Settings storedRenderSettings;
    bool storedSettingsCustomised = false;
    bool automaticRenderSettings = false;
    QString renderError;
    SunPreview sunPreview;
    bool exportingImage = false;
    bool hardwareRayTracing = false;
    bool rayTracingSuspended = false;
    bool rayTracedFrameShown = false;
    int photographicSamples = 16;
    int opticalMaxSide = 1024;
    int reflectionSteps = 56; // screen-ray march steps of this frame
    QByteArray cachedFrameKey;
    int surfacePassMode = 0;
    bool mirrorPass = false; // drawing the scene seen in a planar mirror
    // Objects with a mirror material anywhere: drawn again into the optical buffer with their image.
    QSet<QString> mirrorCaptureIds;
    QString configuredProjectId;
    QJsonObject configuredRenderConfiguration;
    RenderSceneAnalysis sceneAnalysis;
    std::optional<Bounds> cachedBounds;
    std::uint64_t boundsRevision = 0;
    std::uint64_t batchPruneRevision = 0;
    QHash<QString, MaterialBatchEntry> materialBatches;
    QJsonObject reconstructionStatus;
    QJsonObject exportReport; // of the latest presentation-image export
    // While walking in a large scene: the objects the frame draws, from the occlusion test.
    bool walkOcclusion = true;
    bool visibleListActive = false;
    std::vector<const DisplayObject*> visibleObjects;
    PresentationResources gl;
    // Material maps uploaded on demand, by texture key, within half the GPU budget.
    QHash<QString, MaterialTextureEntry> materialTextureCache;
    quint64 materialTextureBytes = 0;
    quint64 materialTextureClock = 0;
};

} // namespace ruvo
