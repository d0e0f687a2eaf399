/*
 * Fuses shapes and lists their sub-shapes; uniteSolids adds strict checks around the general fuse,
 * taking solids in and letting exactly one valid solid out.
 */
#include "surfaces/operations/solid_union.h"

#include "geometry/exact/exact_validation.h"

#include <BRepAlgoAPI_Fuse.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>

#include <stdexcept>

namespace ruvo {

std::vector<TopoDS_Shape> listSubshapes(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, type, map);
    std::vector<TopoDS_Shape> shapes;
    shapes.reserve(static_cast<size_t>(map.Extent()));
    // The kernel's indexed maps count from 1, so map index 1 becomes vector element 0.
    for (int i = 1; i <= map.Extent(); ++i)
        shapes.push_back(map(i));
    return shapes;
}

TopoDS_Shape fuseShapes(const std::vector<TopoDS_Shape>& shapes)
{
    if (shapes.empty())
        return {};
    if (shapes.size() == 1)
        return shapes.front();
    TopTools_ListOfShape arguments;
    arguments.Append(shapes.front());
    TopTools_ListOfShape tools;
    for (size_t i = 1; i < shapes.size(); ++i)
        tools.Append(shapes[i]);
    BRepAlgoAPI_Fuse fuse;
    fuse.SetArguments(arguments);
    fuse.SetTools(tools);
    // Lets the fuse treat geometry within 1e-7 as touching.
    fuse.SetFuzzyValue(1e-7);
    fuse.Build();
    if (!fuse.IsDone() || fuse.HasErrors() || fuse.Shape().IsNull())
        throw std::runtime_error("未能合併軸兩側嘅旋轉結果 / Could not unite the swept regions");
    // Merges neighbouring edges and faces that continue the same geometry, with an angular
    // tolerance of 1e-12.
    fuse.SimplifyResult(Standard_True, Standard_True, 1e-12);
    return fuse.Shape();
}

TopoDS_Shape uniteSolids(const std::vector<TopoDS_Shape>& solids)
{
    // Starting from the count refuses short lists here; fuseShapes would return an empty or single
    // list without an error.
    bool allSolids = solids.size() >= 2;
    for (const TopoDS_Shape& shape : solids)
        allSolids = allSolids && !shape.IsNull() && shape.ShapeType() == TopAbs_SOLID;
    if (!allSolids)
        throw std::runtime_error("請選兩件或以上封閉實體 / Select at least two closed solids");
    const std::vector<TopoDS_Shape> fused = listSubshapes(fuseShapes(solids), TopAbs_SOLID);
    // Two boxes standing apart stay two solids after the fuse and are refused.
    if (fused.size() != 1)
        throw std::runtime_error("結果未成為一件實體，請令各件接觸或相交 / Move the parts together before uniting");
    validateExactShape(fused.front());
    return fused.front();
}

} // namespace ruvo
