/*
 * Checks that the viewport sends to the GPU only what has changed, refuses bad input to mesh
 * previews and section cuts, and reads and writes its settings and performance report at the right
 * moments. The rendering tests follow one path: change the document, sync the viewport, render
 * with frame(), then compare the counters of the performance log or the viewport's state structs
 * with exact numbers. The construction tests build viewports of their own, so that what the
 * constructor and destructor do can be seen. The performance log, the settings and the environment
 * variable are shared by the whole process, which is why tests clear them or put them back.
 */
#include "widget_test_support.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/gl_driver.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_walk_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_electrical_state.h"
#include "viewport/widget/viewport_overlay_state.h"
#include "viewport/widget/viewport_paint_state.h"

#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

// A counter that was not recorded since the last clear() reads as 0.0, so a check for zero also
// holds when no entry exists.
double counter(const char* name)
{
    return ruvo::PerformanceLog::instance().countersSnapshot().value(QString::fromLatin1(name), 0.0);
}

// Size of one complete upload of the object: face vertices and line vertices together, both stored
// as MeshVertex. The sums are whole numbers, so tests may compare them exactly although they are
// doubles.
double objectBytes(const ruvo::DisplayObject& object)
{
    return static_cast<double>((object.mesh.vertices.size() + object.mesh.lineVertices.size())
                               * sizeof(ruvo::MeshVertex));
}

// Objects with GPU buffers: their own, or their place in a batch.
std::size_t uploadedObjects(const ruvo::Viewport& viewport)
{
    // The two counts are added, so an object held in both places would count twice and break the
    // exact totals that the tests expect.
    return static_cast<std::size_t>(viewport.glState->meshBuffers.size())
        + ruvo::batchedObjectCount(viewport.glState->sceneBatches);
}

// Serial of the mesh that the GPU holds for this object. The batches are asked first, then the
// object's own buffers; an id found in neither gives the default entry, whose serial the tests
// expect to be 0.
qint64 uploadedSerial(const ruvo::Viewport& viewport, const QString& id)
{
    if (const ruvo::SceneBatchMember* member = ruvo::batchedFaces(viewport.glState->sceneBatches, id))
        return member->meshSerial;
    return viewport.glState->meshBuffers.value(id).uploadedRevision;
}

// Finds the display object by a linear search, nullptr when there is none. The pointer refers into
// the renderer's own list, so fetch it again after a sync or a preview instead of keeping it.
const ruvo::DisplayObject* displayed(const ruvo::Viewport& viewport, const QString& id)
{
    for (const ruvo::DisplayObject& object : viewport.sceneRenderer.objects)
        if (object.id == id)
            return &object;
    return nullptr;
}

using SceneTest = wt::CountedViewportTest;

