/*
 * Builds new faces, shells and solids from existing shapes by extending, offsetting, thickening,
 * converting to NURBS or extruding. Each operation checks its input before calling the kernel and
 * tests what comes back, reporting a refusal as a thrown runtime_error with a bilingual message.
 * The functions share no mutable state and can be called in any order.
 */
#include "surfaces/operations/face_operations.h"

#include "geometry/exact/face_frame.h"
#include "geometry/solids/sweep.h"
#include "geometry/solids/profile_wire.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_FindPlane.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRepOffsetAPI_MakeThickSolid.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <GeomLib.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_Surface.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Solid.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

// Threshold for treating an extrusion length, or its height above the profile plane, as zero.
constexpr double kZero = 1e-7;

[[noreturn]] void refuse(const char* message)
{
    throw std::runtime_error(message);
}

// The explorer also visits the shape itself, so a bare face contains a face. A null shape contains
// nothing.
bool containsType(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    return TopExp_Explorer(shape, type).More();
}

// Whether every sample of the edge's parameter curve lies on the bound.
bool onParameterBound(const Handle(Geom2d_Curve)& curve, double first, double last, bool alongU, double bound)
{
    // Takes nine evenly spaced samples, both ends included: a range of 0 to 4 is tested at 0, 0.5,
    // 1 and so on up to 4. Checking the ends alone would accept an edge that bows away from the
    // bound in between.
    for (int k = 0; k <= 8; ++k) {
        const gp_Pnt2d p = curve->Value(first + k * (last - first) / 8.0);
        if (std::abs((alongU ? p.X() : p.Y()) - bound) > 1e-6)
            return false;
    }
    return true;
}

} // namespace

TopoDS_Face singleFace(const TopoDS_Shape& shape)
{
    if (!shape.IsNull() && shape.ShapeType() == TopAbs_FACE)
        return TopoDS::Face(shape);
    // The map ignores orientation, so a face met twice counts once. A null shape gives no faces
    // and is refused below.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    if (faces.Extent() != 1)
        refuse("請選單一個面 / Select a single face");
    return TopoDS::Face(faces(1));
}

TopoDS_Face extendFace(const TopoDS_Face& face, const SurfaceOptions& options)
{
    TopTools_IndexedMapOfShape wires;
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(face, TopAbs_WIRE, wires);
    TopExp::MapShapes(face, TopAbs_EDGE, edges);
    // Edges are counted without repeats. A full cylinder wall has two circles and one seam, which
    // makes 3, so it is refused here.
    if (wires.Extent() != 1 || edges.Extent() != 4)
        refuse("延伸需要無孔嘅四邊參數面 / Extend requires a four-sided unperforated patch");

    double umin = 0.0, umax = 0.0, vmin = 0.0, vmax = 0.0;
    BRepTools::UVBounds(face, umin, umax, vmin, vmax);
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    const int side = options.side;
    // Sides 0 and 1 are the upper and lower U bounds, 2 and 3 the upper and lower V bounds. Only
    // the direction being extended must be non-periodic, so a partial cylinder patch can grow
    // along its axis but not around it.
    if (surface.IsNull() || side < 0 || side > 3 || (side <= 1 && surface->IsUPeriodic())
        || (side >= 2 && surface->IsVPeriodic()))
        refuse("週期方向無法延伸；可改用另一邊 / Choose a non-periodic direction");

    // The extended face is rebuilt from the UV rectangle alone, so every edge must lie on one of
    // its four bounds. Any other trimming, such as a slanted edge, would be lost without notice.
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopoDS_Edge edge = TopoDS::Edge(edges(i));
        double first = 0.0, last = 0.0;
        const Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(edge, face, first, last);
        if (curve.IsNull())
            refuse("面邊缺少參數曲線 / A boundary is missing its surface curve");
        if (!onParameterBound(curve, first, last, true, umin) && !onParameterBound(curve, first, last, true, umax)
            && !onParameterBound(curve, first, last, false, vmin)
            && !onParameterBound(curve, first, last, false, vmax))
            refuse("延伸需要沿參數方向嘅矩形邊界 / Extend requires a rectangular UV boundary");
    }

    const double distance = options.distance;
    TopoDS_Face extended;
    BRepAdaptor_Surface adaptor(face, Standard_False);
    if (adaptor.GetType() != GeomAbs_Plane) {
        // On a curved surface a parameter step is not a length (a cylinder's U is an angle), so
        // the kernel extends by distance instead. It needs a bounded surface, hence the trim
        // first. The last two arguments select the U direction and the upper end.
        Handle(Geom_BoundedSurface) bounded =
            new Geom_RectangularTrimmedSurface(surface, umin, umax, vmin, vmax, Standard_True, Standard_True);
        GeomLib::ExtendSurfByLength(bounded, distance, 1, side <= 1, side == 0 || side == 2);
        extended = BRepBuilderAPI_MakeFace(bounded, 1e-7).Face();
    } else {
        // Plane parameters are lengths, so the distance goes straight onto the bound: umax 10 with
        // distance 5 becomes 15.
        switch (side) {
        case 0: umax += distance; break;
        case 1: umin -= distance; break;
        case 2: vmax += distance; break;
        default: vmin -= distance; break;
        }
        extended = BRepBuilderAPI_MakeFace(adaptor.Plane(), umin, umax, vmin, vmax).Face();
    }
    // The new face does not inherit the source's orientation; without this, extending a reversed
    // face would flip its normal.
    extended.Orientation(face.Orientation());
    return extended;
}

