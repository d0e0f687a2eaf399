#pragma once

#include <TopoDS_Shape.hxx>

namespace ruvo {

struct Entity;

// Carries per-face colours and materials of the entity from the faces of its
// current shape to the faces of newShape (same local frame) that cover the
// same place. Call while the entity still holds its old geometry.
void remapFaceColours(Entity& entity, const TopoDS_Shape& newShape);

}  // namespace ruvo