// Follows one large scene through loading, orbiting, a single edit, a removal and emptying. Each
// step relies on the uploads left by the one before, so the steps cannot be reordered.
TEST_F(SceneTest, OneEntityChangeInALargeSceneUploadsOneObjectAndReleasesRemovedOnes)
{
    std::vector<ruvo::Entity> entities;
    // Lays the boxes out in 50 rows of 100, 150 apart: e42 stands at (6300, 0) and e4999 at
    // (14850, 7350).
    for (int i = 0; i < 5000; ++i)
        entities.push_back(wt::box(QString("e%1").arg(i), (i % 100) * 150.0, (i / 100) * 150.0, 0));
    setObjects(std::move(entities));
    viewport->fitAll();
    frame();
    ASSERT_EQ(uploadedObjects(*viewport), 5000u);
    const double first = counter("model_gpu_upload_bytes");
    // The boxes are all of the same size, so the first one stands for the rest. Equality shows
    // that each mesh was sent once: a second upload of even one object would raise the total.
    EXPECT_EQ(first, 5000 * objectBytes(viewport->sceneRenderer.objects.front()));

    // Orbiting uploads nothing.
    ruvo::PerformanceLog::instance().clear();
    viewport->orbitByPixels({30, 5});
    frame();
    EXPECT_EQ(counter("model_gpu_upload_bytes"), 0.0);

    // Counters add up until they are cleared. Without this the bytes of an earlier step would be
    // mixed with those of the edit.
    ruvo::PerformanceLog::instance().clear();
    document->transact("Move", [](std::vector<ruvo::Entity>& objects) { ruvo::findEntity(objects, "e42")->height = 250; });
    viewport->syncDocument();
    frame();
    // Fetched after the sync, so that its byte size and serial are those of the new mesh and not
    // of the box before the edit.
    const ruvo::DisplayObject* changed = displayed(*viewport, "e42");
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(counter("model_gpu_upload_bytes"), objectBytes(*changed));
    // The byte count alone could come from some other box of equal size; the matching serial shows
    // that e42 itself was refreshed.
    EXPECT_EQ(uploadedSerial(*viewport, "e42"), changed->meshSerial);

    // Removes one object near the front and the very last one. Everything behind e7 moves up one
    // place, so uploads matched by position instead of id would show up here.
    document->transact("Erase", [](std::vector<ruvo::Entity>& objects) {
        objects.erase(std::remove_if(objects.begin(), objects.end(),
                                     [](const ruvo::Entity& e) { return e.id == "e7" || e.id == "e4999"; }),
                      objects.end());
    });
    viewport->syncDocument();
    frame();
    // 5000 less the two erased objects. Their serials must read 0 as well, which shows that the
    // right two were released.
    EXPECT_EQ(uploadedObjects(*viewport), 4998u);
    EXPECT_EQ(uploadedSerial(*viewport, "e7"), 0);
    EXPECT_EQ(uploadedSerial(*viewport, "e4999"), 0);

    // An empty scene releases every entry.
    setObjects({});
    frame();
    EXPECT_EQ(uploadedObjects(*viewport), 0u);
}

// Paint and geometry have separate upload counters, which lets this test tell a change of colour
// from a change of shape.
TEST_F(SceneTest, FacePaintIsUploadedOnlyWhenItsInputsChange)
{
    ruvo::Entity painted = wt::box("p", 0, 0, 0);
    painted.faceColors.insert(1, QColor(10, 200, 10));
    setObjects({painted});
    frame();
    // Kept as the expected size for the later upload: the shape stays the same, so repainting must
    // send exactly as many bytes again.
    const double paintBytes = counter("paint_gpu_upload_bytes");
    EXPECT_GT(paintBytes, 0.0);

    // With the first upload cleared away, a frame without any change must add nothing.
    ruvo::PerformanceLog::instance().clear();
    frame();
    EXPECT_EQ(counter("paint_gpu_upload_bytes"), 0.0);

    // A new colour re-uploads the paint, not the geometry.
    document->transact("Colour", [](std::vector<ruvo::Entity>& objects) { objects[0].color = QColor(1, 2, 3); });
    viewport->syncDocument();
    frame();
    EXPECT_EQ(counter("paint_gpu_upload_bytes"), paintBytes);
    EXPECT_EQ(counter("model_gpu_upload_bytes"), 0.0);
}

// Counts exact calls per frame, so anything newly drawn in a default view changes the expected
// numbers here.
TEST_F(SceneTest, DrawCallsAndGpuTimingAreCounted)
{
    setObjects({wt::box("a", 0, 0, 0), wt::box("b", 300, 0, 0)});
    for (int i = 0; i < 6; ++i)
        frame();
    // Faces and edges of two objects of one colour (a call each, from their
    // batches), grid (two lists) and three axes per frame.
    EXPECT_EQ(counter("frames"), 6.0);
    // Seven calls a frame, 42 over the six frames; two of the seven come from the batches, which
    // makes 12 batch calls.
    EXPECT_EQ(counter("draw_calls"), 6.0 * (2 + 2 + 3));
    EXPECT_EQ(counter("batch_draw_calls"), 6.0 * 2);
    // Timer queries depend on the driver, so these counters are checked only where the probe found
    // support.
    if (viewport->glState->graphicsInfo["gpu_timer_supported"].toBool()) {
        // Each frame either issues a query or, with four pending, goes unmeasured.
        EXPECT_EQ(counter("gpu_queries_issued") + counter("gpu_queries_skipped"), 6.0);
        // Even if no result comes back during the test, the first four frames each find a free
        // slot; at most two of the six can be skipped.
        EXPECT_GE(counter("gpu_queries_issued"), 4.0);
    }
    EXPECT_GE(ruvo::PerformanceLog::instance().timingsSnapshot().value("render_cpu").count, 6u);
}

