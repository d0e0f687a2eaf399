// One-object edits keep only what they changed and share the rest of the
// project with the document and its other steps. Each edit here is made twice:
// through Document::edit, and as a whole-list transaction on a second document
// (the full commit, which copies and checks every entity); both must save the
// same bytes, fail with the same message, and undo and redo through the same
// saved files.
#include "model/document/components.h"
#include "model/document/document.h"
#include "model/document/project_file.h"
#include "model/records/scene_hierarchy.h"
#include "project_support.h"
#include "scene_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <stdexcept>
#include <vector>

using namespace ruvo;
using scene_test::box;
using scene_test::entity;

namespace {

struct Edit {
    const char* name;
    QString id;
    std::function<void(Entity&)> change;
    QString label;
};

// A box, a group of two boxes, a box on a hidden layer, a door, and one material.
ProjectData plainProject()
{
    ProjectData p;
    RenderMaterial oak;
    oak.name = QStringLiteral("Oak");
    p.renderMaterials.insert(QStringLiteral("mat-oak"), oak);
    Entity hidden = box("H");
    hidden.layer = QStringLiteral("Hidden");
    p.visibility.layers.insert(QStringLiteral("Hidden"), false);
    Entity door = box("D", {}, 18);
    door.doorHinge = DoorHingeMetadata{{0, 0, 0}, {0, 0, 18}, 80};
    p.objects = {box("A"), entity("G", EntityKind::Group), box("C1", "G"), box("C2", "G"), hidden, door};
    return p;
}

class SharedSteps : public ::testing::Test {
protected:
    QByteArray savedBytes(const Document& document, const char* name)
    {
        const QString path = folder.filePath(QString::fromLatin1(name) + QStringLiteral(".ruvo"));
        saveProjectFile(path, document.data(), false);
        return readProjectFileBytes(path);
    }

    // Runs the edits on both documents, then undoes and redoes all of them,
    // comparing the saved files at every step.
    void runOn(const ProjectData& start, const std::vector<Edit>& edits)
    {
        edited.reset(start);
        reference.reset(start);
        std::vector<QByteArray> history{savedBytes(edited, "start")};
        for (const Edit& edit : edits) {
            SCOPED_TRACE(edit.name);
            QString editedError, referenceError;
            try {
                edited.edit(edit.id, edit.change, edit.label);
            } catch (const std::runtime_error& error) {
                editedError = QString::fromUtf8(error.what());
            }
            try {
                reference.transact(edit.label, [&](std::vector<Entity>& list) {
                    Entity* target = findEntity(list, edit.id);
                    if (!target)
                        throw std::runtime_error("Select an object first");
                    if (isEffectivelyLocked(list, edit.id))
                        throw std::runtime_error("Object or parent group is locked");
                    edit.change(*target);
                });
            } catch (const std::runtime_error& error) {
                referenceError = QString::fromUtf8(error.what());
            }
            EXPECT_EQ(editedError, referenceError);
            ASSERT_EQ(edited.steps().size(), reference.steps().size());
            EXPECT_EQ(edited.steps().back().label, reference.steps().back().label);
            const QByteArray bytes = savedBytes(edited, "edited");
            EXPECT_EQ(bytes, savedBytes(reference, "reference"));
            EXPECT_TRUE(edited.data() == reference.data());
            // A step that was made adds a file to go back through.
            if (edited.steps().size() == history.size())
                history.push_back(bytes);
        }
        ASSERT_EQ(history.size(), edited.steps().size() + 1);
        for (std::size_t i = history.size() - 1; i-- > 0;) {
            edited.undo();
            EXPECT_EQ(savedBytes(edited, "undone"), history[i]) << "undo to " << i;
        }
        EXPECT_FALSE(edited.isModified());
        for (std::size_t i = 1; i < history.size(); ++i) {
            edited.redo();
            EXPECT_EQ(savedBytes(edited, "redone"), history[i]) << "redo to " << i;
        }
        // A new edit after undoing part of the way forks the history there.
        edited.undo();
        edited.undo();
        edited.edit(edits.front().id, [](Entity& e) { e.name = QStringLiteral("fork"); }, QStringLiteral("Rename"));
        edited.undo();
        EXPECT_EQ(savedBytes(edited, "forked"), history[history.size() - 3]);
        EXPECT_EQ(edited.steps().size(), history.size() - 2);
    }

