// The project's PDF underlays in the view: under the model, see-through by
// their opacity, left out while hidden, and drawn anew when their page changes.
#include "tests/viewport/widget/widget_test_support.h"

#include "model/records/project_data.h"

#include <QBuffer>
#include <QImage>

namespace {

QByteArray pagePng(QColor colour)
{
    QImage page(16, 16, QImage::Format_RGBA8888);
    page.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "PNG");
    return bytes;
}

QColor mixed(QColor top, QColor under, double alpha)
{
    return QColor::fromRgbF(float(top.redF() * alpha + under.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + under.blueF() * (1 - alpha)));
}

class UnderlayDrawingTest : public wt::ViewportTest {
protected:
    void show(const std::vector<ruvo::PdfUnderlay>& underlays)
    {
        ruvo::ProjectData project;
        project.objects = {wt::box(QStringLiteral("b"), 0, 0, 0, 300, 300, 100, QColor(40, 160, 60))};
        project.underlays = underlays;
        document->reset(project);
        viewport->syncDocument();
    }
    static ruvo::PdfUnderlay page(QColor colour, double opacity, bool visible = true)
    {
        ruvo::PdfUnderlay underlay;
        underlay.id = QStringLiteral("plan");
        underlay.png = pagePng(colour);
        underlay.origin = {-600, -600, 0};
        underlay.width = 1200;
        underlay.height = 1200;
        underlay.opacity = opacity;
        underlay.visible = visible;
        return underlay;
    }
};

TEST_F(UnderlayDrawingTest, UnderTheModelByItsOpacityHiddenLeftOutAndANewPageDrawn)
{
    viewport->setStandardView(0);
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.target = {0, 0, 0};
    pose.distance = 2000;
    viewport->setCameraPose(pose);
    show({});
    const QPointF free = viewport->projectToScreen({-317, -283, 0});
    const QPointF onBox = viewport->projectToScreen({150, 150, 100});
    const QImage bare = frame();
    const QColor background = pixel(bare, free);
    const QColor box = pixel(bare, onBox);

    // The grid is drawn over the page, so a page's colour is judged by the
    // opaque page's pixel: a see-through one lies between it and the bare view.
    const QColor red(230, 20, 20), blue(20, 40, 230);
    const auto shownWith = [&](const ruvo::PdfUnderlay& underlay) {
        show({underlay});
        const QImage image = frame();
        EXPECT_TRUE(wt::colourNear(pixel(image, onBox), box, 6)); // the model stays on top
        return pixel(image, free);
    };
    const QColor opaqueRed = shownWith(page(red, 1.0));
    EXPECT_GT(opaqueRed.red(), opaqueRed.blue() + 80);
    EXPECT_TRUE(wt::colourNear(shownWith(page(red, 0.65)), mixed(opaqueRed, background, 0.65), 6));
    EXPECT_TRUE(wt::colourNear(shownWith(page(red, 0.65, false)), background, 3));
    EXPECT_TRUE(wt::colourNear(shownWith(page(red, 0.0)), background, 3));
    // Another page under the same id is drawn anew.
    const QColor opaqueBlue = shownWith(page(blue, 1.0));
    EXPECT_GT(opaqueBlue.blue(), opaqueBlue.red() + 80);
    EXPECT_TRUE(wt::colourNear(shownWith(page(blue, 0.65)), mixed(opaqueBlue, background, 0.65), 6));
}

} // namespace