// Sets the time of the last frame by hand, so that the result does not depend on how long the
// machine really takes between two frames.
TEST_F(SceneTest, FrameIntervalsAndGpuQueriesOnlyWhileInstrumented)
{
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    // Zero stands for no earlier frame, so there is nothing to measure an interval from.
    viewport->overlayState->lastFrameTime = 0.0;
    frame();
    EXPECT_EQ(log.timingsSnapshot().value("frame_interval").count, 0u); // the first frame has no interval
    // Places the last frame 1 ms in the past, which gives the next frame a short interval that
    // counts.
    viewport->overlayState->lastFrameTime = ruvo::steadyMilliseconds() - 1.0;
    frame();
    EXPECT_EQ(log.timingsSnapshot().value("frame_interval").count, 1u);
    // A gap of 250 ms or more is idle time, not a slow frame.
    viewport->overlayState->lastFrameTime = ruvo::steadyMilliseconds() - 300.0;
    // The gap is at least 300 ms and so above the limit; the count stays at the 1 reached before.
    frame();
    EXPECT_EQ(log.timingsSnapshot().value("frame_interval").count, 1u);

    // Switched off: no query is issued and the clock is left alone.
    log.setEnabled(false);
    // The probe talks to OpenGL and needs the widget's context to be current, which outside of
    // painting has to be arranged by hand.
    viewport->makeCurrent();
    viewport->probeGraphics(); // starts from empty slots
    viewport->doneCurrent();
    const double last = viewport->overlayState->lastFrameTime;
    frame();
    frame();
    // OpenGL gives no query object the name 0, so a zero name means that the slot has not been
    // given a query since the probe.
    for (const ruvo::GpuQuerySlot& slot : viewport->glState->gpuQueries)
        EXPECT_EQ(slot.name, 0u);
    EXPECT_EQ(viewport->overlayState->lastFrameTime, last);
    // The log is shared with other tests, so it is switched on again before leaving.
    log.setEnabled(true);
}

// First checks what a sync throws away, then takes a mesh preview through its whole life: refused
// start, start, refused and accepted edits, a document change underneath, and the end.
TEST_F(SceneTest, SyncDropsStaleStateAndMeshPreviewShowsEditsWithoutCommitting)
{
    setObjects({wt::box("a", 0, 0, 0), wt::box("b", 300, 0, 0)});
    // Written straight into the selection, because "gone" does not exist in the document. The sync
    // has to drop that item and keep "a".
    viewport->selection.items = {{"a", 0, 0}, {"gone", 0, 0}};
    // Ties the remembered copy to the present revision. The transaction that follows moves the
    // document on, and the sync must then forget the copy.
    viewport->copyState->lastCopyRevision = document->revision();
    document->transact("Touch", [](std::vector<ruvo::Entity>& objects) { objects[1].name = "b2"; });
    viewport->syncDocument();
    EXPECT_FALSE(viewport->copyState->lastCopyRevision.has_value());
    ASSERT_EQ(viewport->selection.items.size(), 1u);
    EXPECT_EQ(viewport->selection.items[0].objectId, "a");

    // Only Select with nothing under way may begin.
    viewport->setTool(1);
    EXPECT_THROW(viewport->beginMeshEditingPreview(), std::runtime_error);
    viewport->setTool(0);
    viewport->walkState->walkCollision = false;
    viewport->setWalkMode(true);
    EXPECT_THROW(viewport->beginMeshEditingPreview(), std::runtime_error);
    viewport->setWalkMode(false);
    viewport->beginMeshEditingPreview();
    EXPECT_TRUE(viewport->property("meshEditingPreview").toBool());

    // A copy of the entity, so raising its height leaves the document untouched until something
    // commits it.
    ruvo::Entity taller = *document->find("a");
    taller.height = 400;
    EXPECT_FALSE(viewport->previewPolygonMesh(taller)); // not a polygon mesh
    // A preview may only stand in for an entity that exists and has the same kind. An unknown id
    // and a box turned into a circle are both refused.
    ruvo::Entity stranger = wt::box("zz", 0, 0, 0);
    EXPECT_FALSE(viewport->applyMeshEditingPreview(stranger));
    ruvo::Entity otherKind = taller;
    otherKind.kind = ruvo::EntityKind::Circle;
    EXPECT_FALSE(viewport->applyMeshEditingPreview(otherKind));
    ASSERT_TRUE(viewport->applyMeshEditingPreview(taller));
    // While the preview runs, sceneObjects() and the displayed mesh show 400 and the document
    // still holds 100.
    EXPECT_EQ(viewport->sceneObjects().at(0).height, 400);
    EXPECT_EQ(displayed(*viewport, "a")->topology->bounds.max.z, 400);
    EXPECT_EQ(document->find("a")->height, 100); // nothing committed

    // A document change underneath refuses further previews.
    document->transact("Elsewhere", [](std::vector<ruvo::Entity>& objects) { objects[1].name = "b3"; });
    // The very entity accepted above is now refused, although the change concerned the other box:
    // the preview is bound to the document state it began with.
    EXPECT_FALSE(viewport->applyMeshEditingPreview(taller));
    viewport->endMeshEditingPreview();
    EXPECT_FALSE(viewport->property("meshEditingPreview").toBool());
    // Compares addresses, not contents: once the preview has ended, the viewport must hand out the
    // document's own list again and not an equal copy.
    EXPECT_EQ(&viewport->sceneObjects(), &document->data().objects);
    EXPECT_EQ(displayed(*viewport, "a")->topology->bounds.max.z, 100);
}

