#pragma once

#include "render/path_tracer/path_records.h"

#include <memory>

namespace ruvo {

struct HdrPanorama;

// A DXR 1.1 adapter was found and the software viewport was not asked for.
bool dxrHardwareAvailable();

// The limits of the GPU (largest supported adapter's memory) or the processor.
varno::render::PathTracingLimits dxrDeviceLimits(bool hardware, int requestedLevel, int runtimeLevel);

// A panorama averaged down to at most 512 texels across, height half the width.
std::shared_ptr<varno::render::DxrHdrEnvironment> makeDxrHdrEnvironment(const HdrPanorama& panorama);

} // namespace ruvo
