#pragma once

#include "model/document/selection_manager.h"

#include <vector>

namespace ruvo {

// Merges the hits of a click or region into the current items. Without
// toggle (or on an empty selection) the hits replace them; with toggle each
// hit already selected is removed and the others are appended in hit order.
// The hits list is consumed.
void toggleSelection(std::vector<SelectionItem>& current, std::vector<SelectionItem>& hits, bool toggle);

} // namespace ruvo
