#pragma once

#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

namespace ruvo {

// Adds to theReached, breadth first, the faces joined to theSeed through the
// edges that theEdgeFaces holds.
void propagateFaces(const TopTools_IndexedDataMapOfShapeListOfShape& theEdgeFaces,
                        const TopoDS_Shape& theSeed, TopTools_IndexedMapOfShape& theReached);

// FORWARD or REVERSED, as opposed to INTERNAL or EXTERNAL.
bool isOriented(const TopoDS_Shape& theShape);

} // namespace ruvo
