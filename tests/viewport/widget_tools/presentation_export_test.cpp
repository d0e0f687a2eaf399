// Presentation images exported at a requested size: the sizes at and beyond
// the limits, the refusals while a drawing job, a move or a light drag is
// under way (reached with real input), the image reconstruction modes that
// answer with the reconstruction service's refusal, and the report every
// export leaves for the GPU diagnostics.
#include "tests/viewport/widget_tools/tool_input_support.h"
#include "viewport/widget/viewport_drawing_job_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "model/records/render_light.h"

#include <QColorSpace>

#include <functional>

namespace {

using ruvo::Vec3;

const QString sizeRefusal = QStringLiteral("渲染尺寸必須為 16 至 4096 像素。");
const QString busyRefusal = QStringLiteral("請先完成目前繪圖或移動，再輸出渲染。");

// The heavy drum with a box beside it and a lamp above, seen from above.
class PresentationExportTest : public wt::ToolInputTest {
protected:
    void SetUp() override
    {
        wt::ToolInputTest::SetUp();
        ruvo::ProjectData project;
        project.objects = {wt::heavyDrum(), wt::box("box", 900, -100, 0, 200, 200, 200, QColor(200, 60, 40))};
        ruvo::RenderLight lamp;
        lamp.id = QStringLiteral("lamp");
        lamp.position = {-900.0, 0.0, 800.0};
        project.renderLights = {lamp};
        document->reset(project);
        viewport->syncDocument();
        viewport->setSnappingEnabled(false);
        lookTop({0, 0, 300}, 3000);
    }

    // The image of one size, its report checked against it.
    QImage exportAt(QSize size, int mode = 0)
    {
        const QImage image = viewport->exportPresentationImage(size, mode);
        const QJsonObject report = viewport->presentationExportReport();
        EXPECT_EQ(report.value(QStringLiteral("width")).toInt(), size.width());
        EXPECT_EQ(report.value(QStringLiteral("height")).toInt(), size.height());
        EXPECT_EQ(report.value(QStringLiteral("reconstruction_mode")).toInt(), mode);
        EXPECT_EQ(report.value(QStringLiteral("status")).toString(),
                  image.isNull() ? QStringLiteral("failed") : QStringLiteral("exported"));
        EXPECT_EQ(report.value(QStringLiteral("error")).toString(), viewport->lastRenderError());
        return image;
    }
};

TEST_F(PresentationExportTest, SizesBeyondTheLimitsAndUnfinishedWorkAreRefused)
{
    struct Case {
        const char* name;
        QSize size;
        QString refusal;                 // empty when the export is drawn
        std::function<void()> begin;     // puts the view in the state of the case
        std::function<void()> finish;    // takes it out again
    };
    const QPointF lamp = screen({-900.0, 0.0, 800.0});
    const Case cases[] = {
        {"15 x 100", {15, 100}, sizeRefusal, {}, {}},
        {"100 x 4097", {100, 4097}, sizeRefusal, {}, {}},
        {"0 x 0", {0, 0}, sizeRefusal, {}, {}},
        {"16 x 16", {16, 16}, {}, {}, {}},
        {"4096 x 16", {4096, 16}, {}, {}, {}},
        {"16 x 4096", {16, 4096}, {}, {}, {}},
        {"drawing job", {64, 48}, busyRefusal,
         [&] {
             viewport->setTool(2);
             // Face snapping puts the first corner on the drum's top, not on the work plane.
             viewport->setSnappingEnabled(true);
             click(screen({-200, -100, 300}));
             viewport->setSnappingEnabled(false);
             type(QStringLiteral("150,80"));
             ASSERT_EQ(viewport->drawingJobState->drawingJobs.size(), 1u) << lastMessage.toStdString();
         },
         [&] { viewport->waitForDrawingJobs(); }},
        {"move preview", {64, 48}, busyRefusal,
         [&] {
             viewport->selectObjects({QStringLiteral("box")});
             viewport->setTool(9);
             // Picked up away from the box's gizmo and moved.
             click(screen({1400.0, 600.0, 0.0}));
             hover(screen({1500.0, 650.0, 0.0}));
             ASSERT_TRUE(viewport->transformState->transformPreview.active) << lastMessage.toStdString();
         },
         [&] { key(Qt::Key_Escape); }},
        {"light drag", {64, 48}, busyRefusal,
         [&] {
             viewport->setTool(0);
             hover(lamp);
             mouse(QEvent::MouseButtonPress, lamp, Qt::LeftButton, Qt::LeftButton);
             mouse(QEvent::MouseMove, lamp + QPointF(30, 0), Qt::NoButton, Qt::LeftButton);
             ASSERT_TRUE(viewport->selectionState->lightDrag);
         },
         [&] { mouse(QEvent::MouseButtonRelease, lamp + QPointF(30, 0), Qt::LeftButton, Qt::NoButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.begin)
            c.begin();
        const QImage image = exportAt(c.size);
        EXPECT_FALSE(viewport->presentationState->exportingImage);
        if (!c.refusal.isEmpty()) {
            EXPECT_TRUE(image.isNull());
            EXPECT_EQ(viewport->lastRenderError(), c.refusal);
        } else {
            ASSERT_FALSE(image.isNull()) << viewport->lastRenderError().toStdString();
            EXPECT_EQ(image.size(), c.size);
            EXPECT_EQ(image.colorSpace(), QColorSpace(QColorSpace::SRgb));
            EXPECT_EQ(image.text(QStringLiteral("RenderBackend")), QStringLiteral("OpenGL raster"));
            EXPECT_EQ(viewport->presentationExportReport().value(QStringLiteral("render_backend")).toString(),
                      QStringLiteral("OpenGL raster"));
        }
        if (c.finish) {
            c.finish();
            // Once the work is done the same export is drawn.
            EXPECT_EQ(exportAt(c.size).size(), c.size) << viewport->lastRenderError().toStdString();
        }
    }
}

// Both reconstruction modes go to the reconstruction service, which this
// build refuses with its reason; the report of the export keeps its status.
TEST_F(PresentationExportTest, ReconstructionModesAnswerWithTheServicesRefusal)
{
    const QString message = QStringLiteral("This build does not include the optional NVIDIA NGX integration");
    for (const auto& [mode, feature] :
         {std::pair{1, QStringLiteral("NVIDIA DLSS Super Resolution")}, std::pair{2, QStringLiteral("NVIDIA DLAA")}}) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(exportAt({64, 48}, mode).isNull());
        EXPECT_EQ(viewport->lastRenderError(), QStringLiteral("DLSS： ") + message);
        const QJsonObject status = viewport->presentationState->reconstructionStatus;
        const QJsonObject expected{{QStringLiteral("status"), QStringLiteral("failed")},
                                   {QStringLiteral("feature"), feature},
                                   {QStringLiteral("error"), message}};
        EXPECT_EQ(status, expected);
        EXPECT_EQ(viewport->presentationExportReport().value(QStringLiteral("reconstruction")).toObject(), expected);
        // The screen's frame is drawn anew after a reconstruction request.
        EXPECT_TRUE(viewport->presentationState->cachedFrameKey.isEmpty());
    }
    // A plain export after them reports no reconstruction.
    EXPECT_FALSE(exportAt({64, 48}).isNull()) << viewport->lastRenderError().toStdString();
    EXPECT_TRUE(viewport->presentationState->reconstructionStatus.isEmpty());
    EXPECT_FALSE(viewport->presentationExportReport().contains(QStringLiteral("reconstruction")));
}

} // namespace
