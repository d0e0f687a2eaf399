#pragma once

#include "render/path_tracer/path_records.h"

#include <atomic>
#include <functional>
#include <memory>

namespace varno::render {

inline constexpr const char* kDxrUnavailable = "DXR 1.1 / Shader Model 6.5 unavailable";
inline constexpr const char* kInvalidDxrPanorama = "Invalid DXR HDR panorama";
inline constexpr const char* kMissingDxrPanorama = "Missing DXR HDR panorama";
inline constexpr const char* kInvalidDxrFrame = "Invalid DXR scene, image, or ray budget";
inline constexpr const char* kInvalidPathInput = "Invalid path tracing scene or output settings";

// The device context of the GPU tracer: made on the first render, kept until
// a failure or a reset. This build carries no Direct3D device code, so a
// context exists only once a supported adapter was chosen.
struct DxrContext;

// The path tracer behind ray-traced frames and path-traced images. Images
// asked of the processor go to the CPU tracer; GPU work needs a DXR 1.1
// device and otherwise fails with the device's text. Never throws.
class DxrRenderer {
public:
    DxrRenderer();
    ~DxrRenderer();
    DxrRenderer(const DxrRenderer&) = delete;
    DxrRenderer& operator=(const DxrRenderer&) = delete;

    // Drops the context; the next render makes a new device.
    void reset();
    bool hasContext() const { return context_ != nullptr; }

    DxrFrameResult renderFrame(const DxrFrame& frame);
    PathResult renderPath(const DxrFrame& frame, const PathOptions& options, std::atomic<bool>& cancel,
                          std::function<void(int)> progress, std::function<void(const PathResult&)> preview);

private:
    void ensureContext();
    std::unique_ptr<DxrContext> context_;
};

// The checks a presentation frame passes before any device work: the
// panorama's text, the frame's text, or empty.
QString dxrFrameInputError(const DxrFrame& frame);
// The same for a GPU path-traced image.
QString dxrPathInputError(const DxrFrame& frame, const PathOptions& options);

}  // namespace varno::render
