#pragma once

#include "geometry/exact/display_mesh.h"

#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ruvo {

// Push/Pull's seams, its typed side and the fast drag's replacement mesh.
struct ViewportPushPullState {
    bool keepSeam = false;
    QPointF lastPushPullPoint;
    int positiveBasis = 1; // the side a typed unsigned push/pull distance goes to
    // A replacement display mesh of one object during a fast push/pull drag.
    std::optional<std::pair<QString, Mesh>> previewMesh;
    // The picked face's 0-based edges bordering a side face along the push
    // direction; computed at the first drag frame after a pick.
    std::optional<std::vector<std::int32_t>> seamEdges;
};

} // namespace ruvo
