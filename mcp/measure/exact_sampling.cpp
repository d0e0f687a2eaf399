/*
 * Measures face curvature and the fit of two faces along an edge by probing the exact geometry at
 * fixed stations, and reports the findings as JSON. The two reports are independent of each other;
 * each carries a status that tells which other fields to expect. Results hold only at the probed
 * points, which is why the counts of usable samples are returned with them. An Open CASCADE
 * Standard_Failure becomes a sampling_failed status instead of leaving the function.
 */
#include "mcp/measure/exact_sampling.h"

#include <QJsonArray>
#include <QString>

#include <BRepAdaptor_Surface.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ruvo {

namespace {

constexpr double kPi = 3.141592653589793;

QJsonObject failed(const Standard_Failure& failure)
{
    // The exception may carry no message; the reason is then empty.
    const char* text = failure.GetMessageString();
    return {{"status", "sampling_failed"}, {"reason", text ? QString::fromUtf8(text) : QString()}};
}

double between(double first, double last, double t)
{
    return first + t * (last - first);
}

// Open CASCADE marks unbounded parameters with huge finite numbers such as 2e100, which isfinite()
// alone would let through.
bool usable(double bound)
{
    return std::isfinite(bound) && std::abs(bound) < 1e100;
}

// Ranges over the regular probes.
struct CurvatureRanges {
    int regular = 0;
    // The minima start at plus infinity and the Gaussian maximum at minus infinity, so the first
    // regular probe replaces them. They mean nothing while `regular` is 0.
    double smallestAbsolute = std::numeric_limits<double>::infinity();
    double largestAbsolute = 0.0;
    double smallestGaussian = std::numeric_limits<double>::infinity();
    double largestGaussian = -std::numeric_limits<double>::infinity();
    // The point at which largestAbsolute was found; the two are updated together.
    gp_Pnt peak;
};

} // namespace

