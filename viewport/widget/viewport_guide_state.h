#pragma once

#include "model/records/vec3.h"

#include <optional>

namespace ruvo {

struct GuideLine {
    Vec3 origin;
    Vec3 direction;
};

// A guide being pulled parallel to a straight edge.
struct GuideOffset {
    Vec3 anchor;        // on the edge, where the pull starts
    Vec3 lineDirection; // unit, along the edge
    Vec3 offset;        // from the anchor
    Vec3 offsetNormal;  // unit, the side a typed distance goes to
};

// Guides: the Tape tool's choice, a parallel guide drag and a guide pulled off an edge.
struct ViewportGuideState {
    bool tapeCreatesGuides = true;
    bool parallelGuideDrag = false;
    std::optional<GuideLine> guideSourceLine;
    std::optional<GuideOffset> guideOffset;
};

} // namespace ruvo
