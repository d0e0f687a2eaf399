/*
 * Finds fillet cylinders on a solid by their geometry and has the kernel's defeaturing remove
 * them. Faces are numbered by their place in one map, and those numbers link the edge tables, the
 * adjacency test and the removal set. A cylinder qualifies through its tangent planes and then has
 * to be chosen through the context; whole-object mode also spreads the removal to touching spheres
 * and tori. The result is checked before the context's counter changes, so a throw leaves that
 * counter as it was.
 */
#include "geometry/solids/fillet_removal.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Defeaturing.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <set>
#include <stdexcept>
#include <vector>

namespace ruvo {
namespace {

GeomAbs_SurfaceType surfaceType(const TopoDS_Shape& face)
{
    return BRepAdaptor_Surface(TopoDS::Face(face), Standard_True).GetType();
}

} // namespace

TopoDS_Shape removeSolidFillets(const TopoDS_Shape& solid, SharpenContext& context)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(solid, TopAbs_FACE, faces);
    const int n = faces.Extent();
    // Face numbers start at 1, so slot 0 stays empty.
    std::vector<TopTools_IndexedMapOfShape> faceEdges(static_cast<size_t>(n) + 1);
    for (int i = 1; i <= n; ++i)
        TopExp::MapShapes(faces(i), TopAbs_EDGE, faceEdges[static_cast<size_t>(i)]);
    // Two faces are neighbours when they share an edge; touching at a single vertex does not
    // count.
    auto neighbours = [&](int i, int j) {
        const TopTools_IndexedMapOfShape& own = faceEdges[static_cast<size_t>(i)];
        const TopTools_IndexedMapOfShape& other = faceEdges[static_cast<size_t>(j)];
        for (int e = 1; e <= own.Extent(); ++e) {
            if (other.Contains(own(e)))
                return true;
        }
        return false;
    };

    std::set<int> removal;
    for (int i = 1; i <= n; ++i) {
        BRepAdaptor_Surface surface(TopoDS::Face(faces(i)), Standard_True);
        if (surface.GetType() != GeomAbs_Cylinder)
            continue;
        const gp_Cylinder cylinder = surface.Cylinder();
        const gp_Pnt axisOrigin = cylinder.Axis().Location();
        const gp_Dir axis = cylinder.Axis().Direction();
        const double radius = cylinder.Radius();
        std::vector<gp_Dir> tangentNormals;
        for (int j = 1; j <= n; ++j) {
            if (j == i || !neighbours(i, j))
                continue;
            BRepAdaptor_Surface neighbour(TopoDS::Face(faces(j)), Standard_True);
            if (neighbour.GetType() != GeomAbs_Plane)
                continue;
            const gp_Pln plane = neighbour.Plane();
            const gp_Dir m = plane.Axis().Direction();
            const double distance = std::abs(gp_Vec(plane.Location(), axisOrigin).Dot(gp_Vec(m)));
            // Tangent means the plane runs parallel to the axis at exactly one radius from it. For
            // a radius 2 cylinder along Z through (3, 3), the plane x = 5 lies at distance 2 and
            // passes, while x = 6 lies at 3 and fails.
            if (std::abs(m.Dot(axis)) < 1e-7 && std::abs(distance - radius) < 1e-5)
                tangentNormals.push_back(m);
        }
        bool fillet = false;
        for (size_t a = 0; a < tangentNormals.size() && !fillet; ++a) {
            // Two tangent planes must differ in direction. Square walls give a dot product of 0
            // and pass; the parallel sides of a rounded slot give 1, so the slot's end is kept.
            for (size_t b = a + 1; b < tangentNormals.size() && !fillet; ++b)
                fillet = std::abs(tangentNormals[a].Dot(tangentNormals[b])) < 0.9999999;
        }
        if (!fillet)
            continue;
        bool chosen = context.wholeObject || context.selectedFaces.Contains(faces(i));
        const TopTools_IndexedMapOfShape& own = faceEdges[static_cast<size_t>(i)];
        // Picking any border edge of the fillet is as good as picking its face.
        for (int e = 1; e <= own.Extent() && !chosen; ++e)
            chosen = context.selectedEdges.Contains(own(e));
        if (chosen)
            removal.insert(i);
    }

    // Corner patches between fillets go with them when the whole object is sharpened.
    if (context.wholeObject && !removal.empty()) {
        // Passes repeat until one adds nothing, since a patch may touch only another patch: a
        // sphere beside a fillet joins first, then a torus beside that sphere.
        for (bool grew = true; grew;) {
            grew = false;
            for (int v = 1; v <= n; ++v) {
                if (removal.count(v))
                    continue;
                const GeomAbs_SurfaceType type = surfaceType(faces(v));
                if (type != GeomAbs_Sphere && type != GeomAbs_Torus)
                    continue;
                for (int member : removal) {
                    if (neighbours(v, member)) {
                        removal.insert(v);
                        grew = true;
                        break;
                    }
                }
            }
        }
    }
    if (removal.empty())
        return solid;

    BRepAlgoAPI_Defeaturing defeaturing;
    defeaturing.SetShape(solid);
    defeaturing.SetRunParallel(Standard_False);
    // The history is what IsDeleted answers from further down.
    defeaturing.SetToFillHistory(Standard_True);
    for (int i : removal)
        defeaturing.AddFaceToRemove(faces(i));
    defeaturing.Build();
    // Defeaturing can finish with some faces left in place and report it merely as a warning, so
    // warnings count as failure too.
    if (!defeaturing.IsDone() || defeaturing.HasWarnings())
        throw std::runtime_error("這組圓角暫未能完整還原；請選圓角曲面或整件物件再試。原模型保留。");
    const TopoDS_Shape result = checkSharpenResult(defeaturing.Shape());

    TopTools_IndexedMapOfShape resultFaces;
    TopExp::MapShapes(result, TopAbs_FACE, resultFaces);
    for (int i : removal) {
        if (resultFaces.Contains(faces(i)) && !defeaturing.IsDeleted(faces(i)))
            throw std::runtime_error("圓角曲面仍然存在，還原已取消。");
    }
    if (!TopExp_Explorer(result, TopAbs_SOLID).More())
        throw std::runtime_error("還原會打開實體，操作已取消。");
    // Added once all checks have passed; the number includes corner patches as well as cylinders.
    context.restoredCount += static_cast<int>(removal.size());
    return result;
}

} // namespace ruvo
