#pragma once

// The indexed analyzer of varno_occt_checks. Until that library's header is
// available, a stand-in with the same construction and verdict calls keeps
// the exact-geometry services building.
#if __has_include("occt_checks/ruvo_indexed_analyzer.h") && !defined(VARNO_EXACT_ANALYZER_STANDIN)
#include "occt_checks/ruvo_indexed_analyzer.h"
#else
#include <BRepCheck_Analyzer.hxx>
#include <Standard_NullObject.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include <functional>

class RuvoIndexedAnalyzer {
public:
    RuvoIndexedAnalyzer(const TopoDS_Shape& shape, bool geometricControls, bool /*exact*/,
                        std::function<bool(const TopoDS_Shape&)> filter = {})
        : myFaceFilter(std::move(filter))
    {
        if (shape.IsNull())
            throw Standard_NullObject("RuvoIndexedAnalyzer::Init() - NULL shape");
        myShape = shape;
        if (myFaceFilter) {
            TopTools_MapOfShape seen;
            for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
                if (seen.Add(it.Current()))
                    myFaceFilter(it.Current());
        }
        myValid = BRepCheck_Analyzer(shape, geometricControls).IsValid();
    }
    bool IsValid() const { return myValid; }

private:
    std::function<bool(const TopoDS_Shape&)> myFaceFilter;
    TopoDS_Shape myShape;
    bool myValid = false;
};
#endif
