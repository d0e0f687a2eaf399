#pragma once

#include "geometry/exact/display_mesh.h"

#include <QPainterPath>

namespace ruvo {

// A display mesh's edge lines seen from above: each pair of line vertices a
// segment from (x, -y) to (x', -y'), so model +Y points up on screen. An
// unpaired last vertex is ignored.
inline QPainterPath planPath(const Mesh& mesh)
{
    QPainterPath path;
    for (std::size_t i = 0; i + 1 < mesh.lineVertices.size(); i += 2) {
        const auto& a = mesh.lineVertices[i].position;
        const auto& b = mesh.lineVertices[i + 1].position;
        path.moveTo(a[0], -a[1]);
        path.lineTo(b[0], -b[1]);
    }
    return path;
}

} // namespace ruvo
