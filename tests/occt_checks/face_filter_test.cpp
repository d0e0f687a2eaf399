// The face filter: accepted faces are neither checked nor explored, and are
// valid for IsValid; a throwing filter stops the analysis.
#include "test_shapes.h"

#include "occt_checks/ruvo_indexed_analyzer.h"

#include <BRep_Builder.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Standard_Failure.hxx>
#include <Standard_NoSuchObject.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Trsf.hxx>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace ruvo::occt_checks_test {
namespace {

// The one invalid shape these tests share. If the table no longer has it they fail with an
// exception instead of going on with a null shape.
NamedShape brokenBox()
{
    for (NamedShape& entry : validityTable()) {
        if (entry.name == "stray_edge")
            return entry;
    }
    throw std::logic_error("no stray_edge shape");
}

TopoDS_Compound compoundOf(const std::vector<TopoDS_Shape>& shapes)
{
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    for (const TopoDS_Shape& shape : shapes)
        builder.Add(compound, shape);
    return compound;
}

// This map compares shapes by geometry object and place and ignores orientation, so a filter built
// on it accepts a face and its reverse alike.
TopTools_MapOfShape facesOf(const TopoDS_Shape& shape)
{
    TopTools_MapOfShape faces;
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
        faces.Add(it.Current());
    return faces;
}

TEST(FaceFilter, AcceptedFacesAreValidWhateverTheirGeometry)
{
    const TopoDS_Shape broken = brokenBox().shape;
    // Without a filter the shape fails. This makes sure that the true answers below come from the
    // filter.
    ASSERT_FALSE(RuvoIndexedAnalyzer(broken, true, false, {}).IsValid());

    const TopTools_MapOfShape known = facesOf(broken);
    // The filter holds the set by reference and stays with the analyzer, so the set has to be
    // declared first and live longer.
    const RuvoIndexedAnalyzer filtered(broken, true, false,
                                       [&](const TopoDS_Shape& face) { return known.Contains(face); });
    EXPECT_TRUE(filtered.IsValid());
    for (TopExp_Explorer it(broken, TopAbs_FACE); it.More(); it.Next()) {
        EXPECT_TRUE(filtered.IsValid(it.Current()));
        EXPECT_TRUE(filtered.IsValid(it.Current().Reversed())) << "skipped faces ignore orientation";
    }
}

TEST(FaceFilter, AnInvalidShapeElsewhereStillCounts)
{
    const TopoDS_Shape broken = brokenBox().shape;
    gp_Trsf away;
    // The shift of 100 gives the good box another place, so none of its faces equals one of the
    // broken box.
    away.SetTranslation(gp_Vec(100, 0, 0));
    const TopoDS_Shape good = makeBox().Moved(TopLoc_Location(away));
    const TopoDS_Compound both = compoundOf({good, broken});

    const TopTools_MapOfShape goodFaces = facesOf(good);
    const RuvoIndexedAnalyzer skipGood(both, true, false,
                                       [&](const TopoDS_Shape& face) { return goodFaces.Contains(face); });
    // Skipping the good faces must not cover up the fault in the other solid, while the good solid
    // still gets its own valid verdict.
    EXPECT_FALSE(skipGood.IsValid());
    EXPECT_TRUE(skipGood.IsValid(good));

    const TopTools_MapOfShape brokenFaces = facesOf(broken);
    const RuvoIndexedAnalyzer skipBroken(both, true, false,
                                         [&](const TopoDS_Shape& face) { return brokenFaces.Contains(face); });
    // The other way round, the fault is in the skipped faces and nothing invalid is left.
    EXPECT_TRUE(skipBroken.IsValid());
}

TEST(FaceFilter, OffersEachNewOrientedFaceOnceInRegistrationOrder)
{
    // The same box twice at the same place: its faces are registered once.
    const TopoDS_Shape box = makeBox();
    const TopoDS_Compound twice = compoundOf({box, box});

    std::vector<TopoDS_Shape> offered;
    const RuvoIndexedAnalyzer analyzer(twice, true, false, [&](const TopoDS_Shape& face) {
        offered.push_back(face);
        // Accepts no face, so the filter only records what it is offered and the analysis runs in
        // full.
        return false;
    });
    EXPECT_TRUE(analyzer.IsValid());

    std::vector<TopoDS_Shape> expected;
    for (TopExp_Explorer it(box, TopAbs_FACE); it.More(); it.Next())
        expected.push_back(it.Current());
    // A box has six faces, so six offers are expected. Twelve would mean that the second copy was
    // offered again.
    ASSERT_EQ(offered.size(), expected.size());
    // IsEqual compares orientation as well, which IsSame would leave out.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(offered[i].IsEqual(expected[i])) << "face " << i << " differs in shape, place or orientation";
}

TEST(FaceFilter, AFaceInTwoOrientationsIsSkippedInBothOnceEitherIsAccepted)
{
    // A face of the broken box, which fails on its own.
    TopoDS_Shape face;
    const TopoDS_Shape broken = brokenBox().shape;
    for (TopExp_Explorer it(broken, TopAbs_FACE); it.More() && face.IsNull(); it.Next()) {
        // Each face is analysed alone, and the loop ends at the first one that fails. Only a
        // failing face can show that it was really skipped.
        if (!RuvoIndexedAnalyzer(it.Current(), true, false, {}).IsValid())
            face = it.Current();
    }
    ASSERT_FALSE(face.IsNull());
    // Two registrations of one face that differ only in orientation.
    const TopoDS_Compound pair = compoundOf({face, face.Reversed()});

    int calls = 0;
    const TopAbs_Orientation accepted = face.Orientation();
    const RuvoIndexedAnalyzer analyzer(pair, true, false, [&](const TopoDS_Shape& offered) {
        ++calls;
        return offered.Orientation() == accepted;
    });
    // Both orientations are offered, although the filter accepts just one of them.
    EXPECT_EQ(calls, 2);
    // The refused orientation would fail if it were checked, so accepting the other one must cover
    // both.
    EXPECT_TRUE(analyzer.IsValid());
    EXPECT_TRUE(analyzer.IsValid(face.Reversed()));
}

TEST(FaceFilter, SubShapesReachedOnlyThroughAnAcceptedFaceAreNotRegistered)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(makeBox(), TopAbs_FACE, faces);
    // Indexed maps count from 1.
    const TopoDS_Shape face = faces(1);