// Probes a 5 by 5 grid over the face's parameter rectangle. Each probe ends in exactly one of
// three counters, regular, outside or undefined, so they add up to 25 in a completed report.
QJsonObject sampleExactFace(const TopoDS_Face& face)
{
    try {
        // Standard_True limits the parameter range to the face's own bounds instead of the whole
        // underlying surface.
        BRepAdaptor_Surface surface(face, Standard_True);
        const double u0 = surface.FirstUParameter(), u1 = surface.LastUParameter();
        const double v0 = surface.FirstVParameter(), v1 = surface.LastVParameter();
        if (!usable(u0) || !usable(u1) || !usable(v0) || !usable(v1) || !(u0 < u1) || !(v0 < v1))
            return {{"status", "unbounded_or_empty_uv_domain"}};
        CurvatureRanges ranges;
        int outside = 0;
        int undefined = 0;
        for (int row = 0; row < 5; ++row) {
            // Probes sit at cell centres, clear of the rectangle's border: a range of 0 to 10 is
            // probed at 1, 3, 5, 7 and 9.
            const double v = between(v0, v1, (row + 0.5) / 5.0);
            for (int column = 0; column < 5; ++column) {
                const double u = between(u0, u1, (column + 0.5) / 5.0);
                try {
                    const BRepClass_FaceClassifier classifier(face, gp_Pnt2d(u, v), 1e-9, Standard_False, 0.1);
                    // The rectangle can reach past the trimmed outline and into holes. Points on
                    // the boundary are left out as well, as only TopAbs_IN passes.
                    if (classifier.State() != TopAbs_IN) {
                        ++outside;
                        continue;
                    }
                    // Curvature needs second derivatives, hence order 2.
                    BRepLProp_SLProps props(surface, u, v, 2, 1e-7);
                    if (!props.IsCurvatureDefined()) {
                        ++undefined;
                        continue;
                    }
                    const double k1 = props.MinCurvature();
                    const double k2 = props.MaxCurvature();
                    const double gauss = props.GaussianCurvature();
                    if (!std::isfinite(k1) || !std::isfinite(k2) || !std::isfinite(gauss)) {
                        ++undefined;
                        continue;
                    }
                    // Taken together only once the probe is complete, so a failure leaves the ranges as they were.
                    CurvatureRanges next = ranges;
                    // Principal curvatures are signed, so sizes are compared as absolute values. A
                    // cylinder of radius 10 mm has 0 and 0.1 in size, giving an absolute range of
                    // 0 to 0.1 and a Gaussian curvature of 0.
                    next.smallestAbsolute = std::min({next.smallestAbsolute, std::abs(k1), std::abs(k2)});
                    const double sharpest = std::max(std::abs(k1), std::abs(k2));
                    // On a plane the sharpest value is 0 and never exceeds the starting 0; the
                    // test for the first probe still gives the peak a real point.
                    if (next.regular == 0 || sharpest > next.largestAbsolute) {
                        next.largestAbsolute = sharpest;
                        next.peak = props.Value();
                    }
                    next.smallestGaussian = std::min(next.smallestGaussian, gauss);
                    next.largestGaussian = std::max(next.largestGaussian, gauss);
                    ++next.regular;
                    ranges = next;
                } catch (const Standard_Failure&) {
                    // One failing probe is only counted, and the grid goes on.
                    ++undefined;
                }
            }
        }
        QJsonObject reply{{"status", ranges.regular > 0 ? "sampled" : "no_regular_interior_samples"},
                          {"samples", ranges.regular},
                          {"outside_trim_or_on_boundary", outside},
                          {"undefined_samples", undefined},
                          {"grid", QJsonArray{5, 5}}};
        // Without a regular probe the ranges still hold infinities, which JSON cannot express, so
        // these fields are left out.
        if (ranges.regular > 0) {
            reply.insert("absolute_principal_range_per_mm", QJsonArray{ranges.smallestAbsolute, ranges.largestAbsolute});
            reply.insert("gaussian_range_per_mm2", QJsonArray{ranges.smallestGaussian, ranges.largestGaussian});
            reply.insert("smallest_sampled_radius_mm",
                         ranges.largestAbsolute > 1e-12 ? QJsonValue(1.0 / ranges.largestAbsolute)
                                                        : QJsonValue(QJsonValue::Null));
            reply.insert("peak_sample_point_mm", QJsonArray{ranges.peak.X(), ranges.peak.Y(), ranges.peak.Z()});
        }
        return reply;
    } catch (const Standard_Failure& failure) {
        return failed(failure);
    }
}