// Checks which settings are accepted, how an empty target is filled from the selection, and which
// side of the plane stays for each axis.
TEST_F(SceneTest, SectionSettingsAreCheckedAndKeptSidesFollowTheAxis)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = "g";
    ruvo::Entity member = wt::box("m", 0, 0, 0, 400, 400, 400);
    member.parentId = "g";
    setObjects({group, member, wt::box("other", 1000, 0, 0)});

    // Invalid settings change nothing.
    const ruvo::SectionSettings before = viewport->sectionState->section;
    // The fields are enabled, axis, offset, flipped and target id. Refused are axes outside 0 to
    // 2, an offset that is not a number or lies beyond ten million, an unknown target, and an
    // empty target while nothing is selected.
    for (ruvo::SectionSettings bad : {ruvo::SectionSettings{true, 3, 0, false, "g"},
                                      ruvo::SectionSettings{true, -1, 0, false, "g"},
                                      ruvo::SectionSettings{true, 0, std::nan(""), false, "g"},
                                      ruvo::SectionSettings{true, 0, 10'000'000.5, false, "g"},
                                      ruvo::SectionSettings{true, 0, 0, false, "missing"},
                                      ruvo::SectionSettings{true, 0, 0, false, ""}}) {
        viewport->setSection(bad);
        EXPECT_EQ(viewport->sectionState->section.targetId, before.targetId);
        EXPECT_EQ(viewport->sectionState->section.enabled, before.enabled);
    }
    // Exactly ten million is still allowed; the refused value above was only 0.5 more.
    viewport->setSection({true, 0, 10'000'000.0, false, "g"});
    EXPECT_TRUE(viewport->sectionState->section.enabled);

    // A group and its member selected: the group is the target.
    viewport->selection.items = {{"m", 0, 0}, {"g", 0, 0}};
    // With an empty target the selection decides. The member comes first in the list, so choosing
    // "g" shows that the group wins over its member whatever the order.
    viewport->setSection({true, 2, 200, false, ""});
    ASSERT_EQ(viewport->sectionState->section.targetId, "g");
    EXPECT_TRUE(viewport->isSectioned("m"));
    EXPECT_FALSE(viewport->isSectioned("other"));
    // The group has no shape of its own, so the 400 can only come from its member.
    const auto bounds = viewport->currentSectionBounds();
    EXPECT_NEAR(bounds[5], 400, 1e-6);

    struct Case {
        int axis;
        bool flipped;
        ruvo::Vec3 kept, removed;
    };
    // On X and Z the side below the offset is kept: with the plane at 200 on X, 100 stays and 300
    // goes. Y runs the other way and keeps 300 while 100 goes. Flipping swaps the sides, as the
    // second row shows for Z.
    for (const Case& c : {Case{2, false, {10, 10, 199.9999995}, {10, 10, 200.01}},
                          Case{2, true, {10, 10, 300}, {10, 10, 100}},
                          Case{1, false, {10, 300, 10}, {10, 100, 10}},
                          Case{0, false, {100, 10, 10}, {300, 10, 10}}}) {
        viewport->setSection({true, c.axis, 200, c.flipped, "g"});
        EXPECT_TRUE(viewport->keptBySection(c.kept, "m")) << c.axis << c.flipped;
        EXPECT_FALSE(viewport->keptBySection(c.removed, "m")) << c.axis << c.flipped;
        // The cut applies to its target alone, so even a point on the removed side is kept when it
        // belongs to another object.
        EXPECT_TRUE(viewport->keptBySection(c.removed, "other"));
    }
    // A point up to 1e-6 mm on the removed side counts as kept.
    viewport->setSection({true, 2, 200, false, "g"});
    // This point lies 0.0000009 past the plane and is within the tolerance; the 200.01 in the
    // table is far outside it.
    EXPECT_TRUE(viewport->keptBySection({0, 0, 200.0000009}, "m"));
}

