// The Furniture menu's mirror, assembly and designation commands.
#include "tests/app/shell/shell_test_support.h"
#include "tests/viewport/widget/widget_test_support.h"

#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <QAction>

namespace {

using shell_test::WindowTest;

// Triggers the furniture and mirror actions by object name on small projects of 100 × 50 × 20
// blocks and checks the resulting document and undo history. A block given a parent id belongs to
// that group; without one it stands loose. Both tests copy the project data first, run the
// commands, then undo and compare with the copy, so a command has to be fully reversible as well
// as correct.
ruvo::Entity block(const QString& id, double x, const QString& parent = {})
{
    ruvo::Entity e = wt::box(id, x, 0, 0, 100, 50, 20);
    e.parentId = parent;
    return e;
}

QAction* named(ruvo::MainWindow& main, const QString& name)
{
    // Gives null when no action has that name, so callers assert the pointer before using it.
    return main.findChild<QAction*>(name);
}

TEST_F(WindowTest, FurnitureAssemblyIsNamedFromTheSelectedGroup)
{
    ruvo::Entity wardrobe(ruvo::EntityKind::Group);
    wardrobe.id = QStringLiteral("wardrobe");
    wardrobe.name = QStringLiteral("Wardrobe");
    ruvo::MainWindow& main = withProject({wardrobe, block("door", 0, wardrobe.id), block("loose", 300)});
    QAction* make = named(main, QStringLiteral("makeFurniture"));
    QAction* clear = named(main, QStringLiteral("clearFurniture"));
    ASSERT_TRUE(make && clear);
    EXPECT_TRUE(make->isEnabled());
    EXPECT_TRUE(clear->isEnabled());

    QStringList proposals;
    // An empty optional stands for a cancelled prompt. The hook captures it by reference, so
    // assigning it later changes the next answer without installing the hook again.
    std::optional<QString> reply;
    ruvo::shellDialogs().text = [&](QWidget*, const QString& title, const QString& label, const QString& text) {
        EXPECT_EQ(title, QStringLiteral("Furniture assembly"));
        EXPECT_EQ(label, QStringLiteral("Furniture name (keeps inner groups)"));
        proposals.append(text);
        return reply;
    };
    const ruvo::ProjectData before = main.document.data();

    // Cancelled: nothing happens.
    main.viewport->selectObject(wardrobe.id);
    make->trigger();
    EXPECT_EQ(main.document.undoIndex(), 0u);

    reply = QStringLiteral("Tall unit");
    make->trigger();
    ASSERT_EQ(main.document.undoIndex(), 1u) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Create furniture assembly"));
    const ruvo::Entity* marked = main.document.find(wardrobe.id);
    ASSERT_TRUE(marked);
    EXPECT_TRUE(marked->furniture);
    EXPECT_EQ(marked->name, QStringLiteral("Tall unit"));

    // A loose solid proposes the generic name.
    main.viewport->selectObject(QStringLiteral("loose"));
    reply.reset();
    make->trigger();
    // One entry per prompt: cancelled, accepted, then the loose block. The second "Wardrobe" also
    // shows that cancelling left the name alone.
    EXPECT_EQ(proposals, (QStringList{"Wardrobe", "Wardrobe", "Furniture"}));

    // Clearing from a part deep inside keeps the group and drops the mark.
    main.viewport->selectObject(QStringLiteral("door"));
    // The selected door carries no mark itself; the command has to reach the wardrobe through the
    // door's parent.
    clear->trigger();
    ASSERT_EQ(main.document.undoIndex(), 2u) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Remove furniture designation"));
    EXPECT_FALSE(main.document.find(wardrobe.id)->furniture);
    main.document.undo();
    main.document.undo();
    EXPECT_TRUE(main.document.data() == before);

    // Nothing to clear: the refusal, no step.
    main.viewport->selectObject(QStringLiteral("loose"));
    clear->trigger();
    // The two undos above brought the index back to 0, so it stays there only if the refused
    // command commits nothing.
    EXPECT_EQ(main.document.undoIndex(), 0u);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.back().endsWith(QStringLiteral("請先選取傢俬組件。"))) << messages.back().toStdString();
}

TEST_F(WindowTest, FurnitureMirrorFlipsTheSelectionAboutItsCentre)
{
    ruvo::MainWindow& main = withProject({block("a", 0), block("b", 300)});
    main.viewport->selectObjects({QStringLiteral("a"), QStringLiteral("b")});
    QAction* flip = named(main, QStringLiteral("mirrorAxis0"));
    ASSERT_TRUE(flip);
    EXPECT_TRUE(flip->isEnabled());
    const ruvo::ProjectData before = main.document.data();
    flip->trigger();
    // Both blocks are flipped in one step: the index goes from 0 to 1, and a single undo restores
    // the pair.
    ASSERT_EQ(main.document.undoIndex(), 1u) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Mirror objects"));
    EXPECT_FALSE(main.document.data() == before);
    main.document.undo();
    EXPECT_TRUE(main.document.data() == before);
}

} // namespace