    // The analysed shape is itself the accepted face, so the analysis stops there and never
    // reaches the wire.
    const RuvoIndexedAnalyzer analyzer(face, true, false, [](const TopoDS_Shape&) { return true; });
    EXPECT_TRUE(analyzer.IsValid());
    TopoDS_Iterator wire(face);
    ASSERT_TRUE(wire.More());
    EXPECT_THROW(analyzer.IsValid(wire.Value()), Standard_NoSuchObject);
}

TEST(FaceFilter, AnExceptionFromTheFilterReachesTheCaller)
{
    // The return type is written out because a body that only throws would otherwise give a lambda
    // returning void.
    const auto throwing = [](const TopoDS_Shape&) -> bool { throw std::runtime_error("proof cache unreadable"); };
    try {
        // The analysis runs inside the constructor, so this is where the exception has to come
        // out.
        RuvoIndexedAnalyzer analyzer(makeBox(), true, false, throwing);
        FAIL() << "the analyzer swallowed the filter's exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "proof cache unreadable");
    }

    // Init of a second shape rethrows too; the filter stays with the analyzer.
    int calls = 0;
    RuvoIndexedAnalyzer analyzer(makeBox(), true, false, [&](const TopoDS_Shape&) -> bool {
        // The six faces of the first box use up calls 1 to 6. Call 7 is the first face of the
        // second box and throws, which also proves that Init still uses the filter given to the
        // constructor.
        if (++calls > 6)
            throw Standard_Failure("second shape refused");
        return false;
    });
    EXPECT_TRUE(analyzer.IsValid());
    EXPECT_THROW(analyzer.Init(makeBox(), true), Standard_Failure);
}

} // namespace
} // namespace ruvo::occt_checks_test
