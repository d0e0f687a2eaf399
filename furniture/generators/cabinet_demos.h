#pragma once

#include "furniture/generators/quick_cabinet.h"

namespace ruvo {

// The three structure demos (kinds 5, 6 and 7): fixed reference designs
// scaled to the outside size, every board keeping the chosen thickness.
QuickCabinetResult buildCabinetDemo(const QuickCabinetParameters& parameters);

} // namespace ruvo
