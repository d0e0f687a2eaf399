/*
 * Refines a surface by Catmull-Clark steps, either on points or on bit masks that record which
 * points contribute. planStep first validates the faces, numbers the edges, derives crease weights
 * and builds the child faces without touching the caller's data. evaluateStep or the mask step
 * then computes the new values from that plan, and finishStep hands over the child creases. Both
 * rely on the same index layout of vertex, edge and face points, which the child faces already
 * refer to. The caller's faces must therefore stay in place until the new values are computed.
 */
#include "mesh/subd/subd_evaluation.h"

#include "mesh/core/mesh_identity.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace ruvo {
namespace {

[[noreturn]] void tooLarge()
{
    throw std::runtime_error("Use a lower SubD level for this mesh.");
}

[[noreturn]] void notManifold()
{
    throw std::runtime_error("SubD needs a manifold surface with continuous boundary loops.");
}

// A step reads either the caller's faces or a level of quads it computed.
std::size_t faceTotal(const std::vector<SubdFace>& faces) { return faces.size(); }
std::size_t faceTotal(const SubdQuads& quads) { return quads.corner.size(); }
int cornerCount(const std::vector<SubdFace>& faces, std::size_t f) { return faces[f].count; }
// A computed level consists of quads alone, so the count needs no storage. For the caller's faces
// the count also keeps a triangle's unused fourth corner from being read.
int cornerCount(const SubdQuads&, std::size_t) { return 4; }
const std::array<std::uint32_t, 4>& faceCorners(const std::vector<SubdFace>& faces, std::size_t f) { return faces[f].corner; }
const std::array<std::uint32_t, 4>& faceCorners(const SubdQuads& quads, std::size_t f) { return quads.corner[f]; }
const std::array<MeshUv, 4>& cornerUvs(const std::vector<SubdFace>& faces, std::size_t f) { return faces[f].uv; }
const std::array<MeshUv, 4>& cornerUvs(const SubdQuads& quads, std::size_t f) { return quads.uv[f]; }

// Calls visit(f, k, a, b) for every edge a -> b from corner k of face f,
// face by face.
template <class Faces, class Visit>
void forEachFaceEdge(const Faces& faces, Visit visit)
{
    for (std::size_t f = 0; f < faceTotal(faces); ++f) {
        const int count = cornerCount(faces, f);
        const std::array<std::uint32_t, 4>& corner = faceCorners(faces, f);
        for (int k = 0; k < count; ++k)
            visit(f, k, corner[static_cast<std::size_t>(k)], corner[static_cast<std::size_t>((k + 1) % count)]);
    }
}

// An edge from its first face's corner a to b; interior once a second face
// has it.
struct StepEdge {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    int first = -1;
    int second = -1;

    bool interior() const { return second >= 0; }
};

// Up to three sharpest edges at a vertex, sharpest first; a tie keeps the
// edge met first higher.
struct SharpestEdges {
    std::array<double, 3> value{};
    std::array<std::uint32_t, 3> other{};

