/*
 * Checks how selection state turns into edit targets, tints, gizmo bounds, draw calls and section
 * outlines in a real viewport. A test loads entities, aims the camera, writes the viewport's
 * public state or calls its selection methods, then grabs a frame and reads back pixels, cached
 * state or performance counters. The counters belong to one shared log, so a test that needs
 * figures for a single frame clears the log just before grabbing it. Expected face colours go
 * through the same brightness factor, so they can be given as plain tints.
 */
#include "widget_test_support.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_walk_state.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_paint_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "model/records/performance_log.h"

#include <gp_Trsf.hxx>

#include <cmath>

namespace {

using wt::colourNear;

// A name without an entry reads as 0, so a test can compare values without first checking that
// anything was counted.
double counter(const char* name)
{
    return ruvo::PerformanceLog::instance().countersSnapshot().value(QString::fromLatin1(name), 0.0);
}

// Brightness of a face seen from the front: a base of 0.65 plus 0.35 times the 0.5 component of
// the normalised direction (0.4, 0.5, 0.8). The length is about 1.025, so the factor comes to
// about 0.821.
double shadeFront()
{
    const double l = std::sqrt(0.4 * 0.4 + 0.5 * 0.5 + 0.8 * 0.8);
    return 0.65 + 0.35 * 0.5 / l;
}

// Each channel is truncated, not rounded: (200, 60, 40) becomes (164, 49, 32). Comparisons against
// it therefore need a small tolerance.
QColor shaded(const QColor& c)
{
    const double a = shadeFront();
    return QColor(static_cast<int>(c.red() * a), static_cast<int>(c.green() * a), static_cast<int>(c.blue() * a));
}

ruvo::Entity group(const QString& id, const QString& parent = {})
{
    ruvo::Entity g(ruvo::EntityKind::Group);
    g.id = id;
    g.parentId = parent;
    return g;
}

using SelectionTest = wt::CountedViewportTest;

TEST_F(SelectionTest, ContextTargetsFollowTheEditContext)
{
    // The nesting is H, then G, then box, while out belongs to neither group.
    ruvo::Entity box = wt::box("box", 0, 0, 0);
    box.parentId = "G";
    setObjects({group("H"), group("G", "H"), box, wt::box("out", 500, 0, 0)});
    struct Case {
        QString context;
        QString box;
        QString out;
    };
    // The target is the ancestor directly inside the edit context, so each step inwards moves it
    // one level down: with H open the box resolves to G, and with G open to itself.
    for (const Case& c : {Case{"", "H", "out"}, Case{"H", "G", ""}, Case{"G", "box", ""}}) {
        viewport->selection.editContext = c.context;
        viewport->refreshScene();
        EXPECT_EQ(viewport->contextTarget("box"), c.box) << c.context.toStdString();
        EXPECT_EQ(viewport->contextTarget("out"), c.out) << c.context.toStdString();
    }
}

TEST_F(SelectionTest, HoverAndPaintBucketTints)
{
    // A member of a group: hovering it picks the whole group.
    ruvo::Entity member = wt::box("a", 400, -100, 400, 200, 200, 200, QColor(200, 60, 40));
    member.parentId = "G";
    setObjects({group("G"), member});
    // 600 units over 480 pixels gives 0.8 pixels per unit. The 200 unit front face thus covers
    // columns 240 to 400 and rows 160 to 320, with pixel (320, 240) at its centre.
    lookFront({500, 0, 500}, 600);
    viewport->inputState->hoverPick = {"a", 1, 1, {}, 10};
    viewport->update();
    EXPECT_TRUE(colourNear(pixel(frame(), {320, 240}), shaded(QColor("#4599A4")), 4));

    // A selected object under the cursor stays in the selection tint.
    viewport->selectObjects({"G"});
    viewport->inputState->hoverPick = {"a", 1, 1, {}, 10};
    EXPECT_TRUE(colourNear(pixel(frame(), {320, 240}), shaded(QColor("#4793C4")), 4));

    // The paint bucket shows true colours, but the selection edges stay blue.
    viewport->inputState->hoverPick = {};
    // Tool and hover are written straight into the state; with the hover emptied first, the colour
    // read at the centre can only come from the selection or the object itself.
    viewport->toolState->tool = 25;
    const QImage image = frame();
    EXPECT_TRUE(colourNear(pixel(image, {320, 240}), shaded(QColor(200, 60, 40)), 4));
    bool blueEdge = false;
    // Column 240 is the left edge of the box at half its height. Two columns to either side are
    // also tried, since the drawn line may not land exactly on it.
    for (int dx = -2; dx <= 2; ++dx)
        blueEdge = blueEdge || wt::near(image.pixelColor(240 + dx, 240), QColor("#36A3FF"), 14)
            || wt::near(image.pixelColor(240 + dx, 240), QColor(54, 163, 255), 14);
    EXPECT_TRUE(blueEdge);
    // The bucket must be off again, or it would show true colours by itself and hide what the two
    // material modes do.
    viewport->toolState->tool = 0;

    // Painting with a render material shows true colours as well; the material
    // library's edit-selected mode on its own keeps the selection tint.
    struct Case {
        const char* what;
        bool paintMode;
        bool editing;
        QColor face;
    };
    for (const Case& c : {Case{"material paint mode", true, false, QColor(200, 60, 40)},
                          Case{"edit selected surfaces", false, true, QColor("#4793C4")}}) {
        viewport->paintState->materialPaintMode = c.paintMode;
        viewport->paintState->materialEditing = c.editing;
        viewport->update();
        EXPECT_TRUE(colourNear(pixel(frame(), {320, 240}), shaded(c.face), 4)) << c.what;
    }
    viewport->paintState->materialPaintMode = false;
    viewport->paintState->materialEditing = false;
}

TEST_F(SelectionTest, GizmoFollowsTheSelectionBounds)
{
    setObjects({wt::box("a", 0, 0, 0, 100, 200, 300), wt::box("b", 500, 0, 0)});
    viewport->updateGizmo();
    EXPECT_FALSE(viewport->transformState->selectionBoundsValid);
    EXPECT_TRUE(viewport->transformState->gizmo.handles.empty());
    EXPECT_TRUE(viewport->transformState->gizmo.boxCorners.empty());

    // No updateGizmo call follows here: selecting through the viewport has to bring the bounds up
    // to date by itself.
    viewport->selectObjects({"a"});
    ASSERT_TRUE(viewport->transformState->selectionBoundsValid);
    EXPECT_NEAR(viewport->transformState->selectionBounds.max.y, 200, 1e-6);
    EXPECT_NEAR(viewport->transformState->selectionBounds.max.z, 300, 1e-6);
    EXPECT_FALSE(viewport->transformState->gizmo.handles.empty());
    const double computed = counter("selection_bounds_shapes");
    viewport->updateGizmo();
    EXPECT_EQ(counter("selection_bounds_shapes"), computed); // cached

    // A face adds only that face; a stale index clears the gizmo and retries later.
    viewport->selection.items = {{"b", 1, 1}};
    viewport->updateGizmo();
    ASSERT_TRUE(viewport->transformState->selectionBoundsValid);
    // Box b starts at x = 500. Had a stayed in the bounds, the minimum would be 0.
    EXPECT_GE(viewport->transformState->selectionBounds.min.x, 500 - 1e-6);
    // A box has six faces, so index 99 matches none.
    viewport->selection.items = {{"b", 1, 99}};
    viewport->updateGizmo();
    EXPECT_TRUE(viewport->transformState->gizmo.handles.empty());
    EXPECT_EQ(viewport->transformState->gizmoSceneRevision, -1);

    // Local orientation of a rotated body fits its own axes.
    ruvo::Entity turned = wt::box("t", 0, 0, 0, 400, 100, 100);
    turned.rotation = {0, 0, 45};
    setObjects({turned});
    viewport->transformState->gizmoLocalOrientation = true;
    viewport->selectObjects({"t"});
    ASSERT_TRUE(viewport->transformState->selectionBoundsValid);
    EXPECT_NEAR(viewport->transformState->selectionBounds.max.x - viewport->transformState->selectionBounds.min.x, 400,
                0.5);
    EXPECT_NEAR(viewport->transformState->selectionBounds.max.y - viewport->transformState->selectionBounds.min.y, 100,
                0.5);
    viewport->transformState->gizmoLocalOrientation = false;
    viewport->selectObjects({"t"});
    viewport->updateGizmo();
    // Along the world axes the turned box spans (400 + 100) · cos 45°, about 354, in y, against
    // 100 along its own axis.
    EXPECT_GT(viewport->transformState->selectionBounds.max.y - viewport->transformState->selectionBounds.min.y, 300);

    // While a handle is dragged the gizmo is frozen.
    const auto handles = viewport->transformState->gizmo.handles.size();
    // Needs at least one handle, which the selection of t above provides.
    viewport->transformState->activeGizmoHandle = viewport->transformState->gizmo.handles.front();
    // Without the freeze an empty selection would leave no handles, as at the start of this test.
    viewport->selectObjects({});
    EXPECT_EQ(viewport->transformState->gizmo.handles.size(), handles);
    viewport->transformState->activeGizmoHandle.reset();
}

TEST_F(SelectionTest, CopyPreviewDrawsSourceAndCopyAndCullingNeedsAWalkInALargeScene)
{
    setObjects({wt::box("a", 0, 0, 0), wt::box("b", 300, 0, 0)});
    frame();
    ruvo::PerformanceLog::instance().clear();
    viewport->transformState->transformPreview.active = true;
    viewport->transformState->transformPreview.copy = true;
    viewport->transformState->transformPreview.ids = {"a"};
    gp_Trsf move;
    move.SetTranslation(gp_Vec(0, 500, 0));
    viewport->transformState->transformPreview.transform = gp_GTrsf(move);
    frame();
    // a: faces and edges twice; b once each; grid two lists, axes three.
    EXPECT_EQ(counter("copy_preview_source_draws"), 2.0);
    // Eleven in all: four for a, two for b and five for grid and axes.
    EXPECT_EQ(counter("draw_calls"), 4.0 + 2.0 + 5.0);
    viewport->transformState->transformPreview = ruvo::TransformPreview{};

    // An object without any geometry set counts as visible, so missing bounds never hide it.
    ruvo::DisplayObject bare;
    EXPECT_TRUE(bare.intersectsFrustum(viewport->cameraState->viewProjectionMatrix));
    const ruvo::DisplayObject& a = viewport->sceneRenderer.objects.at(0);
    EXPECT_TRUE(a.intersectsFrustum(viewport->cameraState->viewProjectionMatrix));
    QMatrix4x4 away;
    // Multiplied on the right, the shift moves the object before the view is applied, far out of
    // the frustum.
    away.translate(1e7f, 0, 0);
    EXPECT_FALSE(a.intersectsFrustum(viewport->cameraState->viewProjectionMatrix * away));
}

TEST_F(SelectionTest, WalkModeCullsObjectsOutOfViewFrom301Objects)
{
    viewport->walkState->walkCollision = false;
    viewport->setCameraPose({{0, 0, 0}, 1800, 0, 35, 42, false});
    viewport->setWalkMode(true); // stands at (0, 0), looks along +Y
    // The two sizes sit on either side of the limit: at 300 everything is drawn, at 301 only what
    // is in view.
    for (int total : {300, 301}) {
        SCOPED_TRACE(total);
        // The only box in front of the walker; the others stand at y = -8000, behind.
        std::vector<ruvo::Entity> boxes{wt::box("ahead", -50, 3000, 1550)};
        for (int i = 1; i < total; ++i)
            boxes.push_back(wt::box(QString("behind%1").arg(i), i * 200.0, -8000, 0));
        setObjects(std::move(boxes));
        frame();
        ruvo::PerformanceLog::instance().clear();
        frame();
        // Two grid lists, no axes in walk mode, faces and edges of every drawn object.
        const double drawn = (counter("draw_calls") - 2.0) / 2.0;
        // With 300 boxes, 602 calls give (602 - 2) / 2 = 300. With 301, only the box ahead is
        // left: 4 calls give 1.
        EXPECT_EQ(drawn, total == 300 ? 300.0 : 1.0);
    }
    viewport->setWalkMode(false);
}

TEST_F(SelectionTest, RestoringALiveEditPutsTheObjectBackAndForcesUploads)
{
    setObjects({wt::box("a", 0, 0, 0)});
    frame();
    // A reference into the renderer's list, so the next lines first keep a copy of the object and
    // then damage the one on show.
    ruvo::DisplayObject& shown = viewport->sceneRenderer.objects.at(0);
    viewport->transformState->liveEditOriginal = shown;
    // Three vertices stand in for a mesh changed by a live edit; more than three afterwards proves
    // the kept copy came back.
    shown.mesh.vertices.resize(3);
    viewport->restoreLiveEdit();
    EXPECT_FALSE(viewport->transformState->liveEditOriginal.has_value());
    EXPECT_GT(viewport->sceneRenderer.objects.at(0).mesh.vertices.size(), 3u);
    // Revision 0 marks the buffer as out of date, which makes the next frame upload the restored
    // mesh.
    EXPECT_EQ(viewport->glState->meshBuffers.value("a").uploadedRevision, 0);
    ruvo::PerformanceLog::instance().clear();
    frame();
    EXPECT_GT(counter("model_gpu_upload_bytes"), 0.0);
    // A kept object that left the scene is only dropped.
    ruvo::DisplayObject gone = viewport->sceneRenderer.objects.at(0);
    gone.id = "gone";
    viewport->transformState->liveEditOriginal = gone;
    viewport->restoreLiveEdit();
    EXPECT_FALSE(viewport->transformState->liveEditOriginal.has_value());
    EXPECT_EQ(viewport->sceneRenderer.objects.at(0).id, "a");
}

TEST_F(SelectionTest, SelectedVerticesAreDotsAndBadIndexesAddNothing)
{
    setObjects({wt::box("a", 400, -100, 400, 200, 200, 200)});
    lookFront({500, 0, 500}, 600);
    // Vertex indexes start at 1, so 0 is as invalid as 999, and neither may reach the batch.
    viewport->selection.items = {{"a", 3, 0}, {"a", 3, 999}};
    frame();
    EXPECT_EQ(viewport->glState->subElementBatches[4].vertexCount, 0);
    viewport->selection.items = {{"a", 3, 1}, {"a", 3, 2}};
    frame();
    EXPECT_EQ(viewport->glState->subElementBatches[4].vertexCount, 2);
    const double builds = counter("subselection_batch_builds");
    frame();
    EXPECT_EQ(counter("subselection_batch_builds"), builds); // nothing changed, nothing rebuilt
    // The point list counts from 0 and the selection from 1, so this is the corner selected as
    // vertex 1.
    const ruvo::Vec3 corner = viewport->sceneRenderer.objects.at(0).topology->vertexPoints.at(0);
    const QPoint at = viewport->projectToScreen(corner).toPoint();
    bool dot = false;
    const QImage image = frame();
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            dot = dot || wt::near(image.pixelColor(at.x() + dx, at.y() + dy), QColor(54, 163, 255), 20);
    EXPECT_TRUE(dot);
}

TEST_F(SelectionTest, SectionFrameOutlinesThePlane)
{
    setObjects({wt::box("a", 400, -100, 400, 200, 200, 200)});
    // Seen level from the front, the horizontal section plane is edge-on, so its outline shows as
    // a line across the middle of the image.
    lookFront({500, 0, 500}, 600);
    viewport->setSection({true, 2, 100, false, "a"});
    // Bounds diagonal ~346 mm: the outline lies 20 mm beyond the box, at z = 500.
    const QPoint left = viewport->projectToScreen({380, 0, 500}).toPoint();
    const QImage image = frame();
    bool outline = false;
    // The point lies near column 224, 120 units left of centre at 0.8 pixels each; one pixel of
    // play covers rounding.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            outline = outline || wt::near(image.pixelColor(left.x() + dx, left.y() + dy), QColor("#FFC36C"), 14);
    EXPECT_TRUE(outline);
    // The top half of the box is cut away.
    EXPECT_TRUE(colourNear(pixel(image, viewport->projectToScreen({500, -100, 560})),
                           viewport->displayState->backgroundColor, 6));
    // The counterpart below the plane: z = 440 must still show the box, so an empty image could
    // not pass.
    EXPECT_FALSE(colourNear(pixel(image, viewport->projectToScreen({500, -100, 440})),
                            viewport->displayState->backgroundColor, 6));
}

} // namespace
