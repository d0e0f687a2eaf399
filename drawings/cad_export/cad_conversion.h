#pragma once

#include "drawings/cad_export/cad_model.h"
#include "model/records/drawing_document.h"

namespace ruvo {

// A copy of the drawing whose layer and block names are valid CAD names,
// unique regardless of case ("0", "DIMENSIONS" and "ANNOTATIONS" kept), each
// change logged in its warnings. Never fails on names.
DrawingDocument prepareCadDocument(const DrawingDocument& drawing);

// The model a CAD file of the prepared drawing must hold: counts per entity
// type, layers, bounds and dimension values. Throws on the first bad element.
CadModel buildCadModel(const DrawingDocument& prepared);

} // namespace ruvo
