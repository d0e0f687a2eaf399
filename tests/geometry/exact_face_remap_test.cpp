/*
 * Checks how ruvo::remapFaceColours carries per-face paint from an entity's stored shape to an
 * edited one. The entity must still hold the old shape when the call is made: its faces are read
 * from the payload, matched against those of the new shape, and faceColors and renderFaceMaterials
 * are rewritten under the new face numbers. Those numbers are positions in a TopExp map and can
 * shift with an edit, so the tests find faces by their centre, in the old shape and again in the
 * new one.
 */
#include "exact_test_support.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/face_attribute_remap.h"
#include "geometry/solids/push_pull.h"
#include "model/records/entity.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Pln.hxx>

#include <gtest/gtest.h>

#include <functional>

using exact_test::CounterScope;
using exact_test::errorOf;

namespace {

const QColor kRed(200, 30, 30);
const QColor kBlue(30, 30, 200);

TopoDS_Shape box(gp_Pnt corner, double dx, double dy, double dz)
{
    return BRepPrimAPI_MakeBox(corner, dx, dy, dz).Shape();
}

ruvo::Entity brepEntity(const TopoDS_Shape& shape)
{
    ruvo::Entity entity(ruvo::EntityKind::Brep);
    entity.geometryData = ruvo::writeBrep(shape);
    return entity;
}

// The area-weighted centre, which need not lie on the face: for the side of a full cylinder it
// falls on the axis at half height.
gp_Pnt centroid(const TopoDS_Shape& face)
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    return props.CentreOfMass();
}

// Face numbers whose centre satisfies the test.
QList<int> facesWhere(const TopoDS_Shape& shape, const std::function<bool(const gp_Pnt&)>& test)
{
    // The map numbers faces from 1 and lists a shared face once. The paint maps are keyed by these
    // same numbers, so a result can be used as a key directly.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    QList<int> found;
    for (int i = 1; i <= faces.Extent(); ++i)
        if (test(centroid(faces(i))))
            found.append(i);
    return found;
}

// Expects exactly one match, but a failed expectation does not stop the test: with no match the
// result is -1, which is no face number, and with several it is the lowest.
int faceWhere(const TopoDS_Shape& shape, const std::function<bool(const gp_Pnt&)>& test)
{
    const QList<int> found = facesWhere(shape, test);
    EXPECT_EQ(found.size(), 1);
    return found.value(0, -1);
}

// Entries that repeat the entity's own colour add nothing, so they are dropped without a Boolean.
// Five faces of the taller box stay in their old planes, so the zero count shows a shortcut and
// not a lack of candidates.
TEST(ExactFaceRemap, UniformColoursAreClearedWithoutKernelWork)
{
    ruvo::Entity entity = brepEntity(box(gp_Pnt(0, 0, 0), 10, 10, 10));
    entity.faceColors = {{1, entity.color}, {4, entity.color}};
    CounterScope counters;
    ruvo::remapFaceColours(entity, box(gp_Pnt(0, 0, 0), 10, 10, 20));
    EXPECT_TRUE(entity.faceColors.isEmpty());
    EXPECT_EQ(counters["face_colour_kernel_calls"], 0);
}

// Matching goes by plane and overlap, not by size: the right face at x = 10 grows from 10 x 10 to
// 25 x 10 and is still red. The front face had a material but no colour entry; it comes back with
// the entity's own colour written out, while the unpainted left, top and bottom faces get no
// entry.
TEST(ExactFaceRemap, FaceStayingInItsPlaneKeepsColourEvenWhenResized)
{
    const TopoDS_Shape before = box(gp_Pnt(0, 0, 0), 10, 10, 10);
    ruvo::Entity entity = brepEntity(before);
    entity.faceColors = {{faceWhere(before, [](const gp_Pnt& p) { return p.X() > 9.9; }), kRed}};
    entity.renderFaceMaterials = {{faceWhere(before, [](const gp_Pnt& p) { return p.Y() < 0.1; }), "oak"}};

    const TopoDS_Shape after = box(gp_Pnt(0, 0, 0), 10, 25, 10);
    ruvo::remapFaceColours(entity, after);
    const int right = faceWhere(after, [](const gp_Pnt& p) { return p.X() > 9.9; });
    const int front = faceWhere(after, [](const gp_Pnt& p) { return p.Y() < 0.1; });
    EXPECT_EQ(entity.faceColors, (QMap<int, QColor>{{right, kRed}, {front, entity.color}}));
    EXPECT_EQ(entity.renderFaceMaterials, (QMap<int, QString>{{front, "oak"}}));
}

