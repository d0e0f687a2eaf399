#include "widget_test_support.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_overlay.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/view_geometry.h"

#include "model/document/project_file.h"
#include "model/records/performance_log.h"

#include <QTemporaryDir>

#include <cmath>

namespace {

using wt::colourNear;

const QColor red(200, 60, 40);
const QColor selectionBlue(54, 163, 255);

// The head-light factor of a face with normal n.
double shade(double nx, double ny, double nz)
{
    const double l = std::sqrt(0.4 * 0.4 + 0.5 * 0.5 + 0.8 * 0.8);
    return 0.65 + 0.35 * std::abs((nx * 0.4 - ny * 0.5 + nz * 0.8) / l);
}

QColor shaded(const QColor& c, double a)
{
    return QColor(static_cast<int>(c.red() * a), static_cast<int>(c.green() * a), static_cast<int>(c.blue() * a));
}

// Some pixel within `radius` of `at` is near `colour`.
bool colourAround(const QImage& image, QPoint at, const QColor& colour, int radius = 2, int tolerance = 14)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (wt::near(image.pixelColor(at.x() + dx, at.y() + dy), colour, tolerance))
                return true;
    return false;
}

// A 200 mm box centred on (500, 0, 500), seen from the front 600 mm high:
// 0.8 pixel per mm, away from the grid and the world axes.
class FrameTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        setObjects({wt::box("a", 400, -100, 400, 200, 200, 200, red)});
        lookFront({500, 0, 500}, 600);
    }

    // Left outline of the box on screen (x = 400 mm).
    static constexpr QPoint leftEdge{240, 240};
    static constexpr QPoint centre{320, 240};

    int frontFace() const
    {
        const ruvo::DisplayObject& object = viewport->sceneRenderer.objects.at(0);
        for (const ruvo::MeshRange& range : object.mesh.faceRanges) {
            const auto& n = object.mesh.vertices.at(range.first).normal;
            if (n[1] < -0.99f)
                return range.index;
        }
        return 0;
    }
};

TEST_F(FrameTest, EachDisplayModeShowsItsFaceAndEdgeColours)
{
    const QColor background = viewport->displayState->backgroundColor;
    const QColor edges = viewport->displayState->edgeColor;
    const QColor lit = shaded(red, shade(0, -1, 0));
    struct Case {
        int mode;
        const char* name;
    };
    for (const Case& c : {Case{0, "Shaded + Edges"}, Case{1, "Wireframe"}, Case{2, "Hidden Line"}, Case{3, "X-Ray"}}) {
        SCOPED_TRACE(c.name);
        viewport->setDisplayMode(c.mode);
        const QImage image = frame();
        const QColor middle = pixel(image, centre);
        if (c.mode == 0) {
            EXPECT_TRUE(colourNear(middle, lit, 4));
        } else if (c.mode == 3) {
            // Two translucent layers of the box (front and back) over the background.
            EXPECT_FALSE(colourNear(middle, background, 8));
            EXPECT_FALSE(colourNear(middle, lit, 8));
            EXPECT_GT(middle.red(), background.red() + 20);
        } else {
            EXPECT_TRUE(colourNear(middle, background, 4));
        }
        EXPECT_TRUE(colourAround(image, leftEdge, edges)) << "no edge colour on the outline";
        EXPECT_TRUE(colourNear(pixel(image, {40, 40}), background, 6));
    }
}

TEST_F(FrameTest, HiddenLineHidesEdgesBehindFaces)
{
    // A small box behind the big one: its edges show in wireframe only.
    setObjects({wt::box("a", 400, -100, 400, 200, 200, 200, red), wt::box("b", 450, 300, 450, 100, 100, 100)});
    const QPoint behind{280, 240}; // x = 450 mm, the small box's left edge
    viewport->setDisplayMode(1);
    EXPECT_TRUE(colourAround(frame(), behind, viewport->displayState->edgeColor, 1));
    viewport->setDisplayMode(2);
    EXPECT_FALSE(colourAround(frame(), behind, viewport->displayState->edgeColor, 1));
    // X-Ray draws edges without the depth test: they show through the faces.
    viewport->setDisplayMode(3);
    EXPECT_TRUE(colourAround(frame(), behind, viewport->displayState->edgeColor, 1, 40));
}

