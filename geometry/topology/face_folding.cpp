/*
 * Builds one checked triangle of a folded face and appends it to the caller's list; corners are
 * resolved from boundary position to vertex index to rebuilt vertex, and positions out of range
 * throw through at().
 */
#include "geometry/topology/face_folding.h"

#include "geometry/exact/exact_validation.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRep_Tool.hxx>
#include <gp_Vec.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <stdexcept>

namespace ruvo {

namespace {
constexpr double kDegenerateArea = 1e-14;
constexpr const char* kEditRefusal = "幾何編輯無效：面相交、邊界未閉合或退化；原模型保持不變。";
}

void makeFoldTriangle(FaceFold& fold, int a, int b, int c)
{
    const auto corner = [&fold](int position) -> const TopoDS_Vertex& {
        return fold.rebuiltVertices.at(static_cast<size_t>(fold.boundary.at(static_cast<size_t>(position))));
    };
    BRepBuilderAPI_MakeWire wire;
    const int pairs[3][2] = {{a, b}, {b, c}, {c, a}};
    // Each call makes its own edges, so neighbouring triangles share vertices but not edge
    // objects.
    for (const auto& pair : pairs)
        wire.Add(BRepBuilderAPI_MakeEdge(corner(pair[0]), corner(pair[1])).Edge());

    // The plane finder accepts a wire of three collinear points; such a
    // triangle is as degenerate as one the face maker refuses.
    const gp_Vec ab(BRep_Tool::Pnt(corner(a)), BRep_Tool::Pnt(corner(b)));
    // The cross product's length is twice the area: legs of 3 and 4 at a right angle give 12 for
    // an area of 6.
    const gp_Vec ac(BRep_Tool::Pnt(corner(a)), BRep_Tool::Pnt(corner(c)));
    BRepBuilderAPI_MakeFace maker(wire.Wire(), Standard_True);
    if (!maker.IsDone() || ab.Crossed(ac).Magnitude() <= kDegenerateArea)
        throw std::runtime_error("折面退化，請調整目標點。");
    TopoDS_Face face = maker.Face();
    if (fold.orientationSign < 0.0)
        face.Reverse();
    if (face.IsNull() || !checkExactShape(face))
        throw std::runtime_error(kEditRefusal);
    // Appended only after the checks, so a throw leaves the list unchanged.
    fold.foldFaces.push_back(face);
}

} // namespace ruvo
