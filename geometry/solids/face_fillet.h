#pragma once

#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

namespace ruvo {

// Rounds corners between straight edges of a stand-alone planar face, outline
// and holes alike: every such corner (wholeFace) or those between two selected
// edges. The rebuilt face keeps the input's orientation and hole count.
TopoDS_Shape filletPlanarFace(const TopoDS_Shape& face, double radius, const TopTools_IndexedMapOfShape& selected,
                              bool wholeFace);

} // namespace ruvo
