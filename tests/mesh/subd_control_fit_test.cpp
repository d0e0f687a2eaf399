// Fitting SubD controls to sample offsets: the closed form of one control
// and one sample checked by applying the move, the optimum of the full
// objective (damping, edge smoothness with mirror partners, relative
// samples) checked by its gradient, the bound, and the refusals.

#include "mesh/core/mesh_identity.h"
#include "mesh/subd/subd_control_fit.h"
#include "tests/mesh/subd_test_support.h"
#include "tests/support/error_text.h"
#include "tests/viewport/viewport_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

using namespace ruvo;

namespace {

// An entity at SubD level 2 with its control edit already open. The members depend on their order:
// edit is opened from entity, and mesh is a reference into edit, so entity has to be declared
// first and mesh last. A copied Fixture would keep reading the mesh of the one it was copied from.
struct Fixture {
    explicit Fixture(const PolygonMesh& cage = subd_test::cube(10.0))
        : entity(subd_test::withSubd(subd_test::meshEntity(cage), 2)), edit(beginSubdControlEdit(entity))
    {
    }

    Entity entity;
    SubdControlEdit edit;
    const PolygonMesh& mesh = edit.evaluated;

    // The evaluated vertex that maximises dot(position, towards), as an attachment.
    SubdAttachment vertexToward(const Vec3& towards) const
    {
        // The strict comparison keeps the lowest index when several vertices reach equally far.
        std::uint32_t best = 0;
        for (std::uint32_t v = 0; v < mesh.vertices.size(); ++v)
            if (dot(mesh.vertices[v], towards) > dot(mesh.vertices[best], towards))
                best = v;
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
            for (int k = 0; k < 3; ++k)
                if (mesh.triangles[t][k] == best) {
                    // Full weight on one corner makes the attachment the vertex itself. Any
                    // triangle that uses the vertex would do, so the search stops at the first.
                    SubdAttachment at{t, {0.0, 0.0, 0.0}};
                    at.weights[k] = 1.0;
                    return at;
                }
        return {};
    }

