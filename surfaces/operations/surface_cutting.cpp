/*
 * Cuts solids, multi-face shapes and single faces, and returns the pieces or one chosen by number.
 * trimOrSplit picks the path: a target containing a solid goes to splitSolid, a target with
 * several faces and keepRegion set goes to trimFacesByPlanes, and the rest go to cutSingleFace.
 * The first input is the target and later ones are cutters, unless options.cutPlane is set and
 * replaces them. The solid and multi-face paths compare volume or area before and after the cut
 * and refuse a mismatch.
 */
#include "surfaces/operations/surface_cutting.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/straight_edge.h"
#include "surfaces/operations/curve_surfaces.h"
#include "surfaces/operations/face_operations.h"
#include "geometry/solids/profile_wire.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_FindPlane.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepFeat_SplitShape.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Plane.hxx>
#include <Message_Report.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>

#include <cmath>
#include <map>
#include <stdexcept>

namespace ruvo {
namespace {

// Shared threshold for lengths, volumes and the sewing tolerance.
constexpr double kZero = 1e-7;

[[noreturn]] void refuse(const char* message)
{
    throw std::runtime_error(message);
}

std::vector<TopoDS_Shape> distinctFaces(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, TopAbs_FACE, map);
    std::vector<TopoDS_Shape> faces;
    for (int i = 1; i <= map.Extent(); ++i)
        faces.push_back(map(i));
    return faces;
}

// The last flag counts closed shells only, so an open piece adds no volume and fails the positive
// test in splitSolid.
double closedVolume(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::VolumePropertiesGK(shape, props, 1e-8, Standard_True);
    return props.Mass();
}

// The flags count a shared face at each occurrence and measure the exact geometry rather than a
// triangulation.
double totalArea(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(shape, props, Standard_False, Standard_False);
    return props.Mass();
}

// Code 0 is x, 1 is y, and any other value falls through to z.
gp_Dir axisDirection(int code)
{
    if (code == 0)
        return gp_Dir(1.0, 0.0, 0.0);
    if (code == 1)
        return gp_Dir(0.0, 1.0, 0.0);
    return gp_Dir(0.0, 0.0, 1.0);
}

// Regions count from 1 in list order: with three pieces, 0 returns them together, 1 to 3 return
// one, and 4 or -1 is refused.
TopoDS_Shape pickRegion(const std::vector<TopoDS_Shape>& pieces, int region)
{
    if (region == 0)
        return shapeOrCompound(pieces);
    if (region < 1 || region > static_cast<int>(pieces.size()))
        refuse("指定嘅保留部分不存在 / The requested piece does not exist");
    return pieces[static_cast<size_t>(region - 1)];
}

// The count is optional; callers that do not need it pass null.
void storeCount(int* regionCount, size_t count)
{
    if (regionCount != nullptr)
        *regionCount = static_cast<int>(count);
}

TopoDS_Shape cutSingleFace(const std::vector<TopoDS_Shape>& inputs, const SurfaceOptions& options, bool keepRegion,
                           int* regionCount, const Message_ProgressRange& progress)
{
    const TopoDS_Shape& target = inputs.front();
    const TopoDS_Face face = singleFace(target);
    // Just the face is cut, so higher edge or vertex counts in the target reveal loose geometry
    // that the result would not carry.
    if (keepRegion && target.ShapeType() != TopAbs_FACE
        && (subShapeCount(target, TopAbs_EDGE) != subShapeCount(face, TopAbs_EDGE)
            || subShapeCount(target, TopAbs_VERTEX) != subShapeCount(face, TopAbs_VERTEX)))
        refuse("請分開獨立線同點，再裁切曲面 / Separate loose edges and vertices before trimming the surface");

    TopoDS_Shape cut;
    if (options.cutPlane) {
        const auto& [origin, normal] = *options.cutPlane;
        const gp_Pln plane(gp_Pnt(origin.x, origin.y, origin.z), gp_Dir(normal.x, normal.y, normal.z));
        cut = splitByPlanes(face, {plane}, progress);
        // A plane that misses still gives a successful split with the one original face, so the
        // face count decides.
        if (subShapeCount(cut, TopAbs_FACE) < 2)
            refuse("切割平面冇穿過曲面，請調整位置或角度 / The plane missed the surface. Adjust the position or "
                   "angle.");
    } else {
        BRepFeat_SplitShape splitter(face);
        // Input 0 is the target, so cutters start at 1. A curve may project to several wires, and
        // they must be added before Build.
        for (size_t i = 1; i < inputs.size(); ++i) {
            for (const TopoDS_Shape& wire : projectCurve(inputs[i], face, options.direction))
                splitter.Add(TopoDS::Wire(wire), face);
        }
        splitter.Build(progress);
        if (!splitter.IsDone())
            refuse("曲線未能切開曲面 / Curves could not cut this surface");
        cut = splitter.Shape();
        // A line that ends inside the face does not separate it and leaves one face.
        if (subShapeCount(cut, TopAbs_FACE) < 2)
            refuse("切割線需跨越邊界或形成閉合輪廓 / Cutters must span the face or form a closed loop");
    }

    const std::vector<TopoDS_Shape> pieces = distinctFaces(cut);
    // Stored before the region is picked, so the caller has the count even when pickRegion refuses
    // the number.
    storeCount(regionCount, pieces.size());
    if (keepRegion)
        return pickRegion(pieces, options.region);
    return cut;
}

} // namespace

