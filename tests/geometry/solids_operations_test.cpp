// Push/pull, closed body recovery and exact solid Booleans on real shapes.
#include "solids_test_support.h"

#include "geometry/exact/closed_body.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/face_frame.h"
#include "geometry/solids/push_pull.h"
#include "geometry/solids/solid_boolean.h"

#include <gtest/gtest.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace ruvo {
namespace {

using namespace solids_test;

// Checks geometry operations against box and cylinder shapes whose volumes, bounds and face counts
// can be worked out by hand. Shapes are built in place or joined with compoundOf, a face is named
// by a 1-based index, and the result is judged by solid count, volume and exact validity. Refusals
// are compared by message text. This helper turns a shape into text, so a test can compare its
// input before and after a call.
std::string brepText(const TopoDS_Shape& shape)
{
    std::ostringstream out;
    BRepTools::Write(shape, out);
    return out.str();
}

// The shapes are added in list order and share their geometry with the originals. Face indices of
// the compound therefore start with the faces of the first entry, which several tests use to reuse
// an index found on one shape alone. An empty list gives an empty compound, not a null shape.
TopoDS_Compound compoundOf(const std::vector<TopoDS_Shape>& shapes)
{
    BRep_Builder b;
    TopoDS_Compound c;
    b.MakeCompound(c);
    for (const auto& s : shapes)
        b.Add(c, s);
    return c;
}

// The indexed map holds a face shared by two parents once and numbers from 1, while the vector
// starts at 0. Face index n is therefore entry n - 1 here.
std::vector<TopoDS_Shape> facesOf(const TopoDS_Shape& shape)
{
    std::vector<TopoDS_Shape> faces;
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, TopAbs_FACE, map);
    for (int i = 1; i <= map.Extent(); ++i)
        faces.push_back(map(i));
    return faces;
}

// 172,800,000 mm³, the volume of cabinetBox().
const double kBoxVolume = 600.0 * 400.0 * 720.0;

TopoDS_Shape cabinetBox()
{
    return BRepPrimAPI_MakeBox(600, 400, 720).Shape();
}

// ---- Push/pull ---------------------------------------------------------------

TEST(SolidsPushPull, TopFaceByPlusAndMinusChangesVolumeByAreaTimesDistance)
{
    const TopoDS_Shape box = cabinetBox();
    const std::string before = brepText(box);
    const int top = faceIndexFacing(box, Vec3{0, 0, 1});
    // Index 0 stands for no matching face, and the operation refuses it, so going on would only
    // bury the real cause.
    ASSERT_NE(top, 0);
    // Both signs are tried at a small and a large distance. The last one leaves a slab 20 mm high,
    // still short of removing the whole solid.
    for (double d : {10.0, -10.0, 250.0, -700.0}) {
        const TopoDS_Shape result = pushPullFace(box, top, d, false);
        EXPECT_TRUE(checkExactShape(result)) << d;
        EXPECT_EQ(count(result, TopAbs_SOLID), 1) << d;
        EXPECT_EQ(count(result, TopAbs_FACE), 6) << d; // seams merged away
        // The signed distance serves both directions: +10 adds 240,000 × 10 = 2,400,000 mm³ and
        // -10 takes away the same amount.
        EXPECT_NEAR(solidVolume(result), kBoxVolume + 600.0 * 400.0 * d, 1e-3) << d;
        EXPECT_NEAR(shapeBounds(result).max.z, 720.0 + d, 1e-6) << d;
    }
    EXPECT_EQ(brepText(box), before); // input untouched
}

TEST(SolidsPushPull, KeepSeamsLeavesSideFacesSplit)
{
    const TopoDS_Shape box = cabinetBox();
    const TopoDS_Shape result = pushPullFace(box, faceIndexFacing(box, Vec3{0, 0, 1}), 10.0, true);
    // Four old side faces, four new ones from the 10 mm step, the bottom and the new top make 10.
    // With the seams merged the count would be 6.
    EXPECT_EQ(count(result, TopAbs_FACE), 10);
    EXPECT_NEAR(solidVolume(result), kBoxVolume + 600.0 * 400.0 * 10.0, 1e-3);
}

