#pragma once

#include <TopAbs_ShapeEnum.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// The operation of the two-solid commands; unite has no value.
enum class SolidBoolean : int {
    Subtract = 0,
    Intersect = 1,
};

// Two or more touching solids fused into one solid.
TopoDS_Shape uniteSolids(const std::vector<TopoDS_Shape>& solids);

// The kernel fuse of all shapes (first as argument, the rest as tools),
// simplified; a null shape for an empty list, the shape itself for one.
TopoDS_Shape fuseShapes(const std::vector<TopoDS_Shape>& shapes);

// The distinct sub-shapes of a type in sub-shape map order.
std::vector<TopoDS_Shape> listSubshapes(const TopoDS_Shape& shape, TopAbs_ShapeEnum type);

} // namespace ruvo