TEST_F(FrameTest, SelectedObjectIsTintedAndOutlined)
{
    viewport->selectObjects({"a"});
    const QImage image = frame();
    EXPECT_TRUE(colourNear(pixel(image, centre), shaded(QColor("#4793C4"), shade(0, -1, 0)), 4));
    EXPECT_TRUE(colourAround(image, leftEdge, selectionBlue, 2, 10));
    // An empty selection takes the outline away again.
    viewport->selectObjects({});
    EXPECT_FALSE(colourAround(frame(), leftEdge, selectionBlue, 2, 10));
    EXPECT_EQ(viewport->glState->selectionOutlineBatches[0].buffer, 0u);
}

TEST_F(FrameTest, SelectedFaceGetsItsHighlightAndOutline)
{
    const int face = frontFace();
    ASSERT_GT(face, 0);
    viewport->selection.items = {ruvo::SelectionItem{"a", 1, face}};
    viewport->update();
    const QImage image = frame();
    // The face is filled with the translucent selection blue over its own shading.
    const QColor middle = pixel(image, centre);
    EXPECT_GT(middle.blue(), middle.red());
    // Its boundary edges are ribbons in the selection blue.
    EXPECT_TRUE(colourAround(image, leftEdge, selectionBlue, 2, 10));
    EXPECT_EQ(viewport->glState->subElementBatches[0].vertexCount, 8); // four boundary edges
    EXPECT_EQ(viewport->glState->subElementBatches[1].vertexCount, 0);
    // Selecting one of its edges too moves that edge to the wide batch only.
    const ruvo::DisplayObject& object = viewport->sceneRenderer.objects.at(0);
    const int firstEdge =
        object.mesh.edgeRanges.at(static_cast<std::size_t>(object.topology->faceEdges.value(face).at(0))).index;
    viewport->selection.items.push_back({"a", 2, firstEdge});
    frame();
    EXPECT_EQ(viewport->glState->subElementBatches[0].vertexCount, 6);
    EXPECT_EQ(viewport->glState->subElementBatches[1].vertexCount, 2);
}

TEST_F(FrameTest, SectionCutRemovesTheCutAwayHalf)
{
    // Seen from the right (looking along -X), y runs from right to left on screen.
    setObjects({wt::box("a", 400, -300, 400, 200, 600, 200, red)});
    viewport->setStandardView(4);
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.target = {500, 0, 500};
    pose.distance = 800;
    viewport->setCameraPose(pose);
    const QPoint nearSide = viewport->projectToScreen({600, -150, 500}).toPoint();
    const QPoint farSide = viewport->projectToScreen({600, 150, 500}).toPoint();
    const QColor lit = shaded(red, shade(1, 0, 0));
    QImage image = frame();
    ASSERT_TRUE(colourNear(pixel(image, nearSide), lit, 4));
    ASSERT_TRUE(colourNear(pixel(image, farSide), lit, 4));

    // Unflipped along Y keeps y >= offset, in the target's own frame (its
    // minimum corner is its origin, so 300 is the middle).
    viewport->selectObjects({"a"});
    viewport->setSection({true, 1, 300.0, false, {}});
    EXPECT_EQ(viewport->sectionState->section.targetId, "a");
    viewport->selectObjects({});
    image = frame();
    EXPECT_TRUE(colourNear(pixel(image, nearSide), viewport->displayState->backgroundColor, 6));
    EXPECT_TRUE(colourNear(pixel(image, farSide), lit, 4));

    // Flipped keeps the other half.
    viewport->setSection({true, 1, 300.0, true, "a"});
    image = frame();
    EXPECT_TRUE(colourNear(pixel(image, nearSide), lit, 4));
    EXPECT_TRUE(colourNear(pixel(image, farSide), viewport->displayState->backgroundColor, 6));

    // Switched off, the whole box is back.
    viewport->setSection({false, 1, 300.0, true, "a"});
    image = frame();
    EXPECT_TRUE(colourNear(pixel(image, farSide), lit, 4));
}

