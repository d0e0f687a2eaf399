// A general affine map keeps planes planes and lines lines: after a
// non-uniform scale or a shear the shape is the one the kernel's general
// transform gives, with its planar faces on planes and its straight edges on
// lines again, and its curved faces left as the kernel makes them.
#include "geometry/exact/general_transform.h"

#include "geometry/exact/exact_validation.h"
#include "tests/support/shape_measures.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepTools.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Pln.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using varno_test::count;

// Integrates adaptively to a relative error of 1e-9, because the transform test compares volumes
// at that precision. The result is signed: its sign depends on which way the faces point.
double volume(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::VolumePropertiesGK(shape, props, 1e-9);
    return props.Mass();
}

double area(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(shape, props, 1e-9);
    return props.Mass();
}

// The outward normal of a face at (u, v).
gp_Dir normalAt(const TopoDS_Face& face, double u, double v)
{
    // Normal() follows the surface's own parametrisation and ignores the face, so a reversed face
    // needs the flip below to point outward. It fails where the surface has no defined normal,
    // such as at a sphere's pole, so (u, v) should be an interior point.
    BRepLProp_SLProps at(BRepAdaptor_Surface(face), u, v, 1, 1e-9);
    gp_Dir normal = at.Normal();
    if (face.Orientation() == TopAbs_REVERSED)
        normal.Reverse();
    return normal;
}

gp_Dir normalOf(const TopoDS_Face& face)
{
    double u0, u1, v0, v1;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    return normalAt(face, 0.5 * (u0 + u1), 0.5 * (v0 + v1));
}

// Maps x to linear * x + translation. A gp_Trsf could not hold this, as it has one scale factor
// for all axes and no shear.
gp_GTrsf affine(const gp_Mat& linear, const gp_XYZ& translation)
{
    gp_GTrsf map;
    map.SetVectorialPart(linear);
    map.SetTranslationPart(translation);
    return map;
}

// The drill runs from z = -100 to 500 through a box 400 high, so its caps stay clear of the box
// faces. The cut leaves 6 planes, 1 cylinder and 13 straight edges: the box's 12 and the
// cylinder's seam.
TopoDS_Shape boxWithHole()
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(1000, 600, 400).Shape();
    const TopoDS_Shape drill = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(500, 300, -100), gp::DZ()), 150, 600).Shape();
    return BRepAlgoAPI_Cut(box, drill).Shape();
}

// A box placed by a location on its solid, beside a loose straight edge.
TopoDS_Shape placedBoxAndEdge()
{
    gp_Trsf turn;
    turn.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(1, 2, 3)), 0.6);
    // Set after the rotation, because SetRotation writes the translation part too and would wipe
    // this one.
    turn.SetTranslationPart(gp_Vec(300, -200, 100));
    TopoDS_Compound both;
    BRep_Builder builder;
    builder.MakeCompound(both);
    // With copy off, a rigid move becomes a location over the untouched geometry, so a transform
    // that read the raw planes and lines without that location would put them in the wrong place.
    builder.Add(both, BRepBuilderAPI_Transform(BRepPrimAPI_MakeBox(200, 300, 400).Shape(), turn, false).Shape());
    builder.Add(both, BRepBuilderAPI_MakeEdge(gp_Pnt(-500, 0, 0), gp_Pnt(-100, 300, 50)).Edge());
    return both;
}

// Sub-shapes are numbered from 1 and shared ones are listed once, so a box gives 12 edges although
// its faces use 24. Shapes of the same structure and order get matching numbers, which lets the
// tests pair them by index.
TopTools_IndexedMapOfShape mapped(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, type, map);
    return map;
}

