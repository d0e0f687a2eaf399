#pragma once

#include <TopAbs_ShapeEnum.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

struct Entity;

// Sub-shape number `index` (1-based, TopExp::MapShapes order) of the type;
// throws "Subgeometry no longer exists" when the number does not fit.
TopoDS_Shape subShape(const TopoDS_Shape& shape, TopAbs_ShapeEnum type, int index);

// All sub-shapes of the type, in the same numbering (entry k - 1 is number k).
std::vector<TopoDS_Shape> subShapeList(const TopoDS_Shape& shape, TopAbs_ShapeEnum type);

// Throws the first fault of the entity's fields or geometry. A B-rep payload
// proven valid earlier in this run costs one digest and one cache lookup.
void validateEntityGeometry(const Entity& entity);

}  // namespace ruvo
