#pragma once

#include "model/document/selection_manager.h"
#include "model/records/entity.h"

#include <vector>

namespace ruvo {

// What an erase or dissolve works on: the items (resolved for erase when
// deleting, raw when dissolving), the selection they came from and the mode.
struct EraseRequest {
    std::vector<SelectionItem> items;
    SelectionManager selection;
    bool dissolve = false;
};

struct EraseResult {
    std::vector<Entity> entities;
    bool openedSurface = false; // a solid was opened or a face removed
};

// Removes whole objects and the selected faces, edges and points of exact
// objects (dissolve merges coplanar split edges instead). Depends on its
// inputs only, so it runs on the GUI thread or the CAD worker alike.
EraseResult eraseSelectionGeometry(const EraseRequest& request, std::vector<Entity> entities);

} // namespace ruvo
