#pragma once

#include "model/records/drawing_document.h"

#include <vector>

namespace ruvo {

// Removes what hidden curves draw on top of visible ones: a hidden curve that
// lies wholly on visible curves is dropped, and a straight hidden curve that
// lies partly on visible straight pieces keeps only its uncovered stretches,
// as lines. The rest keep their order.
void removeHiddenOverlaps(std::vector<DrawingCurve>& curves);

} // namespace ruvo
