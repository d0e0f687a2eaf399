/*
 * Rounds selected edges or corners in a shape that may mix solids, shells, faces and wires.
 * filletGeometry resolves the numbers into a FilletRun, whose filletSubShape walks the tree and
 * picks a method by shape type. Along the way the run records which selected edges and faces were
 * actually handled. The final comparison of these records with the selection makes the operation
 * all or nothing. Two loose edges without a face take a separate path, because they must be joined
 * into a wire before they have a corner.
 */
#include "geometry/solids/solid_fillet.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/solids/face_fillet.h"
#include "geometry/solids/sweep.h"
#include "geometry/solids/wire_fillet.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace ruvo {
namespace {

const char* kNotAll = "未能對所有選中邊建立圓角；原模型保留，請選相鄰角邊。";

// Holds the request and the progress of one walk. The selection must be complete before
// filletSubShape starts, and a run serves one call, since its records are not reset.
struct FilletRun {
    double radius = 0.0;
    TopTools_IndexedMapOfShape selectedEdges;
    TopTools_IndexedMapOfShape selectedFaces;
    bool wholeObject = false;
    TopTools_IndexedMapOfShape filletedEdges;
    TopTools_IndexedMapOfShape filletedFaces;
    int filletCount = 0;
    // The validity analysis dominates on large solids; a result already
    // checked is not analysed again when it comes back unchanged.
    TopoDS_Shape lastChecked;

    // The comparison covers geometry, placement and orientation, so a shape that was moved or
    // reversed since the last check is analysed again.
    TopoDS_Shape checked(const TopoDS_Shape& candidate)
    {
        if (!candidate.IsNull() && candidate.IsEqual(lastChecked))
            return candidate;
        lastChecked = checkFilletResult(candidate);
        return lastChecked;
    }

    // Stores a shape without analysing it, so callers must pass one that has already been through
    // the check.
    TopoDS_Shape remember(const TopoDS_Shape& alreadyChecked)
    {
        lastChecked = alreadyChecked;
        return alreadyChecked;
    }

    // Intersects the selection with the edges of one part. An edge shared by two solids appears in
    // the local selection of both.
    TopTools_IndexedMapOfShape localSelection(const TopoDS_Shape& shape) const
    {
        TopTools_IndexedMapOfShape own;
        TopExp::MapShapes(shape, TopAbs_EDGE, own);
        TopTools_IndexedMapOfShape local;
        for (int i = 1; i <= own.Extent(); ++i) {
            if (selectedEdges.Contains(own(i)))
                local.Add(own(i));
        }
        return local;
    }

    // Edges go into a set, so an edge shared by two bodies counts once. The counter rises per
    // handled part, even with no local edges, as when a face was selected as a whole.
    void consume(const TopTools_IndexedMapOfShape& local)
    {
        for (int i = 1; i <= local.Extent(); ++i)
            filletedEdges.Add(local(i));
        ++filletCount;
    }

    TopoDS_Shape filletBody(const TopoDS_Shape& body, const TopTools_IndexedMapOfShape& local)
    {
        // In whole-object mode the selection is empty, so a solid or shell always ends here and is
        // refused. With a selection elsewhere in the model, the part passes through untouched.
        if (local.IsEmpty()) {
            if (wholeObject)
                throw std::runtime_error("實體或開放外殼圓角需要選取角邊，不能只選整件物件。");
            return body;
        }
        // The fillet works on a copy of the geometry, so the caller's shape stays as it was.
        // Selected edges must therefore be translated to their counterparts in the copy before
        // they are added.
        BRepBuilderAPI_Copy copier(body, Standard_True, Standard_False);
        BRepFilletAPI_MakeFillet fillet(copier.Shape(), ChFi3d_Rational);
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(body, TopAbs_EDGE, edges);
        for (int i = 1; i <= edges.Extent(); ++i) {
            if (!local.Contains(edges(i)))
                continue;
            const TopoDS_Edge counterpart = TopoDS::Edge(copier.ModifiedShape(edges(i)));
            fillet.Add(radius, counterpart);
            // A contour number of 0 means the builder did not accept the edge. An edge already
            // drawn in by a tangent neighbour has a number and passes.
            if (fillet.Contour(counterpart) == 0)
                throw std::runtime_error("這條邊沒有可建立圓角的相鄰面；請選板件角邊。原模型保留。");
        }
        if (fillet.NbContours() == 0)
            throw std::runtime_error("請選取板件的角邊，再輸入圓角半徑。");
        fillet.Build();
        if (!fillet.IsDone())
            throw std::runtime_error("圓角半徑未能套用到這組邊，請調整半徑。原模型保留。");
        const TopoDS_Shape result = checked(fillet.Shape());
        // A valid shape may still have lost a part. The solid count must match, which for a shell
        // means 0 before and after, and at least one face must remain.
        if (subShapeCount(result, TopAbs_SOLID) != subShapeCount(body, TopAbs_SOLID) || subShapeCount(result, TopAbs_FACE) == 0)
            throw std::runtime_error("圓角結果遺失板件實體或曲面，操作已取消；原模型保留。");
        consume(local);
        return result;
    }

