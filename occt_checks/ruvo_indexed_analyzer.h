#pragma once

#include "occt_checks/occt_checks_export.h"

#include <BRepCheck_Result.hxx>
#include <NCollection_IndexedDataMap.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include <functional>
#include <utility>

// Validity check of a B-rep shape in the manner of BRepCheck_Analyzer, with the
// faces around every edge and vertex indexed once per shape, and an optional
// filter for faces whose validity the caller already knows.
//
// The constructor, the destructor and the members are compiled into the
// callers, so the member list and its order are part of the binary interface.
class RuvoIndexedAnalyzer
{
public:
    using FaceFilter = std::function<bool(const TopoDS_Shape&)>;

    RuvoIndexedAnalyzer(const TopoDS_Shape& theShape,
                        bool theGeomControls = true,
                        bool theExactMethod = false,
                        FaceFilter theFaceFilter = FaceFilter())
        : myFaceFilter(std::move(theFaceFilter)),
          myIsParallel(false),
          myIsExact(theExactMethod)
    {
        Init(theShape, theGeomControls);
    }

    ~RuvoIndexedAnalyzer() {}

    // Check objects keep pointers into the ancestor maps: no copies.
    RuvoIndexedAnalyzer(const RuvoIndexedAnalyzer&) = delete;
    RuvoIndexedAnalyzer& operator=(const RuvoIndexedAnalyzer&) = delete;

    // Indexes theShape and runs every check; may be called again for another shape.
    VARNO_OCCT_CHECKS_EXPORT void Init(const TopoDS_Shape& theShape, bool theGeomControls);

    // Verdict for the analysed shape or one of its registered sub-shapes.
    VARNO_OCCT_CHECKS_EXPORT bool IsValid(const TopoDS_Shape& theShape) const;

    bool IsValid() const { return IsValid(myShape); }

private:
    // Lets the tests read the status lists of the check objects.
    friend class RuvoIndexedAnalyzerProbe;

    void Put(const TopoDS_Shape& theShape, bool theGeomControls);
    void Perform();
    bool ValidSub(const TopoDS_Shape& theShape, TopAbs_ShapeEnum theSubType) const;

    FaceFilter myFaceFilter;
    TopTools_MapOfShape mySkippedFaces;
    TopTools_IndexedDataMapOfShapeListOfShape myVertexAncestors;
    TopTools_IndexedDataMapOfShapeListOfShape myEdgeAncestors;
    TopoDS_Shape myShape;
    NCollection_IndexedDataMap<TopoDS_Shape, Handle(BRepCheck_Result)> myMap;
    bool myIsParallel;
    bool myIsExact;
};
