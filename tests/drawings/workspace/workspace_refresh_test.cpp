// The tab's view list, its refresh and the refresh deferred while it is hidden.
#include "workspace_support.h"

#include "drawings/generation/source_signature.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QTabWidget>

using namespace workspace_test;

TEST_F(WorkspaceTest, AProjectWithoutDrawingsShowsTheWayToMakeOne)
{
    // open() loads the default kitchen, so the project holds five objects and no view. The empty
    // list and scene therefore come from the missing drawings and not from an empty model.
    ruvo::DrawingWorkspace& tab = open();
    EXPECT_EQ(tab.viewCombo->count(), 0);
    EXPECT_FALSE(child<QDoubleSpinBox>("planElectricalScale")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("applyPlanElectricalScale")->isEnabled());
    EXPECT_EQ(child<QDoubleSpinBox>("planElectricalScale")->value(), 100.0);
    EXPECT_TRUE(tab.scene->items().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("繪圖選單 → 由模型建立平面／正面／右側圖。  Drawings menu → Create a projection from the model."));

    // Commands that need a view say so in the tab's box.
    for (const char* name : {"autoDimension", "addDrawingNote", "exportDxf", "updateDrawing"})
        EXPECT_EQ(boxFrom([&] { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }),
                  QStringLiteral("Drawing: Create a drawing first"))
            << name;

    // Row 1 keeps the main commands; the editing ones moved to row 2.
    const QWidget* row1 = child<QWidget>("exportCad");
    const QWidget* row2 = child<QWidget>("addDrawingNote");
    // Rows are told apart by y alone, so the layout must have run by now. open() sees to that by
    // showing the window and waiting until it is exposed.
    EXPECT_EQ(row1->y(), child<QWidget>("drawingViews")->y());
    EXPECT_GT(row2->y(), row1->y());
}

TEST_F(WorkspaceTest, ARefreshWithNothingChangedCostsNothing)
{
    ruvo::DrawingWorkspace& tab = open();
    tab.createView(ruvo::DrawingTop, {});
    // Both baselines are taken after createView(), so whatever creating the view records stays out
    // of the comparison.
    const std::uint64_t refreshes = timings("drawing_workspace_refresh");
    const double jobs = counter("cad_worker_jobs");
    tab.refresh();
    tab.refresh();
    // A refresh that does its work adds a timing sample. An equal count shows that both calls
    // stopped before that point, and the job counter shows that nothing was projected either.
    EXPECT_EQ(timings("drawing_workspace_refresh"), refreshes);
    EXPECT_EQ(counter("cad_worker_jobs"), jobs);
}

TEST_F(WorkspaceTest, AnUpdatedViewIsCurrentAndAChangedModelMakesItOutdatedWithoutProjecting)
{
    // The edit further down finds the tall cabinet by its id, so the test keeps the same Kitchen
    // it passes to open(). The default argument's kitchen would be out of reach.
    Kitchen kitchen;
    ruvo::DrawingWorkspace& tab = open(kitchen.objects());
    const QString id = tab.createView(ruvo::DrawingFront, {});
    EXPECT_TRUE(tab.viewCombo->currentText().endsWith(QStringLiteral(" · ✓")));
    // Asserted rather than expected, since the next line reads through currentDocument.
    ASSERT_TRUE(tab.currentDocument);
    EXPECT_EQ(tab.currentDocument->view.id, id);
    EXPECT_FALSE(tab.scene->items().isEmpty());
    EXPECT_TRUE(status().startsWith(QStringLiteral("精確正交投影 / Exact orthographic projection · Model Space 1:1 mm · "
                                                   "註字比例 / annotation scale 1:20")));
    // One step to store the view, one to mark it generated.
    ASSERT_EQ(document.undoIndex(), 2u);
    EXPECT_EQ(document.steps()[0].label, QStringLiteral("Create drawing"));
    EXPECT_EQ(document.steps()[1].label, QStringLiteral("Update drawing"));

    const double jobs = counter("cad_worker_jobs");
    document.edit(kitchen.tall.id, [](ruvo::Entity& e) { e.height = 1800; }, QStringLiteral("Resize"));
    // The tab is visible here, so the refresh is complete when deferRefresh() returns; the checks
    // below run without an event loop in between.
    tab.deferRefresh();
    EXPECT_TRUE(tab.viewCombo->currentText().endsWith(QStringLiteral(" · 待更新 / Outdated")));
    EXPECT_TRUE(tab.scene->items().isEmpty());
    EXPECT_FALSE(tab.currentDocument);
    EXPECT_TRUE(status().startsWith(QStringLiteral("模型已改動，請更新圖紙 / Model changed — update drawing")));
    EXPECT_EQ(counter("cad_worker_jobs"), jobs);

    QTest::mouseClick(child<QPushButton>("updateDrawing"), Qt::LeftButton);
    EXPECT_TRUE(tab.viewCombo->currentText().endsWith(QStringLiteral(" · ✓")));
    EXPECT_EQ(counter("cad_worker_jobs"), jobs + 1); // projected once: the refresh reused it
    EXPECT_EQ(lastUndoLabel(), QStringLiteral("Update drawing"));
}