TEST(SolidsPushPull, RefusalsLeaveInputUnchanged)
{
    const TopoDS_Shape box = cabinetBox();
    const std::string before = brepText(box);
    const int top = faceIndexFacing(box, Vec3{0, 0, 1});
    struct Case {
        int face;
        double distance;
        const char* message;
    };
    // The distances probe both ends of the accepted range and the non-finite values. The box has
    // faces 1 to 6, so 0 and 7 lie just outside. A pull of 720 equals the height exactly and
    // leaves nothing, and 900 goes past the bottom.
    const Case cases[] = {
        {top, 1e-7, "Push/Pull distance must be nonzero"},
        {top, 10000000.5, "Push/Pull distance must be nonzero"},
        {top, std::numeric_limits<double>::infinity(), "Push/Pull distance must be nonzero"},
        {top, std::nan(""), "Push/Pull distance must be nonzero"},
        {0, 10.0, "Subgeometry no longer exists"},
        {7, 10.0, "Subgeometry no longer exists"},
        {top, -720.0, "Push/Pull would remove the entire solid"},
        {top, -900.0, "Push/Pull would remove the entire solid"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { pushPullFace(box, c.face, c.distance, false); }), c.message) << c.distance;
    EXPECT_EQ(brepText(box), before);
    // The upper limit itself is accepted; only the table's 10,000,000.5 is beyond it.
    EXPECT_NO_THROW(pushPullFace(box, top, 10000000.0, true));
}

TEST(SolidsPushPull, LooseFaceBecomesPrismEitherWay)
{
    const TopoDS_Shape box = cabinetBox();
    // The face is passed on its own below, so its index there is 1, whatever its number was in the
    // box.
    const TopoDS_Shape top = facesOf(box)[faceIndexFacing(box, Vec3{0, 0, 1}) - 1];
    for (double d : {50.0, -50.0}) {
        const TopoDS_Shape result = pushPullFace(top, 1, d, false);
        EXPECT_EQ(count(result, TopAbs_SOLID), 1);
        // The absolute value leaves the sign of the volume out of the check, so both directions
        // must give 240,000 × 50 = 12,000,000 mm³.
        EXPECT_NEAR(std::abs(solidVolume(result)), 600.0 * 400.0 * 50.0, 1e-3) << d;
    }
}

TEST(SolidsPushPull, LooseFaceBesideSolidIsFusedWithIt)
{
    // A loose face at x = 150 facing +X, beside a 100 mm cube: for either sign
    // its prism is fused with the solid, never cut from it.
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(100, 100, 100).Shape();
    // This box spans x = 100 to 150 and serves only to supply its +X face.
    const TopoDS_Shape other = BRepPrimAPI_MakeBox(gp_Pnt(100, 0, 0), 50, 100, 100).Shape();
    const TopoDS_Shape loose = facesOf(other)[faceIndexFacing(other, Vec3{1, 0, 0}) - 1];
    const TopoDS_Compound shape = compoundOf({box, loose});
    // The six faces of the cube come first in the compound, so the loose face is number 7.
    const int index = count(box, TopAbs_FACE) + 1;
    struct Case {
        double distance;
        int solids;
        double volume;
    };
    // Pulling by 150 sweeps x = 150 back to 0 and covers the cube, leaving one block of 1,500,000
    // mm³. Pushing by 50 fills x = 150 to 200, which is 50 mm clear of the cube, so two solids
    // remain. Their volume is also 1,500,000 mm³, so only the solid count tells the two cases
    // apart.
    const Case cases[] = {{-150.0, 1, 150.0 * 100.0 * 100.0}, {50.0, 2, 1e6 + 50.0 * 100.0 * 100.0}};
    for (const Case& c : cases) {
        const TopoDS_Shape result = pushPullFace(shape, index, c.distance, false);
        EXPECT_TRUE(checkExactShape(result)) << c.distance;
        EXPECT_EQ(count(result, TopAbs_SOLID), c.solids) << c.distance;
        EXPECT_NEAR(solidVolume(result), c.volume, 1e-3) << c.distance;
    }
}

