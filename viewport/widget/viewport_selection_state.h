#pragma once

#include <QString>

#include <optional>

namespace ruvo {

// How clicks and regions select, and the selected render light.
struct ViewportSelectionState {
    std::optional<int> regionSelectionTypes;
    // Box and lasso selection; the hits follow the type filter or the selection mode.
    bool selectionAutoMode = true;
    int selectionGroupFilter = 0; // 1 plain groups, 2 component instances
    // The selected render light and its pending drag; selecting geometry drops them.
    QString selectedLightId;
    bool lightDragActive = false;
};

} // namespace ruvo
