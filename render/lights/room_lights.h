#pragma once

#include "model/records/render_light.h"
#include "render/lights/named_bounds.h"

#include <vector>

namespace ruvo {

// Appends one automatic ceiling spot at `point` to `planned`, unless the point
// is too near the room's sides, too near an existing or planned light, or
// inside an item (other than one whose box encloses the room's interior, such
// as the walls' ring). Returns whether it was added.
bool makeRenderLight(const Bounds& room, const std::vector<RenderLight>& existing, std::vector<RenderLight>& planned,
                     const std::vector<NamedBounds>& items, const Vec3& point, const QString& name);

// Ceiling spots for a room read from its items: one under each recognised
// fixture, or else a grid under the ceiling over the floor areas.
std::vector<RenderLight> planRoomLights(const std::vector<NamedBounds>& items, const Bounds& room,
                                        const std::vector<RenderLight>& existing);

} // namespace ruvo