TopoDS_Shape offsetOrThicken(const TopoDS_Shape& shape, double distance, bool thicken)
{
    if (!containsType(shape, TopAbs_FACE) || containsType(shape, TopAbs_SOLID))
        refuse("請選面或殼 / Select a face or shell");
    if (thicken) {
        BRepOffsetAPI_MakeThickSolid builder;
        builder.MakeThickSolidBySimple(shape, distance);
        if (!builder.IsDone())
            refuse("加厚失敗；請檢查厚度及曲面曲率 / Thickening failed; check thickness and curvature");
        TopoDS_Shape result = builder.Shape();
        // Orients the solid so that its material lies inside the boundary. A result that is not a
        // solid is returned as it came.
        if (!result.IsNull() && result.ShapeType() == TopAbs_SOLID) {
            TopoDS_Solid solid = TopoDS::Solid(result);
            if (!BRepLib::OrientClosedSolid(solid))
                refuse("未能確定加厚實體方向 / Cannot orient the thickened solid");
            return solid;
        }
        return result;
    }
    BRepOffsetAPI_MakeOffsetShape builder;
    // Arc joins round the gaps that open between neighbouring offset faces, and the last argument
    // removes internal edges from the result.
    builder.PerformByJoin(shape, distance, 1e-7, BRepOffset_Skin, Standard_False, Standard_False,
                          GeomAbs_Arc, Standard_True);
    if (!builder.IsDone())
        refuse("偏移失敗；請檢查距離及曲面曲率 / Offset failed; check distance and curvature");
    return builder.Shape();
}

TopoDS_Shape convertToNurbs(const TopoDS_Shape& shape)
{
    if (!containsType(shape, TopAbs_FACE))
        refuse("請選曲面或實體 / Select a face, shell or solid");
    BRepBuilderAPI_NurbsConvert converter(shape, Standard_True);
    const TopoDS_Shape result = converter.Shape();
    // One face of any other surface type rejects the whole conversion, so callers never receive a
    // partly converted shape.
    for (TopExp_Explorer it(result, TopAbs_FACE); it.More(); it.Next()) {
        if (BRepAdaptor_Surface(TopoDS::Face(it.Current()), Standard_True).GetType() != GeomAbs_BSplineSurface)
            refuse("有曲面未能轉成 NURBS / A face could not be represented as NURBS");
    }
    return result;
}