// The farthest that sample points of `a` lie from `b`: 17 points along an edge,
// or a 9 x 9 grid of a face's parameter box kept to the points inside the face.
double farthestEdgePoint(const TopoDS_Edge& a, const TopoDS_Edge& b)
{
    // This measures one way: an edge covering just half of `b` would still give 0, so the test
    // calls it in both directions.
    const BRepAdaptor_Curve curve(a);
    double farthest = 0.0;
    for (int k = 0; k <= 16; ++k) {
        const gp_Pnt p = curve.Value(curve.FirstParameter() + (curve.LastParameter() - curve.FirstParameter()) * k / 16.0);
        BRepExtrema_DistShapeShape distance(BRepBuilderAPI_MakeVertex(p).Vertex(), b);
        farthest = std::max(farthest, distance.Value());
    }
    return farthest;
}

struct FaceSamples {
    std::vector<gp_Pnt> points;
    std::vector<gp_Dir> normals;
};

FaceSamples faceSamples(const TopoDS_Face& face)
{
    double u0, u1, v0, v1;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    const BRepAdaptor_Surface surface(face);
    BRepTopAdaptor_FClass2d inside(face, 1e-9);
    FaceSamples samples;
    // Steps 1 to 8 of 9 stay off the border of the parameter box, where a sphere has its poles.
    // That gives at most 64 points.
    for (int i = 1; i < 9; ++i) {
        for (int j = 1; j < 9; ++j) {
            const gp_Pnt2d uv(u0 + (u1 - u0) * i / 9.0, v0 + (v1 - v0) * j / 9.0);
            // Points in trimmed-away parts are dropped: on a 1000 x 600 face with a hole of radius
            // 150 in the middle, the point 4/9 along each way is (444, 267), about 65 from the
            // centre, and is skipped.
            if (inside.Perform(uv) != TopAbs_IN)
                continue;
            samples.points.push_back(surface.Value(uv.X(), uv.Y()));
            samples.normals.push_back(normalAt(face, uv.X(), uv.Y()));
        }
    }
    return samples;
}

} // namespace

