/*
 * Applies brush stamps to a mesh during one stroke, moving vertices or painting bone weights. The
 * constructor prepares neighbour lists when the brush needs them; each call to apply then checks
 * the stamp, fills in missing normals, measures distances over the surface if a face was picked,
 * and weighs the vertices in reach through falloffAt. Normals, start positions and the connected
 * piece are kept from stamp to stamp, so one object serves one stroke and the mesh's topology must
 * not change while it lasts.
 */
#include "mesh/editing/polygon_stroke.h"

#include "mesh/core/edge_split_rebuild.h"
#include "mesh/core/fold_guard.h"
#include "mesh/core/mesh_parts.h"
#include "mesh/subd/authored_normals.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <stdexcept>

namespace ruvo {
namespace {

// A vertex facing away from the brush by more than about 99 degrees stays.
constexpr double facingLimit = -0.15;

bool finiteWithin(const Vec3& v, double limit)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)
        && std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}) <= limit;
}

// x is 1 at the brush centre and 0 at its rim. At x = 0.25 linear gives 0.25, sharp 0.0625 and the
// default smooth curve 0.15625.
double falloffOf(BrushFalloff shape, double x)
{
    switch (shape) {
    case BrushFalloff::Linear: return x;
    case BrushFalloff::Sharp: return x * x;
    default: return x * x * (3.0 - 2.0 * x);
    }
}

Vec3 mirrored(const Vec3& v) { return {-v.x, v.y, v.z}; }

// Clamping t keeps the nearest point between a and b; a segment of zero length uses a.
double squaredToSegment(const Vec3& p, const Vec3& a, const Vec3& b)
{
    const Vec3 ab = b - a;
    const double l = dot(ab, ab);
    const double t = l > 0.0 ? std::clamp(dot(p - a, ab) / l, 0.0, 1.0) : 0.0;
    const Vec3 d = p - (a + t * ab);
    return dot(d, d);
}

} // namespace

// The neighbour table serves the walk over the surface and the smooth brush; other strokes return
// early without it. The triangle tree is built only for a picked face with mirror set, so a stroke
// whose stamps mirror a picked face must say so here, because reflectedFace searches that tree.
PolygonStroke::PolygonStroke(BrushKind kind, const PolygonMesh& mesh, bool pickedFace, bool mirror)
    : kind_(kind)
    , pickedFace_(pickedFace)
{
    // Vertex normals of the stroke-start surface are worked out on first use,
    // for the vertices a stamp reaches: a stroke rarely covers the mesh.
    authoredNormals_ = mesh.normals;
    if (!pickedFace && kind != BrushKind::Smooth)
        return;
    const std::size_t n = mesh.vertices.size();
    // Each triangle gives each of its corners two neighbours, so an edge shared by two triangles
    // is counted twice at first. The sums of these counts become the start of each vertex's range
    // in one flat array.
    std::vector<std::uint32_t> degree(n + 1, 0);
    for (const auto& t : mesh.triangles)
        for (std::uint32_t v : t)
            degree[v] += 2;
    offsets_.assign(n + 1, 0);
    for (std::size_t v = 0; v < n; ++v)
        offsets_[v + 1] = offsets_[v] + degree[v];
    neighbours_.resize(offsets_[n]);
    std::vector<std::uint32_t> fill(offsets_.begin(), offsets_.end() - 1);
    for (const auto& t : mesh.triangles)
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t v = t[k];
            neighbours_[fill[v]++] = t[(k + 1) % 3];
            neighbours_[fill[v]++] = t[(k + 2) % 3];
        }
    // Sort each list and squeeze out repeats in place.
    std::uint32_t write = 0;
    // The write position never passes the list being read, and offsets_[v + 1] still holds its old
    // value when the next vertex needs it. Lists 3,3,5,5 and 1,1,2,2 become 3,5,1,2 with starts 0
    // and 2 and end 4.
    for (std::size_t v = 0; v < n; ++v) {
        const auto begin = neighbours_.begin() + offsets_[v];
        const auto end = neighbours_.begin() + offsets_[v + 1];
        std::sort(begin, end);
        const auto last = std::unique(begin, end);
        const std::uint32_t start = write;
        for (auto it = begin; it != last; ++it)
            neighbours_[write++] = *it;
        offsets_[v] = start;
    }
    offsets_[n] = write;
    neighbours_.resize(write);
    if (pickedFace && mirror) {
        std::vector<Bounds> boxes;
        boxes.reserve(mesh.triangles.size());
        for (const auto& t : mesh.triangles)
            boxes.push_back(triangleBounds({mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]}));
        triangleTree_.build(boxes);
    }
}

