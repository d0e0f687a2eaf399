#pragma once

#include <TopoDS_Shape.hxx>

namespace ruvo {

// Cut (target minus tool) or common of two closed solids, with strict checks on
// inputs and result. Throws a user message; the inputs are never modified.
TopoDS_Shape solidBoolean(const TopoDS_Shape& target, const TopoDS_Shape& tool, bool common);

} // namespace ruvo
