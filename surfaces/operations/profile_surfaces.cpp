/*
 * Builds surfaces and solids from curve profiles: lofts through ordered sections, sweeps along one
 * rail, and patches spanned between two rails. Inputs are first reduced to wires, or to single
 * B-spline curves for the two-rail case, and the order of the input list decides their roles.
 * loftProfiles and sweepProfiles hand the wires to an Open CASCADE builder, while twoRailSurface
 * aligns the curve directions itself before filling. Unusable input or a failed build is reported
 * by throwing through refuse.
 */
#include "surfaces/operations/profile_surfaces.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/straight_edge.h"
#include "geometry/solids/sweep.h"
#include "surfaces/operations/curve_surfaces.h"
#include "geometry/solids/profile_wire.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_FindPlane.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <GeomConvert_CompCurveToBSplineCurve.hxx>
#include <GeomFill_BSplineCurves.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Quaternion.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

// Lengths up to this count as zero, and it is also the tolerance of the two-rail face.
constexpr double kZero = 1e-7;

[[noreturn]] void refuse(const char* message)
{
    throw std::runtime_error(message);
}

gp_Pnt startPoint(const Handle(Geom_BSplineCurve)& curve)
{
    return curve->Value(curve->FirstParameter());
}

gp_Pnt endPoint(const Handle(Geom_BSplineCurve)& curve)
{
    return curve->Value(curve->LastParameter());
}

} // namespace

TopoDS_Wire sectionWire(const TopoDS_Shape& shape)
{
    // Only a face can bring holes, which show up as extra wires; other shapes, null included, go
    // straight to profileWire.
    if (!shape.IsNull() && shape.ShapeType() == TopAbs_FACE) {
        int wires = 0;
        for (TopoDS_Iterator it(shape); it.More(); it.Next())
            wires += it.Value().ShapeType() == TopAbs_WIRE ? 1 : 0;
        if (wires != 1)
            refuse("請揀一個截面輪廓；有孔嘅掃掠可用沿路掃掠 / Select one section contour; use Follow Me for a swept "
                   "profile with holes");
    }
    return profileWire(shape);
}

TopoDS_Shape loftProfiles(const std::vector<TopoDS_Shape>& inputs, const SurfaceOptions& options,
                          const Message_ProgressRange& progress)
{
    if (inputs.size() < 2)
        refuse("最少需要兩個依序排列嘅截面 / Select at least two ordered profiles");
    BRepOffsetAPI_ThruSections builder(options.solid, options.ruled, 1e-7);
    std::vector<TopoDS_Wire> wires;
    for (const TopoDS_Shape& input : inputs) {
        const TopoDS_Wire wire = sectionWire(input);
        // An open section leaves nothing to cap at the ends, so a solid is refused before the
        // builder sees any wire. The wires keep the input order, which is the order the loft
        // passes through.
        if (options.solid && !BRep_Tool::IsClosed(wire))
            refuse("實體放樣需要閉合截面 / Solid loft requires closed profiles");
        wires.push_back(wire);
    }
    for (const TopoDS_Wire& wire : wires)
        builder.AddWire(wire);
    // Lets the builder match the sections' edge counts, directions and starting points, which
    // would otherwise have to agree already to avoid a twisted loft.
    builder.CheckCompatibility(Standard_True);
    builder.Build(progress);
    if (!builder.IsDone())
        refuse("未能放樣；請核對截面次序同方向 / Loft failed; check profile order and alignment");
    return builder.Shape();
}

