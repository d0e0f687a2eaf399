#pragma once

#include <TopoDS_Shape.hxx>

#include <string>
#include <vector>

class RuvoIndexedAnalyzer;
class BRepCheck_Analyzer;

namespace ruvo::occt_checks_test {

// The shapes under theShape as the analyzers register them: oriented, each once.
std::vector<TopoDS_Shape> registeredShapes(const TopoDS_Shape& theShape);

// The first sub-shape of theShape whose status lists (its own, Status(), and
// those of every context it was checked in) differ between the two analyzers,
// told in words; empty when all agree.
std::string firstStatusDifference(const RuvoIndexedAnalyzer& theIndexed, const BRepCheck_Analyzer& theReference,
                                  const TopoDS_Shape& theShape);

} // namespace ruvo::occt_checks_test
