/*
 * Measures a triangle mesh and reports its size, shape quality, edge faults, components, genus and
 * volume as JSON. A pass over the triangles yields normals, areas and flags; an edge structure
 * built from the indices alone then supplies edges, components and boundary loops; bends and
 * volumes combine the two. Large work is split into fixed chunks whose tallies are merged in chunk
 * order, and edge structures of large meshes are kept in a store shared between threads. A deep
 * report goes on to contacts, wall thickness and coincident vertices, where thickness depends on
 * the results before it.
 */
#include "mesh/core/mesh_diagnostics.h"

#include "mesh/core/mesh_contacts.h"
#include "mesh/core/report_json.h"
#include "model/records/polygon_mesh.h"

#include <QJsonArray>

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <exception>
#include <thread>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace ruvo {
namespace {

// Compared with the length of a cross product, which is twice the triangle's area.
constexpr double kDegenerate = 1e-12;
constexpr double kAspectScale = 0.8660254037844386;
constexpr double kHighAspect = 8.0;
constexpr int kExampleCap = 24;
constexpr int kIncidentCap = 16;
constexpr int kRegionIndexCap = 128;
constexpr std::size_t kCancelStride = 4096;
constexpr double kDegrees = 180.0 / 3.141592653589793;

// Reports a cancel by throwing, so callers must hold nothing that an exception would leave half
// done. A null pointer means that the work cannot be cancelled.
void checkCancel(const std::atomic<bool>* cancel)
{
    if (cancel && cancel->load(std::memory_order_relaxed))
        throw std::runtime_error("Mesh diagnostics cancelled.");
}

// Disjoint sets with union by size and path halving.
struct DisjointSets {
    // A root is its own parent.
    std::vector<std::uint32_t> parent;
    // Kept up to date for roots only; entries of absorbed sets are stale.
    std::vector<std::uint32_t> size;