std::pair<TopoDS_Wire, TopoDS_Vertex> placeProfileOnRail(TopoDS_Wire& rail, const TopoDS_Wire& profile)
{
    // The centre of the bounding box serves as the profile's reference point: a box from (0, 0, 0)
    // to (4, 2, 0) gives (2, 1, 0).
    const Bounds box = shapeBounds(profile);
    const gp_Pnt reference((box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0,
                           (box.min.z + box.max.z) / 2.0);
    const PathStart start = pathStart(rail, reference);
    const gp_Vec tangent(start.tangent.x, start.tangent.y, start.tangent.z);

    gp_Vec normal;
    BRepBuilderAPI_FindPlane finder(profile, 1e-6);
    if (finder.Found()) {
        normal = gp_Vec(finder.Plane()->Pln().Axis().Direction());
    } else {
        // A straight line lies in many planes, so no single one is found for it. It is still
        // accepted as a profile, with a normal chosen from the rail's direction.
        const TopoDS_Edge edge = singleOpenEdge(profile);
        const std::optional<gp_Lin> straight = straightEdgeLine(BRepAdaptor_Curve(edge));
        if (!straight)
            refuse("自動對位要用平面輪廓 / Auto placement needs a planar profile");
        const gp_Vec line(straight->Direction());
        // Removing the tangent's part along the line leaves a normal square to the line and as
        // close to the rail direction as possible. With line (1, 0, 0) and tangent (0.6, 0, 0.8)
        // the normal is (0, 0, 0.8).
        normal = tangent - line * tangent.Dot(line);
        // A line parallel to the rail leaves nothing after the subtraction. A world axis well away
        // from the line is used instead: for a line along X that is Y, giving the normal (0, 1,
        // 0).
        if (normal.Magnitude() <= kZero) {
            const gp_Vec axis = std::abs(line.X()) < 0.9 ? gp_Vec(1.0, 0.0, 0.0) : gp_Vec(0.0, 1.0, 0.0);
            normal = axis - line * axis.Dot(line);
        }
    }
    const gp_Trsf transform = alignProfileToPath(start, reference, normal);
    // The last argument copies the geometry, so the caller's profile stays where it was drawn.
    const TopoDS_Shape moved = BRepBuilderAPI_Transform(profile, transform, Standard_True).Shape();
    return {TopoDS::Wire(moved), start.vertex};
}

TopoDS_Shape sweepProfiles(const std::vector<TopoDS_Shape>& inputs, const SurfaceOptions& options,
                           const Message_ProgressRange& progress)
{
    if (inputs.size() < 2)
        refuse("先選軌道，再選截面 / Select a rail first, then profiles");
    TopoDS_Wire rail = profileWire(inputs.front());
    std::vector<TopoDS_Wire> profiles;
    for (size_t i = 1; i < inputs.size(); ++i)
        profiles.push_back(sectionWire(inputs[i]));

    TopoDS_Vertex startVertex;
    // Automatic placement applies to a single profile; several profiles are swept from the
    // positions in which they were drawn.
    const bool placed = profiles.size() == 1 && options.alignProfile;
    if (placed) {
        auto [moved, vertex] = placeProfileOnRail(rail, profiles.front());
        profiles.front() = moved;
        startVertex = vertex;
    }

    // Created after placement because placeProfileOnRail takes the rail by non-const reference,
    // and the start vertex it returns must go with the rail used here.
    BRepOffsetAPI_MakePipeShell builder(rail);
    // False selects the corrected Frenet frame, which limits twisting along the rail. The corner
    // mode extends the swept sides to a sharp corner where the rail has a kink.
    builder.SetMode(Standard_False);
    builder.SetTransitionMode(BRepBuilderAPI_RightCorner);
    for (const TopoDS_Wire& profile : profiles) {
        if (options.solid && !BRep_Tool::IsClosed(profile))
            refuse("實體掃掠需要閉合截面 / Solid sweep requires closed profiles");
        // A placed profile is tied to the rail's start vertex; otherwise the builder finds the
        // position along the rail. Both flags are off in either case, so the builder neither
        // shifts the profile into contact nor turns it square to the rail.
        if (placed)
            builder.Add(profile, startVertex, Standard_False, Standard_False);
        else
            builder.Add(profile, Standard_False, Standard_False);
    }
    if (!builder.IsReady())
        refuse("軌道同截面未能配對 / Rails and profiles do not correspond");
    builder.Build(progress);
    if (!builder.IsDone())
        refuse("掃掠未能沿路成形。檢查路線是否連續，或縮細截面 / Use a connected path and check the profile size");
    // Capping works on the finished shell, so MakeSolid has to follow a successful Build.
    if (options.solid && !builder.MakeSolid())
        refuse("掃掠末端未能封口 / Unable to cap the sweep");
    return builder.Shape();
}

Handle(Geom_BSplineCurve) railCurve(const TopoDS_Shape& shape)
{
    const TopoDS_Wire wire = profileWire(shape);
    if (BRep_Tool::IsClosed(wire))
        refuse("雙軌掃掠需要開放曲線 / Two-rail guides and profile must be open");
    GeomConvert_CompCurveToBSplineCurve concatenator;
    bool any = false;
    // The explorer follows the edges in connection order, which the concatenation relies on to
    // join neighbouring pieces.
    for (BRepTools_WireExplorer it(wire); it.More(); it.Next()) {
        const TopoDS_Edge& edge = it.Current();
        double first = 0.0, last = 0.0;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
        if (curve.IsNull())
            refuse("路徑缺少三維曲線 / The path must contain 3D curves");
        // The trimmed curve holds its own copy of the basis curve, so reversing it to follow the
        // edge's direction leaves the input shape alone.
        Handle(Geom_TrimmedCurve) trimmed = new Geom_TrimmedCurve(curve, first, last, Standard_True, Standard_True);
        if (edge.Orientation() == TopAbs_REVERSED)
            trimmed->Reverse();
        // Add fails when the new piece does not meet the curve built so far within 1e-7.
        if (!concatenator.Add(trimmed, 1e-7, Standard_True, Standard_True, 0))
            refuse("軌道曲線並不連續 / The guide segments are disconnected");
        any = true;
    }
    const Handle(Geom_BSplineCurve) result = any ? concatenator.BSplineCurve() : Handle(Geom_BSplineCurve)();
    if (result.IsNull())
        refuse("曲線沒有可用線段 / The curve has no usable segments");
    return result;
}

TopoDS_Face twoRailSurface(const std::vector<TopoDS_Shape>& inputs)
{
    if (inputs.size() != 2 && inputs.size() != 3)
        refuse("揀兩條開放路線，可加一個自訂截面 / Select two open rails and optionally a profile");
    // railCurve builds new curves, so the reversals below do not reach the input shapes. They aim
    // at one layout: both rails run the same way, and p goes from the start of a to the start of
    // b.
    Handle(Geom_BSplineCurve) a = railCurve(inputs[0]);
    Handle(Geom_BSplineCurve) b = railCurve(inputs[1]);
    Handle(Geom_BSplineCurve) p;
    if (inputs.size() == 2) {
        // Compares pairing the ends as they stand with pairing them crosswise. If a runs from (0,
        // 0) to (10, 0) and b from (10, 5) to (0, 5), the sums are about 22.4 and 10, so b is
        // reversed.
        if (startPoint(a).Distance(startPoint(b)) + endPoint(a).Distance(endPoint(b))
            > startPoint(a).Distance(endPoint(b)) + endPoint(a).Distance(startPoint(b)))
            b->Reverse();
        // Must come before the connecting edge is made, since two coinciding points give no edge.
        if (startPoint(a).Distance(startPoint(b)) <= kZero)
            refuse("兩條路線起點需要分開 / The rails need distinct starting points");
        p = railCurve(BRepBuilderAPI_MakeEdge(startPoint(a), startPoint(b)).Edge());
    } else {
        p = railCurve(inputs[2]);
        auto toProfile = [&p](const gp_Pnt& point) {
            return std::min(point.Distance(startPoint(p)), point.Distance(endPoint(p)));
        };
        // The three reversals build on each other: a is turned to start at the profile, then p to
        // start at a, then b to start where p ends. Changing the order would compare against ends
        // not yet settled.
        if (toProfile(startPoint(a)) > toProfile(endPoint(a)))
            a->Reverse();
        if (startPoint(a).Distance(endPoint(p)) < startPoint(a).Distance(startPoint(p)))
            p->Reverse();
        if (endPoint(p).Distance(endPoint(b)) < endPoint(p).Distance(startPoint(b)))
            b->Reverse();
        if (startPoint(p).Distance(startPoint(a)) > kZero || endPoint(p).Distance(startPoint(b)) > kZero)
            refuse("自訂截面兩端要接實兩條路線；亦可只揀兩條路線 / Snap the profile to both rail ends, or use two rails "
                   "alone");
    }

    const gp_Vec startChord(startPoint(a), startPoint(b));
    const gp_Vec endChord(endPoint(a), endPoint(b));
    // The start width divides the scale below and both chords define the rotation, so neither may
    // vanish.
    if (startChord.Magnitude() <= kZero || endChord.Magnitude() <= kZero)
        refuse("雙軌嘅兩側需要有距離 / The guides must have a non-zero width at both ends");

    // Start profile carried onto the far ends: turn, scale, then move.
    gp_Trsf toOrigin;
    toOrigin.SetTranslation(gp_Vec(startPoint(a), gp::Origin()));
    gp_Trsf rotation;
    rotation.SetRotation(gp_Quaternion(startChord, endChord));
    gp_Trsf scale;
    scale.SetScale(gp::Origin(), endChord.Magnitude() / startChord.Magnitude());
    gp_Trsf toEnd;
    toEnd.SetTranslation(gp_Vec(gp::Origin(), endPoint(a)));
    // The rightmost transform acts first. With a from (0, 0, 0) to (0, 10, 0) and b from (2, 0, 0)
    // to (3, 10, 0), the scale is 1.5 and the end of p goes from (2, 0, 0) to (3, 0, 0), then to
    // (3, 10, 0), the end of b.
    const gp_Trsf transform = toEnd * scale * rotation * toOrigin;
    Handle(Geom_BSplineCurve) q = Handle(Geom_BSplineCurve)::DownCast(p->Transformed(transform));

    // The curves are passed in order around the patch: start profile, rail b, far profile, rail a.
    // Neighbours must meet at their ends, which the alignment and the transform above provide.
    GeomFill_BSplineCurves filling(p, b, q, a, GeomFill_StretchStyle);
    const Handle(Geom_BSplineSurface) surface = filling.Surface();
    if (surface.IsNull())
        refuse("未能沿兩條軌道生成曲面 / Unable to construct the two-rail surface");
    return BRepBuilderAPI_MakeFace(surface, kZero).Face();
}

} // namespace ruvo
