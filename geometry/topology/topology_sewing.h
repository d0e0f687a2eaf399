#pragma once

#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// Sews rebuilt faces (and carries loose edges and vertices) into shells, and
// into solids when makeSolids is set; appends the results to output.
void sewTopology(std::vector<TopoDS_Shape>& output, const std::vector<TopoDS_Shape>& input, bool makeSolids);

} // namespace ruvo
