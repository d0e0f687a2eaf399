/*
 * Turns a planar face into a solid of revolution by moving it into a frame whose x axis is the
 * rotation axis, sweeping it there and moving the result back. A profile on one side of the axis
 * goes straight to the sweep, while one that crosses it is cut along the axis and the swept parts
 * are fused. The steps between the two transforms depend on that frame: the sweep turns about x
 * through the origin, and the side tests read y. A sweep that fails comes back as a null shape,
 * which the callers turn into an exception.
 */
#include "surfaces/operations/revolve_profile.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/face_frame.h"
#include "geometry/exact/straight_edge.h"
#include "geometry/solids/divide_weld.h"
#include "surfaces/operations/face_operations.h"
#include "surfaces/operations/solid_union.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {
namespace {

// Length tolerance; sectionSide squares it to compare areas.
constexpr double kZero = 1e-7;
// Equal to kZero cubed, so volumes are judged on the same scale as lengths.
constexpr double kTinyVolume = 1e-21;

const char* kNoVolume =
    "旋轉成型未能圍成有效體積，請檢查截面輪廓 / The sweep could not enclose a valid volume; check the profile boundary";

// The null test must come first so that the check and the volume never receive a null shape; the
// absolute value admits a negative volume.
bool usableSolid(const TopoDS_Shape& shape)
{
    return !shape.IsNull() && checkExactShape(shape) && std::abs(solidVolume(shape)) > kTinyVolume;
}

// One attempt at the sweep. A failed build, a result that is not a solid and an unusable solid
// come back as null, so revolveFace can try again with divided edges.
TopoDS_Shape revolveOnce(const TopoDS_Face& face, double angleDegrees)
{
    // The sign of the angle is carried by the axis: -90 becomes a turn of +90, or pi/2 radians,
    // about -x.
    const gp_Ax1 axis(gp::Origin(), angleDegrees > 0.0 ? gp::DX() : -gp::DX());
    BRepPrimAPI_MakeRevol revolve(face, axis, std::abs(angleDegrees) * std::numbers::pi / 180.0, Standard_True);
    if (!revolve.IsDone() || revolve.Shape().IsNull() || revolve.Shape().ShapeType() != TopAbs_SOLID)
        return {};
    return usableSolid(revolve.Shape()) ? revolve.Shape() : TopoDS_Shape();
}

} // namespace

// No solids give null, which revolveProfile reports; one solid is returned bare, without the
// compound a fuse may wrap around it; disjoint solids share a new compound.
TopoDS_Shape collectSolids(const TopoDS_Shape& shape)
{
    const std::vector<TopoDS_Shape> solids = listSubshapes(shape, TopAbs_SOLID);
    if (solids.empty())
        return {};
    if (solids.size() == 1)
        return solids.front();
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    for (const TopoDS_Shape& solid : solids)
        builder.Add(compound, solid);
    return compound;
}

TopoDS_Shape revolveFace(const TopoDS_Face& face, double angleDegrees)
{
    const TopoDS_Shape first = revolveOnce(face, angleDegrees);
    if (!first.IsNull())
        return first;
    // A curved edge with both ends on the axis (a half disc on its diameter)
    // can defeat the revolution; halving it gives the kernel a pole vertex.
    TopoDS_Shape working = face;
    bool divided = false;
    const std::vector<TopoDS_Shape> edges = listSubshapes(face, TopAbs_EDGE);
    // The index is a 1-based position in the edge list of the undivided face, yet it is applied to
    // the face as divided so far. Walking down from the last edge matters because edges added by a
    // division could shift the higher positions.
    for (int index = static_cast<int>(edges.size()); index >= 1; --index) {
        BRepAdaptor_Curve curve(TopoDS::Edge(edges[static_cast<size_t>(index - 1)]));
        if (isStraightCurve(curve))
            continue;
        const gp_Pnt a = curve.Value(curve.FirstParameter());
        const gp_Pnt b = curve.Value(curve.LastParameter());
        // hypot(y, z) is the distance from the axis. An arc from (-5,0,0) to (5,0,0) gives 0 at
        // both ends and qualifies; one ending at (5,2,0) gives 2 and is skipped.
        if (std::hypot(a.Y(), a.Z()) > kZero || std::hypot(b.Y(), b.Z()) > kZero)
            continue;
        const Bounds box = shapeBounds(edges[static_cast<size_t>(index - 1)]);
        // A curve that stays on the axis has no bulge to sweep, so halving it would gain nothing.
        if (std::max(std::abs(box.min.y), std::abs(box.max.y)) <= kZero)
            continue;
        working = divideEdge(working, index, 2);
        divided = true;
    }
    // With no edge divided, a second attempt would repeat the first, so the failure is passed on.
    if (!divided)
        return {};
    return revolveOnce(singleFace(working), angleDegrees);
}

