#pragma once

#include "model/records/render_material.h"

#include <QList>

namespace ruvo {

// The ready-made materials offered for painting and the library, 232 entries
// in ten families (wood, stone, fabric and leather, paint, metal, concrete and
// tile, glass, mirrors, patterned finishes, water). Built anew on every call;
// callers that list it often keep their own copy.
QList<RenderMaterial> builtinMaterialLibrary();

// The fine procedural surface structure a material without normal or height
// maps gets: 0 none, 1 wood, 2 stone and tile, 3 fabric, 4 metal, 5 paint and
// plaster, from keywords in its name, category and colour texture.
int materialSurfaceClass(const RenderMaterial& material);

} // namespace ruvo