    // Empty slots hold 0, so an offer has to be positive to enter. Offering 3, 10 and 3 gives {10,
    // 3, 3}: 10 pushes the first 3 down, and the second 3 takes the last slot. A positive value[1]
    // thus means at least two sharp edges, a positive value[2] at least three.
    void offer(double s, std::uint32_t end)
    {
        for (std::size_t i = 0; i < 3; ++i) {
            if (s > value[i]) {
                for (std::size_t j = 2; j > i; --j) {
                    value[j] = value[j - 1];
                    other[j] = other[j - 1];
                }
                value[i] = s;
                other[i] = end;
                return;
            }
        }
    }
};

// Everything of one step that does not depend on the point values: the
// edges, the per-vertex counts, the crease weights and the child data.
struct StepPlan {
    std::size_t vertexCount = 0;
    std::vector<StepEdge> edges;
    std::vector<double> sharpness; // raw entry per edge, creased plans only
    // Slot 4f + k holds the edge leaving corner k of face f; the fourth slot of a triangle stays
    // -1.
    std::vector<int> cornerEdge; // 4 per face
    std::vector<int> faceCount;
    std::vector<int> edgeCount;
    std::vector<int> boundaryCount;
    // Filled from the first two boundary edges met at a vertex, and meaningful where boundaryCount
    // is 2.
    std::vector<std::array<std::uint32_t, 2>> boundaryNeighbour;
    bool creased = false;
    std::vector<SharpestEdges> sharpest;
    // Share of the rule that keeps the vertex in place; it never exceeds creaseWeight.
    std::vector<double> cornerWeight; // c
    // Combined share of the corner and crease rules; the smooth rule gets the remaining 1 - k.
    std::vector<double> creaseWeight; // k
    // Creases of the next level, held here until finishStep so that the current ones stay intact
    // while the step is computed.
    SubdCreases child;
    // One child quad arises per face corner, so this is the sum of the corner counts: 6 quads give
    // 24.
    std::size_t childCount = 0;
};

// The child faces of a step: SubD faces keeping their source, or bare
// quads whose UVs are kept only when asked for.
struct ChildFaces {
    std::vector<SubdFace> faces;
};
struct ChildQuads {
    SubdQuads quads;
    bool uvs = false;
};

template <class Children>
struct Step : StepPlan {
    Children children;
};

// Works out a step's topology and weights from const inputs, so a refusal here leaves the caller's
// points, faces and creases as they were. The edge numbers it assigns also fix where the edge
// points go.
template <class Faces, class Children>
Step<Children> planStep(std::size_t vertexCount, const Faces& faces, const SubdCreases* creases, bool uvs = false)
{
    Step<Children> plan;
    plan.vertexCount = vertexCount;
    const std::size_t faceNumber = faceTotal(faces);
    std::size_t corners = 0;
    for (std::size_t f = 0; f < faceNumber; ++f) {
        const int count = cornerCount(faces, f);
        if (count != 3 && count != 4)
            notManifold();
        corners += static_cast<std::size_t>(count);
        if (corners > maxSubdStepSize)
            tooLarge();
        // The bucket arrays below are indexed by these corners, so the range check has to come
        // first.
        for (int k = 0; k < count; ++k)
            if (faceCorners(faces, f)[static_cast<std::size_t>(k)] >= vertexCount)
                notManifold();
    }
    plan.childCount = corners;

    // Edges are numbered by first appearance, face by face. Each sits in the
    // bucket of its lower end, which has room for every corner whose edge
    // starts or ends there: a short scan instead of a hash lookup.
    std::vector<std::uint32_t> bucketStart(vertexCount + 1, 0);
    // Counts go one slot up so that the running sum turns them into starting offsets: bucket
    // counts 2, 0, 3 become starts 0, 2, 2 and the end 5.
    forEachFaceEdge(faces, [&](std::size_t, int, std::uint32_t a, std::uint32_t b) { ++bucketStart[std::min(a, b) + 1]; });
    for (std::size_t i = 0; i < vertexCount; ++i)
        bucketStart[i + 1] += bucketStart[i];
    std::vector<std::uint32_t> bucketSize(vertexCount, 0);
    struct BucketEntry {
        std::uint32_t upper;
        int edge;
    };
    // Left uninitialized, because the scans stop at bucketSize and so read just the entries
    // already written.
    const auto bucketEdges = std::make_unique_for_overwrite<BucketEntry[]>(corners);

    plan.faceCount.assign(vertexCount, 0);
    plan.cornerEdge.assign(4 * faceNumber, -1);
    plan.edges.reserve(corners);
    // The first face to reach an edge sets its direction and number, and a later one fills in
    // second. For triangles (0,1,2) and (2,1,3), the first creates edges 0, 1 and 2; the second
    // finds edge 1 again through its side 2 -> 1, then creates edges 3 and 4.
    forEachFaceEdge(faces, [&](std::size_t f, int k, std::uint32_t a, std::uint32_t b) {
        ++plan.faceCount[a];
        const std::uint32_t lo = std::min(a, b);
        const std::uint32_t hi = std::max(a, b);
        BucketEntry* bucket = bucketEdges.get() + bucketStart[lo];
        BucketEntry* end = bucket + bucketSize[lo];
        while (bucket != end && bucket->upper != hi)
            ++bucket;
        int number = 0;
        if (bucket == end) {
            number = static_cast<int>(plan.edges.size());
            *end = {hi, number};
            ++bucketSize[lo];
            StepEdge edge;
            edge.a = a;
            edge.b = b;
            edge.first = static_cast<int>(f);
            plan.edges.push_back(edge);
        } else {
            number = bucket->edge;
            StepEdge& edge = plan.edges[static_cast<std::size_t>(number)];
            edge.second = static_cast<int>(f);
        }
        plan.cornerEdge[4 * f + static_cast<std::size_t>(k)] = number;
    });
    const std::size_t edgeCount = plan.edges.size();
    // This sum is the number of points the step creates: one per vertex, edge and face.
    if (vertexCount + edgeCount + faceNumber > maxSubdStepSize)
        tooLarge();

    // Null and empty creases take the same path. The crease arrays are left empty then, so later
    // code must test creased before indexing them.
    plan.creased = creases && !creases->empty();
    if (plan.creased) {
        plan.sharpness.assign(plan.edges.size(), 0.0);
        for (const auto& [key, s] : creases->edges) {
            const auto lo = static_cast<std::uint32_t>(key >> 32);
            const auto hi = static_cast<std::uint32_t>(key & 0xffffffffu);
            // Guards the bucket lookup. A crease whose two ends are not joined by an edge of these
            // faces is passed over without an error.
            if (lo >= vertexCount)
                continue;
            const BucketEntry* bucket = bucketEdges.get() + bucketStart[lo];
            for (const BucketEntry* end = bucket + bucketSize[lo]; bucket != end; ++bucket)
                if (bucket->upper == hi)
                    plan.sharpness[static_cast<std::size_t>(bucket->edge)] = s;
        }
    }
    plan.edgeCount.assign(vertexCount, 0);
    plan.boundaryCount.assign(vertexCount, 0);
    plan.boundaryNeighbour.assign(vertexCount, {0, 0});
    plan.sharpest.assign(plan.creased ? vertexCount : 0, SharpestEdges{});
    for (std::size_t e = 0; e < edgeCount; ++e) {
        StepEdge& edge = plan.edges[e];
        ++plan.edgeCount[edge.a];
        ++plan.edgeCount[edge.b];
        if (!edge.interior()) {
            for (const auto& [end, other] : {std::pair{edge.a, edge.b}, std::pair{edge.b, edge.a}}) {
                // The count goes on past two even though no further neighbour is stored, which
                // lets the check below detect a vertex with too many boundary edges.
                const int n = plan.boundaryCount[end]++;
                if (n < 2)
                    plan.boundaryNeighbour[end][static_cast<std::size_t>(n)] = other;
            }
        }
        if (!plan.creased)
            continue;
        const double s = plan.sharpness[e];
        // Sharpness drops by one per step and both halves of the edge inherit the rest. An edge at
        // 2.5 passes on 1.5, then 0.5, and after that its descendants are smooth.
        if (s > 1.0) {
            // Must match the slot where evaluateStep stores the edge point, V + e.
            const auto point = static_cast<std::uint32_t>(vertexCount + e);
            plan.child.edges[edgeKey(edge.a, point)] = s - 1.0;
            plan.child.edges[edgeKey(edge.b, point)] = s - 1.0;
        }
        // A boundary edge counts as fully sharp whatever its own entry says, so a boundary vertex
        // has at least two sharp edges and its crease weight is 1.
        const double rule = edge.interior() ? s : 10.0;
        if (rule > 0.0) {
            plan.sharpest[edge.a].offer(rule, edge.b);
            plan.sharpest[edge.b].offer(rule, edge.a);
        }
    }

    if (plan.creased) {
        plan.cornerWeight.assign(vertexCount, 0.0);
        plan.creaseWeight.assign(vertexCount, 0.0);
    }
    // The map is in ascending index order like the loop, so one iterator moving forward replaces a
    // lookup per vertex.
    auto sharpVertex = plan.creased ? creases->vertices.begin() : std::map<std::uint32_t, double>::const_iterator();
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const int boundary = plan.boundaryCount[i];
        if (boundary != 0 && boundary != 2)
            notManifold();
        // Around an interior vertex the faces close up, giving as many edges as faces. The minimum
        // of three also refuses a vertex that no face uses, and keeps evaluateStep from dividing
        // by zero.
        if (boundary == 0 && (plan.faceCount[i] < 3 || plan.faceCount[i] != plan.edgeCount[i]))
            notManifold();
        if (!plan.creased)
            continue;
        double v = 0.0;
        if (sharpVertex != creases->vertices.end() && sharpVertex->first == i)
            v = (sharpVertex++)->second;
        if (v > 1.0)
            plan.child.vertices[static_cast<std::uint32_t>(i)] = v - 1.0;
        // The third sharpest edge or the vertex's own sharpness sets the corner share, and the
        // second sharpest edge sets the crease share. Edges of 3, 0.6 and 0.25 without vertex
        // sharpness give c = 0.25 and k = 0.6, so smooth, crease and corner weigh 0.4, 0.35 and
        // 0.25. A single sharp edge gives 0 for both, and the vertex stays smooth.
        const double c = std::min(1.0, std::max(plan.sharpest[i].value[2], v));
        plan.cornerWeight[i] = c;
        plan.creaseWeight[i] = std::min(1.0, std::max(plan.sharpest[i].value[1], c));
    }