// Each shape under each map against the kernel's own general transform of it:
// sub-shape for sub-shape in the same order, a face that was a plane is a
// plane and an edge that was a line a line, everything else of the kind the
// kernel gives; the same points and outward sides; and the volume the map's
// determinant gives.
TEST(GeneralTransform, PlanesAndLinesComeBackCurvedFacesStayAsTheKernelMakesThem)
{
    struct Shape {
        const char* name;
        TopoDS_Shape shape;
        // The counts are known beforehand, so a run in which no plane or line was recognised fails
        // instead of passing with nothing compared.
        int planes; // of the shape before
        int lines;
    };
    const Shape shapes[] = {
        {"box", BRepPrimAPI_MakeBox(1000, 1000, 1000).Shape(), 6, 12},
        {"sheet", BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, 250), gp::DZ()), -400, 600, 0, 500).Face(), 1, 4},
        {"box with a cylindrical hole", boxWithHole(), 6, 13},
        {"cylinder", BRepPrimAPI_MakeCylinder(200, 500).Shape(), 2, 1},
        {"sphere", BRepPrimAPI_MakeSphere(300).Shape(), 0, 0},
        {"placed box and a loose edge", placedBoxAndEdge(), 6, 13},
    };
    // The determinants are 2, 0.75 and -2. The last map mirrors, which can turn a shape inside out
    // if orientations are not handled; the comparison of normals catches that.
    const struct {
        const char* name;
        gp_Mat linear;
        gp_XYZ translation;
    } maps[] = {
        {"scale 2,1,1", gp_Mat(2, 0, 0, 0, 1, 0, 0, 0, 1), gp_XYZ(-1000, 0, 0)},
        {"shear and scale", gp_Mat(1, 0.4, 0, 0, 0.5, 0, 0.3, 0, 1.5), gp_XYZ(10, 20, 30)},
        {"scale -2,1,1", gp_Mat(-2, 0, 0, 0, 1, 0, 0, 0, 1), gp_XYZ(0, 0, 0)},
    };
    for (const auto& m : maps) {
        for (const Shape& s : shapes) {
            SCOPED_TRACE(std::string(m.name) + ", " + s.name);
            const gp_GTrsf map = affine(m.linear, m.translation);
            const TopoDS_Shape kernel = BRepBuilderAPI_GTransform(s.shape, map, true).Shape();
            const TopoDS_Shape result = ruvo::generalTransformShape(s.shape, map);
            ASSERT_FALSE(result.IsNull());
            EXPECT_TRUE(BRepCheck_Analyzer(result).IsValid());
            EXPECT_TRUE(ruvo::checkExactShape(result));
            for (const TopAbs_ShapeEnum type : {TopAbs_SOLID, TopAbs_SHELL, TopAbs_WIRE, TopAbs_VERTEX})
                EXPECT_EQ(count(result, type), count(kernel, type)) << type;

            const TopTools_IndexedMapOfShape before = mapped(s.shape, TopAbs_FACE);
            const TopTools_IndexedMapOfShape faces = mapped(result, TopAbs_FACE);
            const TopTools_IndexedMapOfShape kernelFaces = mapped(kernel, TopAbs_FACE);
            // Fatal because the loop pairs faces by number. Looking up the old kind also relies on
            // the source shape numbering its faces in the same order.
            ASSERT_EQ(faces.Extent(), kernelFaces.Extent());
            int planes = 0;
            for (int i = 1; i <= faces.Extent(); ++i) {
                const TopoDS_Face& face = TopoDS::Face(faces(i));
                const TopoDS_Face& theirs = TopoDS::Face(kernelFaces(i));
                const bool wasPlane = BRepAdaptor_Surface(TopoDS::Face(before(i))).GetType() == GeomAbs_Plane;
                planes += wasPlane;
                EXPECT_EQ(BRepAdaptor_Surface(face).GetType(),
                          wasPlane ? GeomAbs_Plane : BRepAdaptor_Surface(theirs).GetType())
                    << "face " << i;
                // The same place, facing the same way.
                const FaceSamples samples = faceSamples(face);
                EXPECT_FALSE(samples.points.empty()) << "face " << i;
                for (std::size_t k = 0; k < samples.points.size(); ++k) {
                    // The projection goes onto the kernel's whole surface, not its trimmed face,
                    // so it proves the place but not the extent; the area comparison after the
                    // loop covers that.
                    GeomAPI_ProjectPointOnSurf onTheirs(samples.points[k], BRep_Tool::Surface(theirs));
                    ASSERT_GT(onTheirs.NbPoints(), 0) << "face " << i;
                    EXPECT_LT(onTheirs.LowerDistance(), 1e-6) << "face " << i;
                    double u = 0.0;
                    double v = 0.0;
                    // The two surfaces may be parametrised differently, so the normals are
                    // compared at the foot of the projection. A dot product above 1 - 1e-9 allows
                    // an angle of about 4.5e-5 radians, while a face turned inside out gives about
                    // -1.
                    onTheirs.LowerDistanceParameters(u, v);
                    EXPECT_GT(samples.normals[k].Dot(normalAt(theirs, u, v)), 1.0 - 1e-9) << "face " << i;
                }
                EXPECT_NEAR(area(face), area(theirs), 1e-9 * area(theirs)) << "face " << i;
            }
            EXPECT_EQ(planes, s.planes);

            const TopTools_IndexedMapOfShape edgesBefore = mapped(s.shape, TopAbs_EDGE);
            const TopTools_IndexedMapOfShape edges = mapped(result, TopAbs_EDGE);
            const TopTools_IndexedMapOfShape kernelEdges = mapped(kernel, TopAbs_EDGE);
            ASSERT_EQ(edges.Extent(), kernelEdges.Extent());
            int lines = 0;
            for (int i = 1; i <= edges.Extent(); ++i) {
                const TopoDS_Edge& edge = TopoDS::Edge(edges(i));
                const TopoDS_Edge& theirs = TopoDS::Edge(kernelEdges(i));
                ASSERT_EQ(BRep_Tool::Degenerated(edge), BRep_Tool::Degenerated(theirs)) << "edge " << i;
                // Degenerated edges, such as those at a sphere's poles, have no 3D curve to
                // measure, so they are skipped once both sides agree on them.
                if (BRep_Tool::Degenerated(edge))
                    continue;
                const bool wasLine = BRepAdaptor_Curve(TopoDS::Edge(edgesBefore(i))).GetType() == GeomAbs_Line;
                lines += wasLine;
                EXPECT_EQ(BRepAdaptor_Curve(edge).GetType(), wasLine ? GeomAbs_Line : BRepAdaptor_Curve(theirs).GetType())
                    << "edge " << i;
                EXPECT_LT(farthestEdgePoint(edge, theirs), 1e-6) << "edge " << i;
                EXPECT_LT(farthestEdgePoint(theirs, edge), 1e-6) << "edge " << i;
            }
            EXPECT_EQ(lines, s.lines);

            // A linear map multiplies volumes by its determinant.
            if (count(s.shape, TopAbs_SOLID) > 0) {
                // The mirroring map has a negative determinant, hence the abs. For the placed box
                // of 200 x 300 x 400 under the shear, 0.75 * 24e6 gives 18e6 with a tolerance of
                // 0.018; the loose edge beside it adds no volume.
                const double expected = std::abs(m.linear.Determinant()) * volume(s.shape);
                EXPECT_NEAR(std::abs(volume(result)), expected, 1e-9 * expected);
            }
        }
    }
}

