/*
 * Pushes or pulls one face by sweeping it into a prism and combining that prism with the solids of
 * the shape. pushPullFace first hands an open skin that recoverClosedBody can close back to
 * itself, then splits the input into solids and the rest. booleanStep cuts or fuses the solids,
 * and mergeSeams may then clean up the edges this leaves behind. reconnect finally joins the
 * result to the rest, so loose geometry around the solids stays in the model. Intermediate results
 * go through requireValid, and a failure leaves by exception with the input unchanged.
 */
#include "geometry/solids/push_pull.h"

#include "geometry/exact/closed_body.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/face_frame.h"
#include "geometry/exact/subshape_lookup.h"

#include <BOPAlgo_Builder.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_BooleanOperation.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Message_ProgressRange.hxx>
#include <Message_Report.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace ruvo {
namespace {

const char* kInvalidResult = "Operation could not produce valid B-Rep geometry";

void requireValid(const TopoDS_Shape& shape)
{
    if (shape.IsNull() || !checkExactShape(shape))
        throw std::runtime_error(kInvalidResult);
}

bool isEdgeOrVertex(const TopoDS_Shape& shape)
{
    return shape.ShapeType() == TopAbs_EDGE || shape.ShapeType() == TopAbs_VERTEX;
}

// Integrates the volume with the adaptive Gauss-Kronrod method at a requested relative error of
// 1e-9. booleanStep uses it for curved faces, where the volume difference itself decides whether
// the operation did anything.
double volumeGK(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::VolumePropertiesGK(shape, props, 1e-9, Standard_True, Standard_True, Standard_False, Standard_False,
                                  Standard_False);
    return props.Mass();
}

// Glues the finished body to the geometry that was not part of the operation. A general fuse
// splits both where they touch, so that they share edges and faces instead of merely overlapping.
TopoDS_Shape reconnect(const TopoDS_Shape& body, const TopoDS_Shape& rest)
{
    // A shape without a single vertex has nothing to glue, for example the empty compound left
    // when the input was one solid. The body is then returned as it is, without a wrapping
    // compound.
    if (rest.IsNull() || !TopExp_Explorer(rest, TopAbs_VERTEX).More()) {
        requireValid(body);
        return body;
    }
    BOPAlgo_Builder fuse;
    fuse.SetNonDestructive(Standard_True);
    fuse.SetFuzzyValue(1e-7);
    fuse.AddArgument(body);
    fuse.AddArgument(rest);
    fuse.Perform(Message_ProgressRange());
    if (fuse.GetReport()->GetAlerts(Message_Fail).Extent() > 0)
        throw std::runtime_error("Push/Pull could not reconnect the surrounding geometry; original model retained");
    requireValid(fuse.Shape());
    const TopoDS_Compound compound = distinctPieces(fuse.Shape());
    requireValid(compound);
    return compound;
}

// Protects a shape from the seam merge, under its own identity if the Boolean left it alone and
// under its images if it was split or replaced. Shapes absent from the result are skipped.
void keepWithImages(const TopoDS_Shape& shape, const TopTools_IndexedMapOfShape& result,
                    BRepAlgoAPI_BooleanOperation& operation, ShapeUpgrade_UnifySameDomain& unify)
{
    if (result.Contains(shape))
        unify.KeepShape(shape);
    for (const TopoDS_Shape& image : operation.Modified(shape)) {
        if (result.Contains(image) && isEdgeOrVertex(image))
            unify.KeepShape(image);
    }
}

TopoDS_Shape mergeSeams(const TopoDS_Shape& target, const TopoDS_Face& face, const TopoDS_Shape& result,
                        BRepAlgoAPI_BooleanOperation& operation, BRepPrimAPI_MakePrism& prism)
{
    ShapeUpgrade_UnifySameDomain unify(result, Standard_True, Standard_True, Standard_False);
    unify.SetSafeInputMode(Standard_True);
    unify.SetLinearTolerance(1e-7);
    unify.SetAngularTolerance(1e-7);

    TopTools_IndexedMapOfShape targetShapes;
    TopExp::MapShapes(target, targetShapes);
    TopTools_IndexedMapOfShape faceShapes;
    TopExp::MapShapes(face, faceShapes);
    TopTools_IndexedMapOfShape resultShapes;
    TopExp::MapShapes(result, resultShapes);
    // A seam edge closes a periodic face on itself, such as the line along a cylinder. It comes
    // from the parametrisation and is no drawn edge, so it is left out of the protected set below.
    TopTools_MapOfShape seams;
    for (TopExp_Explorer faces(target, TopAbs_FACE); faces.More(); faces.Next()) {
        const TopoDS_Face& targetFace = TopoDS::Face(faces.Current());
        for (TopExp_Explorer edges(targetFace, TopAbs_EDGE); edges.More(); edges.Next()) {
            if (BRep_Tool::IsClosed(TopoDS::Edge(edges.Current()), targetFace))
                seams.Add(edges.Current());
        }
    }

    // The input's edges and vertices and the moved face's corners survive; only
    // edges where the prism meets co-surface faces disappear.
    for (int i = 1; i <= targetShapes.Extent(); ++i) {
        const TopoDS_Shape& s = targetShapes(i);
        // Edges and vertices of the moved face itself are not protected here, because after the
        // move they may lie in the middle of a continuous wall and must be free to vanish.
        if (!isEdgeOrVertex(s) || faceShapes.Contains(s) || seams.Contains(s))
            continue;
        keepWithImages(s, resultShapes, operation, unify);
    }
    for (TopExp_Explorer vertices(prism.LastShape(), TopAbs_VERTEX); vertices.More(); vertices.Next())
        keepWithImages(vertices.Current(), resultShapes, operation, unify);

    unify.Build();
    const TopoDS_Shape merged = unify.Shape();
    requireValid(merged);
    const double before = solidVolume(result);
    const double after = solidVolume(merged);
    // Merging may redraw faces but must not change the volume. The allowance is relative with a
    // floor: a volume of 1000000 permits a drift of 0.001, while a volume of 100 falls back to
    // 0.000001.
    if (std::abs(after - before) > std::max(1e-9 * std::abs(before), 1e-6))
        throw std::runtime_error("Push/Pull seam merge changed the solid volume");
    return merged;
}

TopoDS_Shape booleanStep(const TopoDS_Shape& target, BRepPrimAPI_MakePrism& prism, bool cut, bool curvedInSolid,
                         double distance, bool keepSeams, const TopoDS_Face& face)
{
    std::unique_ptr<BRepAlgoAPI_BooleanOperation> operation;
    if (cut)
        operation = std::make_unique<BRepAlgoAPI_Cut>();
    else
        operation = std::make_unique<BRepAlgoAPI_Fuse>();
    TopTools_ListOfShape arguments;
    arguments.Append(target);
    TopTools_ListOfShape tools;
    tools.Append(prism.Shape());
    operation->SetArguments(arguments);
    operation->SetTools(tools);
    operation->SetNonDestructive(Standard_True);
    operation->Build(Message_ProgressRange());
    if (!operation->IsDone())
        throw std::runtime_error("Push/Pull Boolean failed");

    const TopoDS_Shape result = operation->Shape();
    requireValid(result);
    // A cut that consumes everything can still yield a valid empty shape, so the validity check
    // above does not cover this case.
    if (!TopExp_Explorer(result, TopAbs_SOLID).More() || std::abs(solidVolume(result)) < 1e-7)
        throw std::runtime_error("Push/Pull would remove the entire solid");

    // On a curved face a sweep may lie wholly inside or outside the body, and the Boolean then
    // succeeds without effect. The volume has to grow for a pull and shrink for a push. The
    // negated comparison also refuses NaN. This path returns before the seam merge, whatever
    // keepSeams says.
    if (curvedInSolid) {
        const double v0 = volumeGK(target);
        const double v1 = volumeGK(result);
        const double change = distance > 0.0 ? v1 - v0 : v0 - v1;
        if (!(change > std::max(1e-9 * std::abs(v0), 1e-6)))
            throw std::runtime_error(
                "推拉方向或距離未能改變呢塊曲面 / This direction or distance could not move the surface patch");
        return result;
    }
    if (keepSeams)
        return result;
    return mergeSeams(target, face, result, *operation, prism);
}

} // namespace