    const auto edgePoint = [&](int e) { return static_cast<std::uint32_t>(vertexCount + static_cast<std::size_t>(e)); };
    constexpr bool keepFaces = std::is_same_v<Children, ChildFaces>;
    if constexpr (keepFaces) {
        plan.children.faces.reserve(corners);
    } else {
        plan.children.uvs = uvs;
        plan.children.quads.corner.reserve(corners);
        if (uvs)
            plan.children.quads.uv.reserve(corners);
    }
    for (std::size_t f = 0; f < faceNumber; ++f) {
        const auto n = static_cast<std::size_t>(cornerCount(faces, f));
        const std::array<std::uint32_t, 4>& corner = faceCorners(faces, f);
        const bool withUvs = keepFaces || uvs;
        MeshUv centreUv{0.0, 0.0};
        const std::array<MeshUv, 4>* uv = withUvs ? &cornerUvs(faces, f) : nullptr;
        if (withUvs) {
            for (std::size_t k = 0; k < n; ++k) {
                // The centre's UV is the plain mean of the face's corners, as its position is. It
                // is taken per face, so faces that meet at a seam keep their own UVs.
                centreUv[0] += (*uv)[k][0] / static_cast<double>(n);
                centreUv[1] += (*uv)[k][1] / static_cast<double>(n);
            }
        }
        const auto mean = [](const MeshUv& p, const MeshUv& q) { return MeshUv{(p[0] + q[0]) / 2.0, (p[1] + q[1]) / 2.0}; };
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t next = (j + 1) % n;
            // Adding n before subtracting keeps the unsigned index from wrapping below zero at
            // corner 0.
            const std::size_t previous = (j + n - 1) % n;
            // Going from the old corner to the next edge point, the centre and the previous edge
            // point keeps the parent's winding. The UVs below must follow the same order.
            const std::array<std::uint32_t, 4> childCorner{corner[j], edgePoint(plan.cornerEdge[4 * f + j]),
                                                           static_cast<std::uint32_t>(vertexCount + edgeCount + f),
                                                           edgePoint(plan.cornerEdge[4 * f + previous])};
            if constexpr (keepFaces) {
                SubdFace quad;
                quad.count = 4;
                quad.source = faces[f].source;
                quad.corner = childCorner;
                quad.uv = {(*uv)[j], mean((*uv)[j], (*uv)[next]), centreUv, mean((*uv)[previous], (*uv)[j])};
                plan.children.faces.push_back(quad);
            } else {
                plan.children.quads.corner.push_back(childCorner);
                if (uvs)
                    plan.children.quads.uv.push_back(
                        {(*uv)[j], mean((*uv)[j], (*uv)[next]), centreUv, mean((*uv)[previous], (*uv)[j])});
            }
        }
    }
    return plan;
}