// Flattens nested compounds by recursion: a compound of A and a compound of B and C gives A, B, C.
// Shells and solids are kept whole, and an empty compound gives an empty list.
std::vector<TopoDS_Shape> cutPieces(const TopoDS_Shape& shape)
{
    if (shape.IsNull())
        refuse("裁切冇產生有效幾何 / The cut produced no usable pieces");
    if (shape.ShapeType() != TopAbs_COMPOUND)
        return {shape};
    std::vector<TopoDS_Shape> pieces;
    // The flags pass the compound's orientation and location on to its children; without them the
    // pieces of a moved compound would be listed in the wrong place.
    for (TopoDS_Iterator it(shape, Standard_True, Standard_True); it.More(); it.Next()) {
        const std::vector<TopoDS_Shape> inner = cutPieces(it.Value());
        pieces.insert(pieces.end(), inner.begin(), inner.end());
    }
    return pieces;
}

std::vector<TopoDS_Shape> solidsOf(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, TopAbs_SOLID, map);
    std::vector<TopoDS_Shape> solids;
    for (int i = 1; i <= map.Extent(); ++i)
        solids.push_back(map(i));
    return solids;
}

// A single straight edge fixes no plane by itself, so the view direction, or the axis chosen by
// options.direction, supplies the second one. Other outlines must be planar and give their own
// plane.
gp_Pln cutterPlane(const TopoDS_Shape& cutter, const SurfaceOptions& options)
{
    const TopoDS_Wire wire = profileWire(cutter);
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(wire, TopAbs_EDGE, edges);
    if (edges.Extent() == 1) {
        BRepAdaptor_Curve curve(TopoDS::Edge(edges(1)));
        if (isStraightCurve(curve)) {
            const gp_Pnt s = curve.Value(curve.FirstParameter());
            const gp_Pnt e = curve.Value(curve.LastParameter());
            const gp_Vec line(s, e);
            const gp_Vec view = options.viewDirection
                                    ? gp_Vec(options.viewDirection->x, options.viewDirection->y,
                                             options.viewDirection->z)
                                    : gp_Vec(axisDirection(options.direction));
            // The plane contains both the line and the view direction: a line (10,0,0) seen along
            // (0,0,1) gives the normal (0,-10,0).
            const gp_Vec normal = line.Crossed(view);
            // The product vanishes for parallel directions and for a line without length, and
            // gp_Dir cannot be built from a zero vector.
            if (normal.Magnitude() <= kZero)
                refuse("切割線同視線平行；請轉一轉模型，或改用一個圓形輪廓 / Orbit the model or use a planar outline");
            return gp_Pln(s, gp_Dir(normal));
        }
    }
    BRepBuilderAPI_FindPlane finder(wire, 1e-6);
    if (!finder.Found())
        refuse("切開實體需要直線或平面輪廓，例如一個圓 / Cut a solid with a straight line or a planar outline");
    return finder.Plane()->Pln();
}

// A given cutPlane takes precedence, and cutter shapes are then ignored; otherwise there is one
// plane per cutter, in input order.
std::vector<gp_Pln> cuttingPlanes(const std::vector<TopoDS_Shape>& inputs, const SurfaceOptions& options)
{
    if (options.cutPlane) {
        const auto& [origin, normal] = *options.cutPlane;
        return {gp_Pln(gp_Pnt(origin.x, origin.y, origin.z), gp_Dir(normal.x, normal.y, normal.z))};
    }
    std::vector<gp_Pln> planes;
    for (size_t i = 1; i < inputs.size(); ++i)
        planes.push_back(cutterPlane(inputs[i], options));
    return planes;
}

