/*
 * Builds a triangle mesh of a human figure from an implicit function. The primitives of the chosen
 * pose are blended into one signed field, which is sampled on a grid and cut into triangles. That
 * mesh is smoothed, refined around the head, pulled back onto the same field with the facial
 * relief added, smoothed again and scaled. Everything before the scaling works in the figure's own
 * units, and the head limits, face coordinates and edge lengths are fixed numbers in those units,
 * so the order of the steps matters.
 */
#include "mesh/operations/procedural_body.h"

#include "mesh/editing/mesh_smoothing.h"
#include "mesh/operations/crossing_rollback.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace ruvo {

namespace {

// Aligned with the axes. `radii` holds the half-lengths along x, y and z, which must not be zero
// because the field divides by them.
struct Ellipsoid {
    Vec3 centre;
    Vec3 radii;
};

// The radius runs linearly from `ra` at `a` to `rb` at `b`, and `k` is the width over which this
// part blends into the parts added before it. The two ends must differ, since the field divides by
// the squared length of the axis.
struct Capsule {
    Vec3 a;
    Vec3 b;
    double ra;
    double rb;
    double k;
};

// Order counts: the field blends in the ellipsoids first and then the capsules, and a chain of
// smooth minimums gives slightly different values in another order.
struct Body {
    std::vector<Ellipsoid> ellipsoids;
    std::vector<Capsule> capsules;
};

// Returns the figure unscaled, roughly a thousand units tall. Parts on the midline are added once,
// and the loop over `s` adds the others once for each side.
Body bodyPrimitives(bool outstretched)
{
    Body body;
    if (outstretched) {
        body.ellipsoids = {{{0, 0, 539}, {109, 65, 78}}, {{0, 1, 621}, {88, 58, 115}}, {{0, 6, 717}, {111, 68, 104}}};
        body.capsules = {{{0, 2, 782}, {0, 0, 875}, 34, 28, 14}};
    } else {
        body.ellipsoids = {{{0, 7, 535}, {100, 63, 75}}, {{0, 5, 613}, {84, 55, 99}}, {{0, 6, 712}, {102, 65, 101}}};
        body.capsules = {{{0, 4, 781}, {0, 2, 873}, 31, 24, 14}};
    }
    // Shared by both poses, because facialRelief and the head and face tests use fixed
    // coordinates. Moving these two ellipsoids means moving those numbers too.
    body.ellipsoids.push_back({{0, 0, 925}, {49, 48, 72}});
    body.ellipsoids.push_back({{0, -5, 892}, {39, 40, 39}});
    for (const double s : {-1.0, 1.0}) {
        // Mirroring negates x of the centre only; the radii are half-lengths and stay positive.
        const auto e = [&](Vec3 c, Vec3 r) { body.ellipsoids.push_back({{s * c.x, c.y, c.z}, r}); };
        const auto c = [&](Vec3 a, Vec3 b, double ra, double rb, double k) {
            body.capsules.push_back({{s * a.x, a.y, a.z}, {s * b.x, b.y, b.z}, ra, rb, k});
        };
        if (outstretched) {
            e({105, -23, 29}, {31, 62, 28});
            e({46, 0, 920}, {9, 14, 24});
            // These four capsules form a chain: each later one starts at the end point of the one
            // before with the same radius, such as 37 at (160, 3, 749), so the surface has no step
            // at the joint.
            c({82, 1, 762}, {160, 3, 749}, 58, 37, 14);
            c({160, 3, 749}, {300, -2, 708}, 37, 25, 14);
            c({300, -2, 708}, {425, -6, 681}, 25, 14, 14);
            c({425, -6, 681}, {466, -7, 672}, 14, 20, 14);
            c({447, -17, 675}, {468, -31, 670}, 10, 7, 14);
            c({56, 3, 503}, {97, -7, 275}, 57, 37, 14);
            c({97, -7, 275}, {105, 6, 55}, 37, 22, 14);
        } else {
            e({187, -9, 479}, {16, 10, 23});
            e({77, -27, 27}, {24, 58, 23});
            e({76, 10, 25}, {23, 30, 23});
            e({72, -68, 20}, {24, 24, 16});
            e({46, -1, 922}, {8, 11, 19});
            c({88, 3, 788}, {112, 2, 752}, 35, 38, 15);
            c({112, 2, 752}, {145, -1, 637}, 36, 25, 13);
            c({145, -1, 637}, {159, -3, 600}, 25, 26, 10);
            c({159, -3, 600}, {180, -8, 502}, 26, 12, 10);
            c({180, -8, 502}, {184, -10, 474}, 12, 14, 8);
            c({178, -15, 490}, {167, -19, 474}, 5.1, 4.488, 3);
            c({167, -19, 474}, {164, -17, 455}, 4.488, 3.672, 2);
            c({177, -11, 471}, {174, -13, 448}, 4.9, 4.312, 3);
            c({174, -13, 448}, {175, -10, 432}, 4.312, 3.528, 2);
            c({187, -8, 468}, {186, -11, 442}, 4.9, 4.312, 3);
            c({186, -11, 442}, {187, -7, 426}, 4.312, 3.528, 2);
            c({196, -6, 470}, {197, -8, 446}, 4.5, 3.96, 3);
            c({197, -8, 446}, {198, -4, 432}, 3.96, 3.24, 2);
            c({202, -3, 477}, {208, -5, 457}, 4.05, 3.564, 3);
            c({208, -5, 457}, {208, -2, 443}, 3.564, 2.916, 2);
            c({53, 5, 514}, {55, 0, 415}, 48, 41, 16);
            c({55, 0, 415}, {64, -9, 296}, 41, 27, 13);
            c({64, -9, 296}, {66, 6, 227}, 27, 31, 12);
            c({66, 6, 227}, {76, 3, 61}, 31, 17, 12);
            c({76, 3, 61}, {76, -1, 39}, 17, 20, 12);
        }
    }
    return body;
}

// Smooth minimum. Where `a` and `b` differ by `k` or more, `h` is 0 and the plain minimum comes
// back; closer together, the result dips below it and fills the crease between two parts. With a =
// b = 0 and k = 14 it gives -3.5, so the joint swells outwards. `k` must be positive.
double smin(double a, double b, double k)
{
    const double h = std::max(k - std::abs(a - b), 0.0) / k;
    return std::min(a, b) - k * h * h / 4.0;
}

// Negative inside the body.
double field(const Body& body, Vec3 p)
{
    // Far larger than any blend width, so the first primitive passes through smin unchanged.
    double f = 1e9;
    for (const Ellipsoid& e : body.ellipsoids) {
        const double dx = (p.x - e.centre.x) / e.radii.x;
        const double dy = (p.y - e.centre.y) / e.radii.y;
        const double dz = (p.z - e.centre.z) / e.radii.z;
        // Not a true distance, only the right sign and a usable size. With radii (109, 65, 78), a
        // point at twice the x radius gives (2 - 1) * 65 = 65, though the surface is 109 away.
        // Code that steps along the field must therefore divide by its gradient.
        const double g = (std::sqrt(dx * dx + dy * dy + dz * dz) - 1.0)
                         * std::min({e.radii.x, e.radii.y, e.radii.z});
        f = smin(f, g, 9.0);
    }
    for (const Capsule& c : body.capsules) {
        const Vec3 axis = c.b - c.a;
        // Nearest position on the axis, held to the segment so that the ends are round; the radius
        // is then taken at that position.
        const double t = std::clamp(dot(p - c.a, axis) / dot(axis, axis), 0.0, 1.0);
        const double r = c.ra + (c.rb - c.ra) * t;
        f = smin(f, length(p - (c.a + t * axis)) - r, c.k);
    }
    return f;
}

// Coordinates from `start` through each (end, largest step) segment.
std::vector<double> graded(double start, std::initializer_list<std::pair<double, double>> segments)
{
    std::vector<double> values{start};
    for (const auto& [end, step] : segments) {
        const double last = values.back();
        // The step is shrunk to fit a whole number of times. From -216 to -151 with a largest step
        // of 3, 65 / 3 rounds up to 22 steps of about 2.95. The small subtraction stops rounding
        // noise from adding a step when the division is exact, and the last value is set to `end`
        // itself so the next segment starts exactly there.
        const int n = static_cast<int>(std::ceil((end - last) / step - 1e-12));
        for (int j = 1; j <= n; ++j)
            values.push_back(j == n ? end : last + (end - last) * j / n);
    }
    return values;
}

// Both ends are included, so -504 to 504 by 14 gives 73 values. The range should be a multiple of
// `step`, as the count is rounded to the nearest whole number.
std::vector<double> even(double from, double to, double step)
{
    std::vector<double> values;
    const int n = static_cast<int>(std::lround((to - from) / step));
    for (int i = 0; i <= n; ++i)
        values.push_back(from + step * i);
    return values;
}

// The same key for an edge in either direction, so triangles that share it find the same entry.
// Both numbers must fit in 32 bits or different edges could collide.
std::uint64_t pairKey(std::uint64_t a, std::uint64_t b)
{
    return a < b ? (a << 32) | b : (b << 32) | a;
}

// Marching tetrahedra over a grid with uneven spacing. The constructor samples the field at each
// grid point, and run() cuts the cells and joins the triangles through vertices shared by edge.
// The body is kept by reference and must outlive the object, because edgeVertex evaluates the
// field again. The grid must reach past the body, or the surface ends open at its border.
class Polygoniser {
public:
    Polygoniser(const Body& body, std::vector<double> xs, std::vector<double> ys, std::vector<double> zs)
        : body_(body), xs_(std::move(xs)), ys_(std::move(ys)), zs_(std::move(zs))
    {
        samples_.resize(xs_.size() * ys_.size() * zs_.size());
        for (std::size_t iz = 0; iz < zs_.size(); ++iz)
            for (std::size_t iy = 0; iy < ys_.size(); ++iy)
                for (std::size_t ix = 0; ix < xs_.size(); ++ix) {
                    double f = field(body_, {xs_[ix], ys_[iy], zs_[iz]});
                    // Keeps samples away from zero so that each corner is clearly inside or
                    // outside; an exact zero counts as outside.
                    if (std::abs(f) < 0.004)
                        f = f < 0.0 ? -0.004 : 0.004;
                    samples_[index(ix, iy, iz)] = f;
                }
    }