    TopoDS_Shape filletSubShape(const TopoDS_Shape& shape)
    {
        switch (shape.ShapeType()) {
        case TopAbs_COMPOUND:
        case TopAbs_COMPSOLID: {
            const int before = filletCount;
            BRep_Builder builder;
            TopoDS_Compound compound;
            builder.MakeCompound(compound);
            // Children are visited with the parent's placement applied; without it, edges of a
            // moved group would not match the selection mapped from the root.
            for (TopoDS_Iterator it(shape, Standard_True, Standard_True); it.More(); it.Next())
                builder.Add(compound, filletSubShape(it.Value()));
            // When no child was filleted the original group is returned, which spares a rebuild
            // and another analysis.
            if (filletCount == before)
                return shape;
            return checked(compound);
        }
        case TopAbs_SOLID:
        case TopAbs_SHELL:
            return filletBody(shape, localSelection(shape));
        case TopAbs_WIRE: {
            const TopTools_IndexedMapOfShape local = localSelection(shape);
            if (!wholeObject && local.IsEmpty())
                return shape;
            const TopoDS_Shape result =
                remember(filletWireCorners(TopoDS::Wire(shape), radius, local, wholeObject));
            consume(local);
            return result;
        }
        case TopAbs_FACE: {
            const TopTools_IndexedMapOfShape local = localSelection(shape);
            const bool faceSelected = selectedFaces.Contains(shape);
            if (!wholeObject && !faceSelected && local.IsEmpty())
                return shape;
            // A face selected as a whole has all its corners offered for rounding, just as in
            // whole-object mode; otherwise the local edges limit the work.
            const TopoDS_Shape result =
                remember(filletPlanarFace(shape, radius, local, wholeObject || faceSelected));
            if (faceSelected)
                filletedFaces.Add(shape);
            consume(local);
            return result;
        }
        default:
            return shape;
        }
    }
};

} // namespace

TopoDS_Shape filletGeometry(const TopoDS_Shape& shape, double radius, const std::vector<int>& edges,
                            const std::vector<int>& faces)
{
    if (!std::isfinite(radius) || radius <= 1e-7)
        throw std::runtime_error("圓角半徑必須大於零。");

    TopTools_IndexedMapOfShape edgeList;
    TopTools_IndexedMapOfShape faceList;
    TopExp::MapShapes(shape, TopAbs_EDGE, edgeList);
    TopExp::MapShapes(shape, TopAbs_FACE, faceList);

    FilletRun run;
    run.radius = radius;
    for (int number : edges) {
        if (number < 1 || number > edgeList.Extent())
            throw std::runtime_error("圓角邊參照已改變，請重新選取。");
        run.selectedEdges.Add(edgeList(number));
    }
    for (int number : faces) {
        if (number < 1 || number > faceList.Extent())
            throw std::runtime_error("圓角面參照已改變，請重新選取。");
        run.selectedFaces.Add(faceList(number));
    }
    run.wholeObject = run.selectedEdges.IsEmpty() && run.selectedFaces.IsEmpty();

    // Two loose edges, such as two lines meeting at a point, form one corner. This path applies
    // when both are selected or nothing is; with one of them selected the general walk below
    // decides.
    if (faceList.IsEmpty() && edgeList.Extent() == 2
        && (run.wholeObject || run.selectedEdges.Extent() == 2)) {
        const TopoDS_Shape wire = buildPathWire({shape}, false);
        const TopoDS_Shape rounded =
            filletWireCorners(TopoDS::Wire(wire), radius, TopTools_IndexedMapOfShape(), true);
        // Points that belong to neither edge would be lost when the edges become a wire. They are
        // collected here and put beside the rounded wire in a compound, while a shape without such
        // points yields the plain wire.
        TopTools_IndexedMapOfShape edgeVertices;
        for (int i = 1; i <= edgeList.Extent(); ++i)
            TopExp::MapShapes(edgeList(i), TopAbs_VERTEX, edgeVertices);
        TopTools_IndexedMapOfShape vertices;
        TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
        BRep_Builder builder;
        TopoDS_Compound compound;
        builder.MakeCompound(compound);
        builder.Add(compound, rounded);
        bool freePoints = false;
        for (int i = 1; i <= vertices.Extent(); ++i) {
            if (!edgeVertices.Contains(vertices(i))) {
                builder.Add(compound, vertices(i));
                freePoints = true;
            }
        }
        return freePoints ? checkFilletResult(compound) : rounded;
    }

    const TopoDS_Shape result = run.filletSubShape(shape);
    // Comparing set sizes reveals selections the walk never reached. With three edges selected and
    // one of them loose in a compound, two are recorded and the call fails instead of returning a
    // partial result.
    if (run.filletCount == 0 || run.filletedEdges.Extent() != run.selectedEdges.Extent()
        || run.filletedFaces.Extent() != run.selectedFaces.Extent())
        throw std::runtime_error(kNotAll);
    return run.checked(result);
}

} // namespace ruvo
