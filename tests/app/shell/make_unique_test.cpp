// The Edit menu's Make Unique on a selected component instance.
#include "tests/app/shell/shell_test_support.h"

#include "model/document/components.h"
#include "model/records/groups.h"
#include "viewport/widget/viewport.h"

#include <QAction>

namespace {

using shell_test::WindowTest;

TEST_F(WindowTest, MakeUniqueGivesTheSelectedInstanceItsOwnDefinition)
{
    ruvo::MainWindow& main = withProject({});
    ruvo::ProjectData project;
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = QStringLiteral("g");
    ruvo::Entity part(ruvo::EntityKind::Rectangle);
    part.parentId = group.id;
    project.objects = {group, part};
    // The group becomes an instance before it is copied, so g and its copy start with the same
    // `componentId`.
    ruvo::makeComponent(project, group.id);
    const QString copy = ruvo::duplicateEntities(project.objects, {group.id}).front();
    main.document.reset(project);
    main.refresh();

    // Found by its `commandId` property, so the lookup does not depend on the text the menu shows.
    QAction* command = nullptr;
    for (QAction* each : main.findChildren<QAction*>())
        if (each->property("commandId").toString() == QStringLiteral("Make Unique"))
            command = each;
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->isEnabled());

    main.viewport->selectObject(copy);
    // Read before the command runs, because the command gives the copy another id.
    const QString shared = main.document.find(copy)->componentId;
    command->trigger();
    ASSERT_EQ(main.document.undoIndex(), 1u) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Make Unique"));
    EXPECT_NE(main.document.find(copy)->componentId, shared);
    EXPECT_EQ(main.document.find(QStringLiteral("g"))->componentId, shared);
    // One definition served both instances; the copy now has a second one and g keeps the first.
    EXPECT_EQ(main.document.data().definitions.size(), 2u);
    main.document.undo();
    // One undo must bring back the whole project, with the added definition gone too.
    EXPECT_TRUE(main.document.data() == project);

    // A plain object is refused with the service's message and no step.
    main.viewport->selectObject(part.id);
    command->trigger();
    // The undo above left the index at 0, and a refused command must not move it.
    EXPECT_EQ(main.document.undoIndex(), 0u);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.back().endsWith(QStringLiteral("Select a component instance")));
}

} // namespace