    PolygonMesh run()
    {
        // Six tetrahedra around the cell diagonal from corner 0 to corner 7, where bits 0, 1 and 2
        // of a corner number step along x, y and z. Opposite faces of the cell are cut along
        // parallel diagonals, so neighbouring cells agree on their common face and no cracks open.
        static constexpr int tetrahedra[6][4] = {{0, 1, 3, 7}, {0, 3, 2, 7}, {0, 2, 6, 7},
                                                 {0, 6, 4, 7}, {0, 4, 5, 7}, {0, 5, 1, 7}};
        for (std::size_t iz = 0; iz + 1 < zs_.size(); ++iz)
            for (std::size_t iy = 0; iy + 1 < ys_.size(); ++iy)
                for (std::size_t ix = 0; ix + 1 < xs_.size(); ++ix) {
                    std::array<std::size_t, 8> corner;
                    int inside = 0;
                    for (int c = 0; c < 8; ++c) {
                        corner[c] = index(ix + (c & 1), iy + ((c >> 1) & 1), iz + ((c >> 2) & 1));
                        inside += samples_[corner[c]] < 0.0;
                    }
                    if (inside == 0 || inside == 8)
                        continue;
                    for (const auto& tet : tetrahedra)
                        tetrahedron({corner[tet[0]], corner[tet[1]], corner[tet[2]], corner[tet[3]]});
                }
        // Empties the object's mesh while the edge table keeps its old indices, so run() can be
        // called only once.
        return std::move(mesh_);
    }

private:
    std::size_t index(std::size_t ix, std::size_t iy, std::size_t iz) const
    {
        return ix + xs_.size() * (iy + ys_.size() * iz);
    }