// Replaces each infinite plane with a square face big enough to cross the whole shape, then splits
// by them together. A plane that misses is not an error here; callers count the pieces.
TopoDS_Shape splitByPlanes(const TopoDS_Shape& shape, const std::vector<gp_Pln>& planes,
                           const Message_ProgressRange& progress)
{
    const Bounds box = shapeBounds(shape);
    const gp_Pnt middle((box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0, (box.min.z + box.max.z) / 2.0);
    // Half the side of the square. A 30 by 40 by 0 box has a diagonal of 50, so reach is 51 while
    // no point of the box is more than 25 from its middle.
    const double reach = length(box.max - box.min) + 1.0;

    TopTools_ListOfShape arguments;
    arguments.Append(shape);
    TopTools_ListOfShape tools;
    for (const gp_Pln& plane : planes) {
        gp_Pln centred = plane;
        const gp_Vec normal(plane.Axis().Direction());
        // Slides the plane's origin within the plane to the point nearest the box middle. For z =
        // 2 located at (100,0,2) and a middle of (0,0,5), offset is 3 and the origin becomes
        // (0,0,2). Without this the square could lie beside the shape.
        const double offset = gp_Vec(plane.Location(), middle).Dot(normal);
        centred.SetLocation(middle.Translated(-normal * offset));
        tools.Append(BRepBuilderAPI_MakeFace(centred, -reach, reach, -reach, reach).Face());
    }
    BRepAlgoAPI_Splitter splitter;
    splitter.SetArguments(arguments);
    splitter.SetTools(tools);
    // Keeps the builder from modifying the input shapes, which the callers still measure
    // afterwards.
    splitter.SetNonDestructive(Standard_True);
    splitter.Build(progress);
    if (!splitter.IsDone() || splitter.HasErrors() || splitter.Shape().IsNull())
        refuse("切割未能完成 / The split could not be built");
    return splitter.Shape();
}

TopoDS_Shape splitSolid(const std::vector<TopoDS_Shape>& inputs, const SurfaceOptions& options, int* regionCount,
                        const Message_ProgressRange& progress)
{
    const TopoDS_Shape& target = inputs.front();
    const std::vector<TopoDS_Shape> solids = solidsOf(target);
    if (solids.size() != 1)
        refuse("一次切一件實體 / Split one solid at a time");
    // Equal counts show that the target holds nothing besides the solid, so a compound wrapping
    // one solid passes while one with an extra edge is refused.
    for (TopAbs_ShapeEnum type : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) {
        if (subShapeCount(solids.front(), type) != subShapeCount(target, type))
            refuse("請揀一件獨立實體 / Select a standalone solid without loose geometry");
    }
    const TopoDS_Shape split = splitByPlanes(solids.front(), cuttingPlanes(inputs, options), progress);
    const std::vector<TopoDS_Shape> pieces = solidsOf(split);
    if (pieces.size() < 2)
        refuse("切割平面冇穿過實體，請調整位置或角度 / The plane missed the solid. Adjust the position or angle.");
    double sum = 0.0;
    for (const TopoDS_Shape& piece : pieces) {
        const double volume = closedVolume(piece);
        // Written as a negation so that a NaN volume is refused too.
        if (!(volume > kZero))
            refuse("分割結果未形成封閉實體 / The split did not produce closed solids");
        validateExactShape(piece);
        sum += volume;
    }
    const double before = closedVolume(solids.front());
    // Allows one millionth of the volume with a floor of 1e-5: 1000 may drift by 0.001, while 1
    // gets the floor.
    if (std::abs(sum - before) > std::max(std::abs(before) * 1e-6, 1e-5))
        refuse("分割結果體積唔一致 / The split did not conserve volume");
    storeCount(regionCount, pieces.size());
    return shapeOrCompound(pieces);
}

// Splits the faces by the planes, groups them by the side they fall on, and sews each group on its
// own so that parts on opposite sides stay separate.
TopoDS_Shape trimFacesByPlanes(const std::vector<TopoDS_Shape>& inputs, const SurfaceOptions& options,
                               const Message_ProgressRange& progress)
{
    const TopoDS_Shape& target = inputs.front();
    // Edges and vertices reached through the faces must be all there are.
    TopoDS_Compound facesOnly;
    BRep_Builder builder;
    builder.MakeCompound(facesOnly);
    for (const TopoDS_Shape& face : distinctFaces(target))
        builder.Add(facesOnly, face);
    for (TopAbs_ShapeEnum type : {TopAbs_EDGE, TopAbs_VERTEX}) {
        if (subShapeCount(target, type) != subShapeCount(facesOnly, type))
            refuse("請分開獨立線同點，再裁切曲面 / Separate loose edges and vertices before trimming the surface");
    }

    const std::vector<gp_Pln> planes = cuttingPlanes(inputs, options);
    const TopoDS_Shape split = splitByPlanes(target, planes, progress);
    // The key holds 1 or -1 per plane, so two planes give up to four groups. The map sorts its
    // keys, which fixes the order of the groups: (-1,-1), (-1,1), (1,-1), (1,1).
    std::map<std::vector<int>, std::vector<TopoDS_Shape>> sides;
    for (const TopoDS_Shape& face : distinctFaces(split)) {
        GProp_GProps props;
        BRepGProp::SurfaceProperties(face, props, Standard_False, Standard_False);
        // After the split a face no longer crosses a plane, so its centre of mass lies on the same
        // side as the face.
        const gp_Pnt centre = props.CentreOfMass();
        std::vector<int> key;
        for (const gp_Pln& plane : planes) {
            const double d = gp_Vec(plane.Location(), centre).Dot(gp_Vec(plane.Axis().Direction()));
            // A centre on the plane means the face lies in it and belongs to neither side.
            if (std::abs(d) <= kZero)
                refuse("切割面同原有面重疊，請稍移切割位置 / Shift the cutter off the coincident surface");
            key.push_back(d > 0.0 ? 1 : -1);
        }
        sides[key].push_back(face);
    }
    if (sides.size() < 2)
        refuse("切割面冇穿過物件 / The cutting plane missed the object");

    std::vector<TopoDS_Shape> contributions;
    for (const auto& [key, faces] : sides) {
        if (faces.size() == 1) {
            contributions.push_back(faces.front());
            continue;
        }
        // Rejoins the faces along their common edges; the last flag turns non-manifold sewing off.
        BRepBuilderAPI_Sewing sewing(kZero, Standard_True, Standard_True, Standard_True, Standard_False);
        for (const TopoDS_Shape& face : faces)
            sewing.Add(face);
        sewing.Perform();
        // A group may sew into several unconnected parts; listing them separately gives each its
        // own region number.
        for (const TopoDS_Shape& piece : cutPieces(sewing.SewedShape()))
            contributions.push_back(piece);
    }
    const TopoDS_Shape result = shapeOrCompound(contributions);
    const double before = totalArea(target);
    // Catches faces lost or doubled on the way; an area of 50 may differ by 5e-5, and small areas
    // get the 1e-5 floor.
    if (std::abs(before - totalArea(result)) > std::max(before * 1e-6, 1e-5))
        refuse("裁切前後嘅總面積唔一致 / The cut did not conserve surface area");
    return result;
}

TopoDS_Shape trimOrSplit(const std::vector<TopoDS_Shape>& inputs, const SurfaceOptions& options, bool keepRegion,
                         int* regionCount, const Message_ProgressRange& progress)
{
    // A target alone is enough when cutPlane is given.
    if (inputs.size() < 2 && !options.cutPlane)
        refuse("先揀目標，再揀切割線或平面 / Select the target, then a cutter");
    const TopoDS_Shape& target = inputs.front();
    // The search goes to any depth, so a solid inside a compound also takes this path.
    if (TopExp_Explorer(target, TopAbs_SOLID).More()) {
        const TopoDS_Shape result = splitSolid(inputs, options, regionCount, progress);
        if (!keepRegion)
            return result;
        const std::vector<TopoDS_Shape> pieces = cutPieces(result);
        // Replaces the count from splitSolid with that of the flattened list, which is the list
        // options.region indexes.
        storeCount(regionCount, pieces.size());
        return pickRegion(pieces, options.region);
    }
    // Without keepRegion, a target with several faces falls through to cutSingleFace.
    if (keepRegion && subShapeCount(target, TopAbs_FACE) >= 2) {
        const std::vector<TopoDS_Shape> pieces = cutPieces(trimFacesByPlanes(inputs, options, progress));
        storeCount(regionCount, pieces.size());
        return pickRegion(pieces, options.region);
    }
    return cutSingleFace(inputs, options, keepRegion, regionCount, progress);
}

} // namespace ruvo
