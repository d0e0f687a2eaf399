// varno_view's screenshot of a shown 3D view: the frame as the view draws
// it, scaled to fit 1280 x 960, and refused once the view is hidden.
#include "mcp/tools/tool_dispatcher.h"
#include "model/document/document.h"
#include "viewport/widget/viewport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLContext>
#include <QWindow>

namespace {

// Calls the varno_view action directly on a document and a bare viewport, then decodes the base64
// PNG in the reply to compare its size with the expected one. One viewport is resized through the
// cases, so each case first waits for a framebuffer of the new size. Last, the viewport is hidden
// and the same call has to throw.
QJsonObject screenshot(ruvo::Document& document, ruvo::Viewport& viewport)
{
    return ruvo::varnoMcpAction(document, viewport, "varno_view", {}, [] {},
                                [](const QString&, const QJsonObject&) { return QJsonObject{}; });
}

bool waitFor(const std::function<bool()>& ready)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return ready();
}

} // namespace

TEST(McpViewportScreenshot, FitsTheFrameInside1280By960)
{
    ruvo::Document document;
    ruvo::Viewport viewport(document);
    // The smaller of the two ratios decides: 1920 x 1080 scales by 1280/1920 to 1280 x 720. 1000 x
    // 961 scales by 960/961, and the width of 998.96 is cut to 998, not rounded. A view that
    // already fits is not enlarged.
    const struct {
        QSize view;
        QSize image;
    } cases[] = {{{1920, 1080}, {1280, 720}}, {{1000, 961}, {998, 960}}, {{1280, 960}, {1280, 960}}, {{640, 480}, {640, 480}}};
    for (const auto& each : cases) {
        viewport.resize(each.view);
        viewport.show();
        ASSERT_TRUE(waitFor([&] {
            return viewport.windowHandle() && viewport.windowHandle()->isExposed() && viewport.context() &&
                   viewport.context()->isValid() && viewport.grabFramebuffer().size() == each.view;
        })) << each.view.width() << "x" << each.view.height();
        const QJsonObject result = screenshot(document, viewport);
        const QImage image =
            QImage::fromData(QByteArray::fromBase64(result.value("image_png").toString().toLatin1()), "PNG");
        EXPECT_EQ(image.size(), each.image) << each.view.width() << "x" << each.view.height();
        EXPECT_EQ(result.value("project_id"), QJsonValue(document.data().projectId));
    }
    viewport.hide();
    try {
        screenshot(document, viewport);
        // Reached only when the call returns instead of throwing.
        ADD_FAILURE() << "a hidden view gave a screenshot";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Switch varno to its visible 3D modelling workspace.");
    }
}
