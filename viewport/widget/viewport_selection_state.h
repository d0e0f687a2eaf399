#pragma once

#include "viewport/widget/light_drag.h"

#include <QString>

#include <optional>

namespace ruvo {

// How clicks and regions select, and the selected render light.
struct ViewportSelectionState {
    std::optional<int> regionSelectionTypes;
    // Box and lasso selection; the hits follow the type filter or the selection mode.
    bool selectionAutoMode = true;
    int selectionGroupFilter = 0; // 1 plain groups, 2 component instances
    // The selected render light and its drag; selecting geometry drops them.
    QString selectedLightId;
    QString hoveredLightId;
    bool showRenderLightHandles = true;
    std::optional<LightDrag> lightDrag;
};

} // namespace ruvo