    // The inverse of index(): x varies fastest, then y, then z.
    Vec3 point(std::size_t i) const
    {
        const std::size_t nx = xs_.size();
        const std::size_t ny = ys_.size();
        return {xs_[i % nx], ys_[(i / nx) % ny], zs_[i / (nx * ny)]};
    }

    // The surface point on the grid edge a-b, one per edge.
    std::uint32_t edgeVertex(std::size_t a, std::size_t b)
    {
        const auto [it, added] = edges_.try_emplace(pairKey(a, b), 0u);
        if (!added)
            return it->second;
        // Starting from the lower index makes the search independent of the direction in which the
        // edge was asked for.
        const std::size_t from = std::min(a, b);
        const Vec3 p = point(from);
        const Vec3 along = point(std::max(a, b)) - p;
        const bool fromInside = samples_[from] < 0.0;
        double low = 0.0;
        double high = 1.0;
        // Halves the interval that holds the sign change. Seven rounds leave 1/128 of the edge,
        // and taking the middle puts the error within 1/256, about 0.055 on an edge of 14.
        for (int step = 0; step < 7; ++step) {
            const double middle = 0.5 * (low + high);
            if ((field(body_, p + middle * along) < 0.0) == fromInside)
                low = middle;
            else
                high = middle;
        }
        // Keeps the vertex off the grid points; otherwise the vertices of several edges meeting at
        // one point could fall together and give triangles without area.
        const double t = std::clamp(0.5 * (low + high), 0.008, 0.992);
        it->second = static_cast<std::uint32_t>(mesh_.vertices.size());
        mesh_.vertices.push_back(p + t * along);
        return it->second;
    }

