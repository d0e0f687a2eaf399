// The indexed analyzer must reach Open CASCADE's own verdicts, on the whole
// shape and on every registered sub-shape, with geometric controls on and off.
// No entry here is meant to differ: the one answer given differently on
// purpose, a face the caller's filter already knows, is in face_filter_test.
#include "test_shapes.h"

#include "occt_checks/ruvo_indexed_analyzer.h"

#include <BRepCheck_Analyzer.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopTools_OrientedShapeMapHasher.hxx>
#include <NCollection_Map.hxx>

#include <gtest/gtest.h>

#include <vector>

namespace ruvo::occt_checks_test {
namespace {

// The shapes under theShape as the analyzers register them: oriented, each once.
void collectRegistered(const TopoDS_Shape& theShape,
                       NCollection_Map<TopoDS_Shape, TopTools_OrientedShapeMapHasher>& theSeen,
                       std::vector<TopoDS_Shape>& theOut)
{
    if (!theSeen.Add(theShape))
        return;
    theOut.push_back(theShape);
    for (TopoDS_Iterator it(theShape); it.More(); it.Next())
        collectRegistered(it.Value(), theSeen, theOut);
}

class AnalyzerAgreement : public ::testing::TestWithParam<bool>
{
protected:
    static const std::vector<NamedShape>& table()
    {
        static const std::vector<NamedShape> shapes = validityTable();
        return shapes;
    }
};

TEST_P(AnalyzerAgreement, MatchesBRepCheckAnalyzerOnShapeAndSubShapes)
{
    const bool geomControls = GetParam();
    for (const NamedShape& entry : table()) {
        SCOPED_TRACE(entry.name);
        const BRepCheck_Analyzer reference(entry.shape, geomControls);
        const RuvoIndexedAnalyzer indexed(entry.shape, geomControls, false, {});
        EXPECT_EQ(indexed.IsValid(), reference.IsValid());
        if (geomControls)
            EXPECT_EQ(indexed.IsValid(), entry.valid) << "the table entry is not what it was made to be";

        NCollection_Map<TopoDS_Shape, TopTools_OrientedShapeMapHasher> seen;
        std::vector<TopoDS_Shape> subShapes;
        collectRegistered(entry.shape, seen, subShapes);
        int disagreements = 0;
        for (const TopoDS_Shape& sub : subShapes) {
            if (indexed.IsValid(sub) != reference.IsValid(sub))
                ++disagreements;
        }
        EXPECT_EQ(disagreements, 0) << "of " << subShapes.size() << " sub-shapes";
    }
}

INSTANTIATE_TEST_SUITE_P(GeometricControls, AnalyzerAgreement, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

} // namespace
} // namespace ruvo::occt_checks_test