// Classifies an edge by the number of faces given for it, and compares geometry only when there
// are exactly two. The same edge parameter is evaluated through both faces' parameter curves,
// giving a pair of points and a pair of normals per station.
QJsonObject edgeContinuityReport(const TopoDS_Edge& edge, const TopTools_ListOfShape& faces)
{
    if (faces.IsEmpty())
        return {{"status", "wire_edge"}};
    // A single face on which the edge is closed meets itself there, like the side of a cylinder
    // along its seam.
    if (faces.Extent() == 1)
        return {{"status", BRep_Tool::IsClosed(edge, TopoDS::Face(faces.First())) ? "periodic_seam" : "boundary"}};
    if (faces.Extent() >= 3)
        return {{"status", "nonmanifold"}, {"face_count", faces.Extent()}};
    const TopoDS_Face first = TopoDS::Face(faces.First());
    try {
        const TopoDS_Face second = TopoDS::Face(faces.Last());
        // Curves on the faces that need not share one parametrisation cannot be compared station by station.
        if (!BRep_Tool::SameParameter(edge))
            return {{"status", "unverified_parameter_mapping"}};
        double a1 = 0.0, b1 = 0.0, a2 = 0.0, b2 = 0.0;
        const Handle(Geom2d_Curve) curve1 = BRep_Tool::CurveOnSurface(edge, first, a1, b1);
        const Handle(Geom2d_Curve) curve2 = BRep_Tool::CurveOnSurface(edge, second, a2, b2);
        if (curve1.IsNull() || curve2.IsNull())
            return {{"status", "unverified_parameter_mapping"}};
        // Only the parameter range common to both curves can be compared: 0 to 10 and 2 to 12
        // leave 2 to 10. Curves without an overlap are reported as unverified.
        const double a = std::max(a1, a2);
        const double b = std::min(b1, b2);
        if (!std::isfinite(a) || !std::isfinite(b) || !(a < b))
            return {{"status", "unverified_parameter_mapping"}};
        const BRepAdaptor_Surface surface1(first, Standard_False);
        const BRepAdaptor_Surface surface2(second, Standard_False);
        double maxGap = 0.0;
        double maxAngle = 0.0;
        double minAngle = 180.0;
        int regular = 0;
        for (int k = 1; k <= 7; ++k) {
            // Seven inner stations; a range of 0 to 8 gives 1 to 7. The ends are left out because
            // a vertex may be a degenerate point, such as the apex of a cone.
            const double s = a + (k / 8.0) * (b - a);
            const gp_Pnt2d uv1 = curve1->Value(s);
            const gp_Pnt2d uv2 = curve2->Value(s);
            gp_Pnt p1, p2;
            gp_Vec du1, dv1, du2, dv2;
            surface1.D1(uv1.X(), uv1.Y(), p1, du1, dv1);
            surface2.D1(uv2.X(), uv2.Y(), p2, du2, dv2);
            gp_Vec n1 = du1.Crossed(dv1);
            gp_Vec n2 = du2.Crossed(dv2);
            const double scale = n1.Magnitude() * n2.Magnitude();
            // Where a surface is degenerate the cross product vanishes and the normal has no
            // direction, so the station is skipped. The negated comparison also catches NaN.
            if (!(scale > 1e-24) || !std::isfinite(scale))
                continue;
            // The cross product follows the surface alone. A reversed face uses the opposite side,
            // so its normal is flipped before the angle is taken.
            if (first.Orientation() == TopAbs_REVERSED)
                n1.Reverse();
            if (second.Orientation() == TopAbs_REVERSED)
                n2.Reverse();
            // Rounding can push the cosine of parallel normals just above 1, for which acos would
            // return NaN.
            const double cosine = std::clamp(n1.Dot(n2) / scale, -1.0, 1.0);
            const double angle = std::acos(cosine) * 180.0 / kPi;
            maxGap = std::max(maxGap, p1.Distance(p2));
            maxAngle = std::max(maxAngle, angle);
            minAngle = std::min(minAngle, angle);
            ++regular;
        }
        // Fewer than three usable stations out of seven are too few for a verdict; only the count
        // is reported.
        if (regular < 3)
            return {{"status", "insufficient_regular_samples"}, {"samples", regular}};
        // The edge's own tolerance decides what counts as a gap, but never less than 1e-7 mm.
        const double gapTolerance = std::max(BRep_Tool::Tolerance(edge), 1e-7);
        // The order matters: a gap outranks any angle. Tangent needs even the largest angle within
        // 0.1 degrees, and opposed needs even the smallest at 179.9 or more, so angles from 0.05
        // to 0.3 count as a normal change.
        const char* status = maxGap > gapTolerance ? "sampled_gap"
                             : maxAngle <= 0.1     ? "sampled_tangent"
                             : minAngle >= 179.9   ? "sampled_opposed_normals"
                                                   : "sampled_normal_change";
        return {{"status", status},
                {"samples", regular},
                {"max_gap_mm", maxGap},
                {"gap_tolerance_mm", gapTolerance},
                {"min_normal_angle_deg", minAngle},
                {"max_normal_angle_deg", maxAngle},
                {"tangent_tolerance_deg", 0.1}};
    } catch (const Standard_Failure& failure) {
        return failed(failure);
    }
}

} // namespace ruvo
