/*
 * Selected faces, edges and vertices of boxes and a cylinder are transformed with
 * ruvo::transformSubShapes, and the results are compared with volumes, areas and corner positions
 * worked out by hand. A selection is a list of shape type and 1-based map index, so the helpers
 * first find the index from geometry on the same shape, with 0 meaning not found. Transforms are
 * passed as gp_GTrsf, either wrapped from a gp_Trsf or with matrix entries set directly. Several
 * tests also check that neighbouring geometry stays planar or folds as expected.
 */
#include "geometry/topology/subshape_transforms.h"

#include "topology_shapes.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

using namespace topology_test;

namespace {

// Face-map index of the face whose vertices all lie on z = height.
int faceAtHeight(const TopoDS_Shape& shape, double height)
{
    TopTools_IndexedMapOfShape faces;
    // The map lists a shared subshape once, and its numbering is the one the selections refer to.
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
        bool on = true;
        // Vertices alone decide. A cylinder's top disc matches through its single seam vertex,
        // while the side has vertices at both heights and is rejected.
        for (TopExp_Explorer it(faces(i), TopAbs_VERTEX); it.More(); it.Next())
            on = on && std::abs(BRep_Tool::Pnt(TopoDS::Vertex(it.Current())).Z() - height) < 1e-9;
        if (on)
            return i;
    }
    return 0;
}

// Returns the edge-map index, or 0 when no edge matches. Ends are compared in either order because
// the caller does not know which way the edge runs; the curve between them is not looked at.
int edgeBetween(const TopoDS_Shape& shape, const gp_Pnt& a, const gp_Pnt& b)
{
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i) {
        TopoDS_Vertex v1;
        TopoDS_Vertex v2;
        TopExp::Vertices(TopoDS::Edge(edges(i)), v1, v2);
        const gp_Pnt p1 = BRep_Tool::Pnt(v1);
        const gp_Pnt p2 = BRep_Tool::Pnt(v2);
        if ((p1.Distance(a) < 1e-9 && p2.Distance(b) < 1e-9) || (p1.Distance(b) < 1e-9 && p2.Distance(a) < 1e-9))
            return i;
    }
    return 0;
}

gp_GTrsf translation(double dx, double dy, double dz)
{
    gp_Trsf t;
    t.SetTranslation(gp_Vec(dx, dy, dz));
    return gp_GTrsf(t);
}

// The centre stays fixed and other points move to centre + factor × (p - centre): about (50, 50,
// 100) with 0.5, the corner (0, 0, 100) goes to (25, 25, 100).
gp_GTrsf scaleAbout(const gp_Pnt& centre, double factor)
{
    gp_Trsf t;
    t.SetScale(centre, factor);
    return gp_GTrsf(t);
}

const ruvo::SubShapeSelection kNoSelection;

// How many faces lie on planes and how many edges on lines.
std::pair<int, int> planesAndLines(const TopoDS_Shape& shape)
{
    // Both counts start at zero and each comparison adds 0 or 1. Because the maps hold shared
    // edges once, a box gives (6, 12) and not 24 edges.
    std::pair<int, int> found;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i)
        found.first += BRepAdaptor_Surface(TopoDS::Face(faces(i))).GetType() == GeomAbs_Plane;
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i)
        found.second += BRepAdaptor_Curve(TopoDS::Edge(edges(i))).GetType() == GeomAbs_Line;
    return found;
}

} // namespace

TEST(TopologyTransforms, TopFaceMovedAlongItsNormalStretchesTheBox)
{
    const TopoDS_Shape shape = box();
    const int top = faceAtHeight(shape, 100.0);
    ASSERT_GT(top, 0);
    const TopoDS_Shape result = ruvo::transformSubShapes(shape, {{TopAbs_FACE, top}}, translation(0, 0, 20));
    EXPECT_TRUE(isValid(result));
    EXPECT_EQ(count(result, TopAbs_SOLID), 1);
    EXPECT_EQ(count(result, TopAbs_FACE), 6);
    EXPECT_EQ(count(result, TopAbs_EDGE), 12);
    // The box is now 100 × 100 × 120; its area is two unchanged ends and four sides of 100 × 120.
    EXPECT_NEAR(volumeOf(result), 1.2e6, 1e-3);
    EXPECT_NEAR(areaOf(result), 2 * 10000.0 + 4 * 12000.0, 1e-3);
    // The edit must return a new shape and leave the input at its old size.
    EXPECT_NEAR(volumeOf(shape), 1e6, 1e-6);
}