// Clips the face with a rectangle in the z = 0 plane. The rectangles for the two sides meet
// exactly at y = 0, so the halves neither overlap nor leave a gap there.
std::vector<TopoDS_Shape> sectionSide(const TopoDS_Face& face, const Bounds& bounds, bool positiveSide)
{
    // The margin is 1% of the box diagonal but at least 1: a diagonal of 500 gives 5, one of 20
    // gives 1. It keeps the other three sides clear of the profile, so the cut happens on the
    // axis.
    const double margin = std::max(0.01 * length(bounds.max - bounds.min), 1.0);
    const double y0 = positiveSide ? 0.0 : bounds.min.y - margin;
    const double y1 = positiveSide ? bounds.max.y + margin : 0.0;
    const TopoDS_Face rectangle =
        BRepBuilderAPI_MakeFace(gp_Pln(gp::XOY()), bounds.min.x - margin, bounds.max.x + margin, y0, y1).Face();
    TopTools_ListOfShape arguments;
    arguments.Append(face);
    TopTools_ListOfShape tools;
    tools.Append(rectangle);
    BRepAlgoAPI_Common common;
    common.SetArguments(arguments);
    common.SetTools(tools);
    common.SetFuzzyValue(kZero);
    common.Build();
    if (!common.IsDone() || common.HasErrors() || common.Shape().IsNull())
        throw std::runtime_error("未能沿旋轉軸分割截面 / Could not split the section along the axis");
    std::vector<TopoDS_Shape> faces;
    for (const TopoDS_Shape& piece : listSubshapes(common.Shape(), TopAbs_FACE)) {
        GProp_GProps props;
        BRepGProp::SurfaceProperties(piece, props);
        // Drops slivers of 1e-14 or less in area, which could not sweep into a usable solid.
        if (std::abs(props.Mass()) > kZero * kZero)
            faces.push_back(piece);
    }
    return faces;
}

TopoDS_Shape revolveSplitProfile(const TopoDS_Face& face, const Bounds& bounds, double angleDegrees)
{
    std::vector<TopoDS_Shape> positive = sectionSide(face, bounds, true);
    const std::vector<TopoDS_Shape> negative = sectionSide(face, bounds, false);
    if (std::abs(angleDegrees) == 360.0) {
        // A full turn sweeps both sides over the same volume: fold them first.
        gp_Trsf half;
        // Mirroring about a line is a half turn: (4,-3,0) goes to (4,3,0), which lies on the same
        // swept circle, so a full turn gives the same volume.
        half.SetMirror(gp::OX());
        for (const TopoDS_Shape& piece : negative)
            positive.push_back(BRepBuilderAPI_Transform(piece, half, Standard_True).Shape());
        // Folded pieces may overlap the positive ones; fusing the faces first means a shared
        // region is swept once.
        if (positive.size() >= 2)
            positive = listSubshapes(fuseShapes(positive), TopAbs_FACE);
    } else {
        // Below a full turn the sides start in opposite half planes and must stay there. At 270
        // degrees one covers 0 to 270 and the other 180 to 450; the final fuse merges the overlap.
        positive.insert(positive.end(), negative.begin(), negative.end());
    }
    std::vector<TopoDS_Shape> solids;
    for (const TopoDS_Shape& piece : positive) {
        const TopoDS_Shape solid = revolveFace(TopoDS::Face(piece), angleDegrees);
        if (solid.IsNull())
            throw std::runtime_error("截面其中一側未能形成有效實體 / One side of the section could not form a valid solid");
        solids.push_back(solid);
    }
    return collectSolids(fuseShapes(solids));
}

TopoDS_Shape revolveProfile(const TopoDS_Face& profile, const Vec3& axisStart, const Vec3& axisEnd,
                            double angleDegrees)
{
    // The finite test is needed because NaN would pass both comparisons after it.
    if (!std::isfinite(angleDegrees) || angleDegrees == 0.0 || std::abs(angleDegrees) > 360.0)
        throw std::runtime_error("請輸入非零角度，最多正負 360° / Enter a nonzero angle up to 360° in either direction");
    const FaceFrame frame = planarFaceFrame(profile, axisStart);
    Vec3 a = frame.toLocal(axisStart);
    Vec3 b = frame.toLocal(axisEnd);
    if (std::abs(a.z) > kZero || std::abs(b.z) > kZero)
        throw std::runtime_error("旋轉軸需要喺截面平面上 / The axis must lie in the profile plane");
    // Removes the remaining offset within tolerance, so the axis lies exactly in the plane and its
    // length is measured there.
    a.z = 0.0;
    b.z = 0.0;
    const Vec3 start = frame.toWorld(a);
    const Vec3 end = frame.toWorld(b);
    // Must precede the division by this length below.
    if (length(end - start) <= kZero)
        throw std::runtime_error("旋轉軸需要有長度 / The rotation axis needs two distinct points");

    const Vec3 u = (end - start) / length(end - start);
    // The frame has its origin at the axis start, z along the face normal and x along the axis,
    // which puts the profile in the z = 0 plane that sectionSide cuts in.
    const gp_Ax3 axisFrame(gp_Pnt(start.x, start.y, start.z), gp_Dir(frame.normal.x, frame.normal.y, frame.normal.z),
                           gp_Dir(u.x, u.y, u.z));
    gp_Trsf toAxis;
    toAxis.SetTransformation(axisFrame);
    const TopoDS_Face local = TopoDS::Face(BRepBuilderAPI_Transform(profile, toAxis, Standard_True).Shape());
    const Bounds bounds = shapeBounds(local);
    // Touching the axis is not crossing it: y from 0 to 5 is swept directly, y from -2 to 5 is
    // split.
    const TopoDS_Shape result = (bounds.min.y < -kZero && bounds.max.y > kZero)
                                    ? revolveSplitProfile(local, bounds, angleDegrees)
                                    : revolveFace(local, angleDegrees);
    if (result.IsNull())
        throw std::runtime_error(kNoVolume);
    validateExactShape(result);
    // The fused result of a split profile has not been through usableSolid as a whole. The negated
    // comparison also rejects a NaN volume.
    if (!(std::abs(solidVolume(result)) > kTinyVolume))
        throw std::runtime_error(kNoVolume);
    return BRepBuilderAPI_Transform(result, toAxis.Inverted(), Standard_True).Shape();
}

} // namespace ruvo
