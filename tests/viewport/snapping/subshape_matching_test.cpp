/*
 * Checks geometric matching of edges, faces and vertices between shapes that share no topology, as
 * after a rebuild. Lookups return the 1-based position of the match in the searched shape, with 0
 * for no match, while the search for pieces of an edge returns a list that may be empty.
 */
#include "viewport/snapping/subshape_matching.h"

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

TopoDS_Edge segment(gp_Pnt a, gp_Pnt b) { return BRepBuilderAPI_MakeEdge(a, b).Edge(); }

// The order of the arguments matters: the tests expect indices that follow the order in which the
// shapes were added.
TopoDS_Compound compoundOf(std::initializer_list<TopoDS_Shape> shapes)
{
    TopoDS_Compound c;
    BRep_Builder b;
    b.MakeCompound(c);
    for (const TopoDS_Shape& s : shapes)
        b.Add(c, s);
    return c;
}

} // namespace

TEST(SubshapeMatching, EdgesMatchBothWaysButNotAcrossCurveTypes)
{
    EXPECT_TRUE(edgesMatch(segment({0, 0, 0}, {10, 0, 0}), segment({10, 0, 0}, {0, 0, 0})));
    // One end is off by 1e-5, which already exceeds the matching tolerance.
    EXPECT_FALSE(edgesMatch(segment({0, 0, 0}, {10, 0, 0}), segment({0, 0, 0}, {10, 1e-5, 0})));
    const Handle(Geom_TrimmedCurve) arc = GC_MakeArcOfCircle(gp_Pnt(10, 0, 0), gp_Pnt(0, 10, 0), gp_Pnt(-10, 0, 0)).Value();
    // The spline traces the same arc with the same ends, so the curve type is what keeps the two
    // edges apart.
    const Handle(Geom_BSplineCurve) spline = GeomConvert::CurveToBSplineCurve(arc);
    EXPECT_FALSE(edgesMatch(BRepBuilderAPI_MakeEdge(arc).Edge(), BRepBuilderAPI_MakeEdge(spline).Edge()));
    // A solid passed as an edge raises an exception; it is not reported as a plain mismatch.
    EXPECT_THROW(edgesMatch(BRepPrimAPI_MakeBox(1, 1, 1).Shape(), segment({0, 0, 0}, {1, 0, 0})), Standard_Failure);
}

TEST(SubshapeMatching, FacesAndVerticesAreFoundAtTheirNewIndex)
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(100, 100, 100).Shape();
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(box, TopAbs_FACE, faces);
    // Rebuilt in another order: the face is found where it now lies.
    gp_Trsf none;
    const TopoDS_Shape rebuilt = compoundOf({faces(4), faces(2), faces(1)});
    // The transform is the identity, but the copy flag duplicates the geometry, so a match has to
    // come from comparing shape and position, not from shared identity.
    const TopoDS_Shape copy = BRepBuilderAPI_Transform(rebuilt, none, true).Shape();
    EXPECT_EQ(matchingSubshapeIndex(copy, faces(1), TopAbs_FACE), 3);
    EXPECT_EQ(matchingSubshapeIndex(copy, faces(4), TopAbs_FACE), 1);
    // Face 6 was left out of the compound, so the answer is 0.
    EXPECT_EQ(matchingSubshapeIndex(copy, faces(6), TopAbs_FACE), 0);
    const TopoDS_Vertex corner = BRepBuilderAPI_MakeEdge(gp_Pnt(100, 100, 100), gp_Pnt(0, 0, 0)).Vertex1();
    EXPECT_GT(matchingSubshapeIndex(box, corner, TopAbs_VERTEX), 0);
    // A shift of 1.5e-6 along z is enough to lose the corner that matched above.
    const TopoDS_Vertex moved = BRepBuilderAPI_MakeEdge(gp_Pnt(100, 100, 100 + 1.5e-6), gp_Pnt(0, 0, 0)).Vertex1();
    EXPECT_EQ(matchingSubshapeIndex(box, moved, TopAbs_VERTEX), 0);
}

TEST(SubshapeMatching, PiecesOfAStraightEdgeCorrespondButPiecesOfACurveDoNot)
{
    const TopoDS_Edge whole = segment({0, 0, 0}, {90, 0, 0});
    // The first three segments cover the 90 long edge end to end; the fourth is parallel but 5
    // away, so it must not be listed.
    const TopoDS_Shape pieces = compoundOf({segment({0, 0, 0}, {30, 0, 0}), segment({30, 0, 0}, {60, 0, 0}),
                                            segment({60, 0, 0}, {90, 0, 0}), segment({0, 5, 0}, {90, 5, 0})});
    EXPECT_EQ(correspondingEdges(pieces, whole), (std::vector<int>{1, 2, 3}));
    // The two pieces below split this arc at 1.5 rad and cover it fully, yet the result is empty
    // because partial overlap counts for straight edges, not for curves.
    const TopoDS_Edge arc = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp::Origin(), gp::DZ()), 10), 0.0, 3.0).Edge();
    const TopoDS_Shape arcPieces = compoundOf({BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp::Origin(), gp::DZ()), 10), 0.0, 1.5).Edge(),
                                              BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp::Origin(), gp::DZ()), 10), 1.5, 3.0).Edge()});
    EXPECT_TRUE(correspondingEdges(arcPieces, arc).empty());
    EXPECT_TRUE(correspondingEdges(pieces, TopoDS_Shape()).empty());
}