    // Swaps two corners when the normal points against `outward`, so callers may pass the corners
    // in either winding.
    void triangle(std::uint32_t p0, std::uint32_t p1, std::uint32_t p2, Vec3 outward)
    {
        const Vec3& a = mesh_.vertices[p0];
        if (dot(cross(mesh_.vertices[p1] - a, mesh_.vertices[p2] - a), outward) < 0.0)
            std::swap(p1, p2);
        mesh_.triangles.push_back({p0, p1, p2});
    }

    void tetrahedron(const std::array<std::size_t, 4>& corners)
    {
        std::array<std::size_t, 4> in{};
        std::array<std::size_t, 4> out{};
        int ins = 0;
        int outs = 0;
        Vec3 inMean;
        Vec3 outMean;
        for (const std::size_t c : corners) {
            if (samples_[c] < 0.0) {
                in[ins++] = c;
                inMean = inMean + point(c);
            } else {
                out[outs++] = c;
                outMean = outMean + point(c);
            }
        }
        if (ins == 0 || outs == 0)
            return;
        // From the mean of the inside corners to the mean of the outside ones, which gives the
        // winding a direction away from the body.
        const Vec3 outward = (1.0 / outs) * outMean - (1.0 / ins) * inMean;
        if (ins == 1) {
            triangle(edgeVertex(in[0], out[0]), edgeVertex(in[0], out[1]), edgeVertex(in[0], out[2]), outward);
        } else if (outs == 1) {
            triangle(edgeVertex(out[0], in[0]), edgeVertex(out[0], in[1]), edgeVertex(out[0], in[2]), outward);
        } else {
            // With two corners on each side the cut is a quadrilateral. Consecutive points share a
            // tetrahedron corner, so q0 to q3 go round its outline and the diagonal q0-q2 divides
            // it without overlap.
            const std::uint32_t q0 = edgeVertex(in[0], out[0]);
            const std::uint32_t q1 = edgeVertex(in[0], out[1]);
            const std::uint32_t q2 = edgeVertex(in[1], out[1]);
            const std::uint32_t q3 = edgeVertex(in[1], out[0]);
            triangle(q0, q1, q2, outward);
            triangle(q0, q2, q3, outward);
        }
    }