    // The positions are indexed through the evaluated triangles, so they must come from
    // evaluate(); a list of cage positions has other indices and is shorter.
    Vec3 pointOf(const std::vector<Vec3>& positions, const SubdAttachment& at) const
    {
        Vec3 p;
        for (int k = 0; k < 3; ++k)
            p += at.weights[k] * positions[mesh.triangles[at.triangle][k]];
        return p;
    }
};

// The vector must not be zero, because its length is the divisor.
Vec3 unit(const Vec3& v)
{
    return v / length(v);
}

TEST(SubdControlFit, OneControlMovesAlongTheDirectionAndTheAppliedMoveReachesThePrediction)
{
    const Fixture f;
    const std::uint32_t control = 7; // (10, 10, 10)
    SubdFitSample sample;
    sample.attachment = f.vertexToward({1, 1, 1});
    sample.direction = unit({1, 1, 1});
    sample.offset = 2.0;
    const double lambda = 0.04;
    // No partners and no smoothness, so damping and the one sample are the whole problem and it
    // can be solved by hand. The bound of 1e6 is far too large to shorten the move.
    const SubdFitResult fit = fitSubdControls(f.edit, f.mesh, {control}, {}, {sample}, lambda, 0.0, 1e6);

    // Independent influence: the exact surface moved by a unit x move of the control.
    std::vector<Vec3> moved = f.edit.cage.vertices;
    moved[control].x += 1.0;
    // Evaluation is linear in the controls and treats the axes alike, so the x travel per unit of
    // x move is the control's weight W at the sample, valid for y and z too.
    const double influence = (f.pointOf(f.edit.evaluate(moved), sample.attachment) -
                              f.pointOf(f.edit.evaluate(f.edit.cage.vertices), sample.attachment)).x;
    // Guards the rest of the test: with almost no influence the expected move would be close to
    // zero and the comparisons would prove little.
    ASSERT_GT(influence, 0.05);
    // (lambda I + u u^T) x = u g with u = W n: x = u g / (lambda + |u|^2).
    const double reach = influence * influence / (lambda + influence * influence);
    ASSERT_EQ(fit.proposedMoves.size(), 1u);
    EXPECT_EQ(fit.proposedMoves[0].index, control);
    const Vec3 delta = fit.proposedMoves[0].position - f.edit.cage.vertices[control];
    const Vec3 expected = sample.direction * (2.0 * influence / (lambda + influence * influence));
    EXPECT_LT(length(delta - expected), 1e-9);
    EXPECT_EQ(fit.responsiveSamples, 1u);
    EXPECT_DOUBLE_EQ(fit.boundScale, 1.0);
    EXPECT_NEAR(fit.largestDisplacement, length(expected), 1e-9);
    // With a single sample the weighted RMS is the size of its offset.
    EXPECT_DOUBLE_EQ(fit.initialRms, 2.0);
    EXPECT_NEAR(fit.predictedRms, 2.0 * (1.0 - reach), 1e-9);
    EXPECT_LT(fit.predictedRms, fit.initialRms);

    // Applying the proposal moves the point short of 2 mm by exactly the predicted residual.
    moved = f.edit.cage.vertices;
    // The prediction is tested against a real evaluation of the moved cage, so an error in the
    // fit's own linear model cannot hide.
    moved[control] = fit.proposedMoves[0].position;
    const double achieved = dot(f.pointOf(f.edit.evaluate(moved), sample.attachment) -
                                    f.pointOf(f.edit.evaluate(f.edit.cage.vertices), sample.attachment),
                                sample.direction);
    EXPECT_LT(achieved, 2.0);
    EXPECT_NEAR(2.0 - achieved, fit.predictedRms, 1e-9);

    // A smaller bound shortens the same move.
    const SubdFitResult bounded = fitSubdControls(f.edit, f.mesh, {control}, {}, {sample}, lambda, 0.0, 0.5);
    // The whole move is scaled to the bound, which keeps its direction. The residual then shrinks
    // by the same fraction of the unbounded gain.
    EXPECT_NEAR(bounded.boundScale, 0.5 / length(expected), 1e-12);
    EXPECT_NEAR(bounded.largestDisplacement, 0.5, 1e-12);
    ASSERT_EQ(bounded.proposedMoves.size(), 1u);
    EXPECT_LT(length(bounded.proposedMoves[0].position - f.edit.cage.vertices[control] - bounded.boundScale * delta),
              1e-12);
    EXPECT_NEAR(bounded.predictedRms, 2.0 - bounded.boundScale * 2.0 * reach, 1e-9);
}

TEST(SubdControlFit, TheFitMinimisesDampingSmoothnessAndSampleErrorWithMirroredPartners)
{
    const Fixture f;
    // Control 7 and partner 6 share a cage edge, as do 2 and 3; 7-3 and 2-6
    // join a control to another control's partner; 5 and 4 sit one edge away.
    const std::vector<std::uint32_t> controls{7, 2, 5}, partners{6, 3, 4};
    // Between them the samples cover a negative offset, a weight other than 1, a relative sample
    // and an attachment away from the corners.
    std::vector<SubdFitSample> samples(4);
    samples[0].attachment = f.vertexToward({1, 1, 1});
    samples[0].direction = unit({1, 1, 1});
    samples[0].offset = 1.5;
    samples[1].attachment = f.vertexToward({-1, 1, -1});
    samples[1].direction = unit({0, 1, 0});
    samples[1].offset = -0.7;
    samples[1].weight = 2.0;
    samples[2].attachment = f.vertexToward({1, -1, 1});
    samples[2].relativeTo = f.vertexToward({-1, -1, 1});
    samples[2].relative = true;
    samples[2].direction = unit({1, 0, 0.2});
    samples[2].offset = 0.9;
    samples[3].attachment = f.vertexToward({0.2, 1, 1});
    samples[3].direction = unit({0, 0.3, 1});
    samples[3].offset = 0.4;
    const double lambda = 0.04, a = 0.3;
    const SubdFitResult fit = fitSubdControls(f.edit, f.mesh, controls, partners, samples, lambda, a, 1e6);
    EXPECT_EQ(fit.responsiveSamples, 4u);
    EXPECT_DOUBLE_EQ(fit.boundScale, 1.0);

    // The variables back from the proposal; every partner mirrors its control.
    std::vector<double> x(9, 0.0);
    ASSERT_EQ(fit.proposedMoves.size(), 6u);
    // The moves come interleaved, a control followed by its partner, hence the step of two.
    for (std::size_t m = 0; m < 6; m += 2) {
        const std::size_t i = m / 2;
        EXPECT_EQ(fit.proposedMoves[m].index, controls[i]);
        EXPECT_EQ(fit.proposedMoves[m + 1].index, partners[i]);
        const Vec3 d = fit.proposedMoves[m].position - f.edit.cage.vertices[controls[i]];
        const Vec3 p = fit.proposedMoves[m + 1].position - f.edit.cage.vertices[partners[i]];
        // The mirror plane is x = 0, so a partner repeats the move with the x component reversed.
        EXPECT_LT(length(p - Vec3{-d.x, d.y, d.z}), 1e-12);
        x[3 * i] = d.x, x[3 * i + 1] = d.y, x[3 * i + 2] = d.z;
    }

    // The objective written out from the surface itself: exact evaluations of
    // the moved cage, and the cage's face edges (no diagonals).
    const std::vector<Vec3> rest = f.edit.evaluate(f.edit.cage.vertices);
    // Takes the nine variables and returns the sum that the fit should minimise, without using the
    // fit's matrices. A mistake shared by both sides is therefore unlikely to pass.
    const auto objective = [&](const std::vector<double>& v) {
        std::vector<Vec3> moves(f.edit.cage.vertices.size());
        for (std::size_t i = 0; i < 3; ++i) {
            moves[controls[i]] = {v[3 * i], v[3 * i + 1], v[3 * i + 2]};
            moves[partners[i]] = {-v[3 * i], v[3 * i + 1], v[3 * i + 2]};
        }
        double sum = 0.0;
        // Damping counts the nine variables once; the mirrored moves of the partners are not
        // damped a second time.
        for (double value : v)
            sum += lambda * value * value;
        // Two faces share an edge of the closed cube, so the loop meets each of the 12 edges
        // twice. The set lets an edge count once, which relies on edgeKey giving the same key for
        // both directions. Edges to a fixed control count too, with a zero move at that end.
        std::unordered_set<std::uint64_t> seen;
        for (const SubdFace& face : f.edit.faces)
            for (int k = 0; k < face.count; ++k) {
                const std::uint32_t p = face.corner[k], q = face.corner[(k + 1) % face.count];
                if (seen.insert(edgeKey(p, q)).second)
                    sum += a * dot(moves[p] - moves[q], moves[p] - moves[q]);
            }
        std::vector<Vec3> cage = f.edit.cage.vertices;
        for (std::size_t i = 0; i < cage.size(); ++i)
            cage[i] += moves[i];
        const std::vector<Vec3> surface = f.edit.evaluate(cage);
        for (const SubdFitSample& s : samples) {
            // The travel since rest along the direction, not the position, is what the offset is
            // compared with.
            double along = dot(f.pointOf(surface, s.attachment) - f.pointOf(rest, s.attachment), s.direction);
            // A relative sample asks how far its point moves away from a second point, so the
            // second point's travel is taken off.
            if (s.relative)
                along -= dot(f.pointOf(surface, s.relativeTo) - f.pointOf(rest, s.relativeTo), s.direction);
            sum += s.weight * (s.offset - along) * (s.offset - along);
        }
        return sum;
    };
    // A quadratic: central differences give its gradient exactly (up to rounding).
    const double eps = 1e-3;
    const std::vector<double> zero(9, 0.0);
    // The largest slope at rest sets the scale for the tolerance below. The assertion on it
    // ensures that the start is not already the optimum, where any tolerance would be meaningless.
    double gradientAtZero = 0.0;
    for (std::size_t k = 0; k < 9; ++k) {
        std::vector<double> up = zero, down = zero;
        up[k] += eps, down[k] -= eps;
        gradientAtZero = std::max(gradientAtZero, std::abs(objective(up) - objective(down)) / (2 * eps));
    }
    ASSERT_GT(gradientAtZero, 0.1);
    // Positive damping makes the objective strictly convex, so a vanishing gradient identifies its
    // one minimum. All nine components have to vanish.
    for (std::size_t k = 0; k < 9; ++k) {
        std::vector<double> up = x, down = x;
        up[k] += eps, down[k] -= eps;
        EXPECT_LT(std::abs(objective(up) - objective(down)) / (2 * eps), 1e-7 * gradientAtZero) << k;
    }

    // The RMS values follow the residuals of the samples.
    double initial = 0.0, weights = 0.0;
    for (const SubdFitSample& s : samples)
        initial += s.weight * s.offset * s.offset, weights += s.weight;
    // The squared offsets weigh in at 2.25 + 2 * 0.49 + 0.81 + 0.16 = 4.2 over a total weight of
    // 5, an RMS of about 0.917.
    EXPECT_NEAR(fit.initialRms, std::sqrt(initial / weights), 1e-12);
    EXPECT_LT(fit.predictedRms, fit.initialRms);
    // Damping and smoothness hold the controls back, so some error has to remain.
    EXPECT_GT(fit.predictedRms, 0.0);
}

TEST(SubdControlFit, SamplesTheControlsDoNotReachCountOnlyInTheErrors)
{
    const Fixture f(vt::squareGrid(10, 10.0)); // vertex (i, j) = 11 j + i
    // The far corner of the plate lies outside the corner control's support.
    SubdFitSample far;
    far.attachment = f.vertexToward({1, 1, 0});
    far.offset = 1.0;
    // Both ends use the same attachment, so their difference stays zero whatever the control does
    // and the offset of 3 can never be met.
    SubdFitSample alike; // both ends move together
    alike.attachment = f.vertexToward({-1, -1, 0});
    alike.relativeTo = alike.attachment;
    alike.relative = true;
    alike.offset = 3.0;
    SubdFitSample near;
    near.attachment = f.vertexToward({-1, -1, 0.01});
    near.offset = 1.0;
    const std::string none = "The selected controls do not affect any fitting sample.";
    // Without a responsive sample the damping and smoothness terms would simply keep everything at
    // rest, so the fit refuses instead of returning a zero move.
    EXPECT_EQ(varno_test::errorOf([&] { fitSubdControls(f.edit, f.mesh, {0}, {}, {far, alike}, 0.04, 0.08, 1e6); }),
              none);

    const SubdFitResult fit = fitSubdControls(f.edit, f.mesh, {0}, {}, {far, alike, near}, 0.04, 0.0, 1e6);
    EXPECT_EQ(fit.responsiveSamples, 1u);
    EXPECT_NEAR(fit.initialRms, std::sqrt((1.0 + 9.0 + 1.0) / 3.0), 1e-12);
    // The prediction still includes the two unreachable samples: it starts at sqrt(11 / 3), about
    // 1.915, and cannot fall to sqrt(10 / 3), about 1.826, because damping leaves part of the
    // third offset too.
    EXPECT_GT(fit.predictedRms, std::sqrt((1.0 + 9.0) / 3.0)); // the unreachable offsets stay
}

TEST(SubdControlFit, ReadsAttachmentsAndStopsWhenCancelled)
{
    const Fixture f;
    // Converted to double because a JSON number has no constructor for size_t. As an index it is
    // the first one past the last triangle.
    const auto count = static_cast<double>(f.mesh.triangles.size());
    const std::string sum = "The three barycentric weights must sum to 1.";
    const std::string whole = "Use a whole number for topology indices, degrees of curves and regions.";
    const struct {
        QJsonObject object;
        std::string error;
    } cases[] = {
        {{{"triangle", 4}, {"barycentric", QJsonArray{0.2, 0.3, 0.5}}}, ""},
        {{{"barycentric", QJsonArray{0.3, 0.3, 0.3}}}, sum}, // weights before the triangle
        {{{"triangle", 2.5}, {"barycentric", QJsonArray{1, 0, 0}}}, whole},
        {{{"triangle", count}, {"barycentric", QJsonArray{1, 0, 0}}}, "An AI setting is out of range."},
        {{{"triangle", 0}, {"barycentric", QJsonArray{1.1, -0.1, 0}}}, "position out of range"},
        {{{"triangle", 0}, {"barycentric", QJsonArray{1, 0}}}, "incomplete coordinate"},
    };
    for (const auto& c : cases) {
        // The expectations inside the lambda run just for the case that reads without an error,
        // which is why they can hold that case's values.
        const std::string error = varno_test::errorOf([&] {
            const SubdAttachment at = readBarycentric(f.mesh, c.object);
            EXPECT_EQ(at.triangle, 4u);
            EXPECT_EQ(at.weights, (std::array<double, 3>{0.2, 0.3, 0.5}));
        });
        if (c.error.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }

    SubdFitSample sample;
    sample.attachment = f.vertexToward({1, 1, 1});
    sample.offset = 1.0;
    // Four controls: two evaluations, then one factorisation row per variable.
    const std::vector<std::uint32_t> controls{7, 6, 5, 3};
    int calls = 0;
    const auto counting = [&] { ++calls; return false; };
    fitSubdControls(f.edit, f.mesh, controls, {}, {sample}, 0.04, 0.08, 1e6, counting);
    // Four controls with three axes make 12 variables, so the callback is asked 2 + 12 = 14 times.
    // A change in where the fit polls changes this count and the stop points below.
    EXPECT_EQ(calls, 2 + 12);
    // Stops at both evaluations, at the first factorisation row and at the last one. The callback
    // returns true a single time, so the fit has to act on it at once.
    for (const int stopAt : {1, 2, 3, 14}) {
        int seen = 0;
        EXPECT_EQ(varno_test::errorOf([&] {
                      fitSubdControls(f.edit, f.mesh, controls, {}, {sample}, 0.04, 0.08, 1e6,
                                      [&] { return ++seen == stopAt; });
                  }),
                  "The SubD fit was cancelled.")
            << stopAt;
    }
}

} // namespace
