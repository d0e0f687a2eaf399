#pragma once

#include "model/records/render_light.h"
#include "render/lights/named_bounds.h"

#include <QHash>
#include <QString>

#include <vector>

namespace ruvo {

// Sets strength, range, beam and (unless keepTemperature) colour temperature
// of the enabled new lights from their height over the floor or worktop under
// them, their role and the lights already shining nearby. Every light sees the
// others as they were before the call, so the order does not matter.
void balanceRenderLights(std::vector<RenderLight>& lights, const std::vector<NamedBounds>& items,
                         const std::vector<RenderLight>& existing, const QHash<QString, QString>& roles = {},
                         bool keepTemperature = false);

} // namespace ruvo