TEST(SolidsPushPull, TwoSolidsAndALooseEdgeAreKept)
{
    const TopoDS_Shape a = BRepPrimAPI_MakeBox(100, 100, 100).Shape();
    const TopoDS_Shape b = BRepPrimAPI_MakeBox(gp_Pnt(300, 0, 0), 100, 100, 100).Shape();
    const TopoDS_Shape edge = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 500, 0), gp_Pnt(100, 500, 0)).Edge();
    const TopoDS_Compound shape = compoundOf({a, b, edge});
    // The index is found on the first box alone and stays valid in the compound because that box
    // was added first.
    const int top = faceIndexFacing(a, Vec3{0, 0, 1});
    const TopoDS_Shape result = pushPullFace(shape, top, 20.0, false);
    EXPECT_EQ(count(result, TopAbs_SOLID), 2);
    // Only the first box grows, by 200,000 mm³, and the second must still be counted in full.
    EXPECT_NEAR(solidVolume(result), 2e6 + 100.0 * 100.0 * 20.0, 1e-3);
    // The edge is looked for by position, so the test does not depend on the result keeping the
    // same edge object. Both boxes end at y = 100, so an edge at y = 500 that is 100 mm long can
    // only be the loose one.
    bool edgeKept = false;
    for (TopExp_Explorer it(result, TopAbs_EDGE); it.More(); it.Next()) {
        const Bounds bb = shapeBounds(it.Current());
        if (std::abs(bb.min.y - 500.0) < 1e-6 && std::abs(bb.max.x - bb.min.x - 100.0) < 1e-6)
            edgeKept = true;
    }
    EXPECT_TRUE(edgeKept);
}

TEST(SolidsPushPull, SixLooseFacesFirstBecomeASolid)
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(100, 100, 100).Shape();
    const std::vector<TopoDS_Shape> faces = facesOf(box);
    const TopoDS_Compound loose = compoundOf(faces);
    // The compound lists the faces in the order of the box, so the index found on the box fits it
    // too.
    const int top = faceIndexFacing(box, Vec3{0, 0, 1});
    const TopoDS_Shape result = pushPullFace(loose, top, 10.0, false);
    EXPECT_EQ(count(result, TopAbs_SOLID), 1);
    EXPECT_NEAR(solidVolume(result), 100.0 * 100.0 * 110.0, 1e-3);

    // Five faces of an open box stay loose: the pulled one is glued to the others.
    std::vector<TopoDS_Shape> five;
    // The downward face is left out, which opens the box at the bottom. The - 1 turns the face
    // index into a vector position.
    for (int i = 0; i < 6; ++i)
        if (i != faceIndexFacing(box, Vec3{0, 0, -1}) - 1)
            five.push_back(faces[static_cast<size_t>(i)]);
    const TopoDS_Compound open = compoundOf(five);
    // Leaving a face out moves the later ones down by one, so the index must be found again on the
    // open set.
    const int openTop = faceIndexFacing(open, Vec3{0, 0, 1});
    const TopoDS_Shape glued = pushPullFace(open, openTop, 10.0, false);
    EXPECT_EQ(count(glued, TopAbs_SOLID), 1);
    // Only the 10 mm prism encloses volume, 100,000 mm³. The four open sides add none.
    EXPECT_NEAR(solidVolume(glued), 100.0 * 100.0 * 10.0, 1e-3);
    EXPECT_TRUE(checkExactShape(glued));
}

TEST(SolidsPushPull, CurvedFaceGrowsOrRefuses)
{
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(50, 100, M_PI).Shape();
    // Zero means that no cylindrical face was found; the loop stores the vector position plus 1.
    int side = 0;
    const auto faces = facesOf(cylinder);
    for (size_t i = 0; i < faces.size(); ++i)
        if (BRepAdaptor_Surface(TopoDS::Face(faces[i])).GetType() == GeomAbs_Cylinder)
            side = static_cast<int>(i) + 1;
    ASSERT_NE(side, 0);
    const double v0 = solidVolume(cylinder);
    const TopoDS_Shape grown = pushPullFace(cylinder, side, 10.0, false);
    // The test asks only for clear growth over the half cylinder's roughly 392,699 mm³, and does
    // not fix the final shape.
    EXPECT_GT(solidVolume(grown), v0 + 1.0);
    EXPECT_TRUE(checkExactShape(grown));

    // Beside a large solid the patch must move more than a billionth of the
    // whole volume: 10,000³ mm³ asks for over 1000 mm³, which 0.01 mm across
    // a 100 × 100 mm patch does not give; 1 mm does, pushing and pulling.
    const TopoDS_Compound withBlock =
        compoundOf({cylinder, BRepPrimAPI_MakeBox(gp_Pnt(500, 0, 0), 10000, 10000, 10000).Shape()});
    const std::string refusal = "推拉方向或距離未能改變呢塊曲面 / This direction or distance could not move the surface patch";
    // The face number found on the cylinder alone still fits because the cylinder comes first in
    // the compound. The pull on the next line shows that the limit applies to the size of the
    // change, not its sign.
    EXPECT_EQ(errorOf([&] { pushPullFace(withBlock, side, 0.01, false); }), refusal);
    EXPECT_EQ(errorOf([&] { pushPullFace(withBlock, side, -0.01, false); }), refusal);
    for (const double distance : {1.0, -1.0})
        EXPECT_TRUE(checkExactShape(pushPullFace(withBlock, side, distance, false))) << distance;
}

