#pragma once

namespace ruvo {

// Where a Turn Profile stands, as its panel is told; computed, never stored.
enum class TurnStage : int {
    PickAxisStart = 0,
    PickAxisDirection = 1,
    DrawOutline = 2,
    BuildingPreview = 3,
    InspectResult = 4,
};

} // namespace ruvo
