/*
 * Finds where a ray meets a display object, through its polygon mesh picker if it has one and
 * otherwise through its exact faces. For exact faces, a walk down the box tree collects the faces
 * whose boxes the ray enters, and a per-face intersector then makes the exact test. Intersectors
 * stay in the topology for reuse, so even a query writes to it. One query gathers the hits; the
 * other stops at the first.
 */
#include "viewport/display/display_ray.h"

#include "viewport/display/display_object.h"
#include "viewport/display/performance_count.h"

#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

constexpr double farDistance = 1e12;

} // namespace

// The distance paired with a face is where the ray enters its box, not where it meets the surface,
// so a later candidate can still hold the nearer hit.
std::vector<FaceCandidate> DisplayTopology::faceCandidates(const gp_Lin& ray, double maximum) const
{
    std::vector<FaceCandidate> candidates;
    if (faceTree.empty() || maximum < 0.0)
        return candidates;
    const double o[3] = {ray.Location().X(), ray.Location().Y(), ray.Location().Z()};
    const double d[3] = {ray.Direction().X(), ray.Direction().Y(), ray.Direction().Z()};
    std::vector<std::int32_t> stack{0};
    while (!stack.empty()) {
        const FaceTreeNode& node = faceTree[static_cast<std::size_t>(stack.back())];
        stack.pop_back();
        if (node.box.IsVoid())
            continue;
        double lo[3], hi[3];
        node.box.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
        // Starting at 0 drops boxes behind the origin. Each axis then narrows the interval: for x
        // from 2 to 5, a ray from x = 0 along +X gets entry 2 and exit 5, while one from x = 3
        // keeps entry 0 with exit 2.
        double entry = 0.0;
        double exit = maximum;
        bool rejected = false;
        for (int axis = 0; axis < 3 && !rejected; ++axis) {
            // A ray parallel to these two planes only has to start between them. Dividing could
            // give 0 / 0, and the NaN would spoil the comparisons below.
            if (std::fabs(d[axis]) < 1e-15) {
                rejected = o[axis] < lo[axis] || o[axis] > hi[axis];
                continue;
            }
            const double t1 = (lo[axis] - o[axis]) / d[axis];
            const double t2 = (hi[axis] - o[axis]) / d[axis];
            entry = std::max(entry, std::min(t1, t2));
            exit = std::min(exit, std::max(t1, t2));
            rejected = entry > exit;
        }
        if (rejected)
            continue;
        if (node.face > 0) {
            candidates.emplace_back(entry, node.face);
            continue;
        }
        if (node.left >= 0)
            stack.push_back(node.left);
        if (node.right >= 0)
            stack.push_back(node.right);
    }
    std::sort(candidates.begin(), candidates.end());
    return candidates;
}

// The result lives in the face's slot, so the next call for the same face overwrites it; read the
// hits before asking again.
IntCurvesFace_Intersector& DisplayTopology::faceIntersector(std::int32_t face, const gp_Lin& ray, double maximum)
{
    if (face < 1 || face > faces.Extent() || static_cast<std::size_t>(face) > faceIntersectors.size())
        throw std::out_of_range("face number outside the display topology");
    std::unique_ptr<IntCurvesFace_Intersector>& slot = faceIntersectors[static_cast<std::size_t>(face - 1)];
    if (!slot)
        slot = std::make_unique<IntCurvesFace_Intersector>(TopoDS::Face(faces(face)), 1e-7, true, true);
    addPerformanceCount("exact_pick_faces");
    slot->Perform(ray, 0.0, maximum);
    return *slot;
}

std::vector<DisplayRayHit> displayRayHits(DisplayTopology& topology, const gp_Lin& ray)
{
    std::vector<DisplayRayHit> hits;
    if (topology.meshPicker) {
        PolygonMeshPicker::rayHits(*topology.meshPicker, ray, farDistance, &hits);
        return hits;
    }
    for (const FaceCandidate& candidate : topology.faceCandidates(ray, farDistance)) {
        const IntCurvesFace_Intersector& hit = topology.faceIntersector(candidate.second, ray, farDistance);
        if (!hit.IsDone())
            continue;
        // Points are numbered from 1, and a curved face can be crossed more than once.
        for (int i = 1; i <= hit.NbPnt(); ++i) {
            const gp_Pnt& p = hit.Pnt(i);
            hits.push_back({candidate.second, {p.X(), p.Y(), p.Z()}, hit.WParameter(i)});
        }
    }
    return hits;
}

bool displayRayHitWithin(DisplayTopology& topology, const gp_Lin& ray, double maximum)
{
    // The negated test turns away NaN as well as zero and negative limits.
    if (!(maximum > 0.0))
        return false;
    if (topology.meshPicker)
        return PolygonMeshPicker::rayHits(*topology.meshPicker, ray, maximum, nullptr);
    for (const FaceCandidate& candidate : topology.faceCandidates(ray, maximum)) {
        const IntCurvesFace_Intersector& hit = topology.faceIntersector(candidate.second, ray, maximum);
        if (hit.IsDone() && hit.NbPnt() > 0)
            return true;
    }
    return false;
}

} // namespace ruvo