    explicit DisjointSets(std::size_t n) : parent(n), size(n, 1)
    {
        std::iota(parent.begin(), parent.end(), 0u);
    }
    // Changes the parent links while it searches, so even lookups must not run on several threads
    // at once.
    std::uint32_t find(std::uint32_t x)
    {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    }
    // The larger set keeps its root, which keeps the trees shallow. The surviving root therefore
    // need not be the first or the smallest member.
    void join(std::uint32_t a, std::uint32_t b)
    {
        a = find(a);
        b = find(b);
        if (a == b)
            return;
        if (size[a] < size[b])
            std::swap(a, b);
        parent[b] = a;
        size[a] += size[b];
    }
};

// Steps to the following side of the same triangle, wrapping within its group of three: 3 goes to
// 4, and 5 goes back to 3. Side 3 t + j starts at corner j, so the same number also names a
// corner.
std::uint32_t nextSide(std::uint32_t s)
{
    return 3 * (s / 3) + (s + 1) % 3;
}

// Work split into a fixed number of chunks by size alone, so that sums and
// example lists come out the same on any machine; chunks run on up to eight
// threads. The first chunk's failure (a cancel) is rethrown.
std::size_t chunkCount(std::size_t n)
{
    return n < 65'536 ? 1 : 16;
}

// Calls work(begin, end, chunk) for consecutive ranges that cover 0 to n without gap or overlap; n
// = 100,000 in 16 chunks gives 0 to 6,250, then 6,250 to 12,500. Work may run on several threads,
// so it should write only to its own range or to its chunk's slot. It returns after the threads
// have been joined.
template <class Work>
void forChunks(std::size_t n, std::size_t chunks, Work work)
{
    if (chunks <= 1) {
        work(0, n, 0);
        return;
    }
    std::vector<std::exception_ptr> failures(chunks);
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        // The shared counter hands a chunk to exactly one thread, and quick threads simply take
        // more of them.
        for (std::size_t c = next++; c < chunks; c = next++) {
            try {
                work(n * c / chunks, n * (c + 1) / chunks, c);
            } catch (...) {
                // An exception that left a thread's function would end the program, so it is
                // stored. Chunks have separate slots, which needs no lock.
                failures[c] = std::current_exception();
            }
        }
    };
    const std::size_t workers = std::min<std::size_t>({8, chunks, std::max(1u, std::thread::hardware_concurrency())});
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread is a worker too.
    for (std::size_t w = 1; w < workers; ++w)
        threads.emplace_back(run);
    run();
    for (std::thread& thread : threads)
        thread.join();
    // Looks in chunk order, so which failure is rethrown does not depend on which thread failed
    // first.
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// Results of one chunk of triangles, written by one thread and merged afterwards. area and
// degenerateGlobal cover the whole mesh; the other members cover only triangles in the region, or
// leave the region fields untouched when none is given.
struct TriangleTally {
    double area = 0.0;
    double regionArea = 0.0;
    double maxAspect = 0.0;
    std::int64_t regionCount = 0;
    std::int64_t degenerate = 0;
    std::int64_t degenerateGlobal = 0;
    std::int64_t highAspect = 0;
    std::vector<qint64> regionIndices;
    std::vector<qint64> degenerateExamples;
    std::vector<qint64> highAspectExamples;
};

// A clean edge between two non-degenerate triangles: the cosine of its bend
// and its length.
struct Bend {
    double cosine;
    double length;
};

struct BendTally {
    double maxAngle = 0.0;
    // Sum of angle times edge length; dividing by totalLength gives the mean.
    double weightedAngle = 0.0;
    double totalLength = 0.0;
};

// One triangle side keyed by its vertices: lower, then higher index.
struct SideRecord {
    // The lower index is not stored, since the position of the record in its bucket implies it.
    std::uint32_t higher;
    std::uint32_t side;
};

// One side makes a boundary, more than two a nonmanifold edge. Two sides are clean when they run
// in opposite directions and a winding conflict when they run the same way.
enum class EdgeKind : std::uint8_t { Clean, Boundary, Nonmanifold, Winding };

// What the report takes from the indices alone: the sides grouped into
// edges, the components, the boundary loops and the corner fans.
struct EdgeTopology {
    std::size_t vertexCount = 0;
    // Whether corner fans were worked out; without them fanConflicts stays 0 and says nothing
    // about the mesh.
    bool corners = false;
    std::vector<SideRecord> sides;            // sorted by (lower, higher, side)
    std::vector<std::uint32_t> edgeStart;     // edge e holds sides [edgeStart[e], edgeStart[e + 1])
    std::vector<std::uint32_t> edgeLower;
    std::vector<EdgeKind> edgeKind;
    std::vector<std::uint32_t> sideEdge;      // per side (3 t + j): its edge
    std::vector<std::uint8_t> badEdge;        // per triangle: on an edge that is not clean
    std::vector<std::uint32_t> roots;         // per triangle: its component
    std::vector<std::uint32_t> componentRoots; // in order of their first triangle
    std::int64_t problemEdges = 0;
    std::int64_t boundaryLoops = 0;
    std::int64_t branchedBoundaries = 0;
    std::int64_t fanConflicts = 0;
    std::vector<qint64> fanExamples;
};

// Sides sorted by (lower vertex, higher vertex, side): a counting sort on
// the lower vertex keeps side order, then each small bucket is ordered by
// its higher vertex. The groups of equal keys are the edges.
std::shared_ptr<const EdgeTopology> buildEdgeTopology(const std::vector<MeshTriangle>& tris, std::size_t V,
                                                      bool corners, const std::atomic<bool>* cancel)
{
    auto built = std::make_shared<EdgeTopology>();
    EdgeTopology& g = *built;
    const std::size_t T = tris.size();
    g.vertexCount = V;
    g.corners = corners;
    // Counts go one slot up, so that the running sum turns entry v into the start of bucket v and
    // entry v + 1 into its end. A single triangle 0, 1, 2 has lower vertices 0, 1, 0, counts 0, 2,
    // 1, 0 and starts 0, 2, 3, 3.
    std::vector<std::uint32_t> bucketStart(V + 1, 0);
    for (const MeshTriangle& t : tris)
        for (int j = 0; j < 3; ++j)
            ++bucketStart[std::min(t[static_cast<std::size_t>(j)], t[static_cast<std::size_t>((j + 1) % 3)]) + 1];
    std::partial_sum(bucketStart.begin(), bucketStart.end(), bucketStart.begin());
    std::vector<SideRecord>& sides = g.sides;
    sides.resize(3 * T);
    {
        // A second copy serves as write positions, because the bucket starts are needed again
        // below.
        std::vector<std::uint32_t> fill(bucketStart.begin(), bucketStart.end() - 1);
        for (std::size_t t = 0; t < T; ++t)
            for (std::uint32_t j = 0; j < 3; ++j) {
                const std::uint32_t a = tris[t][j];
                const std::uint32_t b = tris[t][(j + 1) % 3];
                sides[fill[std::min(a, b)]++] = {std::max(a, b), static_cast<std::uint32_t>(3 * t + j)};
            }
    }
    // Buckets hold a handful of sides: an insertion sort, stable and without allocation.
    for (std::size_t v = 0; v < V; ++v) {
        for (std::size_t i = bucketStart[v] + 1; i < bucketStart[v + 1]; ++i) {
            const SideRecord record = sides[i];
            std::size_t j = i;
            // The strict comparison leaves sides with the same higher vertex in side order.
            for (; j > bucketStart[v] && sides[j - 1].higher > record.higher; --j)
                sides[j] = sides[j - 1];
            sides[j] = record;
        }
    }
    // Whether the side runs from its lower to its higher vertex.
    auto forwardSide = [&tris](std::uint32_t s) {
        const MeshTriangle& t = tris[s / 3];
        return t[s % 3] < t[(s + 1) % 3];
    };

    DisjointSets triangleSets(T);
    DisjointSets vertexSets(V);
    DisjointSets cornerSets(corners ? 3 * T : 0);
    std::vector<std::uint32_t> boundaryDegree(V, 0);
    g.badEdge.assign(T, 0);
    g.sideEdge.resize(3 * T);
    g.edgeStart.reserve(3 * T / 2 + 1);
    g.edgeLower.reserve(3 * T / 2);
    g.edgeKind.reserve(3 * T / 2);
    std::size_t groups = 0;
    for (std::size_t lower = 0; lower < V; ++lower) {
        std::size_t i = bucketStart[lower];
        const std::size_t end = bucketStart[lower + 1];
        while (i < end) {
            if (groups % kCancelStride == 0)
                checkCancel(cancel);
            std::size_t j = i + 1;
            // Sides of one edge are adjacent after sorting, so a run of equal higher vertices
            // within the bucket is the whole edge.
            while (j < end && sides[j].higher == sides[i].higher)
                ++j;
            const std::size_t k = j - i;
            // Triangles 0, 1, 2 and 1, 0, 3 cross edge 0-1 in opposite directions and agree; 0, 1,
            // 2 and 0, 1, 3 both run from 0 to 1, so one of them faces the wrong way.
            const bool winding = k == 2 && forwardSide(sides[i].side) == forwardSide(sides[i + 1].side);
            const EdgeKind kind = k == 1 ? EdgeKind::Boundary
                                  : k > 2 ? EdgeKind::Nonmanifold
                                  : winding ? EdgeKind::Winding
                                            : EdgeKind::Clean;
            const std::uint32_t firstTriangle = sides[i].side / 3;
            for (std::size_t r = i; r < j; ++r) {
                const std::uint32_t t = sides[r].side / 3;
                g.sideEdge[sides[r].side] = static_cast<std::uint32_t>(groups);
                // Joins across faulty edges too: a component is whatever hangs together by shared
                // edges, whether or not they are clean.
                if (r > i)
                    triangleSets.join(firstTriangle, t);
                if (kind != EdgeKind::Clean)
                    g.badEdge[t] = 1;
            }
            if (corners && kind == EdgeKind::Clean) {
                const std::uint32_t s1 = sides[i].side;
                const std::uint32_t s2 = sides[i + 1].side;
                // The two sides of a clean edge run in opposite directions, so the start of one is
                // the end of the other. This merges the two triangles' corners at either end of
                // the edge, and the corners around a vertex grow into fans.
                cornerSets.join(s1, nextSide(s2));
                cornerSets.join(nextSide(s1), s2);
            }
            if (kind == EdgeKind::Boundary) {
                const auto higher = sides[i].higher;
                // Chains boundary edges through their common vertices; the degrees counted here
                // later tell plain loops from branched ones.
                vertexSets.join(static_cast<std::uint32_t>(lower), higher);
                ++boundaryDegree[lower];
                ++boundaryDegree[higher];
            }
            if (kind == EdgeKind::Nonmanifold || kind == EdgeKind::Winding)
                ++g.problemEdges;
            g.edgeStart.push_back(static_cast<std::uint32_t>(i));
            g.edgeLower.push_back(static_cast<std::uint32_t>(lower));
            g.edgeKind.push_back(kind);
            ++groups;
            i = j;
        }
    }
    // Closing entry, so that edgeStart[e + 1] is also valid for the last edge.
    g.edgeStart.push_back(static_cast<std::uint32_t>(3 * T));

    g.roots.resize(T);
    {
        std::vector<std::uint8_t> seen(T, 0);
        for (std::size_t t = 0; t < T; ++t) {
            const std::uint32_t r = triangleSets.find(static_cast<std::uint32_t>(t));
            g.roots[t] = r;
            // Listing a root at its first triangle fixes the order of components, and with it the
            // order in which their volumes are added.
            if (!seen[r]) {
                seen[r] = 1;
                g.componentRoots.push_back(r);
            }
        }
    }

    // Boundary components: loops where every vertex has boundary degree 2.
    {
        // One vertex of another degree marks its entire boundary component. Two holes that touch
        // in a single vertex give it degree 4 and count as one branched component, not as two
        // loops.
        std::vector<std::uint8_t> branched(V, 0);
        for (std::size_t v = 0; v < V; ++v)
            if (boundaryDegree[v] != 0 && boundaryDegree[v] != 2)
                branched[vertexSets.find(static_cast<std::uint32_t>(v))] = 1;
        std::vector<std::uint8_t> seen(V, 0);
        for (std::size_t v = 0; v < V; ++v) {
            if (boundaryDegree[v] == 0)
                continue;
            const std::uint32_t r = vertexSets.find(static_cast<std::uint32_t>(v));
            if (seen[r])
                continue;
            seen[r] = 1;
            (branched[r] ? g.branchedBoundaries : g.boundaryLoops) += 1;
        }
    }

    // Corner fans per vertex.
    if (corners) {
        constexpr std::uint32_t unset = 0xffffffffu;
        constexpr std::uint32_t conflict = 0xfffffffeu;
        // Remembers the first fan seen at a vertex. A corner from another fan turns the slot into
        // conflict, so a vertex is counted once however many fans meet there, as at the common tip
        // of two cones.
        std::vector<std::uint32_t> slot(V, unset);
        for (std::size_t t = 0; t < T; ++t)
            for (std::uint32_t j = 0; j < 3; ++j) {
                const std::uint32_t v = tris[t][j];
                const std::uint32_t r = cornerSets.find(static_cast<std::uint32_t>(3 * t + j));
                if (slot[v] == unset) {
                    slot[v] = r;
                } else if (slot[v] != conflict && slot[v] != r) {
                    slot[v] = conflict;
                    ++g.fanConflicts;
                    if (g.fanExamples.size() < kExampleCap)
                        g.fanExamples.push_back(static_cast<qint64>(v));
                }
            }
    }
    return built;
}

// Sculpts, brushes and repeated reports keep the triangle list, so the edge
// structure of the last large lists is kept and shared, also between the
// before and after reports of one edit running side by side. A kept list
// costs about 60 bytes a triangle, so two of the largest a mesh may hold
// stay under about 130 MB.
constexpr std::size_t kKeptTopologyTriangles = 65'536;
constexpr std::size_t kLargestKeptTriangles = 1'048'576;
constexpr std::size_t kKeptTopologies = 2;

// One remembered edge structure. The full triangle list is its key, so a match is exact and not a
// matter of hashes.
struct KeptTopology {
    std::shared_ptr<const std::vector<MeshTriangle>> triangles;
    std::size_t vertexCount = 0;
    bool corners = false;
    // May still be under construction; callers that find it wait for the same result instead of
    // building their own.
    std::shared_future<std::shared_ptr<const EdgeTopology>> topology;
};

struct TopologyStore {
    // Guards the list only. Structures are built, and waited for, without holding it.
    std::mutex mutex;
    std::deque<KeptTopology> kept; // newest first
};

TopologyStore& topologyStore()
{
    // Created on first use, which the language makes safe when several threads arrive together.
    static TopologyStore store;
    return store;
}

std::shared_ptr<const EdgeTopology> edgeTopology(const std::vector<MeshTriangle>& tris, std::size_t V, bool corners,
                                                 const std::atomic<bool>* cancel)
{
    // Small lists are not worth keeping and very large ones would take too much memory, so both
    // are built anew for each call.
    if (tris.size() < kKeptTopologyTriangles || tris.size() > kLargestKeptTriangles)
        return buildEdgeTopology(tris, V, corners, cancel);
    TopologyStore& store = topologyStore();
    std::promise<std::shared_ptr<const EdgeTopology>> promise;
    std::shared_ptr<const std::vector<MeshTriangle>> key;
    {
        std::unique_lock lock(store.mutex);
        // The cheap comparisons come first, since comparing the lists can touch each triangle. An
        // entry with corner fans also serves a caller that does not need them, but not the other
        // way round.
        for (const KeptTopology& each : store.kept)
            if (each.vertexCount == V && (each.corners || !corners) && *each.triangles == tris) {
                // Copied because another caller may drop the entry once the lock is released. The
                // wait must happen unlocked, or it would hold up other lookups and the builder's
                // own clean-up after a failure.
                const auto topology = each.topology;
                lock.unlock();
                try {
                    return topology.get();
                } catch (...) {
                    // Another caller's build was cancelled: this one builds for itself.
                    return buildEdgeTopology(tris, V, corners, cancel);
                }
            }
        key = std::make_shared<const std::vector<MeshTriangle>>(tris);
        // The entry goes in before the build starts, so a second report on the same list finds it
        // and waits.
        store.kept.push_front({key, V, corners, promise.get_future().share()});
        // Drops the entry added longest ago; a lookup does not move an entry forward. Callers
        // already waiting on a dropped entry still hold its future.
        if (store.kept.size() > kKeptTopologies)
            store.kept.pop_back();
    }
    try {
        std::shared_ptr<const EdgeTopology> built = buildEdgeTopology(tris, V, corners, cancel);
        promise.set_value(built);
        return built;
    } catch (...) {
        // Wakes the waiting callers, who then build for themselves. The entry is removed so that
        // later callers do not meet the failure, and it is matched by pointer so that only this
        // call's own entry goes.
        promise.set_exception(std::current_exception());
        std::lock_guard lock(store.mutex);
        std::erase_if(store.kept, [&](const KeptTopology& each) { return each.triangles == key; });
        throw;
    }
}

} // namespace