// The tab has to sit in a QTabWidget to be hidden, so open() is not used and the fixture's
// workspace stays null. child() and status() read through it and can't be called here; counter()
// and timings() can.
TEST_F(WorkspaceTest, AHiddenTabDefersEveryRefreshUntilItIsShown)
{
    Kitchen kitchen;
    ruvo::ProjectData project;
    project.objects = kitchen.objects();
    document.reset(project);
    // Both pages become children of tabs, which deletes them at the end of the test while the
    // fixture's document still exists.
    QTabWidget tabs;
    auto* model = new QWidget;
    tabs.addTab(model, QStringLiteral("3D"));
    auto* tab = new ruvo::DrawingWorkspace(document);
    tabs.addTab(tab, QStringLiteral("2D"));
    tabs.resize(1200, 800);
    tabs.show();
    // The first page added is the current one, so the drawing tab is brought forward to be visible
    // while its view is made. Switching back to the model page then hides it.
    tabs.setCurrentWidget(tab);
    tab->createView(ruvo::DrawingTop, {});
    tabs.setCurrentWidget(model);

    const double jobs = counter("cad_worker_jobs");
    const std::uint64_t refreshes = timings("drawing_workspace_refresh");
    // The cabinet goes from 2100 to 800 and then to 900, so each pass really changes the model
    // before asking for a refresh.
    for (double height : {800.0, 900.0}) {
        document.edit(kitchen.tall.id, [&](ruvo::Entity& e) { e.height = height; }, QStringLiteral("Resize"));
        tab->deferRefresh();
    }
    // An absolute count works because SetUp clears the log: two requests, two deferrals, and none
    // from the steps before the loop.
    EXPECT_EQ(counter("drawing_refresh_deferred"), 2.0);
    EXPECT_EQ(timings("drawing_workspace_refresh"), refreshes);
    EXPECT_TRUE(tab->refreshPending);

    tabs.setCurrentWidget(tab);
    EXPECT_FALSE(tab->refreshPending);
    // The two deferred requests end in a single refresh when the tab is shown, not one each.
    EXPECT_EQ(timings("drawing_workspace_refresh"), refreshes + 1);
    EXPECT_EQ(counter("cad_worker_jobs"), jobs); // outdated: shown empty, not projected
    EXPECT_TRUE(tab->viewCombo->currentText().endsWith(QStringLiteral(" · 待更新 / Outdated")));
}

TEST_F(WorkspaceTest, UndoingAViewLeavesTheFirstRemainingOneCurrent)
{
    ruvo::DrawingWorkspace& tab = open();
    const QString plan = tab.createView(ruvo::DrawingTop, {});
    tab.createView(ruvo::DrawingRight, {});
    // The view just created is the current one, and a right view leaves the plan scale disabled.
    EXPECT_FALSE(child<QDoubleSpinBox>("planElectricalScale")->isEnabled());
    // Each createView() leaves two undo steps, so there are four here. Two undos take back the
    // right view and leave the plan complete.
    document.undo(); // the right view's update
    document.undo(); // the right view itself
    tab.deferRefresh();
    ASSERT_EQ(tab.viewCombo->count(), 1);
    EXPECT_EQ(tab.currentView()->id, plan);
    // The scale control follows the current view and is enabled again once the plan is current.
    EXPECT_TRUE(child<QDoubleSpinBox>("planElectricalScale")->isEnabled());
}
