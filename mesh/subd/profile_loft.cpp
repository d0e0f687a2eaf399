/*
 * Builds a quad control cage from ordered point sections and hands it to the SubD step. Each
 * section is checked, turned to run counter-clockwise about the loft direction, optionally rotated
 * to line up with the one before, and flattened to 2D for the crossing and cap tests. Only then
 * are its points appended, so vertex k of section s sits at s * n + k, which the side and cap
 * indices rely on. Problems are raised as exceptions through one helper, and the plan readers turn
 * JSON into checked points the same way.
 */
#include "mesh/subd/profile_loft.h"

#include "mesh/core/mesh_identity.h"
#include "mesh/core/profile_surface.h"
#include "mesh/core/report_json.h"
#include "mesh/subd/subd_cage.h"
#include "mesh/subd/subd_layout.h"
#include "model/records/entity.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {
namespace {

[[noreturn]] void refuse(const char* message)
{
    throw std::runtime_error(message);
}

// Twice the signed area of the triangle spanned by u and v, positive when v lies counter-clockwise
// of u. The area tolerance e is compared with this doubled value.
double cross2(const SectionPoint& u, const SectionPoint& v)
{
    return u[0] * v[1] - u[1] * v[0];
}

SectionPoint minus(const SectionPoint& a, const SectionPoint& b)
{
    return {a[0] - b[0], a[1] - b[1]};
}

bool inGrownBox(const SectionPoint& p, const SectionPoint& a, const SectionPoint& b, double grow)
{
    return p[0] >= std::min(a[0], b[0]) - grow && p[0] <= std::max(a[0], b[0]) + grow
           && p[1] >= std::min(a[1], b[1]) - grow && p[1] <= std::max(a[1], b[1]) + grow;
}

bool finite(const Vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

std::vector<SectionPoint> projectSectionPoints(const std::vector<Vec3>& section, const Vec3& centroid,
                                               const Vec3& normal, double tolerance)
{
    // The dot product is a distance only for a unit normal, so the caller must normalise it first.
    for (const Vec3& p : section)
        if (std::abs(dot(normal, p - centroid)) > tolerance)
            refuse("Use a planar loop for each SubD section.");
    // Needs two distinct leading points, or the division below has a zero length; loftProfileCage
    // checks the spacing beforehand.
    const Vec3 along = section[1] - section[0];
    const Vec3 x = along / length(along);
    // With y = normal x x, a loop that runs counter-clockwise about the normal also does so in 2D,
    // as the ear clipping requires.
    const Vec3 y = cross(normal, x);
    std::vector<SectionPoint> points;
    points.reserve(section.size());
    for (const Vec3& p : section)
        points.push_back({dot(p - centroid, x), dot(p - centroid, y)});
    return points;
}

bool sectionSegmentsMeet(const SectionPoint& a, const SectionPoint& b, const SectionPoint& c, const SectionPoint& d,
                         double t, double e)
{
    const double o1 = cross2(minus(b, a), minus(c, a));
    const double o2 = cross2(minus(b, a), minus(d, a));
    const double o3 = cross2(minus(d, c), minus(a, c));
    const double o4 = cross2(minus(d, c), minus(b, c));
    // A proper crossing: each segment has the other's ends strictly on opposite sides.
    if (((o1 > e && o2 < -e) || (o1 < -e && o2 > e)) && ((o3 > e && o4 < -e) || (o4 > e && o3 < -e)))
        return true;
    // Touching and overlapping cases: an end that is nearly on the other's line counts if it is
    // also within that segment's grown box. For AB from (0,0) to (2,0) and CD from (1,0) to (1,1),
    // o1 is 0 and C lies in the box of AB, so they meet.
    return (std::abs(o1) <= e && inGrownBox(c, a, b, t)) || (std::abs(o2) <= e && inGrownBox(d, a, b, t))
           || (std::abs(o3) <= e && inGrownBox(a, c, d, t)) || (std::abs(o4) <= e && inGrownBox(b, c, d, t));
}

// Needs at least three points. Each pass cuts one corner off the remaining loop, so n points give
// n - 3 ears and one last triangle, n - 2 in all.
std::vector<std::array<std::uint32_t, 3>> triangulateSectionCap(const std::vector<SectionPoint>& points,
                                                                std::uint32_t base, bool flip, double e)
{
    std::vector<std::uint32_t> list(points.size());
    for (std::uint32_t i = 0; i < list.size(); ++i)
        list[i] = i;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    auto addTriangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        if (flip)
            triangles.push_back({base + a, base + c, base + b});
        else
            triangles.push_back({base + a, base + b, base + c});
    };
    while (list.size() > 3) {
        bool cut = false;
        const std::size_t m = list.size();
        for (std::size_t i = 0; i < m && !cut; ++i) {
            const std::uint32_t prev = list[(i + m - 1) % m];
            const std::uint32_t cur = list[i];
            const std::uint32_t next = list[(i + 1) % m];
            const SectionPoint& P = points[prev];
            const SectionPoint& C = points[cur];
            const SectionPoint& N = points[next];
            // Only a corner that turns left by more than the tolerance can be an ear; reflex and
            // nearly straight ones wait until their neighbours change.
            if (!(cross2(minus(C, P), minus(N, P)) > e))
                continue;
            bool empty = true;
            for (std::uint32_t other : list) {
                if (other == prev || other == cur || other == next)
                    continue;
                const SectionPoint& Q = points[other];
                // A point on the border counts as inside, so an ear that would touch another
                // remaining vertex is passed over.
                if (cross2(minus(C, P), minus(Q, P)) >= -e && cross2(minus(N, C), minus(Q, C)) >= -e
                    && cross2(minus(P, N), minus(Q, N)) >= -e) {
                    empty = false;
                    break;
                }
            }
            if (!empty)
                continue;
            addTriangle(prev, cur, next);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            // The erase makes m and the positions stale, so the scan ends here and the next pass
            // starts afresh.
            cut = true;
        }
        // A full scan without an ear would repeat forever on the same list.
        if (!cut)
            refuse("The end section could not be capped. Check for a crossed or collapsed loop.");
    }
    // The loop stops at three points without testing them, so the last triangle gets its own area
    // check.
    if (!(cross2(minus(points[list[1]], points[list[0]]), minus(points[list[2]], points[list[0]])) > e))
        refuse("The end cap has a collapsed triangle.");
    addTriangle(list[0], list[1], list[2]);
    return triangles;
}

// The sections are taken by value because they are reversed and rotated in place while the cage is
// built.
PolygonMesh loftProfileCage(std::vector<std::vector<Vec3>> sections, Entity& entity, bool capEnds, int level,
                            bool seamAlignment, QJsonObject& report, const std::atomic<bool>* cancel,
                            bool railQuadCaps)
{
    if (sections.size() < 2 || sections.size() > 24)
        refuse("Use 2–24 ordered SubD profiles.");
    const std::size_t n = sections.front().size();
    if (n < 3 || n > 128)
        refuse("Use 3–128 points per section and omit the repeated closing point.");
    // Rail caps pair points by their input position, which a seam rotation would shift, and need
    // an even count to split into two rails.
    if (railQuadCaps && (!capEnds || n < 4 || seamAlignment || n % 2 != 0))
        refuse("Quad rail caps need two equal-length point rails in explicit, capped profiles.");
    std::vector<Vec3> centroids;
    for (const std::vector<Vec3>& section : sections) {
        if (section.size() != n)
            refuse("Every SubD section must have the same number of points.");
        Vec3 sum;
        for (const Vec3& p : section) {
            if (!finite(p))
                refuse("Section coordinates must be finite millimetre values.");
            sum += p;
        }
        centroids.push_back(sum / static_cast<double>(n));
    }

    PolygonMesh cage;
    cage.vertices.reserve(sections.size() * n);
    std::vector<std::array<std::uint32_t, 3>> capTriangles;
    std::vector<std::array<std::uint32_t, 4>> endQuads;
    const std::size_t last = sections.size() - 1;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        std::vector<Vec3>& points = sections[s];
        const Vec3& c = centroids[s];
        Vec3 normal;
        double radius = 0.0;
        // The cross products of successive spokes sum to a vector along the plane normal, twice
        // the enclosed area long. A loop that folds back on itself can cancel to nothing and is
        // refused below.
        for (std::size_t k = 0; k < n; ++k) {
            const Vec3& p = points[k];
            const Vec3& q = points[(k + 1) % n];
            // The closing edge from the last point to the first is tested too, which catches a
            // repeated closing point. The negated comparison also refuses a NaN length.
            if (!(length(p - q) > 1e-7))
                refuse("Remove repeated or coincident points in the section.");
            normal += cross(p - c, q - c);
            radius = std::max(radius, length(p - c));
        }
        // t is a length tolerance and e an area tolerance, both scaled to the section: radius 50
        // gives t = 5e-6 and e = 2.5e-4. Below radius 1 the floor of 1e-7 holds.
        const double t = std::max(1e-7, 1e-7 * radius);
        const double e = radius * t;
        const double area = length(normal);
        if (!(area > e))
            refuse("A profile has no discernible planar area.");
        normal = normal / area;
        // The loft direction is taken across both neighbours, or the single one at an end: with
        // three sections, section 1 uses centroid 2 minus centroid 0. Its part along the normal
        // must exceed t, since its sign decides the orientation.
        const double d = dot(centroids[std::min(s + 1, last)] - centroids[s == 0 ? 0 : s - 1], normal);
        if (!(std::abs(d) > t))
            refuse("Place successive profiles on separate stations along the loft direction.");
        const bool reversed = d < 0.0;
        if (reversed) {
            // Point 0 stays in place so that the section keeps its starting point; point i moves
            // to n - i. The normal flips with it and from here on points along the loft.
            std::reverse(points.begin() + 1, points.end());
            normal = -normal;
        }
        if (seamAlignment && s > 0) {
            const std::vector<Vec3>& previous = sections[s - 1];
            std::size_t bestShift = 0;
            double bestCost = std::numeric_limits<double>::infinity();
            // Tries each starting point and keeps the one with the smallest sum of squared gaps,
            // measured from the centroids so that the distance between sections does not count.
            // Ties keep the lower shift. The previous section is already in its final order.
            for (std::size_t j = 0; j < n; ++j) {
                double cost = 0.0;
                for (std::size_t k = 0; k < n; ++k) {
                    const Vec3 gap = (points[(j + k) % n] - c) - (previous[k] - centroids[s - 1]);
                    cost += dot(gap, gap);
                }
                if (cost < bestCost) {
                    bestCost = cost;
                    bestShift = j;
                }
            }
            std::rotate(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(bestShift), points.end());
        }
        // Flattened only after the reversal and rotation, so that flat[i] and points[i] name the
        // same vertex.
        const std::vector<SectionPoint> flat = projectSectionPoints(points, c, normal, t);
        // Compares edges that share no point. Neighbours are left out by starting at j + 2, and
        // the first and last edge, which meet at point 0, by the skip below.
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t k = j + 2; k < n; ++k) {
                if (j == 0 && k == n - 1)
                    continue;
                if (sectionSegmentsMeet(flat[j], flat[(j + 1) % n], flat[k], flat[(k + 1) % n], t, e))
                    refuse("A SubD section intersects itself. Check the point order.");
            }
        if (capEnds && (s == 0 || s == last)) {
            const auto base = static_cast<std::uint32_t>(s * n);
            if (railQuadCaps) {
                // Input point i sits at position i, or n - i once reversed.
                auto at = [&](std::size_t i) { return reversed && i != 0 ? n - i : i; };
                // Walks the strip between the rails. For n = 8 the rails are points 0 to 3 and 7
                // to 4, giving the quads 0-1-6-7, 1-2-5-6 and 2-3-4-5. A reversed section swaps c1
                // and c3, so the corners still run counter-clockwise.
                for (std::size_t k = 0; k + 2 <= n / 2; ++k) {
                    const std::size_t c0 = at(k);
                    const std::size_t c2 = at(n - 2 - k);
                    const std::size_t c1 = at(reversed ? n - 1 - k : k + 1);
                    const std::size_t c3 = at(reversed ? k + 1 : n - 1 - k);
                    const std::array<std::size_t, 4> q{c0, c1, c2, c3};
                    for (std::size_t i = 0; i < 4; ++i) {
                        const SectionPoint& A = flat[q[i]];
                        // Four left turns make the quad strictly convex, so splitting it along
                        // either diagonal gives two proper triangles.
                        if (!(cross2(minus(flat[q[(i + 1) % 4]], A), minus(flat[q[(i + 2) % 4]], A)) > e))
                            refuse("The two cap rails need corresponding points that form convex four-sided faces.");
                    }
                    auto index = [base](std::size_t i) { return base + static_cast<std::uint32_t>(i); };
                    // The last cap faces along the loft. The first must face the other way to
                    // point outwards, hence its reversed corner order and, for triangle caps, the
                    // flip at s == 0.
                    if (s == last)
                        endQuads.push_back({index(c0), index(c1), index(c2), index(c3)});
                    else
                        endQuads.push_back({index(c0), index(c3), index(c2), index(c1)});
                }
            } else {
                for (const auto& triangle : triangulateSectionCap(flat, base, s == 0, e))
                    capTriangles.push_back(triangle);
            }
        }
        cage.vertices.insert(cage.vertices.end(), points.begin(), points.end());
    }

    // Side quads, then triangle caps, then rail end quads; pairs name the
    // first triangle of each quad and the one after it.
    std::vector<std::pair<int, int>> pairs;
    // Both triangles share the diagonal from a to c. The recorded indices are positions in
    // cage.triangles, so nothing may be inserted before them afterwards.
    auto addQuad = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        const auto first = static_cast<int>(cage.triangles.size());
        pairs.emplace_back(first, first + 1);
        cage.triangles.push_back({a, b, c});
        cage.triangles.push_back({a, c, d});
    };
    for (std::size_t s = 1; s < sections.size(); ++s)
        for (std::size_t k = 0; k < n; ++k) {
            // The modulo closes the ring: with n = 4, s = 1 and k = 3 the quad is 3, 0, 4, 7.
            const auto a = static_cast<std::uint32_t>((s - 1) * n + k);
            const auto b = static_cast<std::uint32_t>((s - 1) * n + (k + 1) % n);
            const auto c = static_cast<std::uint32_t>(s * n + (k + 1) % n);
            const auto d = static_cast<std::uint32_t>(s * n + k);
            addQuad(a, b, c, d);
        }
    // Cap triangles get no entry in pairs and so are not named as quads in the layout.
    cage.triangles.insert(cage.triangles.end(), capTriangles.begin(), capTriangles.end());
    for (const auto& q : endQuads)
        addQuad(q[0], q[1], q[2], q[3]);

    validateProfileSurface(cage, capEnds ? 0 : 2, cancel, 1);
    // Has to be stored before makeSubdCage, which hands the entity's editing state on when it
    // forms the control faces. Up to here neither the entity nor the report has been changed.
    entity.meshEditing.insert(QLatin1String("quad_layout"), quadLayoutRecord(cage, pairs));
    // The cage's figures are taken now because the cage is moved away just below.
    const Bounds cageBounds = polygonMeshBounds(cage, gp_Trsf());
    const std::size_t cageTriangles = cage.triangles.size();
    const QString cageTopology = meshTopologyId(cage);

    PolygonMesh mesh = std::move(cage);
    // This resets the report before filling it, so the loft's own figures can only be added
    // afterwards.
    makeSubdCage(report, mesh, entity, level);
    if (level >= 1)
        validateProfileSurface(mesh, capEnds ? 0 : 2, cancel, 1);

    report.insert(QLatin1String("profile_count"), static_cast<qint64>(sections.size()));
    report.insert(QLatin1String("points_per_profile"), static_cast<qint64>(n));
    report.insert(QLatin1String("cap_ends"), capEnds);
    report.insert(QLatin1String("cage_bounds"), boundsJson(cageBounds));
    report.insert(QLatin1String("cage_vertex_count"), static_cast<qint64>(sections.size() * n));
    report.insert(QLatin1String("cage_triangle_count"), static_cast<qint64>(cageTriangles));
    report.insert(QLatin1String("cage_topology_id"), cageTopology);
    report.insert(QLatin1String("cage_side_quad_count"), static_cast<qint64>(n * (sections.size() - 1)));
    if (railQuadCaps)
        report.insert(QLatin1String("cage_end_quad_count"), static_cast<qint64>(endQuads.size()));
    return mesh;
}

Vec3 readPlanVector(const QJsonValue& value, double lowest, double highest)
{
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != 3)
        refuse("A generated point must have three coordinates.");
    double c[3];
    for (int i = 0; i < 3; ++i) {
        const QJsonValue element = array[i];
        c[i] = element.toDouble();
        if (!element.isDouble() || !std::isfinite(c[i]) || c[i] < lowest || c[i] > highest)
            refuse("A generated size, coordinate or angle is outside the supported range.");
    }
    return {c[0], c[1], c[2]};
}

std::vector<Vec3> readPlanPoints(const QJsonValue& value, int smallestCount, int largestCount)
{
    const QJsonArray array = value.toArray();
    // A value that is no array reads as an empty one and is refused here whenever smallestCount is
    // at least 1.
    if (array.size() < smallestCount || array.size() > largestCount)
        refuse("The generated point count is outside the draft limit.");
    std::vector<Vec3> points;
    points.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& element : array)
        points.push_back(readPlanVector(element, -100'000.0, 100'000.0));
    return points;
}

} // namespace ruvo
