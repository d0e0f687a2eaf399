// The cursor choice, as a table and through real input on the widget.
#include "tests/viewport/widget_edits/edits_test_support.h"
#include "viewport/widget/viewport_overlay_state.h"

#include "viewport/tools/cursor_choice.h"

#include <QFocusEvent>

namespace {

// Checks the cursor choice twice: as a pure function from an input struct to a cursor kind and
// variant, and through events sent to a real viewport. The table test fills one set of inputs per
// row and compares the chosen pair. The fixture then swaps the widget's cursor factory for one
// that logs a text key per cursor made, so a test reads the last key to see the current cursor and
// the log's length to see whether anything was rebuilt. The widget tests run in sequence on shared
// state: tool, copy mode, held buttons and modifiers carry over from step to step.
TEST(CursorChoice, FirstMatchingRuleDecides)
{
    using ruvo::CursorInputs;
    // Sets only the tool, buttons and modifiers; the remaining inputs keep their defaults, so each
    // special case below differs from a plain row by the fields it sets by hand.
    const auto with = [](int tool, Qt::MouseButtons buttons = {}, Qt::KeyboardModifiers modifiers = {}) {
        CursorInputs in;
        in.tool = tool;
        in.buttons = buttons;
        in.modifiers = modifiers;
        return in;
    };
    struct Row {
        const char* what;
        CursorInputs in;
        ruvo::CursorChoice expected;
    };
    CursorInputs gizmoRing = with(0);
    gizmoRing.gizmoItemType = 2;
    CursorInputs gizmoScale = with(9);
    gizmoScale.gizmoItemType = 4;
    CursorInputs gizmoPivot = with(0);
    gizmoPivot.gizmoItemType = 6;
    CursorInputs gizmoCopy = with(0);
    // Item type 0 is a real handle here, so it is set explicitly; with copy mode on, the Select
    // tool must still show the Move cursor's copy variant, {9, 1}.
    gizmoCopy.gizmoItemType = 0;
    gizmoCopy.copyMode = true;
    CursorInputs seam = with(6);
    seam.keepSeam = true;
    CursorInputs sampling = with(25);
    sampling.eyedropper = true;
    CursorInputs pasting = with(9);
    pasting.pasting = true;
    CursorInputs copying = with(9);
    copying.copyMode = true;
    // Same hovered ring as the "gizmo ring" row with only the button added, so getting {17, 3}
    // instead of {10, 0} proves that the middle button is tested before the gizmo.
    CursorInputs middleOverGizmo = gizmoRing;
    middleOverGizmo.buttons = Qt::MiddleButton;
    const Row rows[] = {
        {"orbit drag", with(1, Qt::MiddleButton), {17, 3}},
        {"pan drag with Shift", with(1, Qt::MiddleButton, Qt::ShiftModifier), {18, 3}},
        {"middle button before a gizmo drag", middleOverGizmo, {17, 3}},
        {"Pan tool dragged", with(18, Qt::LeftButton), {18, 3}},
        {"Orbit tool dragged with Shift", with(17, Qt::LeftButton, Qt::ShiftModifier), {18, 3}},
        {"Zoom tool dragged", with(19, Qt::LeftButton), {19, 3}},
        {"Zoom tool at rest", with(19), {19, 0}},
        {"gizmo ring", gizmoRing, {10, 0}},
        {"gizmo scale handle", gizmoScale, {11, 0}},
        {"gizmo pivot", gizmoPivot, {16, 0}},
        {"gizmo arrow in copy mode", gizmoCopy, {9, 1}},
        {"Push/Pull", with(6), {6, 0}},
        {"Push/Pull keeping the seam", seam, {6, 2}},
        {"paint bucket", with(25), {25, 0}},
        {"paint bucket with Alt", with(25, {}, Qt::AltModifier), {25, 4}},
        {"paint bucket sampling", sampling, {25, 4}},
        {"Move", with(9), {9, 0}},
        {"Move copying", copying, {9, 1}},
        {"Move pasting", pasting, {9, 1}},
        {"Line dragged with the left button", with(1, Qt::LeftButton), {1, 0}},
        {"Select", with(0), {0, 0}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ruvo::chooseToolCursor(row.in), row.expected) << row.what;
    // The key joins kind, size, pixel ratio with three decimals and variant, in that order: {9, 1}
    // at size 40 and ratio 1.0 gives "9/40/1.000/1".
    EXPECT_EQ(ruvo::cursorChoiceKey({9, 1}, 40, 1.0), QStringLiteral("9/40/1.000/1"));
    EXPECT_EQ(ruvo::cursorChoiceKey({9, 0}, 40, 1.5), QStringLiteral("9/40/1.500/0"));
}

class CursorTest : public et::EditsTest {
protected:
    void SetUp() override
    {
        et::EditsTest::SetUp();
        // The factory receives the variant last, after size and ratio, and it is paired with the
        // kind again to build the key. The returned cross is only a placeholder, as the tests look
        // at the log.
        viewport->cursorFactory = [this](int kind, int size, double ratio, int variant) {
            made.append(ruvo::cursorChoiceKey({kind, variant}, size, ratio));
            return QCursor(Qt::CrossCursor);
        };
        // The base set-up may already have stored a key for the current choice. Without clearing
        // it, the update would see no change and the new factory would not log the starting
        // cursor.
        viewport->overlayState->cursorKey.clear();
        viewport->updateCursor();
    }
    void modifierKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(type, key, modifiers);
        QApplication::sendEvent(viewport.get(), &event);
    }
    QStringList made;
};

TEST_F(CursorTest, InputChangesTheCursorOnlyWhenTheChoiceChanges)
{
    EXPECT_EQ(made, QStringList{QStringLiteral("0/40/1.000/0")});
    viewport->updateCursor();
    viewport->updateCursor();
    EXPECT_EQ(made.size(), 1) << "unchanged inputs set nothing";

    const QPointF at(320, 240);
    // The button mask of a press includes the pressed button and that of a release no longer does,
    // so the drag variant appears and goes with these two events.
    mouse(QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(made.back(), QStringLiteral("17/40/1.000/3"));
    mouse(QEvent::MouseButtonRelease, at, Qt::MiddleButton, Qt::NoButton);
    EXPECT_EQ(made.back(), QStringLiteral("0/40/1.000/0"));

    viewport->setTool(9);
    EXPECT_EQ(made.back(), QStringLiteral("9/40/1.000/0"));
    modifierKey(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(made.back(), QStringLiteral("9/40/1.000/0"));
    // The release event still reports Ctrl as held, because its modifiers describe the state
    // before the key went up.
    modifierKey(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(made.back(), QStringLiteral("9/40/1.000/1")) << "a Ctrl tap toggles copy mode at the release";

    // As the platform sends them: a modifier key's own event carries the state
    // before it, which the key event turns round.
    viewport->setTool(25);
    modifierKey(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(made.back(), QStringLiteral("25/40/1.000/4"));
    modifierKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(made.back(), QStringLiteral("25/40/1.000/0"));

    // Losing focus forgets the held buttons and keys.
    mouse(QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton, Qt::ShiftModifier);
    EXPECT_EQ(made.back(), QStringLiteral("18/40/1.000/3"));
    // No release was sent for the middle button or Shift, so only the focus loss can end the pan
    // cursor. If either input survived, the choice would not fall back to the plain cursor of tool
    // 25.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(viewport.get(), &out);
    EXPECT_EQ(made.back(), QStringLiteral("25/40/1.000/0"));

    // Size is part of the key, so a new size alone must produce a new cursor although kind and
    // variant are unchanged.
    viewport->setCursorSize(64);
    EXPECT_EQ(made.back(), QStringLiteral("25/64/1.000/0"));
}

TEST_F(CursorTest, PastePlacementShowsTheMoveCopyVariant)
{
    ruvo::ProjectData project;
    project.objects = {wt::box("b", 0, 0, 0)};
    ASSERT_TRUE(run([&] { viewport->beginPastePlacement(project); })) << lastMessage.toStdString();
    EXPECT_EQ(made.back(), QStringLiteral("9/40/1.000/1"));
    // Escape ends the placement but leaves the Move tool active, so the kind stays 9 and just the
    // variant returns to 0.
    key(Qt::Key_Escape);
    EXPECT_EQ(made.back(), QStringLiteral("9/40/1.000/0"));
}

} // namespace
