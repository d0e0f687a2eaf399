/*
 * Fuses shapes of mixed dimension into one checked compound, and runs single Boolean operations
 * whose overlap can be measured as length or area. connectEdgesToFaces feeds runGeneralFuse,
 * checks the fused shape, regroups its pieces by whether a larger piece already holds them, and
 * checks again. The two runners report failure as false, which their callers here turn into a
 * std::runtime_error.
 */
#include "geometry/exact/general_fuse.h"

#include "geometry/exact/exact_validation.h"

#include <BOPAlgo_Builder.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <Message_Report.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Compound.hxx>

#include <stdexcept>

namespace ruvo {
namespace {

constexpr const char* kEditRefused = "幾何編輯無效：面相交、邊界未閉合或退化；原模型保持不變。";

// Sub-shapes of `type` that belong to the given parents.
TopTools_IndexedMapOfShape subShapesOf(const TopTools_IndexedMapOfShape& parents, TopAbs_ShapeEnum type)
{
    // The map numbers from 1 and keeps one entry per shape, so a face shared by two solids is
    // listed once.
    TopTools_IndexedMapOfShape result;
    for (int i = 1; i <= parents.Extent(); ++i)
        TopExp::MapShapes(parents(i), type, result);
    return result;
}

}  // namespace

TopoDS_Shape connectEdgesToFaces(const std::vector<TopoDS_Shape>& shapes)
{
    BOPAlgo_Builder builder;
    if (!runGeneralFuse(builder, shapes))
        throw std::runtime_error("無法連接邊線與面；原模型保持不變。");
    const TopoDS_Shape fused = builder.Shape();
    if (fused.IsNull() || !checkExactShape(fused))
        throw std::runtime_error(kEditRefused);

    TopTools_IndexedMapOfShape solids, faces, edges, vertices;
    TopExp::MapShapes(fused, TopAbs_SOLID, solids);
    TopExp::MapShapes(fused, TopAbs_FACE, faces);
    TopExp::MapShapes(fused, TopAbs_EDGE, edges);
    TopExp::MapShapes(fused, TopAbs_VERTEX, vertices);
    // Lookups in these maps ignore orientation, so a face that a solid uses reversed still counts
    // as belonging to it.
    const TopTools_IndexedMapOfShape solidFaces = subShapesOf(solids, TopAbs_FACE);
    const TopTools_IndexedMapOfShape faceEdges = subShapesOf(faces, TopAbs_EDGE);
    const TopTools_IndexedMapOfShape edgeVertices = subShapesOf(edges, TopAbs_VERTEX);

    TopoDS_Compound result;
    BRep_Builder compoundBuilder;
    compoundBuilder.MakeCompound(result);
    for (int i = 1; i <= solids.Extent(); ++i)
        compoundBuilder.Add(result, solids(i));
    // A piece is added on its own only when no piece one level up has it. For a box and an edge
    // apart from it, the solid and that edge are added; the box's faces and edges and all the
    // vertices are skipped, as they come in with their parents.
    for (int i = 1; i <= faces.Extent(); ++i)
        if (!solidFaces.Contains(faces(i)))
            compoundBuilder.Add(result, faces(i));
    for (int i = 1; i <= edges.Extent(); ++i)
        if (!faceEdges.Contains(edges(i)))
            compoundBuilder.Add(result, edges(i));
    for (int i = 1; i <= vertices.Extent(); ++i)
        if (!edgeVertices.Contains(vertices(i)))
            compoundBuilder.Add(result, vertices(i));
    if (!checkExactShape(result))
        throw std::runtime_error(kEditRefused);
    return result;
}

bool runGeneralFuse(BOPAlgo_Builder& builder, const std::vector<TopoDS_Shape>& shapes)
{
    builder.SetNonDestructive(Standard_True);
    builder.SetFuzzyValue(1e-7);
    for (const TopoDS_Shape& shape : shapes)
        builder.AddArgument(shape);
    builder.Perform();
    // Only alerts of failure gravity count; a run that ends with warnings still returns true.
    return builder.GetReport()->GetAlerts(Message_Fail).IsEmpty();
}

TopoDS_Shape junctionCommon(const TopoDS_Shape& argument, const TopoDS_Shape& tool)
{
    BRepAlgoAPI_Common common;
    if (!runJunctionBoolean(common, argument, tool))
        throw std::runtime_error("無法驗證移動／複製邊與面的交界；原模型保持不變。");
    return common.Shape();
}

bool runJunctionBoolean(BRepAlgoAPI_BooleanOperation& operation, const TopoDS_Shape& argument,
                        const TopoDS_Shape& tool)
{
    operation.SetNonDestructive(Standard_True);
    TopTools_ListOfShape arguments;
    arguments.Append(argument);
    TopTools_ListOfShape tools;
    tools.Append(tool);
    operation.SetArguments(arguments);
    operation.SetTools(tools);
    operation.Build();
    return operation.IsDone();
}

double shapeLength(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    // With unit density the mass is the length. Shared edges are not skipped by default, so an
    // edge reached through two faces counts twice.
    BRepGProp::LinearProperties(shape, props);
    return props.Mass();
}

double shapeArea(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(shape, props);
    return props.Mass();
}

}  // namespace ruvo