// A face moved parallel to itself (a push/pull along its normal) has no
// coplanar old face to take paint from, so its colour and material go; the
// faces around it, still in their planes, do not pick them up.
TEST(ExactFaceRemap, FaceMovedAlongItsNormalLosesColourAndMaterial)
{
    const TopoDS_Shape before = box(gp_Pnt(0, 0, 0), 10, 10, 10);
    const int top = faceWhere(before, [](const gp_Pnt& p) { return p.Z() > 9.9; });
    const int front = faceWhere(before, [](const gp_Pnt& p) { return p.Y() < 0.1; });
    // One pull up and one push down: the new top lies above the old box or inside it, and no old
    // face lies at z = 20 or z = 4. The entity is rebuilt each time because the remap rewrites it.
    for (double height : {20.0, 4.0}) {
        ruvo::Entity entity = brepEntity(before);
        entity.faceColors = {{top, kRed}, {front, kBlue}};
        entity.renderFaceMaterials = {{top, "walnut"}};
        const TopoDS_Shape after = box(gp_Pnt(0, 0, 0), 10, 10, height);
        ruvo::remapFaceColours(entity, after);
        const int newFront = faceWhere(after, [](const gp_Pnt& p) { return p.Y() < 0.1; });
        EXPECT_EQ(entity.faceColors, (QMap<int, QColor>{{newFront, kBlue}})) << height;
        EXPECT_TRUE(entity.renderFaceMaterials.isEmpty()) << height;
    }
}

// The same through the real push/pull and the store of the new shape.
TEST(ExactFaceRemap, PushPullOfAPaintedFaceDropsItsPaint)
{
    const TopoDS_Shape before = box(gp_Pnt(0, 0, 0), 10, 10, 10);
    const int top = faceWhere(before, [](const gp_Pnt& p) { return p.Z() > 9.9; });
    ruvo::Entity entity = brepEntity(before);
    entity.faceColors = {{top, kRed}};
    std::vector<ruvo::Entity> entities{entity};
    ruvo::setWorldShape(entities, entity.id, ruvo::pushPullFace(before, top, 10.0, false));
    const TopoDS_Shape after = ruvo::entityWorldShape(entities.front());
    // The box's 1000 plus 10 x 10 x 10 pulled out gives 2000, which shows that the top really
    // moved before its paint is checked.
    EXPECT_NEAR(ruvo::solidVolume(after), 2000, 1e-6);
    EXPECT_TRUE(entities.front().faceColors.isEmpty());
}

// The front face is still in its plane after a pocket is cut from the top, so
// the pocket wall that faces the same way is a new face and stays unpainted.
TEST(ExactFaceRemap, PaintDoesNotJumpToNewParallelFaces)
{
    const TopoDS_Shape before = box(gp_Pnt(0, 0, 0), 100, 100, 100);
    const int front = faceWhere(before, [](const gp_Pnt& p) { return p.Y() < 0.1; });
    ruvo::Entity entity = brepEntity(before);
    entity.faceColors = {{front, kBlue}};
    // The pocket spans 40 to 60 in x and y and is 10 deep; the tool rises 10 above the top, so
    // none of its faces lies in the top plane. The wall at y = 60 faces -y like the front at y =
    // 0, but in another plane.
    const TopoDS_Shape after = BRepAlgoAPI_Cut(before, box(gp_Pnt(40, 40, 90), 20, 20, 20)).Shape();
    ruvo::remapFaceColours(entity, after);
    const int newFront = faceWhere(after, [](const gp_Pnt& p) { return p.Y() < 0.1; });
    EXPECT_EQ(entity.faceColors, (QMap<int, QColor>{{newFront, kBlue}}));
}

// Only overlapping coplanar faces reach the Boolean: an edit that replaces a
// painted box by another far away runs just the Boolean of the face that
// stayed, and one that moves the painted face runs none.
TEST(ExactFaceRemap, EditMovingNoFaceRunsOnlyTheOverlappingBooleans)
{
    const auto pair = [](const TopoDS_Shape& a, const TopoDS_Shape& b) {
        TopoDS_Compound compound;
        BRep_Builder builder;
        builder.MakeCompound(compound);
        builder.Add(compound, a);
        builder.Add(compound, b);
        return compound;
    };
    const TopoDS_Shape kept = box(gp_Pnt(0, 0, 0), 100, 100, 100);
    const TopoDS_Shape before = pair(kept, box(gp_Pnt(500, 0, 0), 100, 100, 50));
    ruvo::Entity entity = brepEntity(before);
    entity.faceColors = {{faceWhere(before, [](const gp_Pnt& p) { return p.Z() > 99.9; }), kRed},
                         {faceWhere(before, [](const gp_Pnt& p) { return p.X() > 500 && p.Z() > 49.9; }), kBlue}};
    // The new box's top at z = 100 is coplanar with the red one but 900 away, so it must be ruled
    // out without a Boolean. The blue top at z = 50 finds no face in its plane. That leaves the
    // kept top as the one pair to compute.
    const TopoDS_Shape after = pair(kept, box(gp_Pnt(1000, 0, 0), 100, 100, 100));
    CounterScope counters;
    ruvo::remapFaceColours(entity, after);
    // Two tops lie at z = 100, with centres at x = 50 and x = 1050, so height alone would match
    // both.
    const int top = faceWhere(after, [](const gp_Pnt& p) { return p.X() < 100 && p.Z() > 99.9; });
    EXPECT_EQ(entity.faceColors, (QMap<int, QColor>{{top, kRed}}));
    EXPECT_EQ(counters["face_colour_kernel_calls"], 1);

    ruvo::Entity pulled = brepEntity(kept);
    pulled.faceColors = {{faceWhere(kept, [](const gp_Pnt& p) { return p.Z() > 99.9; }), kRed}};
    CounterScope moved;
    ruvo::remapFaceColours(pulled, box(gp_Pnt(0, 0, 0), 100, 100, 130));
    EXPECT_TRUE(pulled.faceColors.isEmpty());
    EXPECT_EQ(moved["face_colour_kernel_calls"], 0);
}