TopoDS_Shape extrudeProfile(const std::vector<TopoDS_Shape>& inputs, const SurfaceOptions& options)
{
    TopoDS_Face face;
    std::vector<TopoDS_Shape> profiles;
    if (inputs.size() == 1 && containsType(inputs.front(), TopAbs_FACE)) {
        if (containsType(inputs.front(), TopAbs_SOLID))
            refuse("請揀曲線或單一個面 / Choose a curve or a single face");
        face = singleFace(inputs.front());
        // Collects the outer boundary and any holes, each swept on its own: a face with one hole
        // gives two separate walls. For a solid these wires are dropped later in favour of the
        // face.
        for (TopoDS_Iterator it(face); it.More(); it.Next()) {
            if (it.Value().ShapeType() == TopAbs_WIRE)
                profiles.push_back(it.Value());
        }
    } else {
        for (const TopoDS_Shape& input : inputs) {
            if (containsType(input, TopAbs_FACE))
                refuse("可以揀一個面，或者一組相連嘅邊 / Choose one face or a connected set of edges");
        }
        const TopoDS_Wire wire =
            inputs.size() == 1 ? profileWire(inputs.front()) : TopoDS::Wire(buildPathWire(inputs, false));
        profiles.push_back(wire);
        if (options.solid) {
            if (!BRep_Tool::IsClosed(wire))
                refuse("封成實體需要收口嘅平面輪廓 / To make a solid, choose a closed planar profile");
            BRepBuilderAPI_MakeFace maker(wire, Standard_True);
            if (!maker.IsDone())
                refuse("封成實體需要平面輪廓 / To make a solid, choose a planar profile");
            face = maker.Face();
        }
    }

    gp_Vec vector;
    // An explicit direction is the whole displacement, so (0, 0, 5) sweeps 5 units and
    // options.distance is ignored. Otherwise the distance runs along the profile's normal, and its
    // sign picks the side: normal (0, 0, 1) with -3 gives (0, 0, -3).
    if (options.extrudeDirection) {
        const Vec3& d = *options.extrudeDirection;
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z))
            refuse("擠出向量無效 / Enter a valid extrusion vector");
        vector = gp_Vec(d.x, d.y, d.z);
    } else {
        if (!std::isfinite(options.distance) || std::abs(options.distance) <= kZero)
            refuse("請輸入非零擠出距離 / Enter a non-zero extrusion distance");
        const char* noNormal =
            "輪廓冇可用嘅平面法線，請揀軸向或輸入 XYZ / Use an axis or XYZ for a profile without a plane normal";
        gp_Vec normal;
        if (!face.IsNull()) {
            if (BRepAdaptor_Surface(face, Standard_False).GetType() != GeomAbs_Plane)
                refuse(noNormal);
            const Vec3 n = planarFaceFrame(face, Vec3{}).normal;
            normal = gp_Vec(n.x, n.y, n.z);
        } else {
            // An open profile has no face to ask, so a plane is fitted to the wire. A straight
            // line lies in many planes and so fixes no normal by itself.
            BRepBuilderAPI_FindPlane finder(profiles.front(), 1e-7);
            if (!finder.Found())
                refuse(noNormal);
            normal = gp_Vec(finder.Plane()->Pln().Axis().Direction());
        }
        if (normal.Magnitude() <= 0.0)
            refuse(noNormal);
        vector = normal.Normalized() * options.distance;
    }
    // The distance was checked above, but an explicit direction can still be zero.
    if (vector.Magnitude() <= kZero)
        refuse("擠出距離唔可以係零 / The extrusion distance cannot be zero");

    if (options.solid) {
        BRepAdaptor_Surface surface(face, Standard_False);
        if (surface.GetType() != GeomAbs_Plane)
            refuse("封成實體需要平面輪廓 / To make a solid, choose a planar profile");
        // The dot product with the unit plane normal is the height of the prism. For a profile in
        // the XY plane, (5, 0, 0) gives 0 and is refused, while (5, 0, 2) gives 2 and makes a
        // slanted solid.
        if (std::abs(vector.Dot(gp_Vec(surface.Plane().Axis().Direction()))) <= kZero)
            refuse("擠出方向要離開輪廓平面 / Extrude out of the profile plane to make a solid");
        // Sweeping a face gives a solid, while sweeping its wires gives only walls. face is set by
        // now, because both input branches fill it when solid is requested.
        profiles = {face};
    }

    std::vector<TopoDS_Shape> prisms;
    // If one profile fails, the whole extrusion is refused rather than returned with a wall
    // missing.
    for (const TopoDS_Shape& profile : profiles) {
        BRepPrimAPI_MakePrism prism(profile, vector, Standard_True, Standard_True);
        if (!prism.IsDone() || prism.Shape().IsNull() || !containsType(prism.Shape(), TopAbs_FACE))
            refuse("未能擠出曲面，請檢查輪廓同方向 / Check the profile and extrusion direction");
        prisms.push_back(prism.Shape());
    }
    return shapeOrCompound(prisms);
}

} // namespace ruvo
