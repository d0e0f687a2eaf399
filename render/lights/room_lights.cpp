/*
 * Plans ceiling spots for a room in two ways that share one gate. planRoomLights reads the items
 * once for the ceiling level, the floors and the fixtures, then offers a point under each fixture
 * or, without fixtures, the centres of an even grid. makeRenderLight accepts or refuses each
 * point. An accepted light joins the planned list at once, so later points keep their distance
 * from it too.
 */
#include "render/lights/room_lights.h"

#include "render/lights/name_patterns.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Both limits must hold, so a light straight above another is free from 400 of height difference
// on.
bool nearLight(const std::vector<RenderLight>& lights, const Vec3& p)
{
    return std::any_of(lights.begin(), lights.end(), [&p](const RenderLight& l) {
        return std::hypot(l.position.x - p.x, l.position.y - p.y) < 450.0 && std::abs(l.position.z - p.z) < 400.0;
    });
}

// In the hollow of an item whose box encloses the room: out of its material,
// and walled in by it, the material met going +x, -x, +y and -y at the point's
// height. Only the item's exact material can tell; its box alone never does.
bool inHollow(const NamedBounds& item, const Vec3& p)
{
    // Without a complete probe the answer is no, and the caller then treats the whole box as
    // solid.
    const MaterialProbe* material = item.material.get();
    if (!material || !material->contains || !material->meets || material->contains(p))
        return false;
    const Vec3 directions[] = {{1.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, -1.0, 0.0}};
    return std::all_of(std::begin(directions), std::end(directions),
                       [&](const Vec3& direction) { return material->meets(p, direction); });
}

} // namespace

// In a room 2800 high the box must start below 700 and end above 1820, measured from the room's
// bottom.
bool enclosesInterior(const Bounds& b, const Bounds& room)
{
    const double height = room.max.z - room.min.z;
    return b.min.x <= room.min.x + 180.0 && b.max.x >= room.max.x - 180.0 && b.min.y <= room.min.y + 180.0
        && b.max.y >= room.max.y - 180.0 && b.min.z < room.min.z + 0.25 * height
        && b.max.z > room.min.z + 0.65 * height;
}

bool makeRenderLight(const Bounds& room, const std::vector<RenderLight>& existing, std::vector<RenderLight>& planned,
                     const std::vector<NamedBounds>& items, const Vec3& point, const QString& name)
{
    // The margin equals the tolerance in enclosesInterior, so an accepted point lies within the
    // footprint of any enclosing box.
    if (point.x < room.min.x + 180.0 || point.x > room.max.x - 180.0 || point.y < room.min.y + 180.0
        || point.y > room.max.y - 180.0)
        return false;
    if (nearLight(existing, point) || nearLight(planned, point))
        return false;
    for (const NamedBounds& item : items) {
        const Bounds& b = item.box;
        // The box is grown by 40 sideways and 20 up and down, so a light does not sit right
        // against an item.
        const bool inBox = point.x >= b.min.x - 40.0 && point.x <= b.max.x + 40.0 && point.y >= b.min.y - 40.0
            && point.y <= b.max.y + 40.0 && point.z >= b.min.z - 20.0 && point.z <= b.max.z + 20.0;
        if (inBox && !(enclosesInterior(b, room) && inHollow(item, point)))
            return false;
    }
    RenderLight light;
    light.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    light.name = name;
    light.position = point;
    light.enabled = true;
    light.spot = true;
    // The strength that balanceRenderLights counts as weight 1 for an existing light.
    light.strength = 2.8;
    light.temperature = 3200.0;
    light.innerAngle = 42.0;
    light.outerAngle = 82.0;
    // A light 2600 above the room's bottom gets 4420.
    light.range = std::clamp(1.7 * (point.z - room.min.z), 2000.0, 6500.0);
    planned.push_back(light);
    return true;
}

std::vector<RenderLight> planRoomLights(const std::vector<NamedBounds>& items, const Bounds& room,
                                        const std::vector<RenderLight>& existing)
{
    const double sizeX = room.max.x - room.min.x;
    const double sizeY = room.max.y - room.min.y;
    const double height = room.max.z - room.min.z;
    std::vector<RenderLight> planned;
    // The negated comparisons also turn away a size that is NaN, which `<` would let through.
    if (!(sizeX >= 900.0) || !(sizeY >= 900.0) || !(height >= 1700.0))
        return planned;

    double ceiling = room.max.z;
    std::vector<Bounds> floors;
    std::vector<const NamedBounds*> fixtures;
    for (const NamedBounds& item : items) {
        const Bounds& b = item.box;
        const double sx = b.max.x - b.min.x;
        const double sy = b.max.y - b.min.y;
        const double sz = b.max.z - b.min.z;
        const double shortSide = std::min(sx, sy);
        // Flat and wide items count whatever their name: 120 thick on a short side of 3000 is a
        // slab, since 120 < 750.
        const bool slab = sz < 0.25 * shortSide && shortSide > 500.0;
        if ((item.name.contains(floorNamePattern()) || slab) && b.max.z < room.min.z + 0.25 * height)
            floors.push_back(b);
        // The lowest wide ceiling wins, so the grid hangs below a dropped ceiling, while a panel
        // covering 35 % or less of either side does not lower it.
        if ((item.name.contains(ceilingNamePattern()) || slab) && b.min.z > room.min.z + 0.65 * height && sx > 0.35 * sizeX
            && sy > 0.35 * sizeY)
            ceiling = std::min(ceiling, b.min.z);
        if (item.name.contains(fixtureNamePattern()) && b.min.z > room.min.z + 0.6 * height)
            fixtures.push_back(&item);
    }

    // Fixtures rule out the grid even when all their points are refused, so the plan can come back
    // empty.
    if (!fixtures.empty()) {
        for (const NamedBounds* fixture : fixtures) {
            const Bounds& b = fixture->box;
            // The 45 below the fixture exceeds the 20 that makeRenderLight keeps clear, or the
            // fixture's own box would refuse its light.
            const Vec3 point{(b.min.x + b.max.x) / 2.0, (b.min.y + b.max.y) / 2.0, b.min.z - 45.0};
            makeRenderLight(room, existing, planned, items, point, fixture->name.left(200));
        }
        return planned;
    }

    // Keeps the spacing at 2100 or less: a side of 5000 gives ceil(2.38) = 3 lights, at 833, 2500
    // and 4167.
    const int nx = std::max(1, static_cast<int>(std::ceil(sizeX / 2100.0)));
    const int ny = std::max(1, static_cast<int>(std::ceil(sizeY / 2100.0)));
    for (int o = 0; o < ny; ++o) {
        for (int i = 0; i < nx; ++i) {
            const Vec3 point{room.min.x + (i + 0.5) * sizeX / nx, room.min.y + (o + 0.5) * sizeY / ny, ceiling - 90.0};
            // With no floor recognised, each grid point is tried; otherwise it must lie 90 inside
            // the edges of a single floor box.
            if (!floors.empty() && std::none_of(floors.begin(), floors.end(), [&point](const Bounds& f) {
                    return point.x >= f.min.x + 90.0 && point.x <= f.max.x - 90.0 && point.y >= f.min.y + 90.0
                        && point.y <= f.max.y - 90.0;
                }))
                continue;
            // The number is the place in the grid, so skipped points leave gaps in the names.
            makeRenderLight(room, existing, planned, items, point,
                QStringLiteral("自動射燈 %1 / Auto spot %1").arg(o * nx + i + 1));
        }
    }
    return planned;
}

} // namespace ruvo
