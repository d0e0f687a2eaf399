#pragma once

#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

// Adds to theReached, breadth first, the faces joined to theSeed through the
// edges that theEdgeFaces holds.
void ruvoPropagateFaces(const TopTools_IndexedDataMapOfShapeListOfShape& theEdgeFaces,
                        const TopoDS_Shape& theSeed, TopTools_IndexedMapOfShape& theReached);

// FORWARD or REVERSED, as opposed to INTERNAL or EXTERNAL.
bool ruvoIsOriented(const TopoDS_Shape& theShape);
