#pragma once

#include "model/records/vec3.h"

#include <vector>

namespace ruvo {

// Where one sample of a dragged brush stamps, in the mesh frame: nothing for
// a move under 0.12 radius, one stamp at the new point for a jump over two
// radii, else stamps about 0.3 radius apart (1 to 8) up to the new point.
std::vector<Vec3> strokeStampCentres(const Vec3& last, const Vec3& next, double radius);

// The brush circle's radius in pixels: the brush radius over the world length
// `pixelLength` of `pixels` screen pixels at the hit's depth, kept to 3-400.
double brushCircleRadius(double brushRadius, double pixelLength, double pixels);

} // namespace ruvo
