#pragma once

#include "model/records/hdr_image.h"

#include <vector>

namespace ruvo {

// One face (+X, -X, +Y, -Y, +Z, -Z) of side x side RGBA floats, the panorama
// turned by `rotation` radians about z, y mirrored on request.
std::vector<float> panoramaCubeFace(const HdrPanorama& panorama, int face, int side, float rotation, bool mirror);

// The cube side for a panorama width: a power of two of a quarter width, 16 to 512.
int glbCubeSide(int width);

} // namespace ruvo