// Positions come from the rig's pose if there is one, while the edge structure depends on indices
// alone and survives a change of pose. A region narrows the triangle, edge and bend figures, but
// surface area, components, volume and the global counts still cover the whole mesh. A knownBox is
// used as given, without a look at the vertices.
QJsonObject meshDiagnostics(const PolygonMesh& mesh, bool deep, const std::optional<MeshSphereRegion>& region,
                            const std::atomic<bool>* cancel, const Bounds* knownBox)
{
    std::vector<Vec3> posedStore;
    if (mesh.rig)
        posedStore = mesh.rig->posedVertices(mesh);
    const std::vector<Vec3>& P = mesh.rig ? posedStore : mesh.vertices;
    const std::vector<MeshTriangle>& tris = mesh.triangles;
    const std::size_t V = P.size();
    const std::size_t T = tris.size();

    Bounds box{};
    if (knownBox) {
        box = *knownBox;
    } else if (!P.empty()) {
        box = {P.front(), P.front()};
        for (const Vec3& p : P)
            box.include(p);
    }
    const Vec3 centre = (box.min + box.max) / 2.0;

    // Triangle pass, chunk by chunk.
    std::vector<Vec3> normals(T);
    // Bytes rather than vector<bool>, because chunks write neighbouring entries at the same time
    // and packed bits would share memory between threads.
    std::vector<std::uint8_t> flagged(T, 0);
    // Starts at 1, so that without a region every triangle counts as local.
    std::vector<std::uint8_t> local(T, 1);
    std::vector<TriangleTally> tallies(chunkCount(T));
    forChunks(T, tallies.size(), [&](std::size_t begin, std::size_t end, std::size_t chunk) {
        TriangleTally& tally = tallies[chunk];
        for (std::size_t t = begin; t < end; ++t) {
            if (t % kCancelStride == 0)
                checkCancel(cancel);
            const Vec3& p0 = P[tris[t][0]];
            const Vec3& p1 = P[tris[t][1]];
            const Vec3& p2 = P[tris[t][2]];
            const Vec3 n = cross(p1 - p0, p2 - p0);
            const double L = length(n);
            const bool isDegenerate = L <= kDegenerate;
            // A degenerate triangle keeps the default normal, which the bend pass recognises, and
            // its flag later marks its component as open.
            if (isDegenerate) {
                flagged[t] = 1;
                ++tally.degenerateGlobal;
            } else {
                normals[t] = n / L;
                tally.area += L / 2.0;
            }
            if (region) {
                local[t] = triangleTouchesSphere({p0, p1, p2}, *region, normals[t]) ? 1 : 0;
                if (local[t]) {
                    ++tally.regionCount;
                    if (!isDegenerate)
                        tally.regionArea += L / 2.0;
                    if (tally.regionIndices.size() < kRegionIndexCap)
                        tally.regionIndices.push_back(static_cast<qint64>(t));
                }
            }
            // The shape figures below are for the region only; area and the global degenerate
            // count were taken before this point.
            if (!local[t])
                continue;
            if (isDegenerate) {
                ++tally.degenerate;
                if (tally.degenerateExamples.size() < kExampleCap)
                    tally.degenerateExamples.push_back(static_cast<qint64>(t));
                continue;
            }
            const Vec3 e0 = p1 - p0;
            const Vec3 e1 = p2 - p1;
            const Vec3 e2 = p0 - p2;
            // Scaled so that an equilateral triangle scores 1: with side 1, L is 0.866. A right
            // triangle with legs 1 and 10 has a longest side squared of 101 and L = 10, which
            // gives about 8.7 and counts as high.
            const double aspect = kAspectScale * std::max({dot(e0, e0), dot(e1, e1), dot(e2, e2)}) / L;
            tally.maxAspect = std::max(tally.maxAspect, aspect);
            if (aspect >= kHighAspect) {
                ++tally.highAspect;
                if (tally.highAspectExamples.size() < kExampleCap)
                    tally.highAspectExamples.push_back(static_cast<qint64>(t));
            }
        }
    });
    double area = 0.0;
    std::int64_t regionCount = 0;
    double regionArea = 0.0;
    QJsonArray regionIndices;
    std::int64_t degenerate = 0;
    std::int64_t degenerateGlobal = 0;
    std::int64_t highAspect = 0;
    double maxAspect = 0.0;
    QJsonArray degenerateExamples;
    QJsonArray highAspectExamples;
    // Chunks arrive in triangle order, so the list holds the lowest indices. With 10 examples in
    // the first chunk and 24 in the second, all 10 and the first 14 are taken.
    auto appendCapped = [](QJsonArray& list, const std::vector<qint64>& more, qsizetype cap) {
        for (qint64 index : more)
            if (list.size() < cap)
                list.append(index);
    };
    // Adding in chunk order, not in order of completion, makes the rounding of the sums
    // repeatable.
    for (const TriangleTally& tally : tallies) {
        area += tally.area;
        regionCount += tally.regionCount;
        regionArea += tally.regionArea;
        degenerate += tally.degenerate;
        degenerateGlobal += tally.degenerateGlobal;
        highAspect += tally.highAspect;
        maxAspect = std::max(maxAspect, tally.maxAspect);
        appendCapped(regionIndices, tally.regionIndices, kRegionIndexCap);
        appendCapped(degenerateExamples, tally.degenerateExamples, kExampleCap);
        appendCapped(highAspectExamples, tally.highAspectExamples, kExampleCap);
    }
    std::vector<bool> inRegion;
    if (region)
        inRegion.assign(local.begin(), local.end());

    // Edge pass over the edges of the kept or built topology.
    const std::shared_ptr<const EdgeTopology> topology = edgeTopology(tris, V, deep, cancel);
    const EdgeTopology& g = *topology;
    const std::size_t edgeCount = g.edgeLower.size();
    const auto uniqueEdges = static_cast<std::int64_t>(edgeCount);
    const std::int64_t problemEdges = g.problemEdges;
    std::int64_t boundaryEdges = 0;
    std::int64_t nonmanifoldEdges = 0;
    std::int64_t windingEdges = 0;
    std::vector<Bend> bends;
    bends.reserve(region ? 0 : edgeCount);
    QJsonArray edgeExamples;
    // A region counts the edges of its triangles, in edge order: a short list
    // is sorted, a long one marked.
    std::vector<std::uint32_t> regionEdges;
    if (region) {
        // Each way yields ascending edge numbers without duplicates, so the report does not depend
        // on the choice. A region of 100 triangles has 300 sides and is sorted once the mesh has
        // 4,800 edges or more; below that a pass over all edges is used.
        if (3 * static_cast<std::size_t>(regionCount) <= edgeCount / 16) {
            regionEdges.reserve(3 * static_cast<std::size_t>(regionCount));
            for (std::size_t t = 0; t < T; ++t)
                if (local[t])
                    for (std::size_t j = 0; j < 3; ++j)
                        regionEdges.push_back(g.sideEdge[3 * t + j]);
            std::sort(regionEdges.begin(), regionEdges.end());
            regionEdges.erase(std::unique(regionEdges.begin(), regionEdges.end()), regionEdges.end());
        } else {
            std::vector<std::uint8_t> marked(edgeCount, 0);
            for (std::size_t t = 0; t < T; ++t)
                if (local[t])
                    for (std::size_t j = 0; j < 3; ++j)
                        marked[g.sideEdge[3 * t + j]] = 1;
            for (std::size_t e = 0; e < edgeCount; ++e)
                if (marked[e])
                    regionEdges.push_back(static_cast<std::uint32_t>(e));
        }
    }
    const std::size_t countedEdges = region ? regionEdges.size() : edgeCount;
    for (std::size_t k = 0; k < countedEdges; ++k) {
        if (k % kCancelStride == 0)
            checkCancel(cancel);
        const std::size_t e = region ? regionEdges[k] : k;
        const std::size_t i = g.edgeStart[e];
        const std::size_t j = g.edgeStart[e + 1];
        const EdgeKind kind = g.edgeKind[e];
        const std::uint32_t lower = g.edgeLower[e];
        // The sides of an edge share this vertex, so the first one will do.
        const std::uint32_t higher = g.sides[i].higher;
        boundaryEdges += kind == EdgeKind::Boundary ? 1 : 0;
        nonmanifoldEdges += kind == EdgeKind::Nonmanifold ? 1 : 0;
        windingEdges += kind == EdgeKind::Winding ? 1 : 0;
        if (kind != EdgeKind::Clean && edgeExamples.size() < kExampleCap) {
            QJsonArray incident;
            // The list is cut at 16 triangles, while incidence keeps the true number.
            for (std::size_t r = i; r < j && incident.size() < kIncidentCap; ++r)
                incident.append(static_cast<qint64>(g.sides[r].side / 3));
            edgeExamples.append(QJsonObject{
                {QStringLiteral("vertices"), QJsonArray{static_cast<qint64>(lower), static_cast<qint64>(higher)}},
                {QStringLiteral("incident_triangles"), incident},
                {QStringLiteral("incidence"), static_cast<qint64>(j - i)},
                {QStringLiteral("issue"), kind == EdgeKind::Boundary  ? QStringLiteral("boundary")
                                          : kind == EdgeKind::Winding ? QStringLiteral("winding")
                                                                      : QStringLiteral("nonmanifold")}});
        }
        if (kind == EdgeKind::Clean) {
            const Vec3& n1 = normals[g.sides[i].side / 3];
            const Vec3& n2 = normals[g.sides[i + 1].side / 3];
            // A degenerate neighbour has no direction to measure against, so the edge is left out
            // of the bend figures altogether.
            if (!(n1 == Vec3{}) && !(n2 == Vec3{})) {
                const Vec3 along = P[higher] - P[lower];
                bends.push_back({dot(n1, n2), std::sqrt(dot(along, along))});
            }
        }
    }

    // Bend angles in degrees: 0 for a flat continuation, 180 folded back.
    const auto dihedralEdges = static_cast<std::int64_t>(bends.size());
    std::vector<BendTally> bendTallies(chunkCount(bends.size()));
    forChunks(bends.size(), bendTallies.size(), [&](std::size_t begin, std::size_t end, std::size_t chunk) {
        BendTally& tally = bendTallies[chunk];
        for (std::size_t b = begin; b < end; ++b) {
            // Rounding can push the dot product of two unit normals just past 1, where acos would
            // return NaN. Perpendicular faces, as on a box, have cosine 0 and give 90 degrees.
            const double angle = std::acos(std::clamp(bends[b].cosine, -1.0, 1.0)) * kDegrees;
            tally.maxAngle = std::max(tally.maxAngle, angle);
            tally.weightedAngle += angle * bends[b].length;
            tally.totalLength += bends[b].length;
        }
    });
    double maxDihedral = 0.0;
    double weightedAngle = 0.0;
    double totalLength = 0.0;
    for (const BendTally& tally : bendTallies) {
        maxDihedral = std::max(maxDihedral, tally.maxAngle);
        weightedAngle += tally.weightedAngle;
        totalLength += tally.totalLength;
    }

    // Components with their signed volumes about the box centre.
    std::int64_t components = 0;
    std::int64_t intersectedComponents = 0;
    std::int64_t inward = 0;
    bool anyOpen = false;
    double enclosed = 0.0;
    {
        // These three arrays are indexed by a component's root triangle; other entries stay
        // unused.
        std::vector<double> volume(T, 0.0);
        std::vector<std::uint8_t> open(T, 0);
        std::vector<std::uint8_t> touches(T, 0);
        // Each component's sum runs in a register while its triangles follow
        // one another; the additions and their order stay those of the list.
        std::uint32_t running = 0;
        double sum = 0.0;
        for (std::size_t t = 0; t < T; ++t) {
            const std::uint32_t r = g.roots[t];
            if (t == 0 || r != running) {
                if (t != 0)
                    volume[running] = sum;
                running = r;
                // Takes up the stored partial sum instead of starting at zero, because a
                // component's triangles may come in several separate runs.
                sum = volume[r];
            }
            const Vec3 a = P[tris[t][0]] - centre;
            const Vec3 b = P[tris[t][1]] - centre;
            const Vec3 c = P[tris[t][2]] - centre;
            // Signed volume of the tetrahedron between the triangle and the centre. For a closed
            // shell the sum does not depend on the point chosen, and a nearby one limits rounding;
            // outward winding makes it positive.
            sum += dot(a, cross(b, c)) / 6.0;
            // One degenerate triangle or one edge that is not clean is enough to leave the
            // component without a volume.
            if (flagged[t] || g.badEdge[t])
                open[r] = 1;
            if (!region || local[t])
                touches[r] = 1;
        }
        // The loop stores a sum only when the root changes, so the last run is stored here.
        if (T != 0)
            volume[running] = sum;
        for (const std::uint32_t r : g.componentRoots) {
            ++components;
            intersectedComponents += touches[r] ? 1 : 0;
            if (open[r]) {
                anyOpen = true;
                continue;
            }
            if (volume[r] < 0.0)
                ++inward;
            // Inward shells are counted above and still added with their negative sign: an outer
            // shell of 10 and an inward one of 2 give 8.
            enclosed += volume[r];
        }
    }
    const std::int64_t boundaryLoops = g.boundaryLoops;
    const std::int64_t branchedBoundaries = g.branchedBoundaries;
    // A kept structure may hold fan results from an earlier deep report. They are ignored here, so
    // a plain report reads the same whatever is in the store.
    const std::int64_t fanConflicts = deep ? g.fanConflicts : 0;
    QJsonArray fanExamples;
    if (deep)
        for (const qint64 v : g.fanExamples)
            fanExamples.append(v);

    const std::int64_t chi = static_cast<std::int64_t>(V) - uniqueEdges + static_cast<std::int64_t>(T);
    // Solves chi = 2 * components - 2 * genus - loops for the genus. A tetrahedron has chi = 4 - 6
    // + 4 = 2 and gives 0; without one face chi is 1 with one loop, again 0. A closed torus has
    // chi 0 and gives 2, so genus 1.
    const std::int64_t twiceGenus = 2 * components - chi - boundaryLoops;
    // The formula holds for clean surfaces only, so any fault, or a negative or odd result, turns
    // the genus into null.
    const bool genusDefined = deep && problemEdges == 0 && fanConflicts == 0 && branchedBoundaries == 0
                              && degenerateGlobal == 0 && twiceGenus >= 0 && twiceGenus % 2 == 0;

    QJsonObject report;
    report.insert(QLatin1String("vertex_count"), static_cast<qint64>(V));
    report.insert(QLatin1String("triangle_count"), static_cast<qint64>(T));
    report.insert(QLatin1String("coordinate_space"), QStringLiteral("posed local millimetres"));
    report.insert(QLatin1String("bounds"), boundsJson(box));
    report.insert(QLatin1String("surface_area_mm2"), area);
    report.insert(QLatin1String("connected_components"), static_cast<qint64>(components));
    report.insert(QLatin1String("component_basis"), QStringLiteral("shared indexed edges"));
    report.insert(QLatin1String("boundary_edges"), static_cast<qint64>(boundaryEdges));
    report.insert(QLatin1String("boundary_loops_global"), static_cast<qint64>(boundaryLoops));
    report.insert(QLatin1String("branched_boundary_components_global"), static_cast<qint64>(branchedBoundaries));
    report.insert(QLatin1String("unique_edge_count"), static_cast<qint64>(uniqueEdges));
    report.insert(QLatin1String("euler_characteristic_global"), static_cast<qint64>(chi));
    report.insert(QLatin1String("genus_global"), genusDefined ? QJsonValue(static_cast<qint64>(twiceGenus / 2)) : QJsonValue());
    report.insert(QLatin1String("vertex_fan_conflicts_global"),
                  deep ? QJsonValue(static_cast<qint64>(fanConflicts)) : QJsonValue());
    report.insert(QLatin1String("vertex_fan_examples"), fanExamples);
    report.insert(QLatin1String("nonmanifold_edges"), static_cast<qint64>(nonmanifoldEdges));
    report.insert(QLatin1String("winding_conflict_edges"), static_cast<qint64>(windingEdges));
    report.insert(QLatin1String("inward_wound_closed_components"), static_cast<qint64>(inward));
    report.insert(QLatin1String("degenerate_triangles"), static_cast<qint64>(degenerate));
    report.insert(QLatin1String("high_aspect_triangles"), static_cast<qint64>(highAspect));
    report.insert(QLatin1String("max_triangle_aspect_ratio"), maxAspect);
    report.insert(QLatin1String("high_aspect_threshold"), static_cast<qint64>(kHighAspect));
    report.insert(QLatin1String("degenerate_examples"), degenerateExamples);
    report.insert(QLatin1String("high_aspect_examples"), highAspectExamples);
    report.insert(QLatin1String("edge_examples"), edgeExamples);
    report.insert(QLatin1String("dihedral_edges"), static_cast<qint64>(dihedralEdges));
    // Weighted by length so that many short edges do not outweigh a few long ones: 3 mm at 90
    // degrees and 1 mm at 10 degrees average 70. Without any length the mean is null.
    report.insert(QLatin1String("mean_dihedral_deg"), totalLength > 0.0 ? QJsonValue(weightedAngle / totalLength) : QJsonValue());
    report.insert(QLatin1String("max_dihedral_deg"), dihedralEdges > 0 ? QJsonValue(maxDihedral) : QJsonValue());
    // A single open component withholds both volumes, although the closed ones have been added up.
    report.insert(QLatin1String("signed_volume_mm3"), anyOpen ? QJsonValue() : QJsonValue(enclosed));
    report.insert(QLatin1String("volume_mm3"), anyOpen ? QJsonValue() : QJsonValue(std::abs(enclosed)));
    report.insert(QLatin1String("volume_method"),
                  QStringLiteral("Signed triangle integral of closed, consistently wound components. Nested or "
                                 "overlapping shells are not resolved."));
    report.insert(QLatin1String("volume_status"),
                  anyOpen ? QStringLiteral("open_or_inconsistent_topology") : QStringLiteral("closed_oriented_shells"));
    if (region) {
        report.insert(QLatin1String("region"),
                      QJsonObject{{QStringLiteral("center_mm"), toJsonArray(region->center)},
                                  {QStringLiteral("radius_mm"), region->radius},
                                  {QStringLiteral("triangle_count"), static_cast<qint64>(regionCount)},
                                  {QStringLiteral("triangle_indices"), regionIndices},
                                  {QStringLiteral("indices_truncated"), regionIndices.size() < regionCount},
                                  {QStringLiteral("intersected_triangle_area_mm2"), regionArea},
                                  {QStringLiteral("intersected_components"), static_cast<qint64>(intersectedComponents)},
                                  {QStringLiteral("index_base"), 0}});
    }

    // The three deep sections are present in a plain report too, with this status in place of
    // results.
    const QJsonObject notRequested{{QStringLiteral("status"), QStringLiteral("not_requested")}};
    if (!deep) {
        report.insert(QLatin1String("self_intersections"), notRequested);
        report.insert(QLatin1String("normal_thickness"), notRequested);
        report.insert(QLatin1String("coincident_vertices"), notRequested);
        return report;
    }

    // The boxes and the tree are built once and serve both the contact check and the thickness
    // rays. The contact check needs the boxes in triangle order, as they are here.
    const std::vector<Bounds> boxes = paddedTriangleBounds(P, tris);
    BoundsTree index;
    index.build(boxes);
    // An empty mask stands for the whole mesh.
    const std::vector<bool> mask = region ? inRegion : std::vector<bool>();
    const QJsonObject contacts = polygon_diagnostics::intersections(P, tris, mask, boxes, index, false, cancel);
    report.insert(QLatin1String("self_intersections"), contacts);
    const qint64 pairs = contacts.value(QLatin1String("pairs")).toInteger();

    QJsonObject thickness;
    // The rays go against the normals and expect to leave through an outward-facing wall, which
    // makes sense only inside a single closed, outward-wound shell.
    if (components != 1 || anyOpen || inward != 0 || fanConflicts != 0) {
        thickness = {{QStringLiteral("status"), QStringLiteral("requires_single_outward_closed_shell")}};
    } else if (contacts.value(QLatin1String("status")).toString() == QLatin1String("checked") && pairs < 1) {
        const auto eligible = static_cast<std::int32_t>(region ? regionCount : static_cast<std::int64_t>(T));
        // The box diagonal is the longest distance between two points in the box; the extra 1 mm
        // keeps a hit at that distance within reach.
        thickness = meshNormalThickness(P, tris, normals, mask, eligible, index, length(box.max - box.min) + 1.0);
    } else {
        thickness = {{QStringLiteral("status"), QStringLiteral("intersection_check_not_clear")}};
    }
    report.insert(QLatin1String("normal_thickness"), thickness);
    report.insert(QLatin1String("coincident_vertices"), coincidentVertexReport(P));
    // Crossing shells make the summed volume ambiguous, so volume_mm3 is withdrawn while
    // signed_volume_mm3 stays. If the volume is already null, the earlier status about open
    // topology is kept.
    if (pairs >= 1 && !report.value(QLatin1String("volume_mm3")).isNull()) {
        report.insert(QLatin1String("volume_mm3"), QJsonValue());
        report.insert(QLatin1String("volume_status"), QStringLiteral("self_intersections_detected"));
    }
    return report;
}

} // namespace ruvo
