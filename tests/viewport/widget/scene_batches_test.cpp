// The batched modelling frame against the same frame drawn object by object,
// right after each kind of change a batch could miss.
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_input_state.h"

#include "model/document/components.h"
#include "model/records/groups.h"
#include "model/records/performance_log.h"

#include <functional>

using namespace ruvo;

namespace {

double counter(const char* name)
{
    // A counter that was not touched since the last clear() reads as zero, so a test can expect
    // exactly 0.0.
    return PerformanceLog::instance().countersSnapshot().value(QString::fromLatin1(name), 0.0);
}

// Counts the pixels that are not exactly equal, alpha included. There is no tolerance, so 0 means
// the same picture.
int differingPixels(const QImage& a, const QImage& b)
{
    // Images of different size count as wholly different, which also keeps the loop below from
    // reading past the smaller one.
    if (a.size() != b.size())
        return a.width() * a.height();
    // Both images get four bytes per pixel, so that a pixel can be compared as one quint32.
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    int count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const quint32*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const quint32*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            count += p[col] != q[col];
    }
    return count;
}

// Holds a scene with the kinds of objects a batch has to keep apart or together, and compares its
// batched frame with the unbatched one.
class SceneBatchesTest : public wt::ViewportInput<wt::CountedViewportTest> {
protected:
    // A floor of boxes in three colours, one group of two, two instances of a
    // component and a box on its own layer.
    void SetUp() override
    {
        wt::ViewportInput<wt::CountedViewportTest>::SetUp();
        viewport->setTool(0);
        ProjectData project;
        const QColor colours[3] = {QColor(200, 60, 40), QColor(60, 160, 90), QColor(70, 90, 200)};
        // Six columns and four rows at a pitch of 160, with sides of 100, so gaps of 60 remain.
        // Box b8 is in column 2 and row 1: x is 320 - 480 = -160, y is 160 - 320 = -160, its
        // height is 60 and its colour is the third.
        for (int i = 0; i < 24; ++i)
            project.objects.push_back(wt::box(QStringLiteral("b%1").arg(i), (i % 6) * 160.0 - 480.0,
                                              (i / 6) * 160.0 - 320.0, 0.0, 100.0, 100.0, 60.0 + 10.0 * (i % 4),
                                              colours[i % 3]));
        project.objects.push_back(wt::box("g1", -480, 340, 0, 100, 100, 120));
        project.objects.push_back(wt::box("g2", -320, 340, 0, 100, 100, 120));
        groupEntities(project.objects, {"g1", "g2"}, QString());
        project.objects.push_back(wt::box("c", 0, 340, 0, 100, 100, 90, QColor(150, 150, 40)));
        const QString first = groupEntities(project.objects, {"c"}, QString());
        makeComponent(project, first);
        // Only the copied group is moved, and its member goes with it, so the two instances stand
        // 200 apart.
        const QList<QString> copies = duplicateEntities(project.objects, {first});
        for (Entity& e : project.objects)
            if (e.id == copies.front())
                e.position.x += 200.0;
        project.objects.push_back(wt::box("onLayer", 400, 340, 0, 100, 100, 150, QColor(90, 40, 120)));
        project.objects.back().layer = QStringLiteral("L2");
        project.visibility.layers.insert(QStringLiteral("L2"), true);
        document->reset(project);
        viewport->syncDocument();
        look(5, {0, 0, 60}, 1900);
    }

    // The frame right after a change, drawn through the batches, then again
    // object by object; both must be the same bytes.
    void expectSameAsUnbatched(const char* what)
    {
        // Emptied first, so the draw calls counted below belong to this one frame.
        PerformanceLog::instance().clear();
        const QImage batched = frame();
        // Without batch draw calls both frames would be drawn the same way and their equality
        // would say nothing.
        EXPECT_GT(counter("batch_draw_calls"), 0.0) << what;
        viewport->glState->sceneBatches.enabled = false;
        const QImage reference = frame();
        // Switched on again so that the next change meets batches that are already filled, which
        // is where a stale one would show.
        viewport->glState->sceneBatches.enabled = true;
        EXPECT_EQ(differingPixels(batched, reference), 0) << what;
        shown = reference;
    }

    // Gives the first child in list order, or an empty id when the parent has none.
    QString memberOf(const QString& parent)
    {
        for (const Entity& e : document->data().objects)
            if (e.parentId == parent)
                return e.id;
        return {};
    }

    QImage shown;
};

struct Change {
    const char* name;
    std::function<void()> apply;
};