// ---- Closed body recovery -------------------------------------------------------

TEST(SolidsClosedBody, SolidLooseAndOpenCases)
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(100, 100, 100).Shape();
    // A face that already belongs to a solid gives an empty result, since there is nothing to
    // recover. A face number that does not exist throws instead.
    EXPECT_FALSE(recoverClosedBody(box, 1).has_value());
    EXPECT_EQ(errorOf([&] { recoverClosedBody(box, 9); }), "Subgeometry no longer exists");

    const auto faces = facesOf(box);
    const TopoDS_Shape edge = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 300), gp_Pnt(10, 0, 300)).Edge();
    std::vector<TopoDS_Shape> pieces = faces;
    pieces.push_back(edge);
    // Index 3 names faces[2], since the edge was appended after the faces and does not shift them.
    const auto body = recoverClosedBody(compoundOf(pieces), 3);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(count(body->shape, TopAbs_SOLID), 1);
    EXPECT_EQ(count(body->shape, TopAbs_FACE), 6);
    EXPECT_NEAR(solidVolume(body->shape), 1e6, 1e-3);
    // Recovery may number the faces anew, so the returned index must be used with the returned
    // shape. Comparing the lowest z shows that it still points to a face at the same height as the
    // chosen one.
    const auto resultFaces = facesOf(body->shape);
    EXPECT_NEAR(shapeBounds(resultFaces[static_cast<size_t>(body->faceIndex - 1)]).min.z,
                shapeBounds(faces[2]).min.z, 1e-9);
    // The loose edge stays.
    EXPECT_EQ(count(body->shape, TopAbs_EDGE), 13);

    // Without its last face the set cannot close, so the result is empty and nothing is thrown.
    std::vector<TopoDS_Shape> five(faces.begin(), faces.end() - 1);
    EXPECT_FALSE(recoverClosedBody(compoundOf(five), 1).has_value());
}

TEST(SolidsClosedBody, TwoClosedSetsBothBecomeSolids)
{
    const auto a = facesOf(BRepPrimAPI_MakeBox(100, 100, 100).Shape());
    const auto b = facesOf(BRepPrimAPI_MakeBox(gp_Pnt(500, 0, 0), 50, 50, 50).Shape());
    std::vector<TopoDS_Shape> all = a;
    all.insert(all.end(), b.begin(), b.end());
    // Faces 1 to 6 belong to the large box and 7 to 12 to the small one, so 8 lies in the second
    // set. Both sets must still become solids.
    const auto body = recoverClosedBody(compoundOf(all), 8);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(count(body->shape, TopAbs_SOLID), 2);
    const auto faces = facesOf(body->shape);
    // The small box starts at x = 500 and the large one ends at 100, so this bound proves that the
    // returned index stayed with the chosen set.
    EXPECT_GE(shapeBounds(faces[static_cast<size_t>(body->faceIndex - 1)]).min.x, 500.0 - 1e-9);
}

// ---- Solid Boolean -------------------------------------------------------------

