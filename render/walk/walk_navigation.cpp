/*
 * Moves an upright box through a triangle scene with continuous collision, so thin walls are not
 * jumped over. Triangle tests go through sweep, which gives the earliest contact as a fraction of
 * the displacement. move first settles the feet on the ground, then splits the displacement into
 * short parts; step runs each part through slide and groundBelow and tries again from a raised
 * position when the plain slide falls short. The methods are const and keep no state between
 * calls.
 */
#include "render/walk/walk_navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ruvo {

namespace {

// The body bottom floats this far above the feet; also the stop distance
// before a contact and the tolerance of the ground tests.
constexpr double skin = 0.5;

Vec3 horizontal(const Vec3& v) { return {v.x, v.y, 0.0}; }

// Separating-axis state of one triangle against the moving box.
struct AxisSweep {
    Vec3 corners[3];
    Vec3 delta;
    double radius = 0.0;
    double halfHeight = 0.0;
    double tFirst = -std::numeric_limits<double>::infinity();
    double tLast = 1.0;
    Vec3 normal;

    // Narrows the time span in which box and triangle overlap along one axis, and returns false
    // once that span is empty. The axis need not be unit length, since both sides scale with it.
    bool test(const Vec3& a)
    {
        const double len = length(a);
        if (len < 1e-12)
            return true;
        double pmin = dot(corners[0], a);
        double pmax = pmin;
        for (int i = 1; i < 3; ++i) {
            const double p = dot(corners[i], a);
            pmin = std::min(pmin, p);
            pmax = std::max(pmax, p);
        }
        const double r = std::abs(a.x) * radius + std::abs(a.y) * radius + std::abs(a.z) * halfHeight;
        const double s = dot(delta, a);
        const double w = 1e-8 * len;
        // No movement along this axis: the overlap must already be real, and mere touching counts
        // as apart.
        if (std::abs(s) <= w)
            return pmax + r > w && pmin - r < -w;
        const double entry = (s > 0 ? pmin - r : pmax + r) / s;
        const double exit = (s > 0 ? pmax + r : pmin - r) / s;
        // The axis entered last decides the contact time, and its normal points against the
        // movement.
        if (entry > tFirst) {
            tFirst = entry;
            normal = s > 0 ? -a / len : a / len;
        }
        tLast = std::min(tLast, exit);
        return tLast > 0 && tLast >= tFirst;
    }
};

} // namespace

// An eye height of 1600 gives radius 168 and height 1728.
WalkNavigation::WalkNavigation(double eyeHeight, double stepHeight_, double floorHeight, SceneQuery query_)
    : radius(std::clamp(0.105 * eyeHeight, 35.0, 170.0))
    , height(eyeHeight + std::clamp(0.08 * eyeHeight, 15.0, 150.0))
    , stepHeight(stepHeight_)
    , floorZ(floorHeight)
    , query(std::move(query_))
{
}

WalkNavigation::Contact WalkNavigation::sweep(const Vec3& feet, const Vec3& delta) const
{
    Contact contact;
    const Vec3 c0{feet.x, feet.y, feet.z + skin + height / 2};
    const Vec3 c1 = c0 + delta;
    const Vec3 reach{radius, radius, height / 2};
    const Bounds swept{
        Vec3{std::min(c0.x, c1.x), std::min(c0.y, c1.y), std::min(c0.z, c1.z)} - reach,
        Vec3{std::max(c0.x, c1.x), std::max(c0.y, c1.y), std::max(c0.z, c1.z)} + reach};

    query(swept, [&](const Triangle& triangle) {
        if (!triangleBounds(triangle).intersects(swept))
            return;
        AxisSweep axes;
        for (int i = 0; i < 3; ++i)
            axes.corners[i] = triangle[i] - c0;
        const Vec3& a = axes.corners[0];
        const Vec3& b = axes.corners[1];
        const Vec3& c = axes.corners[2];
        const Vec3 n = cross(b - a, c - b);
        const double n2 = dot(n, n);
        if (n2 < 1e-16)
            return;
        axes.delta = delta;
        axes.radius = radius;
        axes.halfHeight = height / 2;

        const Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
        const Vec3 edges[3] = {b - a, c - b, a - c};
        if (!axes.test(n) || !axes.test(x) || !axes.test(y) || !axes.test(z))
            return;
        for (const Vec3& e : edges)
            if (!axes.test(cross(e, x)) || !axes.test(cross(e, y)) || !axes.test(cross(e, z)))
                return;

        const double time = std::max(axes.tFirst, 0.0);
        // 0.49 is 0.7 squared, so walkable faces tilt at most about 45.6 degrees, whichever way
        // the triangle is wound.
        const bool walkable = n.z * n.z >= 0.49 * n2 && delta.z < 0 && axes.normal.z > 0;
        // On equal times a walkable contact wins, so the order of triangles does not decide
        // between floor and wall.
        const bool replace = std::abs(time - contact.time) <= 1e-9 && walkable != contact.walkable
            ? walkable
            : time < contact.time;
        if (replace)
            contact = {time, axes.normal, walkable};
    });
    return contact;
}

