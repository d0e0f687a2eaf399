#pragma once

#include "render/path_tracer/path_records.h"

#include <atomic>
#include <functional>
#include <vector>

namespace varno::render {

inline constexpr const char* kFullDenoiserName = "Material-guided path denoiser";
inline constexpr const char* kPreviewDenoiserName = "Detail-preserving preview denoiser";
inline constexpr const char* kIncompleteDenoiseGuides = "Incomplete path tracing denoise guides";

// Edge-stopping weight between two pixels' guides at a footprint of `x` mm.
float guideWeight(const DenoiseGuide& centre, const DenoiseGuide& other, float x);

// Filters a traced image in place with its guides: an edge-aware a-trous
// filter over 3 x 3 stencils, with diffuse albedo divided out. Reports 91 to
// 100. Throws std::runtime_error on incomplete guides or a cancel.
void denoisePathImage(PathResult& result, int width, int height, const std::vector<DenoiseGuide>& guides,
                      std::atomic<bool>& cancel, std::function<void(int)> progress, bool preview);

}  // namespace varno::render