// Comes last in a step, as the old creases are needed until the plan is made. In an uncreased plan
// the pointer may be null, so it is not touched.
void finishStep(StepPlan& plan, SubdCreases* creases)
{
    if (plan.creased)
        *creases = std::move(plan.child);
}

// The sizes of the levels after the planned one follow from its counts
// alone (every child face is a quad, every edge splits in two and every
// face corner adds an inner edge), so a level over the limits is refused
// before any point is computed.
void checkLaterLevels(const StepPlan& plan, std::size_t faceCount, int laterSteps)
{
    // A cube with 8 vertices, 12 edges and 6 faces becomes 26 vertices, 48 edges and 24 faces; a
    // further step would make 98, 192 and 96.
    std::uint64_t vertices = plan.vertexCount + plan.edges.size() + faceCount;
    std::uint64_t edges = 2 * plan.edges.size() + plan.childCount;
    std::uint64_t faces = plan.childCount;
    for (int step = 0; step < laterSteps; ++step) {
        const std::uint64_t corners = 4 * faces;
        // The same two limits as in planStep, applied to counts alone.
        if (corners > maxSubdStepSize || vertices + edges + faces > maxSubdStepSize)
            tooLarge();
        const std::uint64_t nextVertices = vertices + edges + faces;
        edges = 2 * edges + corners;
        faces = corners;
        vertices = nextVertices;
    }
}

