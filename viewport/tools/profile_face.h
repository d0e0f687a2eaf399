#pragma once

#include "model/records/entity.h"

#include <TopoDS_Face.hxx>

namespace ruvo {

// The planar profile a revolve or sweep reads from a pick: the picked face, a
// single-face object, or the face bounded by a closed outline or closed edge.
TopoDS_Face profileFace(const Entity& worldPlaced, int kind, int index);

} // namespace ruvo