    const Body& body_;
    std::vector<double> xs_;
    std::vector<double> ys_;
    std::vector<double> zs_;
    std::vector<double> samples_;
    std::unordered_map<std::uint64_t, std::uint32_t> edges_;
    PolygonMesh mesh_;
};

// Splits every edge that `split` picks at its midpoint, keeping the winding.
template <typename Pick>
void splitEdges(PolygonMesh& mesh, Pick split)
{
    std::unordered_map<std::uint64_t, std::uint32_t> middles;
    const auto middle = [&](std::uint32_t a, std::uint32_t b) -> std::int64_t {
        // Copies, not references, because the push_back below may reallocate the vertices.
        const Vec3 pa = mesh.vertices[a];
        const Vec3 pb = mesh.vertices[b];
        const Vec3 m = 0.5 * (pa + pb);
        // The choice depends only on midpoint and length, which are the same from both sides, so
        // two triangles sharing an edge always agree and no vertex is left hanging on an unsplit
        // edge.
        if (!split(m, length(pb - pa)))
            return -1;
        const auto [it, added] = middles.try_emplace(pairKey(a, b), 0u);
        if (added) {
            it->second = static_cast<std::uint32_t>(mesh.vertices.size());
            mesh.vertices.push_back(m);
        }
        return it->second;
    };
    std::vector<std::array<std::uint32_t, 3>> result;
    result.reserve(mesh.triangles.size());
    // New triangles go to `result` and are not tested again, so one call halves an edge at most
    // once.
    for (const auto& t : mesh.triangles) {
        const std::array<std::int64_t, 3> m{middle(t[0], t[1]), middle(t[1], t[2]), middle(t[2], t[0])};
        const int count = (m[0] >= 0) + (m[1] >= 0) + (m[2] >= 0);
        const auto at = [](std::int64_t v) { return static_cast<std::uint32_t>(v); };
        if (count == 0) {
            result.push_back(t);
        } else if (count == 1) {
            // If only m[1] is set, `e` is 1: the edge t[1]-t[2] is cut and its midpoint is joined
            // to t[0].
            const int e = m[0] >= 0 ? 0 : m[1] >= 0 ? 1 : 2;
            const std::uint32_t first = t[e];
            const std::uint32_t second = t[(e + 1) % 3];
            const std::uint32_t opposite = t[(e + 2) % 3];
            result.push_back({first, at(m[e]), opposite});
            result.push_back({at(m[e]), second, opposite});
        } else if (count == 2) {
            // Unsplit edge (u0, u1), then the split edges (u1, w) and (w, u0).
            const int e = m[0] < 0 ? 0 : m[1] < 0 ? 1 : 2;
            const std::uint32_t u0 = t[e];
            const std::uint32_t u1 = t[(e + 1) % 3];
            const std::uint32_t w = t[(e + 2) % 3];
            const std::uint32_t m1 = at(m[(e + 1) % 3]);
            const std::uint32_t m2 = at(m[(e + 2) % 3]);
            // Cuts off the corner at `w`, then divides the remaining quadrilateral u0, u1, m1, m2
            // along u0-m1.
            result.push_back({m1, w, m2});
            result.push_back({u0, u1, m1});
            result.push_back({u0, m1, m2});
        } else {
            result.push_back({t[0], at(m[0]), at(m[2])});
            result.push_back({at(m[0]), t[1], at(m[1])});
            result.push_back({at(m[2]), at(m[1]), t[2]});
            result.push_back({at(m[0]), at(m[1]), at(m[2])});
        }
    }
    mesh.triangles = std::move(result);
}

// An elliptical bump of height 1 at its centre. There is no factor of one half, so it falls to 1/e
// at a distance of one `sb` or `sz`.
double gauss(double b, double z, double cb, double sb, double cz, double sz)
{
    const double u = (b - cb) / sb;
    const double v = (z - cz) / sz;
    return std::exp(-u * u - v * v);
}

// How far the face pulls the surface forward (towards -y) at p.
double facialRelief(Vec3 p)
{
    if (!(p.y < -23.0 && p.z >= 866.0 && p.z <= 971.0 && std::abs(p.x) <= 53.0))
        return 0.0;
    // Using the distance from the midline makes both halves of the face equal; a term centred at b
    // = 20 appears on both sides.
    const double b = std::abs(p.x);
    const double z = p.z;
    // Runs from 0 at y = -23 to 1 at y = -35 and is smoothed by the cubic at the end: y = -29
    // gives w = 0.5 and half the relief. Without it the surface would jump at the y limit.
    const double w = std::clamp((p.y + 23.0) / -12.0, 0.0, 1.0);
    const double shape = 3.5 * gauss(b, z, 20, 13, 940, 5.5) - 7.0 * gauss(b, z, 20, 10, 929, 6)
                         + 2.0 * gauss(b, z, 20, 8, 928, 2.8) + 4.4 * gauss(b, z, 28, 11, 917, 9)
                         + 9.0 * gauss(b, z, 0, 5.7, 927, 15) + 12.0 * gauss(b, z, 0, 6, 915, 5.5)
                         + 4.0 * gauss(b, z, 7.5, 5, 912, 4) - 2.6 * gauss(b, z, 6, 2.4, 909, 2.2)
                         + 3.2 * gauss(b, z, 0, 14, 900, 4.2) + 2.7 * gauss(b, z, 0, 13, 892, 4)
                         - 1.7 * gauss(b, z, 0, 16, 896, 2.8) + 3.1 * gauss(b, z, 0, 18, 881, 5.5);
    return w * w * (3.0 - 2.0 * w) * shape;
}

// Moves the point onto the zero surface with up to four Newton steps, then adds the relief. The
// result on the face therefore lies off the field on purpose, and projecting it again would first
// flatten the relief.
Vec3 projected(const Body& body, Vec3 p)
{
    for (int step = 0; step < 4; ++step) {
        const double v = field(body, p);
        if (std::abs(v) < 0.012)
            break;
        const double d = 0.22;
        // Central differences; the divisor 0.44 is twice `d` and must change with it.
        const Vec3 g{(field(body, {p.x + d, p.y, p.z}) - field(body, {p.x - d, p.y, p.z})) / 0.44,
                     (field(body, {p.x, p.y + d, p.z}) - field(body, {p.x, p.y - d, p.z})) / 0.44,
                     (field(body, {p.x, p.y, p.z + d}) - field(body, {p.x, p.y, p.z - d})) / 0.44};
        const double g2 = dot(g, g);
        // Without a usable gradient there is no direction to move in, and the division below would
        // blow up.
        if (g2 < 1e-8)
            break;
        // Dividing by the squared gradient corrects for a field that is not a true distance. The
        // clamp limits the jump where the gradient is small.
        p = p - std::clamp(v / g2, -5.0, 5.0) * g;
    }
    p.y -= facialRelief(p);
    return p;
}

} // namespace

