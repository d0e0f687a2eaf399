/*
 * Walks a shape tree and sends solids, planar faces and wires to their own corner restorers.
 * sharpenCorners turns the numbered selection into a SharpenContext, which sharpenShape passes
 * down by reference. The restorers report through its restoredCount, so the context must be filled
 * and the count set to zero before the walk starts.
 */
#include "geometry/solids/sharpen_corners.h"

#include "geometry/solids/fillet_removal.h"

#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>

#include <stdexcept>

namespace ruvo {

TopoDS_Shape sharpenShape(const TopoDS_Shape& shape, SharpenContext& context)
{
    switch (shape.ShapeType()) {
    case TopAbs_SOLID:
        return removeSolidFillets(shape, context);
    case TopAbs_FACE:
        return sharpenPlanarFace(shape, context);
    case TopAbs_WIRE:
        return sharpenWireCorners(TopoDS::Wire(shape), false, context);
    case TopAbs_COMPOUND:
    case TopAbs_COMPSOLID: {
        const int before = context.restoredCount;
        BRep_Builder builder;
        TopoDS_Compound compound;
        builder.MakeCompound(compound);
        // The iterator applies the compound's placement to its children, so they match the
        // selected shapes, which were mapped from the root with their placement.
        for (TopoDS_Iterator it(shape, Standard_True, Standard_True); it.More(); it.Next())
            builder.Add(compound, sharpenShape(it.Value(), context));
        // An unchanged count means no child was altered, so the original is returned and its
        // identity and grouping are kept.
        if (context.restoredCount == before)
            return shape;
        return checkSharpenResult(compound);
    }
    default:
        return shape;
    }
}

TopoDS_Shape sharpenCorners(const TopoDS_Shape& shape, const std::vector<int>& edges, const std::vector<int>& faces)
{
    TopTools_IndexedMapOfShape edgeMap;
    TopTools_IndexedMapOfShape faceMap;
    SharpenContext context;
    TopExp::MapShapes(shape, TopAbs_EDGE, edgeMap);
    TopExp::MapShapes(shape, TopAbs_FACE, faceMap);
    TopExp::MapShapes(shape, TopAbs_VERTEX, context.vertexIndex);
    // Numbers follow the 1-based map order of this very shape; with 12 edges, 0 and 13 are
    // refused.
    for (int number : edges) {
        if (number < 1 || number > edgeMap.Extent())
            throw std::runtime_error("圓角邊參照已改變，請重新選取。");
        context.selectedEdges.Add(edgeMap(number));
    }
    for (int number : faces) {
        if (number < 1 || number > faceMap.Extent())
            throw std::runtime_error("圓角面參照已改變，請重新選取。");
        context.selectedFaces.Add(faceMap(number));
    }
    context.wholeObject = edges.empty() && faces.empty();
    context.restoredCount = 0;

    const TopoDS_Shape result = sharpenShape(shape, context);
    if (context.restoredCount == 0)
        throw std::runtime_error(
            "請選取連接兩條直邊的圓角弧、實體圓角曲面，或整件圓角物件。完整圓形及圓孔不會改成直角。");
    return checkSharpenResult(result);
}

} // namespace ruvo