// Works on plain strings and needs neither a viewport nor a context.
TEST(GraphicsProbe, DriverIdentityClassification)
{
    struct Case {
        const char* renderer;
        const char* vendor;
        bool software;
        const char* acceleration;
    };
    // The second row pairs a software renderer with the name of a hardware vendor and still
    // expects software, so the renderer's name outweighs the vendor. Names that match nothing give
    // "unknown" instead of a guess.
    for (const Case& c : {Case{"LLVMPIPE (LLVM 15)", "Mesa", true, "software"},
                          Case{"Microsoft Basic Render Driver", "Intel", true, "software"},
                          Case{"GeForce RTX", "NVIDIA Corporation", false, "hardware_driver"},
                          Case{"Mystery GPU", "Nobody", false, "unknown"}}) {
        EXPECT_EQ(ruvo::softwareRendererSuspected(c.renderer, c.vendor), c.software) << c.renderer;
        EXPECT_EQ(ruvo::graphicsAcceleration(c.renderer, c.vendor), c.acceleration) << c.renderer;
    }
}

TEST_F(SceneTest, ProbeRecordsTheContext)
{
    const QJsonObject& info = viewport->glState->graphicsInfo;
    EXPECT_EQ(info["gl_context_profile"].toString(), "core");
    EXPECT_EQ(info["graphics_api"].toString(), "OpenGL");
    EXPECT_EQ(info["gpu_query_capacity"].toInt(), 4);
    EXPECT_EQ(info["build"].toString(), "Release");
    EXPECT_TRUE(info.contains("resource_settings"));
    // The log carries the same description, so that a written report can say which context its
    // timings were taken on.
    EXPECT_EQ(ruvo::PerformanceLog::instance().hardware, info);
    const QStringList version = info["gl_context_version"].toString().split('.');
    ASSERT_EQ(version.size(), 2);
    // Folds major and minor into one number: 3.2 becomes 32 and passes, 3.1 becomes 31 and fails.
    // Core profiles exist from OpenGL 3.2 on.
    EXPECT_GE(version[0].toInt() * 10 + version[1].toInt(), 32);
}

// Empties the settings before and after each test, so that values from earlier runs cannot reach a
// constructor and test values do not stay behind. clear() removes every entry of the application's
// store, not just the keys used here.
class ConstructionTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }
};