// Counts calls of evaluateStep on this thread; mask steps and refused plans don't add to it.
thread_local std::size_t stepsEvaluated = 0;

// The step's points from the plan and the faces it was planned for; the
// caller takes the child faces from the plan.
template <class Faces>
void evaluateStep(StepPlan& plan, std::vector<Vec3>& positions, const Faces& faces, SubdCreases* creases)
{
    ++stepsEvaluated;
    const std::size_t V = positions.size();
    const std::size_t E = plan.edges.size();
    const std::size_t F = faceTotal(faces);
    // Built apart from positions, because the old points are read until the last vertex is done.
    // Vertex points come first, then edge points from V, then face points from V + E.
    std::vector<Vec3> points(V + E + F);

    std::vector<Vec3> faceSum(V);
    // Face centres come first because the smooth edge rule reads them, and their sums per vertex
    // feed the vertex rule.
    for (std::size_t f = 0; f < F; ++f) {
        const int count = cornerCount(faces, f);
        const std::array<std::uint32_t, 4>& corner = faceCorners(faces, f);
        Vec3 centre;
        for (int k = 0; k < count; ++k)
            centre += positions[corner[static_cast<std::size_t>(k)]];
        centre = centre / static_cast<double>(count);
        points[V + E + f] = centre;
        for (int k = 0; k < count; ++k)
            faceSum[corner[static_cast<std::size_t>(k)]] += centre;
    }

    std::vector<Vec3> midpointSum(V);
    std::vector<Vec3> boundarySum(V);
    for (std::size_t e = 0; e < E; ++e) {
        const StepEdge& edge = plan.edges[e];
        const Vec3& a = positions[edge.a];
        const Vec3& b = positions[edge.b];
        const Vec3 m = (a + b) / 2.0;
        // A boundary edge keeps the plain midpoint, whatever its sharpness.
        Vec3 point = m;
        if (edge.interior()) {
            const Vec3 smooth = (a + b + points[V + E + static_cast<std::size_t>(edge.first)]
                                 + points[V + E + static_cast<std::size_t>(edge.second)]) / 4.0;
            point = smooth;
            if (plan.creased && plan.sharpness[e] > 0.0) {
                // Sharpness below 1 blends the two rules: 0.25 takes a quarter of the midpoint and
                // three quarters of the smooth point. From 1 upwards the midpoint is used alone.
                const double w = std::min(1.0, plan.sharpness[e]);
                point = w * m + (1.0 - w) * smooth;
            }
        }
        points[V + e] = point;
        midpointSum[edge.a] += m;
        midpointSum[edge.b] += m;
        if (!edge.interior()) {
            boundarySum[edge.a] += b;
            boundarySum[edge.b] += a;
        }
    }

    for (std::size_t i = 0; i < V; ++i) {
        const Vec3& p = positions[i];
        Vec3 smooth;
        if (plan.boundaryCount[i] == 2) {
            // The two boundary neighbours add an eighth each to the vertex's three quarters, so
            // interior points have no pull on the boundary curve.
            smooth = 0.75 * p + 0.125 * boundarySum[i];
        } else {
            const double n = plan.faceCount[i];
            // With n = 4 the vertex weighs 1/4, the mean of the edge midpoints 1/2 and the mean of
            // the face centres 1/4. With n = 3 the direct term for the vertex vanishes.
            smooth = ((n - 3.0) * p + (2.0 / n) * midpointSum[i] + (1.0 / n) * faceSum[i]) / n;
        }
        if (plan.creased && plan.creaseWeight[i] > 0.0) {
            const double k = plan.creaseWeight[i];
            const double c = plan.cornerWeight[i];
            // The three shares 1 - k, k - c and c add up to 1, so the blend does not drift with
            // the position of the origin.
            Vec3 blended = (1.0 - k) * smooth + c * p;
            // k exceeds c only when the second sharpest edge is above zero, so both entries of
            // other are real neighbours here and not the default 0.
            if (k - c > 0.0) {
                const SharpestEdges& sharp = plan.sharpest[i];
                const Vec3 crease = 0.75 * p + 0.125 * (positions[sharp.other[0]] + positions[sharp.other[1]]);
                blended += (k - c) * crease;
            }
            smooth = blended;
        }
        points[i] = smooth;
    }

    positions = std::move(points);
    finishStep(plan, creases);
}

} // namespace

