// The auto-dimension dialog on its real widgets: the source chooser up the
// group chain, the kinds each view allows, the stored request in key order,
// and the include-3D switch as its own undo step.
#include "workspace_support.h"

#include "drawings/generation/source_signature.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsView>
#include <QScrollBar>
#include <QRegularExpression>

using namespace workspace_test;

namespace {

// Finds the check box whose object name is "autoDim_" plus the key, so "height" means
// autoDim_height. The check is an EXPECT because an ASSERT cannot be used in a function that
// returns a value. It does not stop the test, so callers that dereference the result rely on the
// box being there.
QCheckBox* kind(QWidget& dialog, const char* key)
{
    auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("autoDim_") + QString::fromLatin1(key));
    EXPECT_NE(box, nullptr) << key;
    return box;
}

} // namespace

// Each step handler is registered before the dialog is opened, because the call that opens it
// returns only after the handler has closed it. What the handler reads goes into locals captured
// by reference, so it can still be compared afterwards.
TEST_F(WorkspaceTest, TheDialogOffersTheGroupChainAndStoresTheCheckedKindsInKeyOrder)
{
    Kitchen kitchen;
    ruvo::DrawingWorkspace& tab = open(kitchen.objects());
    tab.createView(ruvo::DrawingTop, {});
    QStringList chain;
    QString chosen;
    QString summary;
    varno_test::ModalSteps steps;
    steps.then(QStringLiteral("autoDimensionDialog"), [&](QWidget& dialog) {
        auto* source = dialog.findChild<QComboBox*>(QStringLiteral("dimensionSource"));
        // Copies the entries in display order, so the later comparison also fixes the order: the
        // object the dialog was opened for comes first, then the group around it.
        for (int i = 0; i < source->count(); ++i)
            chain.append(source->itemText(i));
        // Read before anything is changed, so this is the default choice. The dialog is opened for
        // the carcass, yet the base cabinet is expected.
        chosen = source->currentText();
        // A plan has no heights; no edge was picked.
        EXPECT_FALSE(kind(dialog, "height")->isEnabled());
        EXPECT_TRUE(kind(dialog, "width")->isEnabled());
        EXPECT_TRUE(kind(dialog, "depth")->isEnabled());
        EXPECT_FALSE(kind(dialog, "selected")->isEnabled());
        EXPECT_TRUE(kind(dialog, "overall")->isChecked());
        // "overall" is already checked when "internal" is clicked. Storing in click order would
        // give overall, internal; the list expected below is internal, overall, so the order must
        // come from the keys.
        QTest::mouseClick(kind(dialog, "internal"), Qt::LeftButton);
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text().contains(QStringLiteral("dimensions · mm")))
                summary = label->text();
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        EXPECT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    tab.autoDimensionDialog(kitchen.carcass.id, {});
    ASSERT_TRUE(steps.done());
    EXPECT_EQ(chain, (QStringList{QStringLiteral("Carcass"), QStringLiteral("Base cabinet")}));
    EXPECT_EQ(chosen, QStringLiteral("Base cabinet"));
    // The anchor and the leading [1-9] make the count part of the check: "12 dimensions · mm"
    // matches, "0 dimensions · mm" does not.
    EXPECT_TRUE(summary.contains(QRegularExpression(QStringLiteral("^[1-9][0-9]* dimensions · mm")))) << summary.toStdString();
    EXPECT_EQ(lastUndoLabel(), QStringLiteral("Auto Dimension"));
    // The request is looked up under the base cabinet, the source chosen in the dialog, and not
    // under the carcass that was passed in.
    EXPECT_EQ(tab.currentView()->autoDimensions.value(kitchen.base.id),
              (QStringList{QStringLiteral("internal"), QStringLiteral("overall")}));
    EXPECT_FALSE(tab.currentView()->lastGeneratedRevision == 0);

    // A front view has no depths; with nothing checked OK is off, and Cancel stores nothing.
    tab.createView(ruvo::DrawingFront, {});
    // Taken after the second view is created, so that whatever createView adds to the undo history
    // is not mistaken for something the cancelled dialog stored.
    const std::size_t before = document.undoIndex();
    varno_test::ModalSteps front;
    front.then(QStringLiteral("autoDimensionDialog"), [&](QWidget& dialog) {
        EXPECT_FALSE(kind(dialog, "depth")->isEnabled());
        EXPECT_TRUE(kind(dialog, "height")->isEnabled());
        // "overall" starts out checked, so this click clears it and leaves no kind to generate.
        QTest::mouseClick(kind(dialog, "overall"), Qt::LeftButton);
        EXPECT_FALSE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
        static_cast<QDialog&>(dialog).reject();
    });
    tab.autoDimensionDialog(kitchen.tall.id, {});
    ASSERT_TRUE(front.done());
    EXPECT_EQ(document.undoIndex(), before);
}

// Flipping the switch changes the view but must not make its drawing count as outdated, so the
// stamp is compared as well as the undo steps.
TEST_F(WorkspaceTest, TheInclude3DSwitchIsOneStepEachWayAndKeepsTheRevisionStamp)
{
    ruvo::DrawingWorkspace& tab = open();
    tab.createView(ruvo::DrawingFront, {});
    const qint64 stamp = tab.currentView()->lastGeneratedRevision;
    auto* include = child<QCheckBox>("include3DDimensions");
    const std::size_t before = document.undoIndex();
    QTest::mouseClick(include, Qt::LeftButton);
    EXPECT_TRUE(tab.currentView()->include3DDimensions);
    QTest::mouseClick(include, Qt::LeftButton);
    EXPECT_FALSE(tab.currentView()->include3DDimensions);
    // Must hold before steps() is indexed. If before is 1, the first click is steps()[1], the
    // second is steps()[2], and the index ends at 3.
    ASSERT_EQ(document.undoIndex(), before + 2);
    EXPECT_EQ(document.steps()[before].label, QStringLiteral("Include 3D Dimensions"));
    EXPECT_EQ(lastUndoLabel(), QStringLiteral("Include 3D Dimensions"));
    EXPECT_EQ(tab.currentView()->lastGeneratedRevision, stamp);
    EXPECT_FALSE(ruvo::drawingIsOutdated(document.data(), *tab.currentView()));
    document.undo();
    // One undo takes back only the second click, which had switched the option off, so it is on
    // again. Had both clicks been merged into one step, it would be off here.
    EXPECT_TRUE(tab.currentView()->include3DDimensions);
}

// The pick on the canvas: near an edge it takes the edge, further in the
// object under the point, on empty paper nothing; each hit opens the dialog.
TEST_F(WorkspaceTest, APickTakesTheEdgeNearbyElseTheObjectUnderThePoint)
{
    const ruvo::Entity table = box("Table", 1000, 500, 700);
    ruvo::DrawingWorkspace& tab = open({table});
    tab.createView(ruvo::DrawingTop, {});
    // Scene y is the negated model y, so (0, -250) is the middle of the left edge of a table 500
    // deep. The cases add their distances after mapping to pixels, which keeps them the same at
    // any zoom.
    const QPoint left = tab.canvas->mapFromScene(QPointF(0, -250));
    struct Case {
        QPoint at;
        bool opens;
        bool edge;
        const char* what;
    };
    // The first two cases lie on either side of the edge tolerance: 6 px still takes the edge, 8
    // px no longer does. Widening or narrowing the tolerance past these values breaks one of them.
    const Case cases[] = {{left + QPoint(6, 0), true, true, "6 px from the left edge"},
                          {left + QPoint(8, 0), true, false, "8 px in: the table under the point"},
                          {left + QPoint(-40, 0), false, false, "paper beside the table"}};
    for (const Case& c : cases) {
        QTest::mouseClick(child<QPushButton>("autoDimension"), Qt::LeftButton);
        ASSERT_TRUE(tab.pickingDimensionSource);
        QString source;
        bool edges = false;
        varno_test::ModalSteps steps;
        steps.then(QStringLiteral("autoDimensionDialog"), [&](QWidget& dialog) {
            source = dialog.findChild<QComboBox*>(QStringLiteral("dimensionSource"))->currentText();
            // The "selected" kind is enabled only when an edge came with the pick, which makes it
            // the visible sign of an edge hit as opposed to an object hit.
            edges = kind(dialog, "selected")->isEnabled();
            static_cast<QDialog&>(dialog).reject();
        });
        QTest::mouseClick(tab.canvas->viewport(), Qt::LeftButton, {}, c.at);
        if (c.opens) {
            // Waits instead of checking at once, since the dialog need not open within the click
            // itself.
            EXPECT_TRUE(varno_test::waitUntil([&] { return steps.done(); })) << c.what;
            EXPECT_EQ(source, QStringLiteral("Table")) << c.what;
            EXPECT_EQ(edges, c.edge) << c.what;
            EXPECT_FALSE(tab.pickingDimensionSource) << c.what;
        } else {
            EXPECT_EQ(status(), QStringLiteral("此處沒有可標註物件，請點選圖中的幾何；Esc 取消。")) << c.what;
            // A miss leaves the pick running so the user can try again. Escape then has to end it
            // here, or the next case would begin with a pick already active.
            EXPECT_TRUE(tab.pickingDimensionSource) << c.what;
            QTest::keyClick(tab.canvas, Qt::Key_Escape);
            EXPECT_EQ(status(), QStringLiteral("已取消自動標註。"));
        }
    }
}

// The pick takes the keyboard from the button, so Escape cancels it at once;
// the dialog then opens with the whole sheet in view, margin included.
TEST_F(WorkspaceTest, ThePickTakesTheKeyboardAndTheDialogOpensOnTheWholeSheet)
{
    ruvo::DrawingWorkspace& tab = open({box("Table", 1000, 500, 700)});
    tab.createView(ruvo::DrawingTop, {});
    workspace->activateWindow();
    // Without an active window QApplication::focusWidget() is null, and the key press below would
    // have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(workspace.get()));
    auto* start = child<QPushButton>("autoDimension");
    start->setFocus();
    // Space presses the button through the keyboard, so the button holds the focus at the moment
    // the pick starts.
    QTest::keyClick(start, Qt::Key_Space);
    ASSERT_TRUE(tab.pickingDimensionSource);
    // Sent to whichever widget has the focus, not to the canvas by name, so the result depends on
    // where the pick left the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(tab.pickingDimensionSource);
    EXPECT_EQ(status(), QStringLiteral("已取消自動標註。"));

    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(tab.pickingDimensionSource);
    bool whole = false;
    QString seen;
    varno_test::ModalSteps steps;
    steps.then(QStringLiteral("autoDimensionDialog"), [&](QWidget& dialog) {
        auto* preview = dialog.findChild<QGraphicsView*>();
        ASSERT_TRUE(preview);
        // Every corner of the sheet on screen, and nothing to scroll to.
        whole = varno_test::waitUntil(
            [&] {
                const QRect sheet = preview->mapFromScene(preview->sceneRect()).boundingRect();
                // Rewritten on each poll, so a failure message shows the last geometry measured.
                seen = QStringLiteral("sheet %1,%2 %3x%4 in %5x%6")
                           .arg(sheet.x())
                           .arg(sheet.y())
                           .arg(sheet.width())
                           .arg(sheet.height())
                           .arg(preview->viewport()->width())
                           .arg(preview->viewport()->height());
                // The viewport is grown by one pixel on each side to absorb rounding in the
                // mapping: in a viewport 800 wide, a sheet covering pixels -1 to 800 still passes.
                return !preview->horizontalScrollBar()->isVisible() && !preview->verticalScrollBar()->isVisible()
                    && preview->viewport()->rect().adjusted(-1, -1, 1, 1).contains(sheet);
            },
            2000);
        static_cast<QDialog&>(dialog).reject();
    });
    // The centre of the 1000 by 500 table, far from its edges, so the dialog opens for the object.
    QTest::mouseClick(tab.canvas->viewport(), Qt::LeftButton, {}, tab.canvas->mapFromScene(QPointF(500, -250)));
    ASSERT_TRUE(varno_test::waitUntil([&] { return steps.done(); }));
    EXPECT_TRUE(whole) << seen.toStdString();
}
