/*
 * Turns loose faces of a shape into solids when the picked face belongs to a closed group. The
 * faces outside existing solids are sewn, each closed shell that passes the checks becomes a
 * solid, and a compound is rebuilt from the old solids, the new ones and the leftovers. Sewing can
 * replace faces, so the code follows the picked face through its image to report its index in the
 * result.
 */
#include "geometry/exact/closed_body.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/subshape_lookup.h"

#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepLib.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Solid.hxx>

#include <stdexcept>
#include <vector>

namespace ruvo {
namespace {

// Records a piece and all its sub-shapes, so later passes add only what no earlier piece already
// contains. The map ignores orientation: a face reversed inside a solid still counts as placed.
void markPlaced(const TopoDS_Shape& shape, TopTools_MapOfShape& placed)
{
    placed.Add(shape);
    TopTools_IndexedMapOfShape subShapes;
    TopExp::MapShapes(shape, subShapes);
    for (int i = 1; i <= subShapes.Extent(); ++i)
        placed.Add(subShapes(i));
}

} // namespace

std::optional<ClosedBody> recoverClosedBody(const TopoDS_Shape& shape, int faceIndex)
{
    const TopoDS_Shape face = subShape(shape, TopAbs_FACE, faceIndex);

    TopTools_IndexedMapOfShape solids;
    TopExp::MapShapes(shape, TopAbs_SOLID, solids);
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    TopTools_IndexedMapOfShape solidFaces;
    for (int i = 1; i <= solids.Extent(); ++i)
        TopExp::MapShapes(solids(i), TopAbs_FACE, solidFaces);
    if (solidFaces.Contains(face))
        return std::nullopt;

    BRepBuilderAPI_Sewing sewing(1e-7, Standard_True, Standard_True, Standard_True, Standard_False);
    std::vector<TopoDS_Shape> looseFaces;
    for (int i = 1; i <= faces.Extent(); ++i) {
        if (!solidFaces.Contains(faces(i))) {
            looseFaces.push_back(faces(i));
            sewing.Add(faces(i));
        }
    }
    sewing.Perform();
    const TopoDS_Shape sewn = sewing.SewedShape();
    if (sewn.IsNull())
        return std::nullopt;

    // Sewing keeps an untouched face as it is and gives a modified one a new shape, so faces must
    // be compared with the solids through this lookup.
    auto imageOf = [&sewing](const TopoDS_Shape& f) { return sewing.IsModified(f) ? sewing.Modified(f) : f; };
    const TopoDS_Shape faceImage = imageOf(face);

    std::vector<TopoDS_Shape> newSolids;
    TopTools_MapOfShape consumed;
    TopoDS_Shape chosen;
    for (TopExp_Explorer shells(sewn, TopAbs_SHELL); shells.More(); shells.Next()) {
        const TopoDS_Shell shell = TopoDS::Shell(shells.Current());
        if (!BRep_Tool::IsClosed(shell))
            continue;
        BRepBuilderAPI_MakeSolid maker(shell);
        if (!maker.IsDone())
            continue;
        TopoDS_Solid solid = maker.Solid();
        if (!BRepLib::OrientClosedSolid(solid))
            continue;
        // Written as a negated comparison so that a NaN volume is rejected along with flat or
        // empty solids.
        if (!checkExactShape(solid) || !(solidVolume(solid) > 1e-7))
            continue;
        TopTools_IndexedMapOfShape ownFaces;
        TopExp::MapShapes(solid, TopAbs_FACE, ownFaces);
        if (ownFaces.Contains(faceImage))
            chosen = solid;
        // Every valid solid is kept, even one without the picked face; its original faces are
        // noted so they are not added again beside it.
        for (const TopoDS_Shape& loose : looseFaces) {
            if (ownFaces.Contains(imageOf(loose)))
                consumed.Add(loose);
        }
        newSolids.push_back(solid);
    }
    if (chosen.IsNull())
        return std::nullopt;

    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    TopTools_MapOfShape placed;
    auto place = [&](const TopoDS_Shape& piece) {
        builder.Add(compound, piece);
        markPlaced(piece, placed);
    };
    for (int i = 1; i <= solids.Extent(); ++i)
        place(solids(i));
    for (const TopoDS_Shape& solid : newSolids)
        place(solid);
    // The originals' edges and vertices count as placed too; otherwise those that sewing replaced
    // would return below as free edges over the solid.
    for (TopTools_MapOfShape::Iterator it(consumed); it.More(); it.Next())
        markPlaced(it.Value(), placed);
    for (const TopoDS_Shape& loose : looseFaces) {
        if (!consumed.Contains(loose) && !placed.Contains(loose))
            place(loose);
    }
    // Edges go first: placing one marks its end vertices, leaving only isolated vertices for the
    // second pass.
    for (TopAbs_ShapeEnum type : {TopAbs_EDGE, TopAbs_VERTEX}) {
        TopTools_IndexedMapOfShape pieces;
        TopExp::MapShapes(shape, type, pieces);
        for (int i = 1; i <= pieces.Extent(); ++i) {
            if (!placed.Contains(pieces(i)))
                place(pieces(i));
        }
    }
    if (!checkExactShape(compound))
        throw std::runtime_error("Operation could not produce valid B-Rep geometry");

    TopTools_IndexedMapOfShape resultFaces;
    TopExp::MapShapes(compound, TopAbs_FACE, resultFaces);
    // Indices count from 1, so 0 means the face is missing.
    const int index = resultFaces.FindIndex(faceImage);
    if (index == 0)
        throw std::runtime_error("Closed body recovery lost the selected face");
    return ClosedBody{compound, index};
}

} // namespace ruvo