    QTemporaryDir folder;
    Document edited;
    Document reference;
};

TEST_F(SharedSteps, OneObjectEditsSaveAndUndoAsTheFullCommit)
{
    runOn(plainProject(),
          {
              {"move", "A", [](Entity& e) { e.position.x += 50; }, "Move"},
              {"resize a group's child", "C1", [](Entity& e) { e.width = 450; }, "Resize"},
              {"move the group", "G", [](Entity& e) { e.position.y = 30; }, "Move"},
              {"paint on a hidden layer", "H", [](Entity& e) { e.color = QColor(10, 20, 30); }, "Paint"},
              {"off the hidden layer", "H", [](Entity& e) { e.layer = QStringLiteral("MODEL"); }, "Layer"},
              {"material", "A", [](Entity& e) { e.renderMaterial = QStringLiteral("mat-oak"); }, "Material"},
              {"missing material", "A", [](Entity& e) { e.renderMaterial = QStringLiteral("mat-none"); }, "Material"},
              {"face material", "C2", [](Entity& e) { e.renderFaceMaterials.insert(1, QStringLiteral("mat-oak")); },
               "Material"},
              {"bad size", "A", [](Entity& e) { e.width = -5; }, "Resize"},
              {"no change", "A", [](Entity&) {}, "Move"},
              {"door resized", "D", [](Entity& e) { e.height = 36; }, "Resize"},
              {"lock a child", "C2", [](Entity& e) { e.locked = true; }, "Lock"},
              {"edit the locked child", "C2", [](Entity& e) { e.width = 10; }, "Resize"},
              {"missing object", "Z", [](Entity& e) { e.width = 10; }, "Resize"},
              {"into the group", "A", [](Entity& e) { e.parentId = QStringLiteral("G"); }, "Group"},
              {"under a missing parent", "H", [](Entity& e) { e.parentId = QStringLiteral("nowhere"); }, "Group"},
              {"new id", "D", [](Entity& e) { e.id = QStringLiteral("A"); }, "Rename"},
              {"renamed after", "C1", [](Entity& e) { e.name = QStringLiteral("Side"); }, "Rename"},
          });
}

TEST_F(SharedSteps, EditsInsideAComponentSaveAndUndoAsTheFullCommit)
{
    const ProjectData start = project_test::fullProject();
    const Entity& panel = start.objects.back();
    const Entity& rectangle = start.objects[1];
    const Entity& circle = start.objects[2];
    ASSERT_FALSE(panel.memberId.isEmpty());
    runOn(start, {
                     {"member resized", panel.id, [](Entity& e) { e.width = 20; }, "Resize"},
                     {"material", rectangle.id, [](Entity& e) { e.renderMaterial = QStringLiteral("mat-glass"); },
                      "Material"},
                     {"hidden layer", circle.id, [](Entity& e) { e.radius = 300; }, "Resize"},
                     {"member renamed", panel.id, [](Entity& e) { e.name = QStringLiteral("Side"); }, "Rename"},
                 });
}

// Undo brings back the entity the edit replaced, not a copy made later.
TEST(SharedStepsMemory, AnEditStepKeepsOnlyTheChangedEntity)
{
    Document document;
    document.reset(plainProject());
    document.edit("A", [](Entity& e) { e.position.x = 1; }, "Move");
    const UndoStep& step = document.steps().back();
    ASSERT_TRUE(step.partial);
    EXPECT_TRUE(step.before.objects.empty());
    ASSERT_EQ(step.entities.size(), 1u);
    EXPECT_EQ(step.entities.front().position.x, 0.0);
    EXPECT_EQ(step.positions, std::vector<std::size_t>{0});
    EXPECT_EQ(step.changed, std::vector<std::size_t>{0});
    // The rest of the entities are the document's own, untouched.
    EXPECT_EQ(document.data().objects[1].revision, 1u);
}

} // namespace
