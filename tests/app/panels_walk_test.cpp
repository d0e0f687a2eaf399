/*
 * Checks when the main window accepts a finished walk-start pick. A context noting the project id,
 * revision and camera pose goes to finishWalkStartPick, and its verdict comes back through a
 * callback into one list that grows over the test. A pick is stored while the project still
 * matches its context, and refused after an edit or a cancel.
 */
#include "shell/shell_test_support.h"

#include "app/shell/walk_start_pick.h"
#include "viewport/widget/viewport.h"

#include <QStatusBar>
#include <QUuid>

namespace {

class WalkStartTest : public shell_test::WindowTest {
protected:
    // The id and revision are read at the moment of the call, so take the context before the edit
    // under test. The callback captures this, so the fixture must outlive it.
    ruvo::MainWindow::WalkStartPickContext noted(ruvo::MainWindow& main, bool walking)
    {
        ruvo::MainWindow::WalkStartPickContext context;
        context.projectId = main.document.data().projectId;
        context.revision = main.document.revision();
        context.walking = walking;
        context.pose = main.viewport->cameraPose();
        context.done = [this](bool stored) { answers.push_back(stored); };
        return context;
    }
    std::vector<bool> answers;
};

TEST_F(WalkStartTest, APickIsStoredOnlyForTheProjectItBeganOn)
{
    ruvo::MainWindow& main = open(true);
    const ruvo::MainWindow::WalkStartPick start{1000, 2000, 0, 90};
    main.finishWalkStartPick(&start, noted(main, false));
    ASSERT_EQ(answers, std::vector<bool>{true});
    const auto loaded = main.viewport->loadWalkStart();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->x, 1000.0);
    EXPECT_EQ(loaded->heading, 90.0);
    EXPECT_EQ(main.statusBar()->currentMessage(), "Walk start and heading saved locally for this project.");

    // An edit committed while picking drops the result.
    const auto context = noted(main, false);
    ruvo::Entity entity;
    entity.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entity.name = "Chair";
    // The context above keeps the revision from before this add, which is what makes the pick
    // stale.
    main.document.add(entity);
    const ruvo::MainWindow::WalkStartPick later{5, 5, 0, 0};
    main.finishWalkStartPick(&later, context);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_EQ(main.viewport->loadWalkStart()->x, 1000.0);
    EXPECT_EQ(main.statusBar()->currentMessage(), "Project changed. Pick the start again.");

    // A cancelled pick stores nothing.
    main.finishWalkStartPick(nullptr, noted(main, false));
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
}

} // namespace