// Adds normals for vertices within the radius of the centre, or of its mirror image, that have
// none yet. It must run before the distance walk and falloffAt, which read them through normalAt.
// Meshes with authored normals need none of this.
void PolygonStroke::ensureNormals(const PolygonMesh& mesh, const Vec3& centre, double radius, bool mirror)
{
    if (!authoredNormals_.empty())
        return;
    const double r2 = radius * radius;
    const Vec3 mirrorCentre = mirrored(centre);
    // The whole mesh is looked through on several threads, in parts whose
    // lists join in vertex order.
    constexpr std::size_t scanPart = std::size_t{1} << 12;
    // Each part fills a list of its own and only reads normals_, so the threads need no lock.
    std::vector<std::vector<std::uint32_t>> wantedParts(meshPartCount(mesh.vertices.size(), scanPart));
    forEachMeshPart(mesh.vertices.size(), scanPart, [&](std::size_t part, std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v < end; ++v) {
            const Vec3 a = mesh.vertices[v] - centre;
            const Vec3 b = mesh.vertices[v] - mirrorCentre;
            if ((dot(a, a) < r2 || (mirror && dot(b, b) < r2)) && !normals_.contains(static_cast<std::uint32_t>(v)))
                wantedParts[part].push_back(static_cast<std::uint32_t>(v));
        }
    });
    std::vector<std::uint32_t> wanted;
    for (const std::vector<std::uint32_t>& found : wantedParts)
        wanted.insert(wanted.end(), found.begin(), found.end());
    if (wanted.empty())
        return;
    // Counts go one place ahead, so the running sum turns them into starts: vertices with 2, 1 and
    // 3 triangles give 0, 2, 3, 6.
    if (triangleOffsets_.empty()) {
        // The triangles at each vertex, ascending; taken once per stroke.
        triangleOffsets_.assign(mesh.vertices.size() + 1, 0);
        for (const auto& t : mesh.triangles)
            for (std::uint32_t v : t)
                ++triangleOffsets_[v + 1];
        for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
            triangleOffsets_[v + 1] += triangleOffsets_[v];
        vertexTriangles_.resize(triangleOffsets_.back());
        std::vector<std::uint32_t> fill(triangleOffsets_.begin(), triangleOffsets_.end() - 1);
        for (std::uint32_t t = 0; t < mesh.triangles.size(); ++t)
            for (std::uint32_t v : mesh.triangles[t])
                vertexTriangles_[fill[v]++] = t;
    }
    std::vector<std::uint8_t> isWanted(mesh.vertices.size(), 0);
    std::vector<std::uint32_t> touching;
    for (std::uint32_t v : wanted) {
        isWanted[v] = 1;
        touching.insert(touching.end(), vertexTriangles_.begin() + triangleOffsets_[v],
                        vertexTriangles_.begin() + triangleOffsets_[v + 1]);
    }
    // A triangle with several wanted corners was collected several times and must add its normal
    // once. Ascending order also fixes the rounding of the sums.
    std::sort(touching.begin(), touching.end());
    touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
    // Earlier stamps may have moved some corners, so their recorded start positions stand in for
    // the current ones.
    const auto startOf = [&](std::uint32_t v) -> const Vec3& {
        const auto found = startPositions_.find(v);
        return found == startPositions_.end() ? mesh.vertices[v] : found->second;
    };
    // Area-weighted sums in triangle order, as for the whole mesh: only the
    // triangles at a wanted vertex add to one.
    std::unordered_map<std::uint32_t, Vec3> sums;
    sums.reserve(wanted.size());
    for (const std::uint32_t index : touching) {
        const auto& t = mesh.triangles[index];
        const Vec3& p0 = startOf(t[0]);
        const Vec3 n = cross(startOf(t[1]) - p0, startOf(t[2]) - p0);
        for (std::uint32_t v : t)
            if (isWanted[v])
                sums[v] += n;
    }
    for (std::uint32_t v : wanted) {
        const Vec3 sum = sums[v];
        const double l = length(sum);
        // When the triangles cancel out or have no area, a zero normal is stored. The vertex then
        // counts as done and is not gathered again by the next stamp.
        normals_.emplace(v, l > 1e-12 ? sum / l : Vec3{});
    }
}

