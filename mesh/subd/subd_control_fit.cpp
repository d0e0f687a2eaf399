#include "mesh/subd/subd_control_fit.h"

#include "mesh/core/mesh_identity.h"
#include "model/records/argument_readers.h"
#include "model/records/reply_numbers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace ruvo {
namespace {

constexpr const char* cancelled = "The SubD fit was cancelled.";

double component(const Vec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

double& component(Vec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

Vec3 blend(const std::vector<Vec3>& values, const PolygonMesh& mesh, const SubdAttachment& at)
{
    const auto& t = mesh.triangles.at(static_cast<std::size_t>(at.triangle));
    Vec3 sum;
    for (int k = 0; k < 3; ++k)
        sum += at.weights[k] * values.at(t[k]);
    return sum;
}

// Dense lower triangle of the symmetric normal matrix.
class NormalMatrix {
public:
    explicit NormalMatrix(std::size_t n) : n_(n), cells_(n * n, 0.0) {}
    double& at(std::size_t row, std::size_t column) { return cells_[row * n_ + column]; }

    // M = L Lt in place, then L Lt x = r.
    std::vector<double> solve(std::vector<double> r, const std::function<bool()>& cancel)
    {
        for (std::size_t i = 0; i < n_; ++i) {
            if (cancel && cancel())
                throw std::runtime_error(cancelled);
            for (std::size_t j = 0; j <= i; ++j) {
                double sum = at(i, j);
                for (std::size_t k = 0; k < j; ++k)
                    sum -= at(i, k) * at(j, k);
                if (i == j) {
                    if (!(sum > 0.0))
                        throw std::runtime_error("The SubD fit has no unique solution.");
                    at(i, i) = std::sqrt(sum);
                } else {
                    at(i, j) = sum / at(j, j);
                }
            }
        }
        for (std::size_t i = 0; i < n_; ++i) {
            for (std::size_t k = 0; k < i; ++k)
                r[i] -= at(i, k) * r[k];
            r[i] /= at(i, i);
        }
        for (std::size_t i = n_; i-- > 0;) {
            for (std::size_t k = i + 1; k < n_; ++k)
                r[i] -= at(k, i) * r[k];
            r[i] /= at(i, i);
        }
        return r;
    }

private:
    std::size_t n_;
    std::vector<double> cells_;
};

struct Slot {
    std::size_t index = 0;
    bool mirrored = false;
};

// a * sum over the cage's face edges of |D(u) - D(v)|^2, in normal form.
void addSmoothness(NormalMatrix& m, const SubdControlEdit& edit, const std::vector<std::uint32_t>& controls,
                   const std::vector<std::uint32_t>& partners, double a)
{
    std::unordered_map<std::uint32_t, Slot> slotOf;
    for (std::size_t i = 0; i < controls.size(); ++i)
        slotOf.emplace(controls[i], Slot{i, false});
    for (std::size_t i = 0; i < partners.size(); ++i)
        slotOf.emplace(partners[i], Slot{i, true});

    std::unordered_set<std::uint64_t> visited;
    for (const SubdFace& face : edit.faces)
        for (int k = 0; k < face.count; ++k) {
            const std::uint32_t u = face.corner[k], v = face.corner[(k + 1) % face.count];
            if (!visited.insert(edgeKey(u, v)).second)
                continue;
            const auto su = slotOf.find(u), sv = slotOf.find(v);
            const bool hasU = su != slotOf.end(), hasV = sv != slotOf.end();
            if (!hasU && !hasV)
                continue;
            if (hasU != hasV) {
                const std::size_t i = (hasU ? su : sv)->second.index;
                for (std::size_t d = 0; d < 3; ++d)
                    m.at(3 * i + d, 3 * i + d) += a;
                continue;
            }
            const std::size_t i = su->second.index, j = sv->second.index;
            if (i == j) {
                // Control and its own partner: x - (-x) = 2x, the other axes cancel.
                m.at(3 * i, 3 * i) += 4.0 * a;
                continue;
            }
            const bool flipped = su->second.mirrored != sv->second.mirrored;
            for (std::size_t d = 0; d < 3; ++d) {
                m.at(3 * i + d, 3 * i + d) += a;
                m.at(3 * j + d, 3 * j + d) += a;
                m.at(3 * std::max(i, j) + d, 3 * std::min(i, j) + d) += (d == 0 && flipped) ? a : -a;
            }
        }
}

} // namespace

SubdAttachment readBarycentric(const PolygonMesh& mesh, const QJsonObject& object)
{
    const Vec3 w = jsonVec3(object.value(QLatin1String("barycentric")), -1e-9, 1.0 + 1e-9);
    if (!(std::abs(w.x + w.y + w.z - 1.0) < 1e-7))
        throw std::runtime_error("The three barycentric weights must sum to 1.");
    const auto last = static_cast<std::int32_t>(std::min<std::size_t>(mesh.triangles.size(), INT32_MAX)) - 1;
    SubdAttachment at;
    at.triangle = static_cast<std::uint64_t>(mcpWholeNumber(object, QStringLiteral("triangle"), 0, last));
    at.weights = {w.x, w.y, w.z};
    return at;
}

std::vector<double> subdFitInfluence(const SubdControlEdit& edit, const PolygonMesh& mesh,
                                     const std::vector<SubdFitSample>& samples,
                                     const std::vector<std::uint32_t>& controls, const std::function<bool()>& cancel)
{
    const std::size_t n = controls.size();
    std::vector<double> influence(samples.size() * n, 0.0);
    for (std::size_t group = 0; group < n; group += 3) {
        if (cancel && cancel())
            throw std::runtime_error(cancelled);
        // The steps act on each axis alike, so one evaluation serves three controls.
        std::vector<Vec3> field(edit.cage.vertices.size());
        const std::size_t width = std::min<std::size_t>(3, n - group);
        for (std::size_t c = 0; c < width; ++c)
            component(field.at(controls[group + c]), static_cast<int>(c)) = 1.0;
        const std::vector<Vec3> moved = edit.evaluate(std::move(field));
        for (std::size_t s = 0; s < samples.size(); ++s) {
            Vec3 e = blend(moved, mesh, samples[s].attachment);
            if (samples[s].relative)
                e -= blend(moved, mesh, samples[s].relativeTo);
            for (std::size_t c = 0; c < width; ++c)
                influence[s * n + group + c] = component(e, static_cast<int>(c));
        }
    }
    return influence;
}

SubdFitResult fitSubdControls(const SubdControlEdit& edit, const PolygonMesh& mesh,
                              const std::vector<std::uint32_t>& controls, const std::vector<std::uint32_t>& partners,
                              const std::vector<SubdFitSample>& samples, double regularization, double smoothness,
                              double maxMove, const std::function<bool()>& cancel)
{
    const std::size_t n = controls.size();
    if (!partners.empty() && partners.size() != controls.size())
        throw std::invalid_argument("fitSubdControls: one partner per control");
    const std::vector<double> w = subdFitInfluence(edit, mesh, samples, controls, cancel);
    const std::vector<double> wMirror =
        partners.empty() ? std::vector<double>(w.size(), 0.0) : subdFitInfluence(edit, mesh, samples, partners, cancel);
    const auto coefficient = [&](std::size_t s, std::size_t i, int d) {
        const double sigma = d == 0 ? -1.0 : 1.0;
        return (w[s * n + i] + sigma * wMirror[s * n + i]) * component(samples[s].direction, d);
    };

    const std::size_t count = 3 * n;
    NormalMatrix m(count);
    std::vector<double> r(count, 0.0);
    for (std::size_t k = 0; k < count; ++k)
        m.at(k, k) = regularization;
    if (smoothness > 0.0)
        addSmoothness(m, edit, controls, partners, smoothness);

    SubdFitResult result;
    double initialSum = 0.0, weightSum = 0.0;
    std::vector<std::pair<std::size_t, double>> row;
    for (std::size_t s = 0; s < samples.size(); ++s) {
        const SubdFitSample& sample = samples[s];
        row.clear();
        for (std::size_t i = 0; i < n; ++i)
            for (int d = 0; d < 3; ++d) {
                const double u = coefficient(s, i, d);
                if (std::abs(u) > 1e-12)
                    row.emplace_back(3 * i + static_cast<std::size_t>(d), u);
            }
        if (!row.empty())
            ++result.responsiveSamples;
        for (std::size_t a = 0; a < row.size(); ++a) {
            r[row[a].first] += row[a].second * sample.weight * sample.offset;
            for (std::size_t b = 0; b <= a; ++b)
                m.at(row[a].first, row[b].first) += row[a].second * sample.weight * row[b].second;
        }
        initialSum += sample.weight * sample.offset * sample.offset;
        weightSum += sample.weight;
    }
    if (result.responsiveSamples == 0)
        throw std::runtime_error("The selected controls do not affect any fitting sample.");

    const std::vector<double> x = m.solve(std::move(r), cancel);
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        largest = std::max(largest, length(Vec3{x[3 * i], x[3 * i + 1], x[3 * i + 2]}));
    result.boundScale = largest > maxMove ? maxMove / largest : 1.0;
    result.largestDisplacement = largest * result.boundScale;

    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 delta = result.boundScale * Vec3{x[3 * i], x[3 * i + 1], x[3 * i + 2]};
        if (!(length(delta) > 1e-10))
            continue;
        result.proposedMoves.push_back({controls[i], edit.cage.vertices.at(controls[i]) + delta});
        if (!partners.empty())
            result.proposedMoves.push_back(
                {partners[i], edit.cage.vertices.at(partners[i]) + Vec3{-delta.x, delta.y, delta.z}});
    }

    double predictedSum = 0.0;
    for (std::size_t s = 0; s < samples.size(); ++s) {
        double reached = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            for (int d = 0; d < 3; ++d)
                reached += coefficient(s, i, d) * x[3 * i + static_cast<std::size_t>(d)];
        const double rho = samples[s].offset - result.boundScale * reached;
        predictedSum += samples[s].weight * rho * rho;
    }
    result.initialRms = std::sqrt(initialSum / weightSum);
    result.predictedRms = std::sqrt(predictedSum / weightSum);
    return result;
}

} // namespace ruvo
