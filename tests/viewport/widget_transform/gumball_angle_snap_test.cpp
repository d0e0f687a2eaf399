// Shift held while a gumball ring is dragged, or while the Rotate tool follows
// the cursor, turns by whole multiples of 15°; a typed angle is taken as typed.
// The held key reaches the application's modifier state as a real key would.
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"
#include "viewport/widget/gizmo_hits.h"

#include <QGuiApplication>
#include <QTest>

#include <cmath>

namespace {

using ruvo::Vec3;

// Holds Shift as the window system reports it, and lets go however the test ends.
class HeldShift {
public:
    explicit HeldShift(QWidget* widget)
        : widget(widget)
    {
        QTest::keyPress(widget, Qt::Key_Shift, Qt::ShiftModifier);
    }
    ~HeldShift() { QTest::keyRelease(widget, Qt::Key_Shift, Qt::NoModifier); }
    HeldShift(const HeldShift&) = delete;
    HeldShift& operator=(const HeldShift&) = delete;

private:
    QWidget* widget;
};

class GumballAngleSnapTest : public wt::ViewportInput<> {
protected:
    void press(QPointF at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void drag(QPointF at) { mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF at) { mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    // A point on the ring about model axis Z where a press grabs it.
    std::optional<QPointF> ringPoint()
    {
        viewport->updateGizmo();
        for (const ruvo::GizmoHandle& handle : viewport->transformState->gizmo.handles) {
            if (handle.kind != ruvo::GizmoHandleKind::axisRing || handle.axis != 2)
                continue;
            for (const QPointF& p : handle.screenPoints) {
                const auto hit = ruvo::nearestGizmoHandle(viewport->transformState->gizmo, p);
                if (hit && hit->kind == ruvo::GizmoHandleKind::axisRing && hit->axis == 2)
                    return p;
            }
        }
        return std::nullopt;
    }
    ruvo::Bounds bounds()
    {
        return ruvo::shapeBounds(ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects(), objects().front())));
    }
};

TEST_F(GumballAngleSnapTest, ShiftHeldRingDragTurnsByMultiplesOf15Degrees)
{
    struct Case {
        bool shift;
        double screenTurn; // degrees the cursor turns about the pivot on screen
        double angle;      // |rotation| committed
    };
    const Case cases[] = {{true, 37.0, 30.0}, {true, 48.0, 45.0}, {true, 7.0, 0.0}, {false, 37.0, 37.0}};
    for (const Case& c : cases) {
        const std::string what = (c.shift ? "shift " : "free ") + std::to_string(c.screenTurn);
        setObjects({wt::box("b", 0, 0, 0, 200, 100, 50)});
        lookTop({100, 50, 0}, 2000);
        const std::vector<ruvo::Entity> before = objects();
        viewport->setTool(0);
        viewport->snapState->snapSettings.active = false; // the cursor alone decides the angle
        viewport->selectObjects({QStringLiteral("b")});
        const std::optional<QPointF> at = ringPoint();
        ASSERT_TRUE(at) << what;
        mouse(QEvent::MouseMove, *at, Qt::NoButton, Qt::NoButton);
        press(*at);
        ASSERT_TRUE(viewport->transformState->activeGizmoHandle) << what << ": " << lastMessage.toStdString();
        const QPointF pivot = screen(viewport->transformState->transformPivot);
        const QPointF arm = *at - pivot;
        const double t = c.screenTurn * M_PI / 180.0;
        const QPointF to = pivot + QPointF(arm.x() * std::cos(t) - arm.y() * std::sin(t),
                                           arm.x() * std::sin(t) + arm.y() * std::cos(t));
        {
            std::optional<HeldShift> shift;
            if (c.shift)
                shift.emplace(viewport.get());
            EXPECT_EQ(bool(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier), c.shift) << what;
            drag(to);
            const double shown = viewport->previewState->dragDistance;
            if (c.shift) {
                EXPECT_NEAR(std::remainder(shown, 15.0), 0.0, 1e-9) << what << ": " << shown;
                EXPECT_NEAR(std::abs(shown), c.angle, 1e-9) << what;
            } else {
                EXPECT_NEAR(std::abs(shown), c.angle, 0.5) << what; // the cursor lands on whole pixels
            }
            release(to);
        }
        EXPECT_FALSE(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
        if (c.angle == 0.0) {
            // A turn that rounds to nothing still commits, and leaves the box as it was.
            const ruvo::Bounds b = bounds();
            EXPECT_NEAR(b.max.x - b.min.x, 200.0, 1e-6) << what;
            continue;
        }
        ASSERT_EQ(document->undoIndex(), 1u) << what << ": " << lastMessage.toStdString();
        EXPECT_EQ(document->steps().back().label, QStringLiteral("Rotate"));
        // The box's footprint after the turn: 200 × 100 seen at that angle.
        const double r = (c.shift ? c.angle : std::abs(viewport->previewState->dragDistance)) * M_PI / 180.0;
        const ruvo::Bounds b = bounds();
        if (c.shift) {
            EXPECT_NEAR(b.max.x - b.min.x, 200.0 * std::cos(r) + 100.0 * std::sin(r), 1e-6) << what;
            EXPECT_NEAR(b.max.y - b.min.y, 200.0 * std::sin(r) + 100.0 * std::cos(r), 1e-6) << what;
        }
        EXPECT_NEAR(b.max.z - b.min.z, 50.0, 1e-6) << what;
        expectOneUndoStep(before, 0, what.c_str());
    }
}

TEST_F(GumballAngleSnapTest, ShiftHeldRotateToolSnapsTheDraggedAngleButNotATypedOne)
{
    struct Case {
        const char* typed; // empty: the third click ends the turn
        double angle;
    };
    for (const Case& c : {Case{"", 30.0}, Case{"37", 37.0}}) {
        setObjects({wt::box("b", 0, 0, 0, 200, 100, 50)});
        lookTop({100, 50, 0}, 2000);
        viewport->snapState->snapSettings.active = false;
        const std::vector<ruvo::Entity> before = objects();
        viewport->selectObjects({QStringLiteral("b")});
        viewport->setTool(int(ruvo::Tool::Rotate));
        const Vec3 centre{-700, -600, 0}; // clear of the gumball's handles
        click(screen(centre));
        click(screen(centre + Vec3{400, 0, 0}));
        ASSERT_TRUE(viewport->previewState->secondPoint) << c.typed << ": " << lastMessage.toStdString();
        const double t = 37.0 * M_PI / 180.0;
        const QPointF end = screen(centre + Vec3{400 * std::cos(t), 400 * std::sin(t), 0});
        {
            HeldShift shift(viewport.get());
            hover(end);
            EXPECT_NEAR(viewport->previewState->dragDistance, 30.0, 1e-9) << c.typed;
            if (*c.typed)
                type(QString::fromLatin1(c.typed));
            else
                click(end);
        }
        ASSERT_EQ(document->undoIndex(), 1u) << c.typed << ": " << lastMessage.toStdString();
        const double r = c.angle * M_PI / 180.0;
        const ruvo::Bounds b = bounds();
        EXPECT_NEAR(b.max.x - b.min.x, 200.0 * std::cos(r) + 100.0 * std::sin(r), 1e-6) << c.typed;
        EXPECT_NEAR(b.max.y - b.min.y, 200.0 * std::sin(r) + 100.0 * std::cos(r), 1e-6) << c.typed;
        expectOneUndoStep(before, 0, c.typed);
        viewport->setTool(0);
    }
}

} // namespace
