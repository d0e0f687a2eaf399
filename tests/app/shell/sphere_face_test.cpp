// The Sphere tool on a loose sheet seen from either side, chosen from the
// window with the face form, clicked in the view and sized in the box.
#include "tests/app/shell/shown_window_support.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_overlay.h"
#include "viewport/widget/viewport_preview_state.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <gp_Pln.hxx>

#include <QComboBox>
#include <QImage>

namespace {

class SphereFaceTest : public shell_test::ShownWindowTest {
protected:
    // A 400 × 400 sheet standing in the XZ plane about the origin, facing +Y.
    ruvo::MainWindow& sheet(int view)
    {
        const TopoDS_Shape face
            = BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 1, 0)), -200, 200, -200, 200).Face();
        ruvo::Entity entity = ruvo::makeBrepEntity(face, QStringLiteral("Sheet"), QString(), {});
        entity.id = QStringLiteral("sheet");
        ruvo::MainWindow& main = shown({entity});
        look(*main.viewport, view, {0, 0, 0}, 1200);
        auto* form = main.findChild<QComboBox*>(QStringLiteral("sphereForm"));
        EXPECT_TRUE(form);
        if (form)
            form->setCurrentIndex(3); // outward from the face
        command(main, "tool_29");
        return main;
    }

    // The preview colour within three pixels of `at` on the painted overlay.
    static bool blueNear(const QImage& image, QPointF at)
    {
        const QColor blue(0x36, 0xA3, 0xFF);
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const QPoint p = at.toPoint() + QPoint(dx, dy);
                if (!image.rect().contains(p))
                    continue;
                const QColor c = image.pixelColor(p);
                if (c.alpha() > 100 && std::abs(c.red() - blue.red()) < 60 && std::abs(c.green() - blue.green()) < 60
                    && std::abs(c.blue() - blue.blue()) < 60)
                    return true;
            }
        return false;
    }
};

TEST_F(SphereFaceTest, AHalfSphereOnALooseSheetGrowsTowardsTheViewerFromEitherSide)
{
    for (const int view : {1, 2}) { // front, back
        SCOPED_TRACE(view);
        ruvo::MainWindow& main = sheet(view);
        ruvo::Viewport& view3d = *main.viewport;
        const QPointF centre = view3d.projectToScreen({0, 0, 0});
        click(view3d, centre);
        ASSERT_TRUE(view3d.previewState->pickFrame.has_value()) << messages.join('\n').toStdString();
        const ruvo::Vec3 towardsScene = view3d.pickRay(centre).direction;
        EXPECT_LT(ruvo::dot(view3d.previewState->pickFrame->normal, towardsScene), -0.99);

        enter(main, QStringLiteral("R100"));
        const auto& objects = main.document.data().objects;
        ASSERT_EQ(objects.size(), 2u) << messages.join('\n').toStdString();
        const ruvo::Bounds box = ruvo::shapeBounds(ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects, objects.back())));
        const ruvo::Vec3 middle = (box.min + box.max) * 0.5;
        EXPECT_LT(ruvo::dot(middle, towardsScene), -40.0) << "the dome faces the viewer";
        window.reset();
    }
}

TEST_F(SphereFaceTest, TheFacePreviewIsDrawnInThePlaneOfTheSheet)
{
    ruvo::MainWindow& main = sheet(1);
    ruvo::Viewport& view = *main.viewport;
    click(view, view.projectToScreen({0, 0, 0}));
    mouse(view, QEvent::MouseMove, view.projectToScreen({100, 0, 0}), Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(view.previewState->firstPoint && view.previewState->currentPoint);
    const ruvo::Vec3 c = *view.previewState->firstPoint;
    const double r = ruvo::length(*view.previewState->currentPoint - c);
    ASSERT_GT(r, 50.0);
    const QImage painted = view.overlay->grab().toImage();
    // The circle in the sheet passes above and below the centre; circles in
    // the ground plane would not reach below it.
    EXPECT_TRUE(blueNear(painted, view.projectToScreen(c + ruvo::Vec3{0, 0, r})));
    EXPECT_TRUE(blueNear(painted, view.projectToScreen(c - ruvo::Vec3{0, 0, r})));
}

} // namespace