TEST_F(ConstructionTest, SettingsAreReadWithTheirRanges)
{
    ruvo::Document document;
    {
        // Built on an empty store, so these are the defaults; several rows of the table below
        // expect to fall back to them.
        ruvo::Viewport plain(document);
        EXPECT_EQ(plain.drawState->boardThickness, 18.0);
        EXPECT_FALSE(plain.selectionState->regionSelectionTypes.has_value());
        EXPECT_EQ(plain.paintState->paintColor, QColor("#d6b98c"));
        EXPECT_EQ(plain.walkState->walkStepHeight, 220.0);
        EXPECT_EQ(plain.objectName(), "viewport");
        EXPECT_EQ(plain.minimumSize(), QSize(500, 400));
        EXPECT_TRUE(plain.hasMouseTracking());
        EXPECT_EQ(plain.sectionState->section.axis, 1);
        EXPECT_EQ(plain.sectionState->section.offset, 300.0);
    }
    // One stored setting and the check to run on a viewport built after it was stored.
    struct Case {
        const char* key;
        QVariant value;
        std::function<void(const ruvo::Viewport&)> check;
    };
    // Out-of-range values are handled in two ways. Board thickness falls back to its default: 0.05
    // and 2000 both give 18, while the limits 0.1 and 1000 are accepted. Most other numbers are
    // moved to the nearest limit: a step height of 10 gives 50 and 600 gives 450. "abc" converts
    // to 0 and so ends at 50 too, but "inf" is not finite and gives the default 220. A stored
    // region type of 0 stays 0, distinct from the empty value of an absent key.
    const Case cases[] = {
        {"drawing/boardThickness", 0.05, [](const ruvo::Viewport& v) { EXPECT_EQ(v.drawState->boardThickness, 18.0); }},
        {"drawing/boardThickness", 2000, [](const ruvo::Viewport& v) { EXPECT_EQ(v.drawState->boardThickness, 18.0); }},
        {"drawing/boardThickness", 0.1, [](const ruvo::Viewport& v) { EXPECT_EQ(v.drawState->boardThickness, 0.1); }},
        {"drawing/boardThickness", 1000,
         [](const ruvo::Viewport& v) { EXPECT_EQ(v.drawState->boardThickness, 1000.0); }},
        {"camera/walkStepHeight", "inf",
         [](const ruvo::Viewport& v) { EXPECT_EQ(v.walkState->walkStepHeight, 220.0); }},
        {"camera/walkStepHeight", "abc", [](const ruvo::Viewport& v) { EXPECT_EQ(v.walkState->walkStepHeight, 50.0); }},
        {"camera/walkStepHeight", 10, [](const ruvo::Viewport& v) { EXPECT_EQ(v.walkState->walkStepHeight, 50.0); }},
        {"camera/walkStepHeight", 600, [](const ruvo::Viewport& v) { EXPECT_EQ(v.walkState->walkStepHeight, 450.0); }},
        {"camera/walkFieldOfView", 5, [](const ruvo::Viewport& v) { EXPECT_EQ(v.walkState->walkFieldOfView, 15.0); }},
        {"cursor/crosshairSize", -3, [](const ruvo::Viewport& v) { EXPECT_EQ(v.overlayState->crosshairSize, 0); }},
        {"cursor/crosshairSize", 300, [](const ruvo::Viewport& v) { EXPECT_EQ(v.overlayState->crosshairSize, 256); }},
        {"selection/regionTypes", 31,
         [](const ruvo::Viewport& v) { EXPECT_EQ(v.selectionState->regionSelectionTypes, 15); }},
        {"selection/regionTypes", 0,
         [](const ruvo::Viewport& v) { EXPECT_EQ(v.selectionState->regionSelectionTypes, 0); }},
        {"paint/color", "not a colour",
         [](const ruvo::Viewport& v) { EXPECT_EQ(v.paintState->paintColor, QColor("#d6b98c")); }},
        {"paint/color", "#123456",
         [](const ruvo::Viewport& v) { EXPECT_EQ(v.paintState->paintColor, QColor("#123456")); }},
        {"electrical/switchHeight", 99999,
         [](const ruvo::Viewport& v) { EXPECT_EQ(v.electricalState->electricalSwitchHeight, 20000.0); }},
        {"camera/orbitSpeed", 12, [](const ruvo::Viewport& v) { EXPECT_EQ(v.cameraState->orbitSpeed, 5.0); }},
        {"dimension/textHeight", 2,
         [](const ruvo::Viewport& v) { EXPECT_EQ(v.dimensionState->dimensionTextHeight, 6.0); }},
        // The grid dialog stores the origin under "x", "y" and "z".
        {"grid/x", 250.5, [](const ruvo::Viewport& v) { EXPECT_EQ(v.displayState->grid.originX, 250.5); }},
        {"grid/z", -40, [](const ruvo::Viewport& v) { EXPECT_EQ(v.displayState->grid.originZ, -40.0); }},
    };
    for (const Case& c : cases) {
        // The checks run inside lambdas, so the key and value are added to failure messages to
        // tell which row failed.
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.toString().toStdString());
        // Without this the key of the previous row would still be set and could affect this one.
        QSettings().clear();
        QSettings().setValue(c.key, c.value);
        // Settings are read during construction, so the value has to be stored before this line.
        ruvo::Viewport viewport(document);
        c.check(viewport);
    }
}

