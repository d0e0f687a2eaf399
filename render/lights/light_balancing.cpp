/*
 * Sets the enabled new lights from the geometry under them and the lights around them. One pass
 * over the items finds the lowest level, the worktops and the floors; then existing and new lights
 * are sorted into a grid of square cells. The last loop finds for each light its surface, role,
 * throw distance and crowding, and derives strength, range and beam from them. The grid holds
 * copies made before that loop, so writing one light does not change what the next one sees.
 */
#include "render/lights/light_balancing.h"

#include "render/lights/name_patterns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <utility>

namespace ruvo {

namespace {

using Cell = std::pair<int, int>;

// Rounds down instead of towards zero, so x = -1 falls in cell -1 and not in cell 0 beside x = 1.
Cell cellOf(const Vec3& p)
{
    return {static_cast<int>(std::floor(p.x / 3000.0)), static_cast<int>(std::floor(p.y / 3000.0))};
}

struct Neighbour {
    Vec3 position;
    // Share in the crowding: 1 for a new light, strength / 2.8 up to 3 for an existing one, so
    // strength 5.6 counts double.
    double weight = 1.0;
    int newIndex = -1; // the index among the new lights, -1 for an existing light
};

bool footprintHolds(const Bounds& b, double x, double y)
{
    return x >= b.min.x && x <= b.max.x && y >= b.min.y && y <= b.max.y;
}

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

} // namespace

void balanceRenderLights(std::vector<RenderLight>& lights, const std::vector<NamedBounds>& items,
                         const std::vector<RenderLight>& existing, const QHash<QString, QString>& roles,
                         bool keepTemperature)
{
    if (lights.empty())
        return;

    // Infinity lets the first box set the level; without items the floor is taken at 0.
    double lowest = items.empty() ? 0.0 : std::numeric_limits<double>::infinity();
    std::vector<Bounds> worktops;
    std::vector<Bounds> floors;
    for (const NamedBounds& item : items) {
        const Bounds& b = item.box;
        lowest = std::min(lowest, b.min.z);
        const double shortSide = std::min(b.max.x - b.min.x, b.max.y - b.min.y);
        const double height = b.max.z - b.min.z;
        // Worktops are tested first, so a low table 2400 wide is not also taken for a floor.
        if (item.name.contains(worktopNamePattern()) && shortSide > 150.0)
            worktops.push_back(b);
        else if (height < 450.0 && (item.name.contains(floorNamePattern()) || shortSide >= 2400.0))
            floors.push_back(b);
    }

    std::map<Cell, std::vector<Neighbour>> grid;
    for (const RenderLight& light : existing)
        if (light.enabled && light.strength > 0.0)
            grid[cellOf(light.position)].push_back({light.position, std::min(light.strength / 2.8, 3.0), -1});
    for (int i = 0; i < static_cast<int>(lights.size()); ++i)
        if (lights[i].enabled)
            grid[cellOf(lights[i].position)].push_back({lights[i].position, 1.0, i});

    for (int index = 0; index < static_cast<int>(lights.size()); ++index) {
        RenderLight& light = lights[index];
        if (!light.enabled)
            continue;
        const Vec3 p = light.position;

        double floorTop = lowest;
        // A floor counts only when its top is at least 250 below the light, which leaves out slabs
        // at or above it.
        for (const Bounds& f : floors)
            if (footprintHolds(f, p.x, p.y) && f.max.z <= p.z - 250.0)
                floorTop = std::max(floorTop, f.max.z);
        // A light at or below the lowest level gets an assumed floor 2700 under it, so the height
        // stays positive.
        const double floorLevel = p.z <= floorTop ? p.z - 2700.0 : floorTop;
        double workPlane = floorLevel;
        for (const Bounds& w : worktops)
            if (footprintHolds(w, p.x, p.y) && w.max.z <= p.z - 80.0)
                workPlane = std::max(workPlane, w.max.z);
        const bool overWorktop = workPlane > floorLevel;
        const bool strip = light.linearLength > 0.0;

        // A given role wins over the guess. One that matches none of the three tests below is
        // balanced like "ambient".
        QString role = roles.value(light.id);
        if (role.isEmpty())
            role = overWorktop || strip ? QStringLiteral("task")
                : light.spot            ? QStringLiteral("ambient")
                                        : QStringLiteral("decorative");
        const bool task = role == QStringLiteral("task");
        const bool accent = role == QStringLiteral("accent");
        const bool decorative = role == QStringLiteral("decorative");

        if (!keepTemperature)
            light.temperature = task ? 3700.0 : accent ? 3100.0 : decorative ? 2800.0 : 3200.0;

        // Away from worktops the light aims at a plane 35 % of the way up, at most 750: at 2600
        // over the floor, min(910, 750) = 750 leaves a throw of 1850.
        double throwDistance = overWorktop
            ? p.z - workPlane
            : p.z - (floorLevel + std::min(0.35 * (p.z - floorLevel), 750.0));
        throwDistance = std::clamp(throwDistance, 300.0, 15000.0);
        // A tilted spot's path is longer: at -45 degrees the throw is divided by 0.707. The limit
        // 0.55 keeps the stretch under 1.82 times, also for a spot that points upwards.
        if (light.spot && light.elevation > -85.0)
            throwDistance /= std::max(-std::sin(light.elevation * std::numbers::pi / 180.0), 0.55);

        // Neither this radius nor `nearest` exceeds 3000, the side of a cell, so the nine cells
        // around the light hold all neighbours that matter. Raising either limit needs larger
        // cells too.
        const double radius = std::clamp(1.25 * throwDistance, 750.0, 3000.0);
        double nearest = 3000.0;
        double crowding = 0.0;
        const Cell home = cellOf(p);
        for (int cx = home.first - 1; cx <= home.first + 1; ++cx) {
            for (int cy = home.second - 1; cy <= home.second + 1; ++cy) {
                const auto found = grid.find({cx, cy});
                if (found == grid.end())
                    continue;
                for (const Neighbour& n : found->second) {
                    if (n.newIndex == index)
                        continue;
                    const double dz = std::abs(n.position.z - p.z);
                    if (dz > 900.0)
                        continue;
                    const double d = std::hypot(n.position.x - p.x, n.position.y - p.y);
                    nearest = std::min(nearest, d);
                    // The share falls linearly to 0 at the radius and at 900 of height: a new
                    // light level with this one at half the radius adds 0.5.
                    if (d < radius)
                        crowding += (1.0 - dz / 900.0) * (1.0 - d / radius) * n.weight;
                }
            }
        }

        const double factor = task ? 288.0 / 13.0 : accent ? 256.0 / 13.0 : decorative ? 56.0 / 13.0 : 212.0 / 13.0;
        const double stripFactor = strip ? std::clamp(light.linearLength / 1400.0, 1.0, 4.0) : 1.0;
        const double ratio = throwDistance / 2000.0;
        // The square of the throw makes up for the inverse-square loss; `factor` is the strength
        // at 2000 without neighbours. A task light at 1850 with crowding 0.5 gets 22.15 * 0.856 /
        // 1.34, about 14.1.
        light.strength = std::clamp(factor * stripFactor * ratio * ratio / (1.0 + 0.68 * crowding), 0.18, 100.0);
        light.range = std::clamp((decorative ? 2.1 : 2.65) * throwDistance + 350.0, 1200.0, 100000.0);
        if (light.spot) {
            // The cone's radius at the throw distance is 0.78 of the nearest spacing, so equal
            // neighbouring cones overlap. Spacing 1200 at throw 1850 gives about 53.7 degrees.
            const double beam = degrees(2.0 * std::atan(0.78 * nearest / throwDistance));
            if (accent) {
                light.outerAngle = 36.0;
                light.innerAngle = 0.64 * 36.0;
            } else {
                light.outerAngle = task ? std::clamp(beam, 48.0, 72.0) : std::clamp(beam, 55.0, 98.0);
                light.innerAngle = 0.52 * light.outerAngle;
            }
        }
    }
}

} // namespace ruvo