// An unknown or degenerate normal comes back as zero. Its dot product with the brush normal is 0,
// which passes the facing limit of -0.15, so such a vertex is still brushed, though inflate does
// not move it.
Vec3 PolygonStroke::normalAt(std::uint32_t v) const
{
    if (!authoredNormals_.empty())
        return authoredNormals_[v];
    const auto found = normals_.find(v);
    return found == normals_.end() ? Vec3{} : found->second;
}

// Finds shortest paths along mesh edges from the picked point, nearest vertex first, starting with
// straight distances to the face's corners. Vertices at or beyond the radius, or facing away, are
// not entered, so the walk cannot pass through them to a surface behind. The distance buffer must
// be infinite on entry. A negative face, as reflectedFace returns when it finds none, reaches
// nothing.
void PolygonStroke::surfaceDistances(const PolygonMesh& mesh, int face, const Vec3& centre, const Vec3& normal,
                                     double radius, std::vector<double>& distance,
                                     std::vector<std::uint32_t>& reached) const
{
    if (face < 0)
        return;
    using Entry = std::pair<double, std::uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    const auto relax = [&](std::uint32_t w, double e) {
        if (e < radius && e < distance[w] && dot(normalAt(w), normal) >= facingLimit) {
            // An infinite entry means a first visit, so a vertex joins the list once even if its
            // distance improves later.
            if (distance[w] == std::numeric_limits<double>::infinity())
                reached.push_back(w);
            distance[w] = e;
            queue.push({e, w});
        }
    };
    for (std::uint32_t corner : mesh.triangles[static_cast<std::size_t>(face)])
        relax(corner, length(mesh.vertices[corner] - centre));
    while (!queue.empty()) {
        const auto [e, w] = queue.top();
        queue.pop();
        // Improved vertices are queued again and the old entry stays behind. One queued at 3.0 and
        // then at 2.5 is handled at 2.5, and the 3.0 entry is dropped here.
        if (e != distance[w])
            continue;
        for (std::uint32_t i = offsets_[w]; i < offsets_[w + 1]; ++i) {
            const std::uint32_t z = neighbours_[i];
            relax(z, e + length(mesh.vertices[w] - mesh.vertices[z]));
        }
    }
}

