#pragma once

#include <TopAbs_ShapeEnum.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// Same curve type and the same five points (either direction) within 1e-6 mm; both must be edges.
bool edgesMatch(const TopoDS_Shape& a, const TopoDS_Shape& b);

// 1-based index of the first sub-shape of `kind` in `shape` that matches `reference`, or 0.
int matchingSubshapeIndex(const TopoDS_Shape& shape, const TopoDS_Shape& reference, TopAbs_ShapeEnum kind);

// Ascending indexes of the result's edges that match an edge of the reference, or lie on one of its straight edges.
std::vector<int> correspondingEdges(const TopoDS_Shape& result, const TopoDS_Shape& reference);

} // namespace ruvo
