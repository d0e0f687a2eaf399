#pragma once

#include "mesh/subd/subd_control_edit.h"

#include <QJsonObject>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ruvo {

// A point of the evaluated surface: a triangle and the blend of its corners.
struct SubdAttachment {
    std::uint64_t triangle = 0;
    std::array<double, 3> weights{1.0, 0.0, 0.0};
};

// A wanted displacement of an evaluated point along a unit direction, or,
// when `relative`, of that point minus the second one (a change of distance).
struct SubdFitSample {
    SubdAttachment attachment;
    Vec3 direction{0.0, 0.0, 1.0};
    double offset = 0.0; // mm
    double weight = 1.0; // > 0
    SubdAttachment relativeTo;
    bool relative = false;
};

struct SubdFitResult {
    std::vector<SubdControlMove> proposedMoves;
    double initialRms = 0.0;   // mm
    double predictedRms = 0.0; // mm
    double largestDisplacement = 0.0;
    double boundScale = 1.0;
    std::size_t responsiveSamples = 0;
};

// "triangle" and "barycentric" of an agent's sample; the weights are checked
// before the triangle.
SubdAttachment readBarycentric(const PolygonMesh& mesh, const QJsonObject& object);

// One row per sample, one column per control: the displacement of the sample
// along any one axis caused by a unit move of the control along that axis.
std::vector<double> subdFitInfluence(const SubdControlEdit& edit, const PolygonMesh& mesh,
                                     const std::vector<SubdFitSample>& samples,
                                     const std::vector<std::uint32_t>& controls,
                                     const std::function<bool()>& cancel = {});

// Damped, edge-smoothed least-squares moves of the controls (and of their
// X-mirror partners, x negated) that best give the samples their offsets,
// scaled down together so none exceeds maxMove. Changes nothing.
SubdFitResult fitSubdControls(const SubdControlEdit& edit, const PolygonMesh& mesh,
                              const std::vector<std::uint32_t>& controls, const std::vector<std::uint32_t>& partners,
                              const std::vector<SubdFitSample>& samples, double regularization, double smoothness,
                              double maxMove, const std::function<bool()>& cancel = {});

} // namespace ruvo