TEST_F(SceneBatchesTest, EachChangeShowsTheSameFrameAsDrawingObjectByObject)
{
    expectSameAsUnbatched("first frame");
    // Only builds the edit; nothing moves until apply() runs. The id and the distance are captured
    // by value because the closure outlives this call.
    const auto move = [this](const QString& id, double z) {
        return [this, id, z] { document->edit(id, [z](Entity& e) { e.position.z += z; }, QStringLiteral("Move")); };
    };
    // The rows build on each other and must keep their order. Undo and redo act on the resize of
    // b8, the shown layer needs the hidden one before it, and the last row leaves the group that
    // the row before it opened.
    const std::vector<Change> changes{
        {"an edit", move("b7", 80.0)},
        {"a resize", [this] {
             document->edit("b8", [](Entity& e) { e.height = 260.0; }, QStringLiteral("Resize"));
         }},
        {"undo", [this] { document->undo(); }},
        {"redo", [this] { document->redo(); }},
        {"a group edit", move("g2", 120.0)},
        {"a component edit", [this] {
             // Box c sits inside one of the two component instances, so its parent is the instance
             // whose member gets edited.
             const QString instance = document->find("c")->parentId;
             const QString member = memberOf(instance);
             document->edit(member, [](Entity& e) { e.height = 220.0; }, QStringLiteral("Resize"));
         }},
        {"a hidden layer", [this] {
             document->commit(QStringLiteral("Layer"), [](ProjectData& p) {
                 p.visibility.layers[QStringLiteral("L2")] = false;
             });
         }},
        {"a shown layer", [this] {
             document->commit(QStringLiteral("Layer"), [](ProjectData& p) {
                 p.visibility.layers[QStringLiteral("L2")] = true;
             });
         }},
        {"a material change", [this] {
             document->edit("b4", [](Entity& e) { e.color = QColor(240, 230, 20); }, QStringLiteral("Paint"));
         }},
        {"an erase", [this] {
             document->transact(QStringLiteral("Erase"),
                                  [](std::vector<Entity>& objects) { eraseEntities(objects, {"b0"}); });
         }},
        {"a selection", [this] { viewport->selectObject("b9"); }},
        {"a group selection", [this] { viewport->selectObject(document->find("g1")->parentId); }},
        {"a cleared selection", [this] { viewport->selectObjects({}); }},
        {"a hover", [this] { viewport->inputState->hoverPick = {"b14", 1, 1, {}, 10}; }},
        {"a face hover in the open group", [this] {
             // The group is opened first, because members offer their own faces only inside an
             // open group.
             viewport->enterGroup(document->find("g1")->parentId);
             viewport->inputState->hoverPick = {"g2", 1, 1, {}, 10};
         }},
        {"the hover gone", [this] {
             viewport->inputState->hoverPick = {};
             viewport->exitGroup();
         }},
    };
    for (const Change& change : changes) {
        // Kept here because expectSameAsUnbatched() replaces shown with the new frame.
        const QImage before = shown;
        change.apply();
        // Brings document edits into the viewport before the frame is drawn; for selections and
        // hovers there is nothing new in the document.
        viewport->syncDocument();
        expectSameAsUnbatched(change.name);
        // A change that cannot be seen would pass the comparison even if the batches had missed
        // it.
        EXPECT_NE(differingPixels(before, shown), 0) << change.name << " changed nothing on screen";
    }
}

// A highlight is drawn over the batches: selecting and hovering upload nothing.
TEST_F(SceneBatchesTest, SelectionAndHoverLeaveTheBatchesAlone)
{
    // The first frame fills the batches, so their uploads are over before the counters are
    // cleared.
    frame();
    PerformanceLog::instance().clear();
    viewport->selectObject("b3");
    frame();
    viewport->inputState->hoverPick = {"b0", 1, 1, {}, 10};
    frame();
    EXPECT_EQ(counter("gpu_batch_uploads"), 0.0);
    // The highlights do send vertices of their own: the faces and lines of b3 and b0, once each,
    // although b3 stays selected over two frames.
    EXPECT_EQ(counter("model_gpu_upload_bytes"),
              [&] {
                  double bytes = 0.0;
                  for (const DisplayObject& o : viewport->sceneRenderer.objects)
                      if (o.id == "b3" || o.id == viewport->inputState->hoverPick.id)
                          bytes += static_cast<double>((o.mesh.vertices.size() + o.mesh.lineVertices.size())
                                                       * sizeof(MeshVertex));
                  return bytes;
              }());
}

// An edit goes up as its own vertices only, into the batch that holds it.
TEST_F(SceneBatchesTest, AnEditUploadsOnlyTheEditedObject)
{
    frame();
    // The first edit after the open may bring the hierarchy into the scene's
    // own order, which rebuilds the batches of the moved objects.
    document->edit("b6", [](Entity& e) { e.position.x += 30.0; }, QStringLiteral("Move"));
    viewport->syncDocument();
    // Drawn so that the rebuild after the first edit is done before the batches are counted and
    // the counters cleared.
    frame();
    const std::size_t batches = viewport->glState->sceneBatches.batches.size();
    PerformanceLog::instance().clear();
    document->edit("b5", [](Entity& e) { e.position.x += 30.0; }, QStringLiteral("Move"));
    viewport->syncDocument();
    frame();
    // Looked up after the last frame, since the pointer refers into the scene's own list and must
    // show the mesh as it is after the edit.
    const DisplayObject* edited = nullptr;
    for (const DisplayObject& o : viewport->sceneRenderer.objects)
        if (o.id == "b5")
            edited = &o;
    ASSERT_NE(edited, nullptr);
    // Exactly the face and line vertices of b5. If its whole batch went up again, the count would
    // also hold the vertices of its neighbours.
    EXPECT_EQ(counter("model_gpu_upload_bytes"),
              static_cast<double>((edited->mesh.vertices.size() + edited->mesh.lineVertices.size()) * sizeof(MeshVertex)));
    // The same number of batches as before shows that the edit was not given an extra one.
    EXPECT_EQ(viewport->glState->sceneBatches.batches.size(), batches);
    const SceneBatchMember* member = batchedFaces(viewport->glState->sceneBatches, "b5");
    ASSERT_NE(member, nullptr);
    // Equal serials show that the batch holds the mesh from this edit and not the earlier one.
    EXPECT_EQ(member->meshSerial, edited->meshSerial);
}

} // namespace
