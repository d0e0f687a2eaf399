#pragma once

#include "model/records/vec3.h"

#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// The drawing tools: their options, the work plane and the points of a line
// chain or curve being drawn.
struct ViewportDrawState {
    bool horizontalLineDrawing = false;
    bool free3dDrawing = true;
    int polygonSideCount = 6;
    double boardThickness = 18.0;
    // Arc: 0 three points, 1 two points and bulge, 2 centre; the dynamic
    // properties "arcMode", "polygonClockwise" and "polygonEdgeAligned" take over when set.
    int arcMode = 1;
    bool polygonClockwise = false;
    bool polygonEdgeAligned = false;
    int curveMode = 1;
    bool curveClosed = false;
    int workPlane = 0;
    double workPlaneOffset = 0.0;
    std::vector<Vec3> lineChainPoints;
    std::vector<Vec3> curveControlPoints;
    TopoDS_Shape strokeShape; // the stroke of the current profile preview
};

} // namespace ruvo