// The faces are replaced last, since evaluateStep still reads the ones the plan was made for.
void catmullClarkStep(std::vector<Vec3>& positions, std::vector<SubdFace>& faces, SubdCreases* creases)
{
    Step<ChildFaces> plan = planStep<std::vector<SubdFace>, ChildFaces>(positions.size(), faces, creases);
    evaluateStep(plan, positions, faces, creases);
    faces = std::move(plan.children.faces);
}

SubdQuads catmullClarkLevels(std::vector<Vec3>& positions, const std::vector<SubdFace>& faces, SubdCreases* creases,
                             int levels, bool uvs)
{
    if (levels < 1)
        throw std::runtime_error("Choose a SubD level from 0 to 3.");
    Step<ChildQuads> plan = planStep<std::vector<SubdFace>, ChildQuads>(positions.size(), faces, creases, uvs);
    // The first level is covered by its own plan, so levels - 1 remain; for a single level this
    // checks nothing.
    checkLaterLevels(plan, faces.size(), levels - 1);
    evaluateStep(plan, positions, faces, creases);
    SubdQuads quads = std::move(plan.children.quads);
    for (int level = 1; level < levels; ++level) {
        // Plans from what the previous pass left behind: its points, its quads and the creases it
        // lowered by one.
        Step<ChildQuads> next = planStep<SubdQuads, ChildQuads>(positions.size(), quads, creases, uvs);
        evaluateStep(next, positions, quads, creases);
        quads = std::move(next.children.quads);
    }
    return quads;
}