// Measures the result against sizes known by hand instead of the kernel's transform: a cube of
// 1000 stretched by 2 in x is 2000 x 1000 x 1000.
TEST(GeneralTransform, AScaledBoxIsTheBoxOfTheScaledSize)
{
    gp_GTrsf stretch;
    stretch.SetVectorialPart(gp_Mat(2, 0, 0, 0, 1, 0, 0, 0, 1));
    const TopoDS_Shape box = ruvo::generalTransformShape(BRepPrimAPI_MakeBox(1000, 1000, 1000).Shape(), stretch);
    EXPECT_TRUE(BRepCheck_Analyzer(box).IsValid());
    const TopTools_IndexedMapOfShape faces = mapped(box, TopAbs_FACE);
    ASSERT_EQ(faces.Extent(), 6);
    int top = 0;
    for (int i = 1; i <= faces.Extent(); ++i) {
        const BRepAdaptor_Surface surface(TopoDS::Face(faces(i)));
        ASSERT_EQ(surface.GetType(), GeomAbs_Plane);
        // The top is picked by the height of its plane's origin, not by its normal, so the count
        // of 1 below also fails if another face has its origin at that height.
        if (std::abs(surface.Plane().Location().Z() - 1000) < 1e-9) {
            ++top;
            EXPECT_NEAR(normalOf(TopoDS::Face(faces(i))).Z(), 1.0, 1e-12);
            // Its x axis is the old one stretched.
            EXPECT_NEAR(std::abs(surface.Plane().XAxis().Direction().X()), 1.0, 1e-12);
        }
    }
    EXPECT_EQ(top, 1);
    const TopTools_IndexedMapOfShape edges = mapped(box, TopAbs_EDGE);
    ASSERT_EQ(edges.Extent(), 12);
    for (int i = 1; i <= edges.Extent(); ++i) {
        const BRepAdaptor_Curve curve(TopoDS::Edge(edges(i)));
        ASSERT_EQ(curve.GetType(), GeomAbs_Line);
        const double length = curve.Value(curve.FirstParameter()).Distance(curve.Value(curve.LastParameter()));
        // A line's parameter is its length.
        EXPECT_NEAR(curve.LastParameter() - curve.FirstParameter(), length, 1e-9);
        // The four edges along x become 2000 long and the other eight stay at 1000.
        EXPECT_TRUE(std::abs(length - 1000) < 1e-9 || std::abs(length - 2000) < 1e-9) << length;
    }
    EXPECT_NEAR(volume(box), 2e9, 1e-3);
}