// Finds the triangle nearest to the mirrored centre that faces the same way as the mirrored
// normal. The best squared distance starts at the squared radius, so a triangle must be strictly
// closer than the radius to count, and -1 means there is none.
int PolygonStroke::reflectedFace(const PolygonMesh& mesh, const Vec3& centre, const Vec3& normal, double radius) const
{
    const Vec3 c = mirrored(centre);
    const Vec3 n = mirrored(normal);
    const Vec3 reach{radius, radius, radius};
    double best = radius * radius;
    int found = -1;
    triangleTree_.query({c - reach, c + reach}, [&](std::int32_t t) {
        const auto& tri = mesh.triangles[static_cast<std::size_t>(t)];
        const Vec3& p0 = mesh.vertices[tri[0]];
        const Vec3& p1 = mesh.vertices[tri[1]];
        const Vec3& p2 = mesh.vertices[tri[2]];
        const Vec3 K = cross(p1 - p0, p2 - p0);
        if (dot(K, K) < 1e-20 || dot(K, n) <= 0.0)
            return;
        // K is not of unit length; dividing by dot(K, K) makes up for that. Triangles with almost
        // no area were left out above, which keeps the divisor away from zero.
        const Vec3 projected = c - (dot(c - p0, K) / dot(K, K)) * K;
        const std::array<const Vec3*, 3> p{&p0, &p1, &p2};
        bool inside = true;
        for (std::size_t i = 0; i < 3; ++i) {
            const Vec3& a = *p[i];
            const Vec3& b = *p[(i + 1) % 3];
            // The projected point is inside when it lies on the inner side of all three edges;
            // otherwise the nearest edge decides the distance.
            if (dot(cross(b - a, projected - a), K) < 0.0)
                inside = false;
        }
        double squared = 0.0;
        if (inside) {
            const Vec3 d = c - projected;
            squared = dot(d, d);
        } else {
            squared = std::min({squaredToSegment(c, p0, p1), squaredToSegment(c, p1, p2), squaredToSegment(c, p2, p0)});
        }
        if (squared < best) {
            best = squared;
            found = t;
        }
    });
    return found;
}

// Returns the stamp's strength at one vertex from 0 to 1 before edit weights, and tells through
// useMirror which side it belongs to. A vertex follows the nearer side only, so the two halves do
// not add up near the mirror plane; a tie goes to the stamp's own side.
inline double PolygonStroke::falloffAt(const StampFrame& frame, const BrushStamp& stamp,
                                       const std::vector<double>& primary, const std::vector<double>& mirroredDistance,
                                       std::size_t v, const Vec3& p, bool& useMirror) const
{
    const Vec3& mirrorCentre = frame.mirrorCentre;
    useMirror = false;
    if (stamp.mirrorX) {
        if (pickedFace_) {
            useMirror = primary[v] > mirroredDistance[v];
        } else {
            const Vec3 a = p - stamp.centre, b = p - mirrorCentre;
            useMirror = dot(a, a) > dot(b, b);
        }
    }
    const Vec3 offset = p - (useMirror ? mirrorCentre : stamp.centre);
    const double squared = dot(offset, offset);
    if (squared >= frame.r2)
        return 0.0;
    if (dot(normalAt(static_cast<std::uint32_t>(v)), useMirror ? frame.mirrorNormal : frame.unit) < facingLimit)
        return 0.0;
    // A vertex the walk did not reach has an infinite distance and fails the next test, even if it
    // is close in a straight line.
    const double d = pickedFace_ ? (useMirror ? mirroredDistance[v] : primary[v]) : std::sqrt(squared);
    if (!(d < stamp.radius))
        return 0.0;
    // With radius 10 and distance 2.5, x is 0.75: linear gives 0.75, sharp 0.5625 and smooth
    // 0.84375.
    double f = falloffOf(stamp.falloff, 1.0 - d / stamp.radius);
    if (!stamp.editWeights.empty())
        f *= stamp.editWeights[v];
    return f;
}

