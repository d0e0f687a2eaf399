/*
 * Sews faces together, closes shells into solids and judges whether a shape is a closed body.
 * Sewing and capping both begin with sewFaces, which rejects edges shared by too many faces but
 * lets open boundaries through. sewSurfaces then insists on one connected piece, while capSurfaces
 * fills planar openings, sews again and turns each shell into an oriented solid. The statistics
 * and the closed-solid test share one edge count, so both use the same meaning of free and
 * non-manifold edges.
 */
#include "surfaces/operations/surface_sewing.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/shape_measures.h"
#include "surfaces/operations/surface_cutting.h"
#include "surfaces/operations/surface_operation.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <stdexcept>

namespace ruvo {
namespace {

[[noreturn]] void refuse(const char* message)
{
    throw std::runtime_error(message);
}

// Free edges bound one face (seams and degenerate edges aside); non-manifold
// edges bound more than two.
void countBoundaryEdges(const TopoDS_Shape& shape, ShapeStatistics& statistics)
{
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    for (int i = 1; i <= edgeFaces.Extent(); ++i) {
        // The ancestor list can name a face twice when a seam edge occurs twice in it, so the
        // faces are reduced to distinct ones before counting.
        TopTools_IndexedMapOfShape faces;
        for (const TopoDS_Shape& face : edgeFaces(i))
            faces.Add(face);
        const TopoDS_Edge edge = TopoDS::Edge(edgeFaces.FindKey(i));
        // An edge between two box sides has two faces and counts as neither kind. The seam of a
        // cylinder has one face but is closed on it, so it is not free. Where three sheets meet,
        // the edge is non-manifold.
        if (faces.Extent() == 1) {
            if (!BRep_Tool::Degenerated(edge) && !BRep_Tool::IsClosed(edge, TopoDS::Face(faces(1))))
                ++statistics.freeEdges;
        } else if (faces.Extent() > 2) {
            ++statistics.nonManifoldEdges;
        }
    }
}

} // namespace

TopoDS_Shape sewFaces(const std::vector<TopoDS_Shape>& inputs)
{
    // The final argument switches off non-manifold sewing, so an edge where more than two faces
    // meet is reported as a multiple edge and can be refused below.
    BRepBuilderAPI_Sewing sewing(1e-7, Standard_True, Standard_True, Standard_True, Standard_False);
    for (const TopoDS_Shape& input : inputs) {
        // The null test comes first so that the explorers only see real shapes. Solids contain
        // faces too, so they need the separate search to be turned away.
        if (input.IsNull() || !TopExp_Explorer(input, TopAbs_FACE).More()
            || TopExp_Explorer(input, TopAbs_SOLID).More())
            refuse("縫合／封口需選面或殼 / Select faces or shells for sewing or capping");
        sewing.Add(input);
    }
    sewing.Perform();
    const TopoDS_Shape sewn = sewing.SewedShape();
    if (sewn.IsNull() || sewing.NbMultipleEdges() > 0)
        refuse("曲面未能縫合成合法邊界 / Faces could not be sewn into a manifold boundary");
    return sewn;
}

TopoDS_Shape sewSurfaces(const std::vector<TopoDS_Shape>& inputs)
{
    // Opening the compound shows whether the sewing joined everything: two sheets that do not
    // touch give two pieces and are refused, while one open shell is accepted.
    const std::vector<TopoDS_Shape> pieces = cutPieces(sewFaces(inputs));
    if (pieces.size() != 1)
        refuse("曲面仍然分開，請對齊要接合嘅邊界 / Surface edges do not meet to form one connected shell");
    return pieces.front();
}

TopoDS_Shape capSurfaces(const std::vector<TopoDS_Shape>& inputs)
{
    TopoDS_Shape sewn = sewFaces(inputs);
    // This form of the analysis finds boundaries from shared edges and takes no tolerance, so it
    // depends on the faces having been sewn already.
    ShapeAnalysis_FreeBounds bounds(sewn, Standard_False, Standard_True, Standard_False);
    if (subShapeCount(bounds.GetOpenWires(), TopAbs_EDGE) > 0)
        refuse("殼體有未閉合嘅缺口 / The shell has an open boundary chain");
    std::vector<TopoDS_Shape> caps;
    for (TopExp_Explorer it(bounds.GetClosedWires(), TopAbs_WIRE); it.More(); it.Next()) {
        // The flag accepts only wires that lie in a plane, so a curved opening fails instead of
        // receiving a surface of another kind.
        BRepBuilderAPI_MakeFace cap(TopoDS::Wire(it.Current()), Standard_True);
        if (!cap.IsDone())
            refuse("封口需要平面開口；可先用補面再縫合 / A cap must be planar; fill and sew curved openings first");
        caps.push_back(cap.Face());
    }
    // The new caps are separate faces until they are sewn to the shell. An open box of five faces
    // has one boundary wire, gets one cap, and is sewn again as six faces. A shell without
    // openings skips this step.
    if (!caps.empty()) {
        std::vector<TopoDS_Shape> all{sewn};
        all.insert(all.end(), caps.begin(), caps.end());
        sewn = sewFaces(all);
    }

    std::vector<TopoDS_Shape> solids;
    int solidFaces = 0;
    for (TopExp_Explorer it(sewn, TopAbs_SHELL); it.More(); it.Next()) {
        const TopoDS_Shell shell = TopoDS::Shell(it.Current());
        if (!BRep_Tool::IsClosed(shell))
            refuse("縫合後仍有開口 / The sewn shell is still open");
        BRepBuilderAPI_MakeSolid maker(shell);
        if (!maker.IsDone())
            refuse("無法確定實體內外 / Cannot orient the closed solid");
        TopoDS_Solid solid = maker.Solid();
        // Orients the shell so that the solid encloses a finite volume; failure means that inside
        // and outside could not be told apart.
        if (!BRepLib::OrientClosedSolid(solid))
            refuse("無法確定實體內外 / Cannot orient the closed solid");
        solidFaces += subShapeCount(solid, TopAbs_FACE);
        solids.push_back(solid);
    }
    if (solids.empty())
        refuse("封口需要可以圍成立體嘅殼 / The surfaces must enclose a volume");
    // The loop reaches only faces that belong to a shell. Comparing the totals exposes the rest:
    // solids with 6 faces from a sewn shape with 7 are refused.
    if (solidFaces != subShapeCount(sewn, TopAbs_FACE))
        refuse("有曲面未能組成封閉殼 / Some selected faces did not form a closed shell");
    return shapeOrCompound(solids);
}

ShapeStatistics shapeStatistics(const TopoDS_Shape& shape)
{
    ShapeStatistics statistics;
    if (shape.IsNull())
        return statistics;
    statistics.vertices = subShapeCount(shape, TopAbs_VERTEX);
    statistics.edges = subShapeCount(shape, TopAbs_EDGE);
    statistics.faces = subShapeCount(shape, TopAbs_FACE);
    statistics.shells = subShapeCount(shape, TopAbs_SHELL);
    statistics.solids = subShapeCount(shape, TopAbs_SOLID);
    countBoundaryEdges(shape, statistics);

    statistics.edgeLength = totalEdgeLength(shape);
    statistics.surfaceArea = totalFaceArea(shape);
    // Volume is measured only when there is a solid; an open sheet reports 0.
    statistics.volume = statistics.solids > 0 ? solidVolume(shape) : 0.0;
    validateExactShape(shape);
    // Set only after the validation has returned; if it throws, the caller gets no statistics at
    // all.
    statistics.valid = true;
    return statistics;
}

bool isClosedSolid(const TopoDS_Shape& shape)
{
    // The same verdict as the full statistics, without the lengths and areas
    // it does not read, and without a volume when the topology already fails.
    ShapeStatistics statistics;
    statistics.solids = subShapeCount(shape, TopAbs_SOLID);
    if (statistics.solids < 1)
        return false;
    countBoundaryEdges(shape, statistics);
    if (statistics.freeEdges != 0 || statistics.nonManifoldEdges != 0)
        return false;
    // A plain Gauss estimate settles any real solid at once; only a volume
    // near the threshold needs the fine measure.
    GProp_GProps estimate;
    BRepGProp::VolumeProperties(shape, estimate, Standard_True, Standard_True);
    // The estimate is accepted only far above the 1e-7 limit, so its error cannot change the
    // verdict. A value such as 0.5, or a negative one, goes on to the finer measure.
    if (estimate.Mass() > 1.0)
        return true;
    statistics.volume = solidVolume(shape);
    return isClosedSolid(statistics);
}

// All four conditions must hold: a 10 mm cube has one solid, no free or non-manifold edges and a
// volume of 1000, and passes. Without one side it has four free edges and fails.
bool isClosedSolid(const ShapeStatistics& statistics)
{
    return statistics.solids >= 1 && statistics.freeEdges == 0 && statistics.nonManifoldEdges == 0
        && statistics.volume > 1e-7;
}

} // namespace ruvo
