// The remembered move-copy behind typed array counts: made by a copying move,
// kept while its copies stay selected, dropped by anything else.
#include "tests/viewport/widget/widget_test_support.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_copy_state.h"

#include <QApplication>
#include <QKeyEvent>

using namespace ruvo;

namespace {

// A copying move leaves a record in the viewport that later lets a typed count or division repeat
// it. The fixture plays the whole gesture: select, Move tool, a Ctrl tap, then a typed offset run
// as a tool step. The tests look at the record after that gesture and after changes of selection,
// an undo, a plain move and a move by zero. Messages are collected in one string, which serves
// both as a check and as the explanation of a failed step.
class CopyArrayStateTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        if (HasFatalFailure())
            return;
        // Both callbacks write to the same string, so it holds whichever text came last.
        viewport->messageCallback = [this](const QString& text) { lastMessage = text; };
        viewport->toolPromptChanged = [this](const QString& text) { lastMessage = text; };
        setObjects({wt::box("b", 0, 0, 0), wt::box("other", 0, 400, 0)});
        viewport->setStandardView(0);
        CameraPose pose = viewport->cameraPose();
        pose.target = {300, 50, 0};
        pose.distance = 2000;
        viewport->setCameraPose(pose);
    }

    // Move tool, copy mode by a Ctrl tap, then a typed offset.
    void moveCopy(const QString& offset)
    {
        viewport->selectObjects({"b"});
        viewport->setTool(9);
        // Press and release with no mouse event between them form the tap; the release no longer
        // carries the Ctrl modifier.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QApplication::sendEvent(viewport.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(viewport.get(), &release);
        // A fatal assertion can be used here because the helper returns void; it leaves the
        // helper, not the calling test.
        ASSERT_TRUE(viewport->transformState->copyMode);
        ASSERT_TRUE(viewport->runToolStep([&] { viewport->applyNumbers(offset); })) << lastMessage.toStdString();
    }

    bool arrayRefused(const QString& text)
    {
        // The step must fail and also give the hint to make a copy with M + Ctrl first; failure
        // for another reason does not count.
        return !viewport->runToolStep([&] { viewport->applyCopyArray(text); })
            && lastMessage == QStringLiteral("先用 M + Ctrl 移動複製一次，再輸入 *數量 或 /等份。");
    }

    QString lastMessage;
};

} // namespace

TEST_F(CopyArrayStateTest, KeptWhileTheCopiesStaySelected)
{
    moveCopy("400,0,0");
    // Two boxes from the setup and the one copy.
    ASSERT_EQ(document->data().objects.size(), 3u);
    ASSERT_TRUE(viewport->copyState->copyArray);
    // Refers into the record the viewport holds, so it must not be used once the selection below
    // has dropped it.
    const CopyArrayState& state = *viewport->copyState->copyArray;
    EXPECT_EQ(state.sourceSelection, (std::vector<SelectionItem>{{"b", 0, 0}}));
    EXPECT_EQ(state.copySelection, viewport->selection.items);
    EXPECT_EQ(state.copyItems, state.copySelection);
    // The record carries the document's revision as it stands after the copy.
    EXPECT_EQ(state.revision, document->revision());
    EXPECT_NEAR(state.offset.x, 400.0, 1e-9);
    // Holds the project on both sides of the copy: two objects before it, three after.
    EXPECT_EQ(state.before.objects.size(), 2u);
    EXPECT_EQ(state.after.objects.size(), 3u);
    EXPECT_EQ(lastMessage, QStringLiteral("複製完成 · 輸入 *4 等距複製，或 /4 將距離分成 4 份 · Esc 結束陣列輸入"));

    // Copied out first, so the call is not handed the live list it is about to set.
    const std::vector<SelectionItem> copies = viewport->selection.items;
    viewport->setSelection(copies); // the copies again
    EXPECT_TRUE(viewport->copyState->copyArray);
    viewport->selectObject("other");
    EXPECT_FALSE(viewport->copyState->copyArray);
    EXPECT_TRUE(arrayRefused("*4"));
}

TEST_F(CopyArrayStateTest, DroppedByUndoAndNeverLeftByPlainOrZeroMoves)
{
    viewport->selectObjects({"b"});
    viewport->setTool(9);
    // Shows that copy mode is off without the Ctrl tap, so the next step is a plain move.
    ASSERT_FALSE(viewport->transformState->copyMode);
    ASSERT_TRUE(viewport->runToolStep([&] { viewport->applyNumbers("0,100,0"); })) << lastMessage.toStdString();
    EXPECT_FALSE(viewport->copyState->copyArray);
    viewport->setTool(0);

    moveCopy("400,0,0");
    ASSERT_TRUE(viewport->copyState->copyArray);
    document->undo();
    // The undo acts on the document; the viewport catches up with it here, before the record is
    // checked.
    viewport->syncDocument();
    EXPECT_FALSE(viewport->copyState->copyArray);

    viewport->setTool(0);
    // A zero offset is accepted as a step, as moveCopy asserts, but leaves no record to repeat.
    moveCopy("0,0,0");
    EXPECT_FALSE(viewport->copyState->copyArray);
}