PolygonMesh proceduralHumanBody(double height, bool outstretched)
{
    // The test for finite values is needed for NaN, which would pass both comparisons.
    if (!std::isfinite(height) || height < 10.0 || height > 20'000.0)
        throw std::runtime_error("Enter a body height between 10 and 20,000 mm.");
    const Body body = bodyPrimitives(outstretched);
    // The hanging pose needs small steps around the fingers, whose radii go down to about 3, so
    // its grid is fine only in the bands of x, y and z that hold them. The outstretched pose has
    // no separate fingers and manages with 14 throughout.
    Polygoniser grid = outstretched
        ? Polygoniser(body, even(-504, 504, 14), even(-154, 154, 14), even(-28, 1036, 14))
        : Polygoniser(body, graded(-240, {{-216, 8}, {-151, 3}, {151, 8}, {216, 3}, {240, 8}}),
                      graded(-112, {{-30, 8}, {18, 3.5}, {104, 8}}), graded(-16, {{415, 8}, {510, 3.5}, {1022, 8}}));
    // The polygonised surface crosses nowhere, but its many thin triangles
    // fold through each other under the small moves of the smoothing and the
    // projection: each step's moves that make triangles cross are taken back
    // towards where the step found them.
    PolygonMesh mesh = grid.run();
    std::vector<Vec3> before = mesh.vertices;
    smoothMeshVertices(mesh, RefineSurfaceOptions{3});
    rollBackCrossings(mesh, before);

    const auto head = [](Vec3 m) { return m.z >= 854.0; };
    const auto face = [&](Vec3 m) {
        return head(m) && m.y <= -18.0 && m.z >= 878.0 && m.z <= 966.0 && std::abs(m.x) <= 44.0;
    };
    // The coarser grid of this pose needs an extra pass. An edge of 14 on the face shrinks to 7,
    // 3.5 and 1.75 over the three passes.
    if (outstretched)
        splitEdges(mesh, [&](Vec3 m, double l) { return head(m) && l >= 6.0; });
    splitEdges(mesh, [&](Vec3 m, double l) { return head(m) && l >= 3.2; });
    splitEdges(mesh, [&](Vec3 m, double l) { return face(m) && l >= 2.2; });

    // Copied again after the splitting, because the earlier copy lacks the new vertices.
    before = mesh.vertices;
    for (Vec3& p : mesh.vertices)
        p = projected(body, p);
    rollBackCrossings(mesh, before);
    before = mesh.vertices;
    smoothMeshVertices(mesh, RefineSurfaceOptions{2});
    rollBackCrossings(mesh, before);

    // Measured on the finished surface, since blending, relief and smoothing all shift the
    // extremes.
    double low = mesh.vertices.front().z;
    double high = low;
    for (const Vec3& p : mesh.vertices) {
        low = std::min(low, p.z);
        high = std::max(high, p.z);
    }
    // One factor for all axes keeps the proportions. With low = 2, high = 1002 and a height of
    // 1800, s is 1.8 and a point at z = 502 lands at 900.
    const double s = height / (high - low);
    for (Vec3& p : mesh.vertices)
        p = {s * p.x, s * p.y, s * (p.z - low)};
    validatePolygonMesh(mesh);
    return mesh;
}

} // namespace ruvo
