/*
 * Joins faces into shells and, on request, solids, and appends them to the caller's list along
 * with the edges and vertices that hang on no face or edge. In solid mode, input lying in one
 * plane bypasses sewing. Otherwise the faces are sewn, and each resulting shell is tried as a
 * solid, then as a shell, then as single faces, so quality drops step by step before anything
 * throws. Results are appended as they are found, so a throw can leave the list partly extended.
 */
#include "geometry/topology/topology_sewing.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/general_fuse.h"
#include "geometry/exact/planar_regions.h"
#include "model/records/scoped_timer.h"

#include <BRepBuilderAPI_FindPlane.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <stdexcept>

namespace ruvo {

namespace {

constexpr const char* kEditRefusal = "幾何編輯無效：面相交、邊界未閉合或退化；原模型保持不變。";
constexpr double kTolerance = 1e-7;

void appendChecked(std::vector<TopoDS_Shape>& output, const TopoDS_Shape& face)
{
    if (face.IsNull() || !checkExactShape(face))
        throw std::runtime_error(kEditRefusal);
    output.push_back(face);
}

// A closed shell becomes a solid only when it orients, validates and encloses
// more than a sliver of volume.
bool appendSolid(std::vector<TopoDS_Shape>& output, const TopoDS_Shell& shell)
{
    // A false return leaves output untouched, which lets the caller fall back to the plain shell.
    BRepBuilderAPI_MakeSolid maker(shell);
    if (!maker.IsDone())
        return false;
    TopoDS_Solid solid = maker.Solid();
    if (!BRepLib::OrientClosedSolid(solid))
        return false;
    // The volume is measured after orientation, because an inside-out solid would count as
    // negative. Here the 1e-7 acts as a volume bound, not a distance.
    if (!checkExactShape(solid) || solidVolume(solid) <= kTolerance)
        return false;
    output.push_back(solid);
    return true;
}

} // namespace

void sewTopology(std::vector<TopoDS_Shape>& output, const std::vector<TopoDS_Shape>& input, bool makeSolids)
{
    ScopedTimer timer("topology_sewing");
    if (input.empty())
        return;

    const TopoDS_Compound compound = makeCompound(input);

    // Without makeSolids this test is skipped, so flat faces go on to sewing and can still end up
    // in one shell.
    if (makeSolids) {
        BRepBuilderAPI_FindPlane plane(compound, kTolerance);
        if (plane.Found()) {
            // Faces of one plane enclose nothing: keep them as they are, connected.
            output.push_back(input.size() == 1 ? input.front() : connectEdgesToFaces(input));
            return;
        }
    }

    TopTools_IndexedMapOfShape faces;
    TopTools_IndexedMapOfShape edges;
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(compound, TopAbs_FACE, faces);
    TopExp::MapShapes(compound, TopAbs_EDGE, edges);
    TopExp::MapShapes(compound, TopAbs_VERTEX, vertices);

    // The flags turn on sewing, the analysis of degenerate shapes and the cutting of free edges,
    // and leave non-manifold processing off.
    BRepBuilderAPI_Sewing sewing(kTolerance, Standard_True, Standard_True, Standard_True, Standard_False);
    sewing.SetLocalTolerancesMode(Standard_True);
    // Collects the edges of every face added. The map ignores orientation, so an edge that a face
    // uses reversed is still recognised as belonging to it and does not become loose.
    TopTools_IndexedMapOfShape faceEdges;
    for (int i = 1; i <= faces.Extent(); ++i) {
        sewing.Add(faces(i));
        TopExp::MapShapes(faces(i), TopAbs_EDGE, faceEdges);
    }
    std::vector<TopoDS_Shape> loose;
    TopTools_IndexedMapOfShape edgeVertices;
    for (int i = 1; i <= edges.Extent(); ++i) {
        if (!faceEdges.Contains(edges(i)))
            loose.push_back(edges(i));
        TopExp::MapShapes(edges(i), TopAbs_VERTEX, edgeVertices);
    }
    for (int i = 1; i <= vertices.Extent(); ++i) {
        if (!edgeVertices.Contains(vertices(i)))
            loose.push_back(vertices(i));
    }

    if (faces.Extent() > 0) {
        sewing.Perform();
        const TopoDS_Shape sewn = sewing.SewedShape();
        TopTools_IndexedMapOfShape shells;
        TopExp::MapShapes(sewn, TopAbs_SHELL, shells);
        // Remembers which faces sit in a shell, so the last pass over the sewn shape picks up just
        // those that sewing left on their own.
        TopTools_IndexedMapOfShape shelledFaces;
        for (int i = 1; i <= shells.Extent(); ++i) {
            const TopoDS_Shell shell = TopoDS::Shell(shells(i));
            TopTools_IndexedMapOfShape shellFaces;
            TopExp::MapShapes(shell, TopAbs_FACE, shellFaces);
            for (int f = 1; f <= shellFaces.Extent(); ++f)
                shelledFaces.Add(shellFaces(f));
            // An open shell, or a closed one that fails as a solid, falls through to the shell
            // check below.
            if (makeSolids && BRep_Tool::IsClosed(shell) && appendSolid(output, shell))
                continue;
            if (checkExactShape(shell)) {
                output.push_back(shell);
                continue;
            }
            for (int f = 1; f <= shellFaces.Extent(); ++f)
                appendChecked(output, shellFaces(f));
        }
        for (TopExp_Explorer it(sewn, TopAbs_FACE); it.More(); it.Next()) {
            if (!shelledFaces.Contains(it.Current()))
                appendChecked(output, it.Current());
        }
    }

    if (loose.size() == 1)
        output.push_back(loose.front());
    else if (loose.size() > 1)
        output.push_back(connectEdgesToFaces(loose));
}

} // namespace ruvo
