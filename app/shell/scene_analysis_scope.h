#pragma once

#include "model/document/selection_manager.h"

#include <vector>

namespace ruvo {

class Viewport;
struct ProjectData;

// The face items an AI scene analysis looks at: the given items (or every
// object with a visible mesh when there are none) expanded to faces, without
// the hidden, the undisplayed, guides and lines.
std::vector<SelectionItem> sceneAnalysisItems(const Viewport& viewport, const ProjectData& project,
                                              const std::vector<SelectionItem>& items);

// The targets of the white-model material matching: the same scope.
std::vector<SelectionItem> whiteModelScope(const Viewport& viewport, const ProjectData& project,
                                           const std::vector<SelectionItem>& items);

} // namespace ruvo
