#pragma once

#include "model/records/vec3.h"

#include <QMatrix4x4>

#include <array>

namespace ruvo {

// Coarse depths of the nearest occluder per screen cell (clip w, mm), for
// dropping objects hidden behind walls while walking.
struct OccluderGrid {
    static constexpr int columns = 80;
    static constexpr int rows = 48;
    std::array<float, columns * rows> depth;
    OccluderGrid();
};

// Writes the quadrilateral of two triangles (six positions) into the grid;
// anything else, or a face not safely in front of the eye, writes nothing.
void rasterizeOccluder(OccluderGrid& grid, const std::array<QVector3D, 6>& face, const QMatrix4x4& viewProjection);
// True when every cell the box covers on screen holds a nearer occluder.
bool occludedByGrid(const OccluderGrid& grid, const Bounds& box, const QMatrix4x4& viewProjection);

} // namespace ruvo
