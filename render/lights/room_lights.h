#pragma once

#include "model/records/render_light.h"
#include "render/lights/named_bounds.h"

#include <vector>

namespace ruvo {

// Whether an item's box stands about the whole room, from the bottom quarter
// of its height to above 65 % of it: the walls' ring, or a room modelled as one
// solid, whose box alone cannot tell its hollow from its material.
bool enclosesInterior(const Bounds& item, const Bounds& room);

// Appends one automatic ceiling spot at `point` to `planned`, unless the point
// is too near the room's sides, too near an existing or planned light, or
// inside an item's box. Inside the box of an item that encloses the room, the
// point is free only in the item's hollow: out of its material and walled in
// by it going +x, -x, +y and -y, as the item's material probe tells. Returns
// whether it was added.
bool makeRenderLight(const Bounds& room, const std::vector<RenderLight>& existing, std::vector<RenderLight>& planned,
                     const std::vector<NamedBounds>& items, const Vec3& point, const QString& name);

// Ceiling spots for a room read from its items: one under each recognised
// fixture, or else a grid under the ceiling over the floor areas.
std::vector<RenderLight> planRoomLights(const std::vector<NamedBounds>& items, const Bounds& room,
                                        const std::vector<RenderLight>& existing);

} // namespace ruvo
