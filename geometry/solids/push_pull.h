#pragma once

#include <TopoDS_Shape.hxx>

namespace ruvo {

// Moves face `faceIndex` (1-based) along its frame normal by a signed distance:
// fuses the swept prism with the shape's solids (pull) or cuts it (push). With
// keepSeams false the seams the operation creates are merged away. The input is
// never modified; failures throw a user message.
TopoDS_Shape pushPullFace(const TopoDS_Shape& shape, int faceIndex, double distance, bool keepSeams);

} // namespace ruvo
