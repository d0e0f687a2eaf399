// Exact snapping in a shown viewport: a 100 mm box seen from the default
// corner view, every expected point a corner or edge of the box.
#include "tests/viewport/widget/viewport_input_support.h"
#include "tests/viewport/widget/widget_test_support.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_snap_state.h"

#include "model/records/performance_log.h"

#include <QPointF>

#include <cmath>
#include <functional>

using namespace ruvo;

namespace {

class ExactSnapTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        if (HasFatalFailure())
            return;
        setObjects({wt::box("b", 0, 0, 0)});
        viewport->setStandardView(5);
        CameraPose pose = viewport->cameraPose();
        pose.target = {50, 50, 50};
        pose.distance = 400;
        viewport->setCameraPose(pose);
        viewport->snapState->snapSettings.restoreDefaults();
    }

    QPointF screen(const Vec3& p) const { return viewport->projectToScreen(p); }

    std::optional<SnapResult> snapAt(const QPointF& at)
    {
        return viewport->exactSnap(at, std::nullopt, false);
    }

    // The box corner farthest from the eye along the view: hidden in shaded views.
    Vec3 hiddenCorner() const
    {
        const Vec3 eye = viewport->orbitEye();
        Vec3 best;
        double far = -1.0;
        for (const Vec3 c : {Vec3{0, 0, 0}, Vec3{100, 0, 0}, Vec3{0, 100, 0}, Vec3{100, 100, 0}})
            if (length(c - eye) > far) {
                far = length(c - eye);
                best = c;
            }
        return best;
    }
};

void expectPoint(const Vec3& actual, const Vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

} // namespace

TEST_F(ExactSnapTest, CornersMidpointsAndEdgesOfABox)
{
    struct Case {
        const char* name;
        Vec3 target;
        QPointF offset;
        const char* label;
        Vec3 expected;
    } cases[] = {
        {"top corner", {100, 100, 100}, {3, 2}, "Endpoint", {100, 100, 100}},
        {"other top corner", {0, 100, 100}, {-2, 1}, "Endpoint", {0, 100, 100}},
        {"top edge middle", {50, 100, 100}, {1, -1}, "Midpoint", {50, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewport->snapState->heldSnap.reset();
        const auto snap = snapAt(screen(c.target) + c.offset);
        ASSERT_TRUE(snap);
        EXPECT_EQ(snap->label.toStdString(), c.label);
        EXPECT_EQ(snap->objectId, QStringLiteral("b"));
        expectPoint(snap->point, c.expected);
    }
    // A quarter along the top front edge: on the edge, its y and z exact.
    viewport->snapState->heldSnap.reset();
    const auto onEdge = snapAt(screen({25, 100, 100}));
    ASSERT_TRUE(onEdge);
    EXPECT_EQ(onEdge->label, QStringLiteral("On Edge"));
    EXPECT_NEAR(onEdge->point.y, 100, 1e-9);
    EXPECT_NEAR(onEdge->point.z, 100, 1e-9);
    EXPECT_NEAR(onEdge->point.x, 25, 0.5);
    // The middle of the top face is only a face.
    viewport->snapState->heldSnap.reset();
    const auto face = snapAt(screen({50, 50, 100}));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->label, QStringLiteral("On Face"));
    EXPECT_NEAR(face->point.z, 100, 1e-6);
}

TEST_F(ExactSnapTest, HiddenCornerOnlyInXRay)
{
    const Vec3 corner = hiddenCorner();
    auto snapsCorner = [&] {
        viewport->snapState->heldSnap.reset();
        const auto snap = snapAt(screen(corner));
        return snap && snap->label == QStringLiteral("Endpoint") && length(snap->point - corner) < 1e-9;
    };
    EXPECT_FALSE(snapsCorner());
    viewport->setDisplayMode(3);
    EXPECT_TRUE(snapsCorner());
}

TEST_F(ExactSnapTest, HeldEndpointStaysUntilTheReleaseRadius)
{
    // A top corner on the outline, the one farthest on screen from the box centre.
    Vec3 corner;
    double far = -1.0;
    for (const Vec3 c : {Vec3{0, 0, 100}, Vec3{100, 0, 100}, Vec3{0, 100, 100}, Vec3{100, 100, 100}}) {
        const QPointF d = screen(c) - screen({50, 50, 50});
        if (std::hypot(d.x(), d.y()) > far) {
            far = std::hypot(d.x(), d.y());
            corner = c;
        }
    }
    const QPointF at = screen(corner);
    // A direction in which nothing else is offered 20 px and more from the corner.
    QPointF away;
    for (int k = 0; k < 16 && away.isNull(); ++k) {
        const QPointF d(std::cos(k * M_PI / 8), std::sin(k * M_PI / 8));
        viewport->snapState->heldSnap.reset();
        bool empty = true;
        for (const double r : {20.0, 21.5, 25.0})
            empty = empty && !snapAt(at + d * r);
        if (empty)
            away = d;
    }
    ASSERT_FALSE(away.isNull());
    viewport->snapState->heldSnap.reset();
    ASSERT_TRUE(snapAt(at));
    ASSERT_TRUE(viewport->snapState->heldSnap);
    const auto held = snapAt(at + away * 20.0);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->label, QStringLiteral("Endpoint"));
    expectPoint(held->point, corner);
    EXPECT_FALSE(snapAt(at + away * 21.5));
    EXPECT_FALSE(viewport->snapState->heldSnap);
}

