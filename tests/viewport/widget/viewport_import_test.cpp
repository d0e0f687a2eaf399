// The hand-over after an import or a replaced document, and the cursor size.
#include "widget_test_support.h"

#include "viewport/widget/viewport_overlay_state.h"

namespace {

using wt::ViewportTest;

TEST_F(ViewportTest, AnImportHandOverLeavesOpenGroupsAndSelectsTheWholeGroup)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    ruvo::Entity inside = wt::box("inside", 0, 0, 0);
    inside.parentId = group.id;
    setObjects({group, inside});
    viewport->selection.editContext = group.id;
    viewport->selection.items = {ruvo::SelectionItem{inside.id, 1, 2}};

    viewport->selectImported(QString());
    EXPECT_TRUE(viewport->selection.editContext.isEmpty());
    EXPECT_TRUE(viewport->selection.items.empty());

    viewport->selectImported(group.id);
    EXPECT_EQ(viewport->selection.items, (std::vector<ruvo::SelectionItem>{{group.id, 0, 0}}));
    // An id the project does not hold leaves nothing selected.
    viewport->selectImported(QStringLiteral("not-in-the-project"));
    EXPECT_TRUE(viewport->selection.items.empty());
}

TEST_F(ViewportTest, CursorSizeStaysWithin24And128)
{
    // The cursor is made again at once, at the size kept.
    int made = 0;
    viewport->cursorFactory = [&](int, int size, double, int) {
        made = size;
        return QCursor(Qt::CrossCursor);
    };
    for (const auto& [asked, kept] : {std::pair{10, 24}, {25, 25}, {128, 128}, {500, 128}, {64, 64}}) {
        made = 0;
        viewport->setCursorSize(asked);
        EXPECT_EQ(viewport->overlayState->cursorSize, kept) << asked;
        // Asking for the size it already has makes nothing new.
        EXPECT_EQ(made, asked == 500 ? 0 : kept) << asked;
    }
}

} // namespace
