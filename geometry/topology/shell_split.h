#pragma once

#include <TopoDS_Shape.hxx>

namespace ruvo {

// A shell whose faces fall into several edge-connected groups becomes a compound
// of one shell per group; any other shape, or a connected shell, is returned as is.
TopoDS_Shape splitShellComponents(const TopoDS_Shape& shape);

} // namespace ruvo