TEST_F(ConstructionTest, WalkFieldOfViewCallbackFiresOnlyOnChange)
{
    ruvo::Document document;
    ruvo::Viewport viewport(document);
    std::vector<double> seen;
    viewport.walkFieldOfViewCallback = [&](double v) { seen.push_back(v); };
    viewport.setWalkFieldOfView(60);
    viewport.setWalkFieldOfView(std::nan(""));
    viewport.setWalkFieldOfView(200);
    // 60 and the NaN leave no trace. 200 is limited to 120 first, and the callback receives the
    // limited value, not the one asked for.
    EXPECT_EQ(seen, std::vector<double>{120.0});
}

TEST_F(ConstructionTest, InstrumentationFollowsThePerformanceLogVariable)
{
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    // Earlier tests may have left the log on, and the check below would then fail for the wrong
    // reason.
    log.setEnabled(false);
    ruvo::Document document;
    // Set but empty: this counts as no report path and must not start the log.
    setenv("RUVO_PERF_LOG", "", 1);
    { ruvo::Viewport viewport(document); }
    EXPECT_FALSE(log.isEnabled());
    // The saved overlay setting alone is enough to switch the log on, even with the variable still
    // empty.
    QSettings().setValue("performance/overlay", true);
    {
        ruvo::Viewport viewport(document);
        EXPECT_TRUE(viewport.overlayState->performanceOverlay);
    }
    // The log stays on after the viewport is gone, so the test has to switch it off itself.
    EXPECT_TRUE(log.isEnabled());
    unsetenv("RUVO_PERF_LOG");
    log.setEnabled(false);
}

TEST_F(ConstructionTest, DestructionWritesThePerformanceReportWhenAsked)
{
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    QTemporaryDir dir;
    const QString path = dir.filePath("perf.json");
    ruvo::Document document;
    setenv("RUVO_PERF_LOG", path.toLocal8Bit().constData(), 1);
    {
        // The report is written by the destructor, so the viewport lives in a block of its own
        // that closes before the file is read.
        ruvo::Viewport viewport(document);
        EXPECT_TRUE(log.isEnabled());
        // No frame is rendered in this test, so a timing is recorded by hand.
        log.record("render_cpu", 4.0);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonDocument report = QJsonDocument::fromJson(file.readAll());
    EXPECT_TRUE(report.isObject());
    EXPECT_TRUE(report.object().contains("timings"));

    // A path that cannot be written (beneath a regular file) leaves nothing and does not throw.
    const QString blocked = dir.filePath("perf.json/inside.json");
    setenv("RUVO_PERF_LOG", blocked.toLocal8Bit().constData(), 1);
    EXPECT_NO_THROW({ ruvo::Viewport viewport(document); });
    EXPECT_FALSE(QFile::exists(blocked));
    unsetenv("RUVO_PERF_LOG");
    log.setEnabled(false);
}

TEST_F(ConstructionTest, DestroyedDuringAWalkStoresTheWalkFieldOfView)
{
    // Declared outside the block so that it outlives the viewport and can still be changed
    // afterwards.
    ruvo::Document document;
    {
        ruvo::Viewport viewport(document);
        viewport.walkState->walkCollision = false;
        viewport.setWalkMode(true);
        // Sets the field directly and not through setWalkFieldOfView(), so the stored 77 must come
        // from the destructor. Walk mode is left on for the same reason.
        viewport.walkState->walkFieldOfView = 77;
    }
    EXPECT_EQ(QSettings().value("camera/walkFieldOfView").toDouble(), 77.0);
    // The listener of a destroyed viewport stays inert.
    document.add(wt::box("late", 0, 0, 0));
    EXPECT_NE(document.find("late"), nullptr);
}

} // namespace
