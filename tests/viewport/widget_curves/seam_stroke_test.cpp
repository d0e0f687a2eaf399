// A circle drawn through the real widget right on the seam of a cylinder and of a sphere:
// the seam must not keep the enclosed region from becoming one selectable face.
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_surface_state.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"

#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using ruvo::Entity;

GProp_GProps surfaceProps(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    // The tight 1e-9 integration error keeps numerical noise well below the 1e-6 relative
    // comparisons made with these properties.
    BRepGProp::SurfaceProperties(shape, props, 1e-9);
    return props;
}

double volume(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::VolumePropertiesGK(shape, props, 1e-9);
    // The default density is 1, so the mass is the volume itself.
    return props.Mass();
}

class SeamStrokeTest : public wt::ViewportInput<> {};

} // namespace

TEST_F(SeamStrokeTest, TypedCircleOnTheSeamSplitsOffOneFace)
{
    constexpr double pi = std::numbers::pi;
    const double r = 30.0;
    const double R = 100.0;
    double onCylinder = 0.0;
    // Midpoint rule over 4000 strips, each 60 / 4000 = 0.015 wide. Projecting the flat circle onto
    // the cylinder keeps a strip's height 2·sqrt(r² − x²) but stretches its width by R / sqrt(R² −
    // x²), from 1 at the centre to about 1.048 near x = 30.
    for (int i = 0, n = 4000; i < n; ++i) {
        const double x = -r + (i + 0.5) * 2 * r / n;
        onCylinder += 2 * std::sqrt(r * r - x * x) * R / std::sqrt(R * R - x * x) * (2 * r / n);
    }
    struct Case {
        const char* name;
        std::function<TopoDS_Shape()> make;
        // Expected area of the enclosed region. For the sphere it is a cap, 2πRh, with h = 100 −
        // sqrt(10000 − 900) ≈ 4.606, so about 2894.
        double patchArea;
    };
    // Both seams run through +X; the circle is centred on the seam at (100, 0, 100).
    const Case cases[] = {
        {"cylinder", [] { return BRepPrimAPI_MakeCylinder(100, 200).Shape(); }, onCylinder},
        {"sphere", [] { return BRepPrimAPI_MakeSphere(gp_Pnt(0, 0, 100), 100).Shape(); },
         2 * pi * R * (R - std::sqrt(R * R - r * r))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setObjects({ruvo::makeBrepEntity(c.make(), QStringLiteral("Solid"), QString(), {})});
        // Looking at the seam side along -X.
        look(4, {0, 0, 100}, 400);
        const std::vector<Entity> before = objects();
        const TopoDS_Shape original = worldShape(before.front());

        viewport->setTool(3);
        viewport->setSurfaceDrawing(true);
        click(screen({100, 0, 100}));
        ASSERT_TRUE(viewport->surfaceDrawingPicked()) << lastMessage.toStdString();
        // A click that landed on another part of the surface would give another normal and the
        // circle would miss the seam.
        ASSERT_NEAR(viewport->surfaceState->drawingSurfaceFrame->normal.x, 1.0, 1e-3)
            << "the view does not face the seam";
        // The pointer suggests a radius of about 20, so the area check below also shows that the
        // typed 30 is what counts.
        hover(screen({100, 20, 100}));
        type(QStringLiteral("30"));

        ASSERT_EQ(objects().size(), 1u) << lastMessage.toStdString();
        const TopoDS_Shape split = worldShape(objects().front());
        EXPECT_TRUE(ruvo::checkExactShape(split));
        // One more face, no matter how the seam cuts the circle: two halves left unmerged would
        // add two.
        EXPECT_EQ(ruvo::subShapeCount(split, TopAbs_FACE), ruvo::subShapeCount(original, TopAbs_FACE) + 1);
        EXPECT_NEAR(surfaceProps(split).Mass(), surfaceProps(original).Mass(), 1e-6 * surfaceProps(original).Mass());
        EXPECT_NEAR(volume(split), volume(original), 1e-6 * volume(original));
        ASSERT_EQ(viewport->selection.items.size(), 1u);
        const ruvo::SelectionItem face = viewport->selection.items.front();
        EXPECT_EQ(face.kind, 1);
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(split, TopAbs_FACE, faces);
        // The map counts from 1, and the selected index is looked up in it directly, so both
        // bounds are checked first.
        ASSERT_GE(face.index, 1);
        ASSERT_LE(face.index, faces.Extent());
        const GProp_GProps patch = surfaceProps(faces(face.index));
        EXPECT_NEAR(patch.Mass(), c.patchArea, 2e-3 * c.patchArea);
        // The area alone does not place the face. The patch's centroid lies close to the circle's
        // centre, while that of the remaining wall lies near the axis, about 100 away.
        EXPECT_LT(patch.CentreOfMass().Distance(gp_Pnt(100, 0, 100)), r);
        ASSERT_EQ(document->undoIndex(), 1u);
        EXPECT_EQ(document->steps().back().label, QStringLiteral("Split surface outline"));
        document->undo();
        // The undo goes straight to the document, so the viewport has to be brought up to date
        // before its objects are compared.
        viewport->syncDocument();
        EXPECT_TRUE(objects() == before);
        viewport->setSurfaceDrawing(false);
    }
}