TEST_F(ExactSnapTest, TabStepsThroughTheCandidatesAndWraps)
{
    const QPointF at = screen({100, 100, 100}) + QPointF(2, 2);
    viewport->snapState->snapCandidateIndex = 0;
    const auto first = snapAt(at);
    ASSERT_TRUE(first);
    viewport->snapState->heldSnap.reset();
    viewport->snapState->snapCandidateIndex = 1;
    const auto second = snapAt(at);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->label == first->label && length(second->point - first->point) < 1e-7);
    viewport->snapState->heldSnap.reset();
    viewport->snapState->snapCandidateIndex = 100;
    snapAt(at);
    const int count = static_cast<int>(viewport->snapState->snapCycle.size());
    ASSERT_GE(count, 2);
    viewport->snapState->heldSnap.reset();
    viewport->snapState->snapCandidateIndex = count;
    const auto wrapped = snapAt(at);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->label, first->label);
    expectPoint(wrapped->point, first->point);
}

TEST_F(ExactSnapTest, SnapSceneIsBuiltOncePerRevisionAndContext)
{
    snapAt(screen({100, 100, 100}));
    const std::int64_t revision = viewport->groupEditRevision;
    EXPECT_EQ(revision, static_cast<std::int64_t>(document->revision()));
    const DisplayObject* before = viewport->groupEditRenderer.objects.data();
    snapAt(screen({0, 100, 100}));
    EXPECT_EQ(viewport->groupEditRenderer.objects.data(), before);
    // A new edit context rebuilds and drops the held snap.
    ASSERT_TRUE(viewport->snapState->heldSnap);
    viewport->selection.editContext = QStringLiteral("elsewhere");
    viewport->ensureDisplayScene();
    EXPECT_FALSE(viewport->snapState->heldSnap);
    EXPECT_EQ(viewport->displayState->groupEditContext, QStringLiteral("elsewhere"));
}

TEST_F(ExactSnapTest, InferPointTakesTheSnapAndSetsTheCurrentSnap)
{
    const auto point = viewport->inferPoint(screen({100, 100, 100}) + QPointF(1, 1), true);
    ASSERT_TRUE(point);
    expectPoint(*point, {100, 100, 100});
    EXPECT_TRUE(viewport->snapState->snapped);
    EXPECT_EQ(viewport->snapState->snapLabel, QStringLiteral("Endpoint"));
    EXPECT_EQ(viewport->snapState->currentSnapObjectId, QStringLiteral("b"));
    viewport->setCurrentSnap(std::nullopt);
    EXPECT_FALSE(viewport->snapState->snapped);
    EXPECT_TRUE(viewport->snapState->snapLabel.isEmpty());
}

namespace {

// A view built on a store whose snapping radii were saved as text that is no number.
class UnreadableSnapRadiusTest : public wt::ViewportInput<ExactSnapTest> {
protected:
    void SetUp() override
    {
        wt::ViewportInput<ExactSnapTest>::SetUp();
        if (HasFatalFailure())
            return;
        QSettings().setValue(QStringLiteral("snapping/sensitivity"), QStringLiteral("abc"));
        viewport = std::make_unique<Viewport>(*document);
        wt::showAt640By480(*viewport);
        if (HasFatalFailure())
            return;
        viewport->setStandardView(5);
        CameraPose pose = viewport->cameraPose();
        pose.target = {50, 50, 50};
        pose.distance = 400;
        viewport->setCameraPose(pose);
    }
};

} // namespace

TEST_F(UnreadableSnapRadiusTest, TheRadiusFallsToItsLowerBound)
{
    // Read as 0 and clamped to 3 px: a corner 5 px away is out of reach, 2 px away in reach.
    viewport->setTool(1);
    const Vec3 corner{100, 100, 100};
    hover(screen(corner) + QPointF(4, 3));
    EXPECT_NE(viewport->snapState->snapLabel, QStringLiteral("Endpoint"));
    hover(screen(corner) + QPointF(2, 0));
    EXPECT_EQ(viewport->snapState->snapLabel, QStringLiteral("Endpoint"));
}

namespace {

class HeldSnapInputTest : public wt::ViewportInput<> {};

} // namespace

// The corner the cursor held is let go by a new camera or section cut: 18 px
// away a held corner is still found (16 px × 1.3), a fresh search no longer
// reaches it. Each change leaves the corner where it was on screen.
TEST_F(HeldSnapInputTest, ANewViewOrSectionCutLetsGoOfTheHeldCorner)
{
    setObjects({wt::box(QStringLiteral("b"), 0, 0, 0), wt::box(QStringLiteral("far"), 1000, 1000, 0)});
    lookTop({50, 50, 50}, 480);
    viewport->setTool(1);
    const Vec3 corner{0, 0, 100};
    // Out, away from the box and its edges.
    const QPointF away = QPointF(-18.0, 18.0) / std::sqrt(2.0);
    const struct {
        const char* change;
        std::function<void()> run;
        bool held;
    } cases[] = {
        {"none", [] {}, true},
        {"the same standard view", [&] { viewport->setStandardView(0); }, false},
        {"a pose with a wider lens",
         [&] {
             CameraPose pose = viewport->cameraPose();
             pose.fieldOfView += 10.0;
             viewport->setCameraPose(pose);
         },
         false},
        {"a cut through another object",
         [&] {
             SectionSettings cut;
             cut.enabled = true;
             cut.targetId = QStringLiteral("far");
             cut.offset = 50.0;
             viewport->setSection(cut);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        viewport->endSection();
        const QPointF at = screen(corner);
        hover(at);
        ASSERT_EQ(viewport->snapState->snapLabel, QStringLiteral("Endpoint"));
        c.run();
        viewport->grabFramebuffer();
        ASSERT_LT(std::hypot(screen(corner).x() - at.x(), screen(corner).y() - at.y()), 0.01);
        hover(at + away);
        EXPECT_EQ(viewport->snapState->snapped && viewport->snapState->snapLabel == QStringLiteral("Endpoint"), c.held)
            << viewport->snapState->snapLabel.toStdString();
    }
}
