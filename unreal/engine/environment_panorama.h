#pragma once

#include "unreal/engine/engine_objects.h"
#include "render/path_tracer/path_records.h"

#include <memory>

// The equirectangular panorama the processor tracer lights with, resampled
// from a half-float cube texture whose faces are indexed by engine directions
// (+X, -X, +Y, -Y, +Z, -Z). Null for a cube without whole faces.
std::shared_ptr<varno::render::DxrHdrEnvironment> PanoramaFromCube(const UTextureCube& cube);