std::size_t catmullClarkStepsEvaluated()
{
    return stepsEvaluated;
}

// Replaces weighted sums by bitwise OR, leaving out terms whose weight is zero. If the masks start
// as 1, 2 and 4 for a triangle's corners, its face point gets 7. The conditions must stay in step
// with evaluateStep, or the masks would no longer describe the points it computes.
void catmullClarkSupportStep(std::vector<std::uint64_t>& masks, std::vector<SubdFace>& faces, SubdCreases* creases)
{
    Step<ChildFaces> plan = planStep<std::vector<SubdFace>, ChildFaces>(masks.size(), faces, creases);
    const std::size_t V = masks.size();
    const std::size_t E = plan.edges.size();
    const std::size_t F = faces.size();
    std::vector<std::uint64_t> points(V + E + F, 0);

    std::vector<std::uint64_t> incidentFaces(V, 0);
    for (std::size_t f = 0; f < F; ++f) {
        const SubdFace& face = faces[f];
        std::uint64_t mask = 0;
        for (int k = 0; k < face.count; ++k)
            mask |= masks[face.corner[static_cast<std::size_t>(k)]];
        points[V + E + f] = mask;
        for (int k = 0; k < face.count; ++k)
            incidentFaces[face.corner[static_cast<std::size_t>(k)]] |= mask;
    }

    std::vector<std::uint64_t> incidentEdges(V, 0);
    for (std::size_t e = 0; e < E; ++e) {
        const StepEdge& edge = plan.edges[e];
        const std::uint64_t ends = masks[edge.a] | masks[edge.b];
        std::uint64_t mask = ends;
        const double w = plan.creased ? std::min(1.0, plan.sharpness[e]) : 0.0;
        // At weight 1 the smooth rule has no share, so the two face centres don't contribute.
        if (edge.interior() && w < 1.0)
            mask |= points[V + E + static_cast<std::size_t>(edge.first)] | points[V + E + static_cast<std::size_t>(edge.second)];
        points[V + e] = mask;
        // Collects the ends rather than the edge point's mask, because the vertex rule sums plain
        // midpoints.
        incidentEdges[edge.a] |= ends;
        incidentEdges[edge.b] |= ends;
    }

    for (std::size_t i = 0; i < V; ++i) {
        std::uint64_t rule = 0;
        if (plan.boundaryCount[i] == 2) {
            rule = masks[i] | masks[plan.boundaryNeighbour[i][0]] | masks[plan.boundaryNeighbour[i][1]];
        } else {
            rule = incidentEdges[i] | incidentFaces[i];
            // With three faces the direct weight n - 3 is zero; the vertex still enters through
            // the midpoints of its edges.
            if (plan.faceCount[i] != 3)
                rule |= masks[i];
        }
        if (plan.creased && plan.creaseWeight[i] > 0.0) {
            const double k = plan.creaseWeight[i];
            const double c = plan.cornerWeight[i];
            std::uint64_t mask = 0;
            // These three tests mirror the shares 1 - k, k - c and c. For a full corner, with c =
            // k = 1, the vertex's own mask is all that remains.
            if (k < 1.0)
                mask |= rule;
            if (c < k)
                mask |= masks[i] | masks[plan.sharpest[i].other[0]] | masks[plan.sharpest[i].other[1]];
            if (c > 0.0)
                mask |= masks[i];
            rule = mask;
        }
        points[i] = rule;
    }

    masks = std::move(points);
    finishStep(plan, creases);
    // Moved last, because the loops above read the parent faces and the plan's edges refer to them
    // by index.
    faces = std::move(plan.children.faces);
}

} // namespace ruvo
