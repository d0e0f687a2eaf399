#pragma once

#include <TopoDS_Shape.hxx>

#include <vector>

class BOPAlgo_Builder;
class BRepAlgoAPI_BooleanOperation;

namespace ruvo {

// General fuse of shapes of any dimension (fuzzy 1e-7, inputs untouched):
// touching pieces come back sharing edges and vertices, as one flat compound
// of solids, free faces, free edges and free vertices, validated.
TopoDS_Shape connectEdgesToFaces(const std::vector<TopoDS_Shape>& shapes);

// Runs the builder over the shapes as arguments, non-destructive with fuzzy
// value 1e-7; false when its report holds a failure.
bool runGeneralFuse(BOPAlgo_Builder& builder, const std::vector<TopoDS_Shape>& shapes);

// Boolean common of argument and tool, inputs untouched; used to measure how
// much two shapes share. The result is not validated.
TopoDS_Shape junctionCommon(const TopoDS_Shape& argument, const TopoDS_Shape& tool);

// Builds the Boolean with the argument and the tool as its only shapes, in
// non-destructive mode, other options at their defaults; true when done.
bool runJunctionBoolean(BRepAlgoAPI_BooleanOperation& operation, const TopoDS_Shape& argument,
                        const TopoDS_Shape& tool);

// Total length of the shape's edges and total area of its faces, from the
// exact geometry; how junction results are measured.
double shapeLength(const TopoDS_Shape& shape);
double shapeArea(const TopoDS_Shape& shape);

}  // namespace ruvo
