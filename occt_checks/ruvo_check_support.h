#pragma once

#include <BRepCheck_DataMapOfShapeListOfStatus.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <Standard_Mutex.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS_Shape.hxx>

namespace ruvo {

// Whether theContext is among the faces that theAncestors lists for theSub
// (IsSame): one lookup and a walk of a short list, whatever the face's size.
inline bool ancestorsHold(const TopTools_IndexedDataMapOfShapeListOfShape& theAncestors,
                          const TopoDS_Shape& theSub, const TopoDS_Shape& theContext)
{
    if (const TopTools_ListOfShape* faces = theAncestors.Seek(theSub)) {
        for (TopTools_ListOfShape::Iterator it(*faces); it.More(); it.Next()) {
            if (it.Value().IsSame(theContext))
                return true;
        }
    }
    return false;
}

// Binds a new, empty status list to theContext, under theMutex when there is
// one; null when theContext has a list already.
inline Handle(BRepCheck_HListOfStatus) bindContextList(BRepCheck_DataMapOfShapeListOfStatus& theMap,
                                                       Standard_Mutex* theMutex,
                                                       const TopoDS_Shape& theContext)
{
    Standard_Mutex::Sentry lock(theMutex);
    if (theMap.IsBound(theContext))
        return Handle(BRepCheck_HListOfStatus)();
    Handle(BRepCheck_HListOfStatus) list = new BRepCheck_HListOfStatus();
    theMap.Bind(theContext, list);
    return list;
}

} // namespace ruvo
