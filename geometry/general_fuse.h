#pragma once

#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// General fuse of shapes of any dimension (fuzzy 1e-7, inputs untouched):
// touching pieces come back sharing edges and vertices, as one flat compound
// of solids, free faces, free edges and free vertices, validated.
TopoDS_Shape connectEdgesToFaces(const std::vector<TopoDS_Shape>& shapes);

// Boolean common of argument and tool, inputs untouched; used to measure how
// much two shapes share. The result is not validated.
TopoDS_Shape junctionCommon(const TopoDS_Shape& argument, const TopoDS_Shape& tool);

}  // namespace ruvo
