#pragma once

#include "model/records/drawing_document.h"
#include "model/records/electrical_kind.h"

#include <QString>

#include <vector>

namespace ruvo {

// The unit-size plan symbol of an electrical kind as a named block.
DrawingBlock electricalSymbolBlock(const QString& name, ElectricalKind kind, bool existing);

// Curves the 3D point draws: the faceplate seen from the front for wall
// kinds 0 to 6, the plan symbol's curves for every other kind.
std::vector<DrawingCurve> electricalSymbolCurves(ElectricalKind kind, bool existing);

} // namespace ruvo
