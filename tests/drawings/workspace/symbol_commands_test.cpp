// Electrical symbols placed on drawings with the mouse: which plan takes which
// kind, moving several at once, restyling, deleting and the plan's symbol
// scale, each one undo step that keeps the drawing current without projecting.
#include "workspace_support.h"

#include "drawings/generation/source_signature.h"

#include <QComboBox>
#include <QDoubleSpinBox>

using namespace workspace_test;

namespace {

// Adds what the symbol tests share: clicks given in drawing coordinates, the current view's
// symbols, and one check that a command left the drawing current without a CAD job.
class SymbolTest : public WorkspaceTest {
protected:
    QPoint pixelOf(QPointF drawingPoint) const
    {
        // Drawing y grows upwards and scene y downwards, so y changes sign: drawing point (300,
        // 200) is looked up at scene point (300, -200). The result is a whole pixel, so a click
        // can land slightly off the point asked for.
        return workspace->canvas->mapFromScene(QPointF(drawingPoint.x(), -drawingPoint.y()));
    }

    // A click while placing, with the kind chosen from the list first.
    QString placeWithClick(int kind, QPointF at)
    {
        child<QComboBox>("electricalKind")->setCurrentIndex(kind);
        const QPoint p = pixelOf(at);
        QTest::mouseMove(workspace->canvas->viewport(), p);
        // Hands back the text of the message box the click raised, or an empty string when the
        // symbol was taken without one.
        return boxFrom([&] { QTest::mouseClick(workspace->canvas->viewport(), Qt::LeftButton, {}, p); });
    }

    // This refers to the view's live list. A comparison across an edit needs a copy taken
    // beforehand, as the move test does.
    const std::vector<ruvo::DrawingSymbol>& symbols() const { return workspace->currentView()->symbols; }

    // The caller reads `jobs` before its commands, so an equal counter means that none of them
    // since then ran a CAD job.
    void expectCurrentWithoutProjecting(double jobs)
    {
        EXPECT_FALSE(ruvo::drawingIsOutdated(document.data(), *workspace->currentView()));
        EXPECT_TRUE(workspace->viewCombo->currentText().endsWith(QStringLiteral(" · ✓")));
        EXPECT_EQ(counter("cad_worker_jobs"), jobs);
    }
};

} // namespace

TEST_F(SymbolTest, EachPlanTakesItsOwnKinds)
{
    ruvo::DrawingWorkspace& tab = open();
    tab.createServicesPlans();
    struct Case {
        // Serves twice: as the view's electricalPlan value and, less one, as its place in the
        // project's drawings.
        int plan;
        int kind;
        bool placed;
    };
    // 0 single socket, 21 ceiling light, 2 one-gang switch.
    const Case cases[] = {{1, 0, true}, {1, 21, false}, {1, 2, false}, {2, 0, false}, {2, 21, true}, {2, 2, true}};
    for (const Case& c : cases) {
        // Plan 2 is drawings[1]. Its id is looked up in the box, so the test does not depend on
        // the order of the entries there.
        const int index = tab.viewCombo->findData(document.data().drawings[std::size_t(c.plan - 1)].id);
        tab.viewCombo->setCurrentIndex(index);
        ASSERT_EQ(tab.currentView()->electricalPlan, c.plan);
        // Placing may still be on from the case before, so the button is clicked only when it is
        // off.
        if (!tab.placingSymbol)
            QTest::mouseClick(child<QPushButton>("placeElectrical"), Qt::LeftButton);
        ASSERT_TRUE(tab.placingSymbol);
        const std::size_t before = symbols().size();
        const QString box = placeWithClick(c.kind, {300, 200});
        EXPECT_EQ(symbols().size(), before + (c.placed ? 1 : 0)) << c.plan << " " << c.kind;
        // A refused kind must explain itself as well as add nothing, and an accepted one must
        // raise no box.
        EXPECT_EQ(box, c.placed ? QString()
                                : QStringLiteral("Drawing: 此符號屬於另一張圖：蘇位請放電圖，燈掣／燈位請放燈圖，或使用一般平面圖。"))
            << c.plan << " " << c.kind;
    }
}

