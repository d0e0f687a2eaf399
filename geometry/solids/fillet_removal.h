#pragma once

#include "geometry/solids/corner_restore.h"

#include <TopoDS_Shape.hxx>

namespace ruvo {

// Removes the selected constant-radius fillets (cylinders tangent to two
// non-parallel planes; in whole-object mode also their corner patches) and lets
// the neighbouring faces grow back to the sharp edge. The same solid comes back
// when it holds no selected fillet.
TopoDS_Shape removeSolidFillets(const TopoDS_Shape& solid, SharpenContext& context);

} // namespace ruvo