TEST(TopologyTransforms, TopFaceScaledAboutItsCentreMakesAFrustum)
{
    const TopoDS_Shape shape = box();
    const TopoDS_Shape result = ruvo::transformSubShapes(shape, {{TopAbs_FACE, faceAtHeight(shape, 100.0)}},
                                                         scaleAbout(gp_Pnt(50, 50, 100), 0.5));
    EXPECT_TRUE(isValid(result));
    // Scaling about the face's own centre keeps each side a planar trapezoid, so nothing folds.
    EXPECT_EQ(count(result, TopAbs_FACE), 6);
    // h / 3 · (A1 + A2 + √(A1 A2)) with A1 = 10000, A2 = 2500.
    EXPECT_NEAR(volumeOf(result), 100.0 / 3.0 * (10000.0 + 2500.0 + 5000.0), 1e-3);
    EXPECT_TRUE(hasVertexAt(result, gp_Pnt(25, 25, 100)));
    EXPECT_TRUE(hasVertexAt(result, gp_Pnt(75, 75, 100)));
}

TEST(TopologyTransforms, TopFaceTwistedFoldsTheSides)
{
    const TopoDS_Shape shape = box();
    gp_Trsf rotation;
    // The axis is vertical through the middle of the box, so the top turns within its own plane z
    // = 100.
    rotation.SetRotation(gp_Ax1(gp_Pnt(50, 50, 0), gp_Dir(0, 0, 1)), 10.0 * M_PI / 180.0);
    const TopoDS_Shape result =
        ruvo::transformSubShapes(shape, {{TopAbs_FACE, faceAtHeight(shape, 100.0)}}, gp_GTrsf(rotation));
    EXPECT_TRUE(isValid(result));
    EXPECT_EQ(count(result, TopAbs_SOLID), 1);
    // Top and bottom stay; each side becomes two fold triangles.
    EXPECT_EQ(count(result, TopAbs_FACE), 2 + 4 * 2);
    EXPECT_GT(volumeOf(result), 0.9e6);
    // The fold diagonal decides the volume. With every side folded along its longer diagonal it is
    // about 0.937e6, along the shorter one about 1.053e6, so the upper bound tells the two apart.
    EXPECT_LT(volumeOf(result), 1e6);
}

TEST(TopologyTransforms, WholeSelectionTransformsTheWholeShape)
{
    const TopoDS_Shape shape = box();
    gp_Trsf rotation;
    rotation.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(1, 1, 1)), 0.7);
    ruvo::SubShapeSelection allFaces;
    for (int i = 1; i <= 6; ++i)
        allFaces.push_back({TopAbs_FACE, i});
    const TopoDS_Shape turned = ruvo::transformSubShapes(shape, allFaces, gp_GTrsf(rotation));
    // Selecting all six faces must give back a solid, not a loose shell or compound.
    EXPECT_EQ(turned.ShapeType(), TopAbs_SOLID);
    EXPECT_NEAR(volumeOf(turned), 1e6, 1e-3);
    EXPECT_TRUE(hasVertexAt(turned, gp_Pnt(100, 100, 100).Transformed(rotation)));

    // A non-uniform scale of the solid goes through the general transform and
    // gives a box again: six planes and twelve lines.
    gp_GTrsf stretch;
    // A default gp_GTrsf is the identity, so x doubles and z halves. The factors multiply to 1,
    // which keeps the volume at 1e6 and sends (100, 100, 100) to (200, 100, 50).
    stretch.SetValue(1, 1, 2.0);
    stretch.SetValue(3, 3, 0.5);
    // Guards the premise of this case: the matrix must not be classed as a similarity.
    ASSERT_EQ(stretch.Form(), gp_Other);
    const TopoDS_Shape stretched = ruvo::transformSubShapes(shape, {{TopAbs_SOLID, 1}}, stretch);
    EXPECT_TRUE(isValid(stretched));
    EXPECT_NEAR(volumeOf(stretched), 1e6, 1e-3);
    EXPECT_TRUE(hasVertexAt(stretched, gp_Pnt(200, 100, 50)));
    // Comparing geometry types catches faces or edges left as B-splines, which a count of faces
    // would miss.
    EXPECT_EQ(planesAndLines(stretched), std::make_pair(6, 12));
}

TEST(TopologyTransforms, ScaleFactorsOfPartialSelections)
{
    const TopoDS_Shape shape = box();
    const int top = faceAtHeight(shape, 100.0);

    // A similarity with factor 2 about the origin: the top corners double.
    const TopoDS_Shape doubled = ruvo::transformSubShapes(shape, {{TopAbs_FACE, top}}, scaleAbout(gp_Pnt(0, 0, 0), 2.0));
    EXPECT_TRUE(isValid(doubled));
    EXPECT_TRUE(hasVertexAt(doubled, gp_Pnt(200, 200, 200)));
    // The bottom stays at z = 0 and the top becomes 200 × 200 at z = 200, so this is the frustum
    // formula with height 200 and √(10000 × 40000) = 20000.
    EXPECT_NEAR(volumeOf(doubled), 200.0 / 3.0 * (10000.0 + 40000.0 + 20000.0), 1e-2);

    // A non-uniform scale of part of a shape moves the vertices by the matrix.
    gp_GTrsf widen;
    widen.SetValue(1, 1, 1.5);
    const TopoDS_Shape widened = ruvo::transformSubShapes(shape, {{TopAbs_FACE, top}}, widen);
    EXPECT_TRUE(isValid(widened));
    EXPECT_TRUE(hasVertexAt(widened, gp_Pnt(150, 100, 100)));
    // The section in x and z is a trapezoid with parallel sides 100 and 150, so the volume is 125
    // × 100 × 100.
    EXPECT_NEAR(volumeOf(widened), 1.25e6, 1e-2);
    // The carried-over top face and its edges stay a plane and lines.
    EXPECT_EQ(planesAndLines(widened), std::make_pair(6, 12));
}