TEST_F(FrameTest, ProjectOpenedFromAFileIsDrawnInEveryMode)
{
    QTemporaryDir dir;
    ruvo::ProjectData project;
    project.objects = {wt::box("left", 420, -50, 450, 60, 100, 100, QColor(40, 160, 60)),
                       wt::box("right", 520, -50, 450, 60, 100, 100, QColor(40, 60, 200))};
    const QString path = dir.filePath("two.ruvo");
    ruvo::saveProjectFile(path, project, false);
    document->reset(ruvo::loadProjectFile(path));
    viewport->syncDocument();
    ASSERT_EQ(viewport->sceneRenderer.objects.size(), 2u);
    const QPoint left = viewport->projectToScreen({450, -50, 500}).toPoint();
    const QPoint right = viewport->projectToScreen({550, -50, 500}).toPoint();
    const QPoint leftOutline = viewport->projectToScreen({420, -50, 500}).toPoint();
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        viewport->setDisplayMode(mode);
        const QImage image = frame();
        if (mode == 0) {
            EXPECT_TRUE(colourNear(pixel(image, left), shaded(QColor(40, 160, 60), shade(0, -1, 0)), 4));
            EXPECT_TRUE(colourNear(pixel(image, right), shaded(QColor(40, 60, 200), shade(0, -1, 0)), 4));
        } else if (mode == 3) {
            EXPECT_GT(pixel(image, left).green(), pixel(image, right).green());
            EXPECT_GT(pixel(image, right).blue(), pixel(image, left).blue());
        }
        EXPECT_TRUE(colourAround(image, leftOutline, viewport->displayState->edgeColor));
    }
}

TEST_F(FrameTest, OffscreenPoseRenderShowsTheSceneAndLeavesTheViewAlone)
{
    viewport->setDisplayMode(3);
    const QMatrix4x4 before = viewport->cameraState->viewProjectionMatrix;
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.distance = 400;
    const QImage image = viewport->renderToImage(pose);
    ASSERT_EQ(image.size(), QSize(320, 240));
    // Drawn shaded whatever the display mode, with edges, on the background.
    EXPECT_TRUE(colourNear(image.pixelColor(160, 120), shaded(red, shade(0, -1, 0)), 4));
    // x = 400 mm lies 100 mm left of the centre at 0.6 pixel per mm.
    EXPECT_TRUE(colourAround(image, {100, 120}, viewport->displayState->edgeColor));
    EXPECT_TRUE(colourNear(image.pixelColor(10, 10), viewport->displayState->backgroundColor, 4));
    EXPECT_EQ(viewport->displayState->displayMode, 3);
    EXPECT_EQ(viewport->cameraState->viewProjectionMatrix, before);
    // The widget's own frame is untouched by the render.
    viewport->setDisplayMode(0);
    EXPECT_TRUE(colourNear(pixel(frame(), centre), shaded(red, shade(0, -1, 0)), 4));
}

TEST_F(FrameTest, OverlayFollowsTheWidgetSize)
{
    ASSERT_NE(viewport->overlay, nullptr);
    EXPECT_TRUE(viewport->overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(viewport->overlay->focusPolicy(), Qt::NoFocus);
    viewport->resize(720, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(viewport->overlay->geometry(), QRect(0, 0, 720, 500));
    // The projection follows the new aspect at once.
    EXPECT_EQ(viewport->cameraState->viewProjectionMatrix, ruvo::viewProjection(viewport->cameraPose(), 720, 500));
}

TEST(OffscreenSize, FitsWithin384By240)
{
    struct Case {
        QSize widget;
        QSize image;
    };
    for (const Case& c : {Case{{1000, 500}, {384, 192}}, Case{{500, 800}, {150, 240}}, Case{{1, 1}, {240, 240}},
                          Case{{640, 480}, {320, 240}}}) {
        EXPECT_EQ(ruvo::offscreenImageSize(c.widget), c.image) << c.widget.width() << "x" << c.widget.height();
    }
    EXPECT_EQ(ruvo::offscreenImageSize({1, 1000}).width(), 0);
}

TEST(OffscreenRender, NullBeforeTheWidgetWasShown)
{
    ruvo::Document document;
    ruvo::Viewport viewport(document);
    EXPECT_TRUE(viewport.renderToImage(viewport.cameraPose()).isNull());
}

} // namespace

namespace {

// Moving the view into another window recreates its GL context: everything is
// built again and the scene is uploaded again.
TEST_F(FrameTest, ANewContextRebuildsProgramsAndUploadsAgain)
{
    QWidget window;
    window.resize(700, 520);
    viewport->setParent(&window);
    viewport->move(0, 0);
    window.show();
    QElapsedTimer wait;
    wait.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    viewport->show();
    const QImage image = frame();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(viewport->glState->modelProgram.isLinked());
    EXPECT_EQ(viewport->glState->meshBuffers.size() + ruvo::batchedObjectCount(viewport->glState->sceneBatches), 1u);
    EXPECT_FALSE(colourNear(pixel(image, centre), viewport->displayState->backgroundColor, 20));
    viewport->setParent(nullptr);
}

} // namespace