TEST(SolidsBoolean, CornerNotchCutIsOneValidSolid)
{
    const TopoDS_Shape target = cabinetBox();
    // The tool reaches past the target on three sides. They overlap in x 500–600, y 300–400 and z
    // 620–720, a cube of 1,000,000 mm³.
    const TopoDS_Shape tool = BRepPrimAPI_MakeBox(gp_Pnt(500, 300, 620), 200, 200, 200).Shape();
    const std::string before = brepText(target);
    const TopoDS_Shape result = solidBoolean(target, tool, false);
    EXPECT_EQ(count(result, TopAbs_SOLID), 1);
    EXPECT_TRUE(checkExactShape(result));
    EXPECT_NEAR(solidVolume(result), kBoxVolume - 100.0 * 100.0 * 100.0, 1e-3);
    EXPECT_EQ(brepText(target), before);

    // With the last argument true, the call keeps the shared volume instead of cutting it away.
    const TopoDS_Shape common = solidBoolean(target, tool, true);
    EXPECT_NEAR(solidVolume(common), 1e6, 1e-3);
}

TEST(SolidsBoolean, RefusalsTable)
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(100, 100, 100).Shape();
    const TopoDS_Shape big = BRepPrimAPI_MakeBox(gp_Pnt(-10, -10, -10), 200, 200, 200).Shape();
    const TopoDS_Shape apart = BRepPrimAPI_MakeBox(gp_Pnt(500, 0, 0), 100, 100, 100).Shape();
    const TopoDS_Shape touching = BRepPrimAPI_MakeBox(gp_Pnt(100, 0, 0), 100, 100, 100).Shape();
    const TopoDS_Shape face = facesOf(box)[0];
    const TopoDS_Shape mixed = compoundOf({apart, face});
    const TopoDS_Shape empty = compoundOf({});
    // This is the box's own shell, with all six faces but no solid around them.
    const TopoDS_Shape shell = TopExp_Explorer(box, TopAbs_SHELL).Current();
    struct Case {
        const char* name;
        TopoDS_Shape target;
        TopoDS_Shape tool;
        bool common;
        const char* message;
    };
    // The refusals depend on the result as well as the input. Cutting with a separate box would
    // change nothing, and boxes that meet in one face share an area but no volume. One loose face
    // beside a valid solid is enough to refuse the whole operand.
    const Case cases[] = {
        {"tool contains target", box, big, false, "The tool removes the entire target."},
        {"apart cut", box, apart, false, "The tool removes no volume from the target."},
        {"apart common", box, apart, true, "The solids share no enclosed volume."},
        {"touching common", box, touching, true, "The solids share no enclosed volume."},
        {"solid and face", mixed, box, false, "Select two valid closed CAD solids."},
        {"empty compound", box, empty, false, "Select two valid closed CAD solids."},
        {"open shell", shell, box, false, "Select two valid closed CAD solids."},
        {"loose face tool", box, face, true, "Select two valid closed CAD solids."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { solidBoolean(c.target, c.tool, c.common); }), c.message) << c.name;
    // The kernel may clear its Free flag on an argument; the geometry stays.
    EXPECT_NEAR(solidVolume(box), 1e6, 1e-6);
    // The bounds are compared exactly with those of a freshly built box, so even a tiny shift of
    // the shared input would show.
    EXPECT_EQ(shapeBounds(box), shapeBounds(BRepPrimAPI_MakeBox(100, 100, 100).Shape()));
    EXPECT_EQ(count(box, TopAbs_FACE), 6);
}

TEST(SolidsBoolean, CompoundOfSolidsIsAccepted)
{
    const TopoDS_Shape a = BRepPrimAPI_MakeBox(100, 100, 100).Shape();
    const TopoDS_Shape b = BRepPrimAPI_MakeBox(gp_Pnt(200, 0, 0), 100, 100, 100).Shape();
    // The tool spans x = 50 to 250 and z = 50 to 150, so it bites a 50 × 100 × 50 mm piece out of
    // both boxes. That takes 250,000 mm³ from each and leaves 1,500,000 mm³ in two solids.
    const TopoDS_Shape tool = BRepPrimAPI_MakeBox(gp_Pnt(50, 0, 50), 200, 100, 100).Shape();
    const TopoDS_Shape result = solidBoolean(compoundOf({a, b}), tool, false);
    EXPECT_EQ(count(result, TopAbs_SOLID), 2);
    EXPECT_NEAR(solidVolume(result), 2e6 - 2 * 50.0 * 100.0 * 50.0, 1e-3);
}

} // namespace
} // namespace ruvo
