/*
 * Turns CAD profiles into the point loops of a loft, optionally putting them in order first.
 * Sorting works on a list of indices, so the shapes stay where they are and are sampled last, in
 * the final sequence.
 */
#include "mesh/operations/profile_loft_arguments.h"

#include "geometry/exact/entity_shape.h"
#include "mesh/editing/cad_profile_sampling.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace ruvo {

namespace {

Vec3 centreOf(const TopoDS_Shape& shape)
{
    const Bounds box = shapeBounds(shape);
    return (box.min + box.max) / 2.0;
}

} // namespace

std::vector<std::vector<Vec3>> readProfileLoftArguments(const std::vector<TopoDS_Shape>& profiles, int pointCount,
                                                        bool order)
{
    if (profiles.size() < 2 || profiles.size() > 24 || pointCount < 3 || pointCount > 128)
        throw std::runtime_error("Use 2–24 CAD profiles and 3–128 points per profile.");
    std::vector<std::size_t> sequence(profiles.size());
    std::iota(sequence.begin(), sequence.end(), std::size_t(0));
    if (order && profiles.size() >= 3) {
        std::vector<Vec3> centres;
        for (const TopoDS_Shape& profile : profiles) {
            if (profile.IsNull())
                throw std::runtime_error("The selected profile has no CAD geometry.");
            centres.push_back(centreOf(profile));
        }
        std::size_t from = 0;
        std::size_t to = 1;
        // Below any squared distance, so the first pair is taken even if all centres coincide. The
        // axis is then zero, all comparisons are equal and the stable sort keeps the given order.
        double farthest = -1.0;
        for (std::size_t a = 0; a < centres.size(); ++a)
            for (std::size_t b = a + 1; b < centres.size(); ++b) {
                const Vec3 d = centres[b] - centres[a];
                if (dot(d, d) > farthest) {
                    farthest = dot(d, d);
                    from = a;
                    to = b;
                }
            }
        const Vec3 axis = centres[to] - centres[from];
        // Sorts by projection on the axis, starting from the extreme profile that was given first.
        // Centres at z = 0, 50 and 20 project to 0, 2500 and 1000, giving the order 0, 2, 1.
        std::stable_sort(sequence.begin(), sequence.end(), [&](std::size_t a, std::size_t b) {
            return dot(centres[a] - centres[from], axis) < dot(centres[b] - centres[from], axis);
        });
    }
    std::vector<std::vector<Vec3>> sections;
    for (std::size_t index : sequence)
        sections.push_back(sampleCadProfile(profiles[index], pointCount));
    return sections;
}

} // namespace ruvo