TEST(ExactFaceRemap, SplitFaceColoursBothHalves)
{
    const TopoDS_Shape before = box(gp_Pnt(0, 0, 0), 10, 10, 10);
    ruvo::Entity entity = brepEntity(before);
    entity.faceColors = {{faceWhere(before, [](const gp_Pnt& p) { return p.Z() > 9.9; }), kRed}};
    // The fuse leaves the seam at x = 4 in place, so the old top becomes two faces of 4 x 10 and 6
    // x 10, each overlapping the red one.
    const TopoDS_Shape after = BRepAlgoAPI_Fuse(box(gp_Pnt(0, 0, 0), 4, 10, 10), box(gp_Pnt(4, 0, 0), 6, 10, 10)).Shape();
    const QList<int> tops = facesWhere(after, [](const gp_Pnt& p) { return p.Z() > 9.9; });
    ASSERT_EQ(tops.size(), 2);
    ruvo::remapFaceColours(entity, after);
    EXPECT_EQ(entity.faceColors, (QMap<int, QColor>{{tops[0], kRed}, {tops[1], kRed}}));
}

TopoDS_Shape square(double x0, double x1)
{
    return BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), x0, x1, 0, 1).Shape();
}

TEST(ExactFaceRemap, EqualOverlapGoesToTheLowerFaceNumber)
{
    // Face 1 lies right of face 2, so face 2 is visited first.
    TopoDS_Compound pair;
    BRep_Builder builder;
    builder.MakeCompound(pair);
    builder.Add(pair, square(1, 2));
    builder.Add(pair, square(0, 1));
    ruvo::Entity entity = brepEntity(pair);
    // The new face from x = 0 to 2 overlaps each old face by an area of 1, so the number settles
    // the tie and face 1 wins with red. Number 12 names no face of the pair, and its entry must
    // vanish without disturbing the rest.
    entity.faceColors = {{1, kRed}, {2, kBlue}, {12, kBlue}};
    ruvo::remapFaceColours(entity, square(0, 2));
    EXPECT_EQ(entity.faceColors, (QMap<int, QColor>{{1, kRed}}));
}

TEST(ExactFaceRemap, CurvedFacesAndEmptyResults)
{
    const TopoDS_Shape before = BRepPrimAPI_MakeCylinder(5, 10).Shape();
    const int side = faceWhere(before, [](const gp_Pnt& p) { return std::abs(p.Z() - 5) < 0.1; });
    ruvo::Entity entity = brepEntity(before);
    entity.faceColors = {{side, kRed}};
    const TopoDS_Shape taller = BRepPrimAPI_MakeCylinder(5, 20).Shape();
    ruvo::Entity grown = entity;
    ruvo::remapFaceColours(grown, taller);
    const int newSide = faceWhere(taller, [](const gp_Pnt& p) { return std::abs(p.Z() - 10) < 0.1; });
    EXPECT_EQ(grown.faceColors, (QMap<int, QColor>{{newSide, kRed}}));

    entity.renderFaceMaterials = {{side, "steel"}};
    // A shape with no faces is accepted: nothing can take the paint, so both maps end up empty and
    // no error is raised.
    ruvo::remapFaceColours(entity, TopoDS_Compound());
    EXPECT_TRUE(entity.faceColors.isEmpty());
    EXPECT_TRUE(entity.renderFaceMaterials.isEmpty());
}

// The maps are replaced only once every new face has been matched, so an old
// shape that cannot be read leaves the entity as it was.
TEST(ExactFaceRemap, UnreadableOldShapeLeavesTheMapsAlone)
{
    ruvo::Entity entity(ruvo::EntityKind::Brep);
    entity.geometryData = "not a shape";
    entity.faceColors = {{1, kRed}, {2, kBlue}};
    entity.renderFaceMaterials = {{3, "oak"}};
    const ruvo::Entity before = entity;
    EXPECT_EQ(errorOf([&] { ruvo::remapFaceColours(entity, box(gp_Pnt(0, 0, 0), 10, 10, 10)); }),
              "Invalid B-Rep payload");
    EXPECT_EQ(entity.faceColors, before.faceColors);
    EXPECT_EQ(entity.renderFaceMaterials, before.renderFaceMaterials);
}

}  // namespace
