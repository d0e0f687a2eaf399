// A closed stroke across the seam of a surface of revolution splits off the same
// patch as the same stroke drawn away from the seam, and keeps the solid.
#include "viewport/snapping/surface_stroke.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "tests/support/error_text.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <gtest/gtest.h>

#include <numbers>

using namespace ruvo;

namespace {

constexpr double pi = std::numbers::pi;

// Integrates with a tolerance of 1e-9, well below the 1e-6 relative difference the checks allow,
// so that integration error does not decide the outcome.
GProp_GProps volumeProps(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::VolumePropertiesGK(shape, props, 1e-9);
    return props;
}

GProp_GProps areaProps(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(shape, props, 1e-9);
    return props;
}

// Result of one drawn stroke: the solid as the entity yields it, the solid after the split, the
// new face and the point where the circle was centred. The patch stays null when the reported face
// index is out of range.
struct Drawn {
    TopoDS_Shape before;
    TopoDS_Shape after;
    TopoDS_Shape patch;
    gp_Pnt centre;
};

// A circle of radius r in the tangent plane at (u, v) of the solid's face of the given kind.
Drawn drawCircle(const TopoDS_Shape& solid, GeomAbs_SurfaceType kind, double u, double v, double r)
{
    Drawn drawn;
    SurfaceStrokeInput in;
    in.target = makeBrepEntity(solid, QStringLiteral("Solid"), QString(), {});
    // Faces are counted on the shape read back from the entity, not on the solid passed in,
    // because the index is handed over together with that entity.
    drawn.before = entityWorldShape(in.target);
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(drawn.before, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i)
        if (BRepAdaptor_Surface(TopoDS::Face(faces(i))).GetType() == kind)
            in.faceIndex = i;
    const TopoDS_Face face = TopoDS::Face(faces(in.faceIndex));
    BRepLProp_SLProps at(BRepAdaptor_Surface(face), u, v, 1, 1e-7);
    gp_Dir normal = at.Normal();
    // SLProps derives the normal from the surface alone, so a reversed face needs it flipped to
    // point out of the solid.
    if (face.Orientation() == TopAbs_REVERSED)
        normal.Reverse();
    drawn.centre = at.Value();
    const gp_Dir x(gp_Vec(at.D1U()).Normalized());
    // Taking y as normal cross x makes the frame right-handed, also after the normal was flipped.
    const gp_Dir y = normal.Crossed(x);
    in.frame.origin = {drawn.centre.X(), drawn.centre.Y(), drawn.centre.Z()};
    in.frame.normal = {normal.X(), normal.Y(), normal.Z()};
    in.frame.xAxis = {x.X(), x.Y(), x.Z()};
    in.frame.yAxis = {y.X(), y.Y(), y.Z()};
    // The circle is flat in the tangent plane and does not follow the curved face; laying it on
    // the surface is left to runSurfaceStrokeTask.
    in.stroke = writeBrep(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(drawn.centre, normal), r))).Wire());
    const SurfaceStrokeResult result = runSurfaceStrokeTask(in);
    drawn.after = readBrepPayload(result.shape);
    TopTools_IndexedMapOfShape split;
    TopExp::MapShapes(drawn.after, TopAbs_FACE, split);
    // An index outside the face map would make the lookup throw, so it leaves the patch null
    // instead, for the caller to detect.
    if (result.newFace >= 1 && result.newFace <= split.Extent())
        drawn.patch = split(result.newFace);
    return drawn;
}

} // namespace

TEST(SeamPatch, StrokeAcrossTheSeamSplitsLikeOneAwayFromIt)
{
    gp_Trsf moved;
    // The rotation must come first, since SetRotation sets the whole transformation and would wipe
    // out a translation set before it. The tilted axis takes the cylinder out of line with the
    // world axes.
    moved.SetRotation(gp_Ax1(gp::Origin(), gp_Dir(1, 1, 0)), 0.7);
    moved.SetTranslationPart(gp_Vec(300, -200, 50));
    struct Case {
        const char* name;
        TopoDS_Shape solid;
        GeomAbs_SurfaceType kind;
        double v; // height of the circle's centre on the surface
        double r;
    };
    // The wide circle spans heights 20 to 180 on a side 200 high, so as drawn it stays clear of
    // both rims.
    const Case cases[] = {
        {"wide circle on a cylinder", BRepPrimAPI_MakeCylinder(100, 200).Shape(), GeomAbs_Cylinder, 100, 80},
        {"circle on a cone", BRepPrimAPI_MakeCone(100, 40, 200).Shape(), GeomAbs_Cone, 100, 20},
        {"circle on a placed cylinder",
         BRepBuilderAPI_Transform(BRepPrimAPI_MakeCylinder(100, 200).Shape(), moved, false).Shape(), GeomAbs_Cylinder,
         100, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn away;
        Drawn across;
        // The seam of these surfaces lies at u = 0. A centre at u = pi / 2 is a quarter turn away
        // and serves as the reference; the same circle is then centred on the seam itself.
        ASSERT_NO_THROW(away = drawCircle(c.solid, c.kind, pi / 2, c.v, c.r));
        ASSERT_NO_THROW(across = drawCircle(c.solid, c.kind, 0.0, c.v, c.r));
        ASSERT_FALSE(across.patch.IsNull());
        EXPECT_TRUE(checkExactShape(across.after));
        EXPECT_EQ(subShapeCount(across.after, TopAbs_FACE), subShapeCount(across.before, TopAbs_FACE) + 1);
        const double volume = volumeProps(across.before).Mass();
        EXPECT_NEAR(volumeProps(across.after).Mass(), volume, 1e-6 * volume);
        // The surface turns about its axis, so the patch is the same one rotated.
        const double area = areaProps(away.patch).Mass();
        EXPECT_NEAR(areaProps(across.patch).Mass(), area, 1e-6 * area);
        // Area alone does not show where the patch is; its centre of mass must also lie within one
        // radius of the drawn centre.
        EXPECT_LT(areaProps(across.patch).CentreOfMass().Distance(across.centre), c.r);
    }
}

// The point u = 0, v = 0 is (260, 0, 0) on the outer equator. A torus closes in both directions,
// unlike the cylinder and cone above, so this stroke crosses two seams. The full message is
// compared, so a failure for another reason does not pass.
TEST(SeamPatch, RegionAlsoCutByATorussOtherSeamIsRefusedAsUnsplittable)
{
    // Centred where the torus's two seams cross: turning about the axis moves only one of them.
    const std::string error = varno_test::errorOf(
        [] { drawCircle(BRepPrimAPI_MakeTorus(200, 60).Shape(), GeomAbs_Torus, 0.0, 0.0, 20); });
    EXPECT_EQ(error, "未能將輪廓分成獨立曲面 / Surface outline could not be split: no bounded patch");
}