TEST(TopologyTransforms, EdgeEndsSelectedCarryTheEdgeOver)
{
    const TopoDS_Shape shape = box();
    const int a = vertexAt(shape, gp_Pnt(100, 0, 100));
    const int b = vertexAt(shape, gp_Pnt(100, 100, 100));
    ASSERT_GT(edgeBetween(shape, gp_Pnt(100, 0, 100), gp_Pnt(100, 100, 100)), 0);
    // Sliding the top edge outwards gives a prism with a trapezoid section.
    const TopoDS_Shape result =
        ruvo::transformSubShapes(shape, {{TopAbs_VERTEX, a}, {TopAbs_VERTEX, b}, {TopAbs_VERTEX, a}},
                                 translation(20, 0, 0));
    EXPECT_TRUE(isValid(result));
    EXPECT_EQ(count(result, TopAbs_FACE), 6);
    EXPECT_GT(edgeBetween(result, gp_Pnt(120, 0, 100), gp_Pnt(120, 100, 100)), 0);
    // The added wedge has a triangular section of 20 × 100 / 2 and is 100 long, which adds 1e5.
    EXPECT_NEAR(volumeOf(result), 1e6 + 0.5 * 20.0 * 100.0 * 100.0, 1e-3);
}

TEST(TopologyTransforms, EdgeAndLoneVertexMoveWithoutCarryingFaces)
{
    const TopoDS_Shape shape = box();
    const int edge = edgeBetween(shape, gp_Pnt(0, 0, 100), gp_Pnt(100, 0, 100));
    const int vertex = vertexAt(shape, gp_Pnt(100, 100, 0));
    // Lifting the edge tilts the top about its opposite edge, while the lone vertex takes the
    // bottom out of its plane. No face has all its corners selected.
    const TopoDS_Shape result =
        ruvo::transformSubShapes(shape, {{TopAbs_EDGE, edge}, {TopAbs_VERTEX, vertex}}, translation(0, 0, 10));
    EXPECT_TRUE(isValid(result));
    EXPECT_EQ(count(result, TopAbs_SOLID), 1);
    EXPECT_TRUE(hasVertexAt(result, gp_Pnt(0, 0, 110)));
    EXPECT_TRUE(hasVertexAt(result, gp_Pnt(100, 100, 10)));
    EXPECT_GT(edgeBetween(result, gp_Pnt(0, 0, 110), gp_Pnt(100, 0, 110)), 0);
}

TEST(TopologyTransforms, StaleOrEmptySelections)
{
    const TopoDS_Shape shape = box();
    // A box has faces 1 to 6, so 7 is just past the end; 0 below is just before the first vertex.
    // Both give the same message.
    EXPECT_EQ(refusal([&] { ruvo::transformSubShapes(shape, {{TopAbs_FACE, 7}}, translation(1, 0, 0)); }),
              "Subgeometry no longer exists");
    EXPECT_EQ(refusal([&] { ruvo::transformSubShapes(shape, {{TopAbs_VERTEX, 0}}, translation(1, 0, 0)); }),
              "Subgeometry no longer exists");
    // IsEqual compares the underlying shape, location and orientation, so a rebuilt copy would not
    // pass.
    EXPECT_TRUE(ruvo::transformSubShapes(shape, kNoSelection, translation(1, 0, 0)).IsEqual(shape));
}

TEST(TopologyTransforms, CylinderTopLifted)
{
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(20, 50).Shape();
    const int top = faceAtHeight(cylinder, 50.0);
    ASSERT_GT(top, 0);
    const TopoDS_Shape result = ruvo::transformSubShapes(cylinder, {{TopAbs_FACE, top}}, translation(0, 0, 30));
    EXPECT_TRUE(isValid(result));
    EXPECT_EQ(count(result, TopAbs_SOLID), 1);
    // Radius 20 squared is 400, and the height grows from 50 to 80.
    EXPECT_NEAR(volumeOf(result), M_PI * 400.0 * 80.0, 1e-2);
}
