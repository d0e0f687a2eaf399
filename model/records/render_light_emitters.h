#pragma once

#include "model/records/render_light.h"

#include <vector>

namespace ruvo {

// The lights that emit: disabled lights and those of no strength dropped,
// point and spot lights as they are, each strip split into one to five spot
// emitters along its length. A strip's middle emitter takes its place in the
// list; its other emitters follow after all other lights.
std::vector<RenderLight> expandStripLights(const std::vector<RenderLight>& lights);

// The unit vector of an azimuth and an elevation in degrees.
Vec3 sunDirection(double azimuthDegrees, double elevationDegrees);

} // namespace ruvo