bool WalkNavigation::blocked(const Vec3& feet) const
{
    // With no displacement tFirst stays at minus infinity, so an overlap gives time 0 and no
    // overlap leaves the default 1.
    return sweep(feet, {}).time == 0.0;
}

std::optional<Vec3> WalkNavigation::groundBelow(const Vec3& feet, double depth) const
{
    const double d = -(depth + skin);
    const Contact contact = sweep(feet, {0, 0, d});
    // Ground 20 below with depth 50: the body travels 20.5 of 50.5, and adding skin puts the feet
    // exactly 20 lower.
    if (contact.walkable)
        return Vec3{feet.x, feet.y, std::min(feet.z + contact.time * d + skin, feet.z)};
    // The floor plane counts only if no contact stopped the body above it.
    if (feet.z + contact.time * d <= floorZ && floorZ <= feet.z + skin)
        return Vec3{feet.x, feet.y, floorZ};
    return std::nullopt;
}

Vec3 WalkNavigation::slide(Vec3 start, Vec3 delta) const
{
    for (int sweeps = 0; sweeps < 3; ++sweeps) {
        const double len = length(delta);
        if (len <= 1e-6)
            return start;
        const Contact contact = sweep(start, delta);
        if (contact.time >= 1)
            return start + delta;
        // Stops skin short of the contact, measured along the path.
        start += std::max(contact.time - skin / len, 0.0) * delta;
        const Vec3 h = horizontal(contact.normal);
        const double hLen = length(h);
        if (hLen <= 1e-8)
            return start;
        delta = (1 - contact.time) * delta;
        const Vec3 unit = h / hLen;
        const double p = dot(delta, unit);
        if (p >= -1e-8)
            return start;
        // Removes the part heading into the wall; the rest carries on along it.
        delta.x -= p * unit.x;
        delta.y -= p * unit.y;
    }
    return start;
}

Vec3 WalkNavigation::step(const Vec3& start, const Vec3& delta) const
{
    const Vec3 along = horizontal(delta);
    const Vec3 moved = slide(start, delta);
    // No ground within one step height below means staying at start, so a ledge is not walked off.
    const Vec3 result = groundBelow(moved, stepHeight).value_or(start);
    if (dot(moved - start, along) + 1e-6 >= dot(delta, delta))
        return result;

    const Contact up = sweep(start, {0, 0, stepHeight});
    double climb = stepHeight * up.time;
    if (up.time < 1)
        climb -= skin;
    if (climb <= skin)
        return result;
    const Vec3 moved2 = slide(start + Vec3{0, 0, climb}, delta);
    const std::optional<Vec3> ground = groundBelow(moved2, climb);
    // The raised route counts only if it ends on higher ground and, below, gets farther than the
    // plain slide.
    if (!ground || ground->z <= start.z + 1e-6)
        return result;
    if (dot(moved2 - start, along) > dot(result - start, along) + 1e-6)
        return {moved2.x, moved2.y, ground->z};
    return result;
}

Vec3 WalkNavigation::move(Vec3 feet, Vec3 delta) const
{
    delta.z = 0;
    const std::optional<Vec3> ground = groundBelow(feet, stepHeight);
    if (!ground)
        return feet;
    feet.z = ground->z;
    const double longest = std::min(0.4 * radius, 40.0);
    // With radius 168 the limit is 40, so a 100 mm move becomes 3 parts.
    const int n = std::max(1, static_cast<int>(std::ceil(length(delta) / longest)));
    const Vec3 sub = delta / n;
    for (int i = 0; i < n; ++i) {
        const Vec3 p = step(feet, sub);
        // The parts are equal, so later ones would stall at the same place.
        if (length(p - feet) < 1e-8)
            break;
        feet = p;
    }
    return feet;
}

} // namespace ruvo