TopoDS_Shape pushPullFace(const TopoDS_Shape& shape, int faceIndex, double distance, bool keepSeams)
{
    // Accepts magnitudes above 1e-7 and up to 10000000; NaN and infinity are refused before a
    // sweep vector is built from them.
    if (!std::isfinite(distance) || !(std::abs(distance) > 1e-7) || std::abs(distance) > 10000000.0)
        throw std::runtime_error("Push/Pull distance must be nonzero");

    // The recovered body has its own face numbering, so the call restarts with its index and not
    // the caller's. The recursion ends once recoverClosedBody returns nothing.
    if (const auto body = recoverClosedBody(shape, faceIndex))
        return pushPullFace(body->shape, body->faceIndex, distance, keepSeams);

    const TopoDS_Face face = TopoDS::Face(subShape(shape, TopAbs_FACE, faceIndex));
    const FaceFrame frame = faceFrame(face);
    const bool curved = BRepAdaptor_Surface(face, Standard_False).GetType() != GeomAbs_Plane;

    const gp_Vec sweep(frame.normal.x * distance, frame.normal.y * distance, frame.normal.z * distance);
    BRepPrimAPI_MakePrism prism(face, sweep, Standard_True, Standard_True);
    requireValid(prism.Shape());

    TopTools_IndexedMapOfShape solids;
    TopExp::MapShapes(shape, TopAbs_SOLID, solids);
    BRep_Builder builder;
    TopoDS_Compound allSolids;
    builder.MakeCompound(allSolids);
    Handle(BRepTools_ReShape) reshaper = new BRepTools_ReShape();
    bool inSolid = false;
    for (int i = 1; i <= solids.Extent(); ++i) {
        if (solids.Extent() >= 2)
            builder.Add(allSolids, solids(i));
        // Taking out the solids leaves just the loose geometry in the reshaper's result, which
        // becomes the second argument of reconnect.
        reshaper->Remove(solids(i));
        TopTools_IndexedMapOfShape solidFaces;
        TopExp::MapShapes(solids(i), TopAbs_FACE, solidFaces);
        if (solidFaces.Contains(face))
            inSolid = true;
    }
    // A loose face is absorbed into the prism as its base, so it must not come back a second time
    // with the rest.
    if (!inSolid)
        reshaper->Remove(face);
    const TopoDS_Shape rest = reshaper->Apply(shape, TopAbs_SHAPE);

    if (solids.Extent() == 0)
        return reconnect(prism.Shape(), rest);

    const TopoDS_Shape target = solids.Extent() == 1 ? solids(1) : TopoDS_Shape(allSolids);
    // Direction decides between cut and fuse just for a face of a solid. A loose face swept by a
    // negative distance still adds material, on its other side.
    const bool cut = inSolid && distance < 0.0;
    const TopoDS_Shape result = booleanStep(target, prism, cut, curved && inSolid, distance, keepSeams, face);
    return reconnect(result, rest);
}

} // namespace ruvo
