#pragma once

#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include <functional>
#include <vector>

namespace ruvo {

// The wall faces of closed-outline mode: edges chained into closed outlines,
// each outline inside another a hole, each outline inside a hole a wall
// again. Open chains are counted, not used. `poll` throws when cancelled.
struct WallOutlineFaces {
    std::vector<TopoDS_Face> faces;
    int openOutlines = 0;
};

WallOutlineFaces wallOutlineFaces(const std::vector<TopoDS_Edge>& edges, double joinTolerance,
                                  const std::function<void()>& poll);

} // namespace ruvo