// Applies one stamp and returns whether a position or weight changed. The checks throw before the
// mesh is touched. Tests written as !(x > limit) also refuse NaN, which a plain x <= limit would
// let through.
bool PolygonStroke::apply(PolygonMesh& mesh, const BrushStamp& stamp)
{
    const std::size_t n = mesh.vertices.size();
    if (!finiteWithin(stamp.centre, 10'000'000.0) || !finiteWithin(stamp.normal, 10'000'000.0)
        || !finiteWithin(stamp.delta, 10'000'000.0) || !std::isfinite(stamp.radius) || !(stamp.radius > 1e-7)
        || !std::isfinite(stamp.strength) || std::abs(stamp.strength) > 100'000.0)
        throw std::runtime_error("Invalid sculpt brush radius or strength.");
    if (!stamp.editWeights.empty() && stamp.editWeights.size() != n)
        throw std::runtime_error("Sculpt region no longer matches the mesh topology.");
    if (mesh.rig && mesh.rig->isPosed())
        throw std::runtime_error("Reset the pose before sculpting or painting bind weights.");
    if (kind_ == BrushKind::Weight
        && (!mesh.rig || stamp.bone < 0 || static_cast<std::size_t>(stamp.bone) >= mesh.rig->bones.size()))
        throw std::runtime_error("Select a bound bone to paint its influence.");
    const double normalLength = length(stamp.normal);
    if (!(normalLength > 1e-7))
        throw std::runtime_error("The brush needs a surface normal.");
    const Vec3 unit = stamp.normal / normalLength;
    ensureNormals(mesh, stamp.centre, stamp.radius, stamp.mirrorX);

    // The distance buffers stay infinite between stamps: the entries a stamp
    // set go back on every way out of it.
    std::vector<std::uint32_t> reached, mirrorReached;
    // The guards are declared after the lists they read, so they run first on leaving, while those
    // lists still exist.
    struct Restore {
        std::vector<double>& distance;
        const std::vector<std::uint32_t>& set;
        ~Restore()
        {
            for (const std::uint32_t v : set)
                distance[v] = std::numeric_limits<double>::infinity();
        }
    };
    const Restore restorePrimary{primaryDistance_, reached};
    const Restore restoreMirrored{mirroredDistance_, mirrorReached};
    const std::vector<double> none;
    const std::vector<double>* primaryOf = &none;
    const std::vector<double>* mirroredOf = &none;
    // Without a mirror, a picked face's stamp reaches only the vertices its
    // walk over the surface reached: the others need no look.
    const bool onlyReached = pickedFace_ && !stamp.mirrorX;
    if (pickedFace_) {
        if (stamp.face < 0 || static_cast<std::size_t>(stamp.face) >= mesh.triangles.size())
            throw std::runtime_error("Pick a triangle on the surface to sculpt.");
        const std::uint32_t q = mesh.triangles[static_cast<std::size_t>(stamp.face)][0];
        // Filled from the first stamp's face by following shared vertices, then kept. A later
        // stamp on another piece changes nothing and returns false.
        if (connected_.empty()) {
            connected_.assign(n, false);
            std::vector<std::uint32_t> stack{q};
            connected_[q] = true;
            while (!stack.empty()) {
                const std::uint32_t v = stack.back();
                stack.pop_back();
                for (std::uint32_t i = offsets_[v]; i < offsets_[v + 1]; ++i)
                    if (!connected_[neighbours_[i]]) {
                        connected_[neighbours_[i]] = true;
                        stack.push_back(neighbours_[i]);
                    }
            }
        }
        // A stroke stays on the surface piece where it started.
        if (!connected_[q])
            return false;
        for (std::vector<double>* buffer : {&primaryDistance_, &mirroredDistance_})
            if (buffer->size() != n)
                buffer->assign(n, std::numeric_limits<double>::infinity());
        surfaceDistances(mesh, stamp.face, stamp.centre, unit, stamp.radius, primaryDistance_, reached);
        // Ascending order makes the reached vertices come up in the same order as a scan of the
        // whole mesh.
        std::sort(reached.begin(), reached.end());
        primaryOf = &primaryDistance_;
        if (stamp.mirrorX) {
            surfaceDistances(mesh, reflectedFace(mesh, stamp.centre, unit, stamp.radius), mirrored(stamp.centre),
                             mirrored(unit), stamp.radius, mirroredDistance_, mirrorReached);
            mirroredOf = &mirroredDistance_;
        }
    }
    const std::vector<double>& primary = *primaryOf;
    const std::vector<double>& mirroredDistance = *mirroredOf;
    if (kind_ == BrushKind::Weight)
        return paintWeights(mesh, stamp, unit, primary, mirroredDistance);

    // Each new position depends on its own old one, except for smooth; the
    // old positions are kept only where something reads them afterwards.
    const bool keepStart = kind_ == BrushKind::Smooth || !mesh.normals.empty();
    std::vector<Vec3> start;
    if (keepStart)
        start = mesh.vertices;
    std::vector<Vec3> working;
    if (kind_ == BrushKind::Smooth)
        working = start;
    // When no old positions are needed, from and to are the same array, so a brush that reads a
    // neighbour's position must be among the cases that set keepStart.
    const std::vector<Vec3>& from = keepStart ? start : mesh.vertices;
    std::vector<Vec3>& to = kind_ == BrushKind::Smooth ? working : mesh.vertices;

    const double s = stamp.strength;
    // For smooth and flatten, strength is a percentage without sign: 50 or -50 gives 0.5, and 250
    // is capped at 1.
    const double k = std::min(std::abs(s), 100.0) * 0.01;
    const StampFrame frame{unit, mirrored(stamp.centre), mirrored(unit), stamp.radius * stamp.radius};
    const Vec3& mirrorCentre = frame.mirrorCentre;
    const Vec3& mirrorNormal = frame.mirrorNormal;
    const Vec3 mirrorDelta = mirrored(stamp.delta);
    bool changed = false;
    const std::size_t candidates = onlyReached ? reached.size() : n;
    for (std::size_t i = 0; i < candidates; ++i) {
        const std::size_t v = onlyReached ? reached[i] : i;
        const Vec3 p = from[v];
        // With a mirror this shortcut would lose vertices that lie only under the reflected stamp.
        if (!stamp.mirrorX && dot(p - stamp.centre, p - stamp.centre) >= frame.r2)
            continue; // the common case, kept cheap
        bool useMirror = false;
        const double f = falloffAt(frame, stamp, primary, mirroredDistance, v, p, useMirror);
        if (!(f > 0.0))
            continue;
        const Vec3 offset = p - (useMirror ? mirrorCentre : stamp.centre);
        const Vec3& N = useMirror ? mirrorNormal : unit;
        const Vec3 m = normalAt(static_cast<std::uint32_t>(v));
        // h is the height over the plane through the brush centre, and t is the offset within that
        // plane.
        const double h = dot(offset, N);
        const Vec3 t = offset - h * N;
        Vec3 q = p;
        switch (kind_) {
        case BrushKind::Draw: q = p + (f * s) * N; break;
        case BrushKind::Inflate: q = p + (f * s) * m; break;
        case BrushKind::Crease: q = p - (f * s) * (t / stamp.radius + N); break;
        case BrushKind::Smooth: {
            const std::uint32_t first = offsets_[v], last = offsets_[v + 1];
            if (first == last)
                break;
            Vec3 mean;
            for (std::uint32_t i = first; i < last; ++i)
                mean += from[neighbours_[i]];
            mean = mean / static_cast<double>(last - first);
            q = p + (f * k) * (mean - p);
            break;
        }
        // At full falloff and strength 50 this removes half of the height, from above or below the
        // plane.
        case BrushKind::Flatten: q = p - (f * k * h) * N; break;
        case BrushKind::Grab: q = p + f * (useMirror ? mirrorDelta : stamp.delta); break;
        // Builds up to a layer at height s but does not pull down what is already higher. For s =
        // 2, a vertex at h = 0.5 rises 1.5, one at h = 3 stays, and one at h = -5 rises by 2, the
        // most allowed.
        case BrushKind::Clay: q = p + (f * std::clamp(s - h, std::min(s, 0.0), std::max(s, 0.0))) * N; break;
        case BrushKind::Pinch: {
            // The limit of 0.45 keeps a vertex from being pulled across the brush axis. At full
            // falloff with s = 1, a radial distance of 4 moves in by 1, and a distance of 1 moves
            // in by 0.45. Negative strength pushes outward.
            const double radial = length(t);
            if (radial > 1e-7)
                q = p - (f * std::clamp(s / radial, -0.45, 0.45)) * t;
            break;
        }
        // With s = 2, a height of 5 drops by 2, a height of 1 drops onto the plane, and a hollow
        // stays. Negative strength instead raises what lies below the plane.
        case BrushKind::Scrape: q = p - (f * std::clamp(h, std::min(s, 0.0), std::max(s, 0.0))) * N; break;
        case BrushKind::Weight: break;
        }
        if (q != p) {
            // Recorded before the write, since ensureNormals needs the earlier position when a
            // later stamp reaches a neighbour.
            noteStart(static_cast<std::uint32_t>(v), p);
            to[v] = q;
            changed = true;
        }
    }
    if (!changed)
        return false;
    // Smooth works on a copy, so the flip limit can compare it with the start before the mesh
    // changes. The limit may undo the movement, hence the second check for a change.
    if (kind_ == BrushKind::Smooth) {
        std::vector<bool> limited;
        limitTriangleFlips(mesh.triangles, start, start, working, limited);
        if (working == start)
            return false;
        mesh.vertices = std::move(working);
    }
    if (keepStart)
        carryAuthoredNormals(mesh, start);
    return true;
}

std::vector<std::uint32_t> PolygonStroke::movedVertices() const
{
    std::vector<std::uint32_t> moved;
    moved.reserve(startPositions_.size());
    for (const auto& [v, start] : startPositions_)
        moved.push_back(v);
    return moved;
}

// Moves the painted bone's weight toward 0 or 1 and shares the remainder among the vertex's other
// bones in their old proportions. With a single bone there is nothing to share with, so the
// weights stay as they are.
bool PolygonStroke::paintWeights(PolygonMesh& mesh, const BrushStamp& stamp, const Vec3& unit,
                                 const std::vector<double>& primary, const std::vector<double>& mirroredDistance)
{
    MeshRig& rig = *mesh.rig;
    if (rig.bones.size() == 1)
        return false;
    const std::int32_t b = stamp.bone;
    const StampFrame frame{unit, mirrored(stamp.centre), mirrored(unit), stamp.radius * stamp.radius};
    bool changed = false;
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        bool useMirror = false;
        // The mirrored side paints the same bone.
        const double f = falloffAt(frame, stamp, primary, mirroredDistance, v, mesh.vertices[v], useMirror);
        if (!(f > 0.0))
            continue;
        MeshWeights& record = rig.weights[v];
        double current = 0.0;
        for (const MeshInfluence& in : record)
            if (in.weight > 0.0 && in.bone == b) {
                current = in.weight;
                break;
            }
        // Strength is in percent: a weight of 0.2 painted with strength 50 at falloff 0.5 becomes
        // 0.45.
        const double target = std::clamp(current + stamp.strength * 0.01 * f, 0.0, 1.0);
        if (target == current)
            continue;
        std::vector<MeshInfluence> others;
        for (const MeshInfluence& in : record)
            if (in.bone != b && in.weight > 0.0)
                others.push_back(in);
        // A vertex bound to this bone alone needs another to take the remainder: bone 0, or bone 1
        // when bone 0 is painted. The early return above ensures that bone exists.
        if (others.empty())
            others.push_back({b == 0 ? 1 : 0, 1.0});
        // Leaves room for the painted bone within four influences.
        if (target > 0.0 && others.size() == 4)
            others.pop_back();
        double sum = 0.0;
        for (const MeshInfluence& in : others)
            sum += in.weight;
        // Others of 0.5 and 0.3 with a target of 0.4 are scaled by 0.75 to 0.375 and 0.225, so the
        // total is 1 again. The sum cannot be zero, as only positive weights were collected.
        for (MeshInfluence& in : others)
            in.weight *= (1.0 - target) / sum;
        others.push_back({b, target});
        record = normalizeSkinInfluences(std::move(others));
        changed = true;
    }
    return changed;
}

} // namespace ruvo