TEST_F(SymbolTest, SymbolsAreMovedRestyledScaledAndDeletedWithTheDrawingKeptCurrent)
{
    ruvo::DrawingWorkspace& tab = open();
    tab.createView(ruvo::DrawingTop, {});
    QTest::mouseClick(child<QPushButton>("placeElectrical"), Qt::LeftButton);
    // Read after the view was created, so that its own projection is not counted against the
    // symbol commands.
    const double jobs = counter("cad_worker_jobs");
    const QPointF spots[] = {{150, 150}, {450, 150}, {900, 300}};
    for (const QPointF at : spots)
        ASSERT_EQ(placeWithClick(0, at), QString());
    ASSERT_EQ(symbols().size(), 3u);
    EXPECT_EQ(lastUndoLabel(), QStringLiteral("Place electrical symbol"));
    expectCurrentWithoutProjecting(jobs);
    // Placing has to end first, or the clicks below would add symbols instead of selecting them.
    QTest::keyClick(tab.canvas, Qt::Key_Escape);
    ASSERT_FALSE(tab.placingSymbol);

    // Ctrl-clicks select all three; dragging one moves them all in one step.
    for (const ruvo::DrawingSymbol& s : symbols())
        QTest::mouseClick(tab.canvas->viewport(), Qt::LeftButton, Qt::ControlModifier, pixelOf({s.x, s.y}));
    ASSERT_EQ(tab.scene->selectedItems().size(), 3);
    // A copy, since the drag changes the list it is compared with.
    const std::vector<ruvo::DrawingSymbol> placed = symbols();
    const std::size_t before = document.undoIndex();
    const QPoint from = pixelOf({placed[1].x, placed[1].y});
    const QPoint to = from + QPoint(40, 0);
    QTest::mousePress(tab.canvas->viewport(), Qt::LeftButton, {}, from);
    // Four moves of 10 pixels end at 40, the point where the button is released, so the drag
    // passes through points on the way instead of jumping.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(tab.canvas->viewport(), from + QPoint(10 * step, 0));
    QTest::mouseRelease(tab.canvas->viewport(), Qt::LeftButton, {}, to);
    // The step may be committed only after the release has returned, so the test waits for it.
    ASSERT_TRUE(varno_test::waitUntil([&] { return document.undoIndex() == before + 1; }));
    EXPECT_EQ(lastUndoLabel(), QStringLiteral("Move electrical symbols"));
    // How far 40 pixels reach in the drawing depends on the zoom, so the first symbol's shift
    // becomes the measure for the others. The drag was level, so y must stay.
    const double moved = symbols()[0].x - placed[0].x;
    EXPECT_GT(moved, 0.0);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(symbols()[i].x - placed[i].x, moved, 1e-6) << i;
        EXPECT_NEAR(symbols()[i].y, placed[i].y, 1e-6) << i;
    }
    expectCurrentWithoutProjecting(jobs);

    // Restyle the first alone: kind, phase, size and angle from the controls.
    tab.scene->clearSelection();
    // The position is read again because the drag has moved the symbol.
    QTest::mouseClick(tab.canvas->viewport(), Qt::LeftButton, {}, pixelOf({symbols()[0].x, symbols()[0].y}));
    child<QComboBox>("electricalKind")->setCurrentIndex(21);
    child<QComboBox>("electricalPhase")->setCurrentIndex(1);
    child<QDoubleSpinBox>("electricalSize")->setValue(120);
    // The far end of a full turn is stored as typed: -360 is not folded to 0.
    child<QDoubleSpinBox>("electricalAngle")->setValue(-360);
    QTest::mouseClick(child<QPushButton>("applyElectricalStyle"), Qt::LeftButton);
    EXPECT_EQ(lastUndoLabel(), QStringLiteral("Edit electrical symbols"));
    EXPECT_EQ(symbols()[0].kind, 21);
    EXPECT_TRUE(symbols()[0].existing);
    EXPECT_EQ(symbols()[0].size, 120.0);
    EXPECT_EQ(symbols()[0].rotation, -360.0);
    // The second symbol was deselected before the restyle, so it keeps the kind it was placed
    // with.
    EXPECT_EQ(symbols()[1].kind, 0);

    // The plan's scale: unchanged is no step, 150 % is one.
    auto* scale = child<QDoubleSpinBox>("planElectricalScale");
    const std::size_t steps = document.undoIndex();
    QTest::mouseClick(child<QPushButton>("applyPlanElectricalScale"), Qt::LeftButton);
    EXPECT_EQ(document.undoIndex(), steps);
    scale->setValue(150);
    QTest::mouseClick(child<QPushButton>("applyPlanElectricalScale"), Qt::LeftButton);
    EXPECT_EQ(lastUndoLabel(), QStringLiteral("Resize plan electrical symbols"));
    // The box holds a percentage and the view a factor, so 150 becomes 1.5.
    EXPECT_EQ(tab.currentView()->electricalSymbolScale, 1.5);
    expectCurrentWithoutProjecting(jobs);

    // Delete removes only the selected symbol; restyling nothing says what it needs.
    tab.scene->clearSelection();
    QTest::mouseClick(tab.canvas->viewport(), Qt::LeftButton, {}, pixelOf({symbols()[2].x, symbols()[2].y}));
    // The id is copied before the deletion, because index 2 no longer exists afterwards.
    const QString third = symbols()[2].id;
    QTest::keyClick(tab.canvas, Qt::Key_Delete);
    EXPECT_EQ(lastUndoLabel(), QStringLiteral("Delete electrical symbols"));
    ASSERT_EQ(symbols().size(), 2u);
    EXPECT_NE(symbols()[1].id, third);
    tab.scene->clearSelection();
    EXPECT_EQ(boxFrom([&] { QTest::mouseClick(child<QPushButton>("applyElectricalStyle"), Qt::LeftButton); }),
              QStringLiteral("Drawing: 請先點選圖中的電掣／插座符號，再套用種類、原有／新造、大小及角度。"));
    expectCurrentWithoutProjecting(jobs);
}
