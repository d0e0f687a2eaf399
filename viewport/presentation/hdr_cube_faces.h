#pragma once

#include "model/records/hdr_image.h"

#include <vector>

namespace ruvo {

// Face edge of the cube map made from a panorama `width` texels wide.
int hdrCubeFaceEdge(int width);

// One cube-map face (GL order +X, -X, +Y, -Y, +Z, -Z) of `edge` x `edge` RGBA
// floats sampled from the panorama; a texel's cube direction is its world
// direction, z up.
std::vector<float> panoramaCubeFace(const HdrPanorama& panorama, int face, int edge);

} // namespace ruvo
