// Automatic alignment from the top: box corners the cursor rested on become
// references whose world-axis lines later cursor positions line up with.
#include "tests/viewport/widget/widget_test_support.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include <QElapsedTimer>

#include <cmath>

using namespace ruvo;

namespace {

class AlignmentTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        if (HasFatalFailure())
            return;
        setObjects({wt::box("b", 0, 0, 0), wt::box("c", 300, 200, 0)});
        viewport->setStandardView(0);
        CameraPose pose = viewport->cameraPose();
        pose.target = {200, 100, 0};
        pose.distance = 800;
        viewport->setCameraPose(pose);
        viewport->snapState->snapSettings.restoreDefaults();
        viewport->setTool(1);
    }

    QPointF screen(const Vec3& p) { return viewport->projectToScreen(p); }

    std::optional<SnapResult> snapAt(const QPointF& at) { return viewport->snapPoint(at, std::nullopt, false); }

    // A reference at a point of "b" with the world axes through it.
    InferenceReference reference(const Vec3& p)
    {
        viewport->ensureDisplayScene();
        QByteArray key;
        for (const DisplayObject& o : viewport->groupEditRenderer.objects)
            if (o.id == "b")
                key = o.geometryKey;
        return {p, "b", key, {{p, {1, 0, 0}, 1}, {p, {0, 1, 0}, 2}, {p, {0, 0, 1}, 3}}};
    }

    // Makes `r` pending with a hover timer already past the acquisition time.
    void acquire(const InferenceReference& r, const QElapsedTimer& old)
    {
        viewport->snapState->pendingReference = r;
        viewport->snapState->referenceHoverTimer = old;
        viewport->autoAlign(QPointF(5, 5), std::nullopt, false, std::nullopt);
    }
};

} // namespace

TEST_F(AlignmentTest, ARestedOnCornerAlignsTheCursorAlongX)
{
    const Vec3 corner{100, 0, 100};
    auto snap = snapAt(screen(corner));
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->kind(), "Endpoint");
    ASSERT_TRUE(viewport->snapState->pendingReference);
    snapAt(screen(corner));
    EXPECT_TRUE(viewport->snapState->inferenceReferences.empty()); // not yet rested 250 ms

    QElapsedTimer rest;
    rest.start();
    while (rest.elapsed() < 260)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Away from every edge, 2 px off the X line through the corner.
    const QPointF along = screen({180, 0, 100}) + QPointF(0, 2);
    snap = snapAt(along);
    ASSERT_EQ(viewport->snapState->inferenceReferences.size(), 1u);
    EXPECT_FALSE(viewport->snapState->pendingReference);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->label, "自動對位 / From Point · X");
    EXPECT_NEAR(snap->point.y, 0.0, 1e-9);
    EXPECT_NEAR(snap->point.z, 100.0, 1e-9);
    EXPECT_NEAR(snap->point.x, 180.0, 2.0);
    ASSERT_EQ(snap->guides.size(), 1u);
    EXPECT_EQ(snap->guides[0].axis, 1);
    EXPECT_EQ(viewport->snapState->snapLabel, snap->label); // the current snap

    // Stepping through exact candidates with Tab turns alignment off.
    viewport->snapState->snapCandidateIndex = 1;
    EXPECT_FALSE(viewport->autoAlign(along, std::nullopt, false, std::nullopt));
    viewport->snapState->snapCandidateIndex = 0;

    // Switching snapping off forgets every reference.
    viewport->setSnappingEnabled(false);
    EXPECT_TRUE(viewport->snapState->inferenceReferences.empty());
    EXPECT_FALSE(viewport->snapState->snapped);
}

TEST_F(AlignmentTest, ReferenceListAndCrossings)
{
    QElapsedTimer old;
    old.start();
    while (old.elapsed() < 260)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    const std::vector<Vec3> points{{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}, {50, 50, 100}};
    for (const Vec3& p : points)
        acquire(reference(p), old);
    ASSERT_EQ(viewport->snapState->inferenceReferences.size(), 4u); // the fifth pushed out the oldest
    EXPECT_EQ(viewport->snapState->inferenceReferences.front().point, points[1]);
    acquire(reference(points[2]), old); // the same point again moves to the newest place
    ASSERT_EQ(viewport->snapState->inferenceReferences.size(), 4u);
    EXPECT_EQ(viewport->snapState->inferenceReferences.back().point, points[2]);
    EXPECT_EQ(viewport->snapState->inferenceReferences.front().point, points[1]);

    // The X line through (100, 0, 100) and the Y line through (300, 150, 100) cross at (300, 0, 100).
    viewport->clearInference();
    acquire(reference({100, 0, 100}), old);
    acquire(reference({300, 150, 100}), old);
    const auto snap = viewport->autoAlign(screen({300, 0, 100}) + QPointF(1, 1), std::nullopt, false, std::nullopt);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->label, "對位交點 / Alignment Intersection");
    EXPECT_NEAR(snap->point.x, 300.0, 1e-9);
    EXPECT_NEAR(snap->point.y, 0.0, 1e-9);
    EXPECT_NEAR(snap->point.z, 100.0, 1e-9);
    EXPECT_EQ(snap->guides.size(), 2u);

    // An edge snap within 3 px of the cursor wins; a farther one gives way unless ranked above alignment.
    const QPointF cursor = screen({300, 0, 100}) + QPointF(1, 1);
    const SnapResult nearEdge{{300, 0, 100}, "c", "On Edge", std::nullopt, {}};
    const SnapResult farEdge{{300, 20, 100}, "c", "On Edge", std::nullopt, {}};
    EXPECT_FALSE(viewport->autoAlign(cursor, std::nullopt, false, nearEdge));
    EXPECT_TRUE(viewport->autoAlign(cursor, std::nullopt, false, farEdge));
    viewport->snapState->snapSettings.priorities["On Edge"] = 5;
    EXPECT_FALSE(viewport->autoAlign(cursor, std::nullopt, false, farEdge));
}

TEST_F(AlignmentTest, ReferencesLapseWhenTheirObjectMovesOrChanges)
{
    const InferenceReference onBox = reference({100, 0, 100});
    EXPECT_TRUE(viewport->isReferenceValid(onBox));

    // While a move of the object runs, its references do not count; a copying move keeps them.
    viewport->selectObjects({"b"});
    viewport->setTool(9);
    viewport->takeSelectedObjects();
    ASSERT_TRUE(viewport->transaction.active);
    EXPECT_FALSE(viewport->isReferenceValid(onBox));
    viewport->transformState->copyMode = true;
    EXPECT_TRUE(viewport->isReferenceValid(onBox));
    viewport->transformState->copyMode = false;
    viewport->resetToolState();
    EXPECT_TRUE(viewport->isReferenceValid(onBox));

    // A changed shape or a vanished object makes it invalid for good.
    document->edit("b", [](Entity& e) { e.width = 150; }, "Properties");
    viewport->syncDocument();
    EXPECT_FALSE(viewport->isReferenceValid(onBox));
    EXPECT_FALSE(viewport->isReferenceValid(InferenceReference{{0, 0, 0}, "gone", {}, {}}));
}
