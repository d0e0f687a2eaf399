// Init, re-Init and queries of the indexed analyzer outside the verdict table.
#include "test_shapes.h"

#include "occt_checks/ruvo_indexed_analyzer.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <Standard_NoSuchObject.hxx>
#include <Standard_NullObject.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ruvo::occt_checks_test {
namespace {

TopoDS_Shape tableShape(const std::string& name)
{
    for (const NamedShape& entry : validityTable()) {
        if (entry.name == name)
            return entry.shape;
    }
    // An unknown name gives a null shape, and the analyzer's constructor throws on that, so a
    // misspelt name cannot pass unnoticed.
    return {};
}

TEST(IndexedAnalyzer, NullShapeThrowsAndKeepsThePreviousAnalysis)
{
    const TopoDS_Shape broken = tableShape("stray_vertex");
    // The first shape is an invalid one on purpose: a false answer after the failed Init then
    // shows that the old verdict is still there.
    RuvoIndexedAnalyzer analyzer(broken, true, false, {});
    ASSERT_FALSE(analyzer.IsValid());
    try {
        analyzer.Init(TopoDS_Shape(), true);
        FAIL() << "a null shape was accepted";
    } catch (const Standard_NullObject& error) {
        EXPECT_STREQ(error.GetMessageString(), "RuvoIndexedAnalyzer::Init() - NULL shape");
    }
    EXPECT_FALSE(analyzer.IsValid());
    TopExp_Explorer face(broken, TopAbs_FACE);
    // A shape that is not registered would throw Standard_NoSuchObject, so this shows that the old
    // registrations survived as well.
    EXPECT_NO_THROW(analyzer.IsValid(face.Current()));

    EXPECT_THROW(RuvoIndexedAnalyzer(TopoDS_Shape(), true, false, {}), Standard_NullObject);
}

TEST(IndexedAnalyzer, InitAgainAnalysesTheNewShapeOnly)
{
    // The verdicts go from invalid to valid to invalid, so a result left over from the shape
    // before would show at each step.
    RuvoIndexedAnalyzer analyzer(tableShape("stray_edge"), true, false, {});
    EXPECT_FALSE(analyzer.IsValid());
    const TopoDS_Shape box = makeBox();
    analyzer.Init(box, true);
    EXPECT_TRUE(analyzer.IsValid());
    analyzer.Init(tableShape("reversed_face_solid"), true);
    EXPECT_FALSE(analyzer.IsValid());
    EXPECT_THROW(analyzer.IsValid(box), Standard_NoSuchObject) << "the old shape is gone";
}

// Damaged B-rep text can leave a face without a surface: its edges must be
// reported as lacking a curve on it, not dereference the missing surface.
TEST(IndexedAnalyzer, FaceWithoutSurfaceIsInvalidNotACrash)
{
    const TopoDS_Shape box = makeBox();
    const TopoDS_Face boxFace = TopoDS::Face(TopExp_Explorer(box, TopAbs_FACE).Current());
    BRep_Builder builder;
    TopoDS_Face bare;
    builder.MakeFace(bare);
    // The wire comes from a sound box face, so the missing surface is the only damage.
    builder.Add(bare, BRepTools::OuterWire(boxFace));
    // The missing surface must be found without the geometric controls too.
    for (const bool controls : {true, false}) {
        const RuvoIndexedAnalyzer analyzer(bare, controls, false, {});
        EXPECT_FALSE(analyzer.IsValid()) << "geometric controls " << controls;
    }
}

TEST(IndexedAnalyzer, ShapesFromElsewhereAreNotRegistered)
{
    const RuvoIndexedAnalyzer analyzer(makeBox(), true, false, {});
    // Registration goes by the identity of a shape. A newly made box shares nothing with the
    // analysed one, so asking about it throws instead of giving a verdict.
    EXPECT_THROW(analyzer.IsValid(BRepPrimAPI_MakeBox(1, 1, 1).Shape()), Standard_NoSuchObject);
}

TEST(IndexedAnalyzer, AnalyzersOnSeveralThreadsDoNotInterfere)
{
    // The threads share these shapes and only read them, while each check builds its own analyzer.
    const std::vector<NamedShape> table = validityTable();
    // Atomic because several threads may add to it at the same time.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 3; ++round) {
                for (const NamedShape& entry : table) {
                    if (RuvoIndexedAnalyzer(entry.shape, true, false, {}).IsValid() != entry.valid)
                        ++wrong;
                }
            }
        });
    }
    // The threads use the table and the counter by reference, so they must end before the count is
    // read and before both go out of scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace ruvo::occt_checks_test
