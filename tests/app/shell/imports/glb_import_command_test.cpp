// Importing GLB models from the File menu and through the project-open road,
// on files Assimp wrote and the glTF validator passed.
#include "import_support.h"

#include "tests/import/glb/assimp_models.h"
#include "tests/import/glb/glb_builder.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QFile>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>

using glb_test::assimpModels;
using import_test::ImportWindowTest;

namespace {

// One node holding one triangle with vertex colours, which the reader
// imports with a notice.
QByteArray colouredTriangle()
{
    glb_test::GlbBuilder model;
    const int positions = model.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3, "VEC3");
    // Four floats a vertex for the same three vertices as the positions: red, green and blue, each
    // with alpha 1.
    const int colours = model.floats({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1}, 4, "VEC4");
    const int mesh = model.mesh({QJsonObject{{"attributes", QJsonObject{{"POSITION", positions}, {"COLOR_0", colours}}}}});
    model.scene({model.node({{"name", "Tile"}, {"mesh", mesh}})});
    return model.bytes();
}

class GlbCommandTest : public ImportWindowTest {
protected:
    QTemporaryDir folder;
};

} // namespace

TEST_F(GlbCommandTest, TheFileMenuImportsAModelAsOneUndoStepAndFramesIt)
{
    ruvo::Entity board(ruvo::EntityKind::Rectangle);
    ruvo::MainWindow& main = shown({board});
    // Moved off the first tab so that the check for index 0 below proves the import switched back.
    main.workspaces->setCurrentIndex(1);
    // Counted once the board is in place, so that the + 1 below measures the import alone.
    const std::size_t steps = main.document.steps().size();
    chosenFile = assimpModels().path("shelf.glb");
    clickFileEntry(main, "importGlb");
    EXPECT_EQ(fileDialogs, QStringList{QStringLiteral("Import GLB Mesh and Materials | glTF Binary (*.glb)")});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    const ruvo::ProjectData& project = main.document.data();
    // One board plus five entities from the model. New objects are appended, so the model's root
    // sits at index 1, right after the board.
    ASSERT_EQ(project.objects.size(), 6u);
    const ruvo::Entity& root = project.objects[1];
    // The root group is named after the file, not after anything inside it; the SHELF.GLB test
    // gets "SHELF" from the same content.
    EXPECT_EQ(root.name, QStringLiteral("shelf"));
    EXPECT_TRUE(root.parentId.isEmpty());
    EXPECT_EQ(project.renderMaterials.size(), 2);
    EXPECT_EQ(project.renderTextures.size(), 1);
    ASSERT_EQ(main.document.steps().size(), steps + 1);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Import GLB Mesh and Materials"));
    // The root group is the whole selection, the view shows it from the default angle.
    ASSERT_EQ(main.viewport->selection.items.size(), 1u);
    EXPECT_EQ(main.viewport->selection.items.front().objectId, root.id);
    EXPECT_EQ(main.workspaces->currentIndex(), 0);
    EXPECT_EQ(main.viewport->toolState->tool, 0);
    EXPECT_EQ(main.viewport->cameraState->cameraYaw, 40.0f);
    EXPECT_EQ(main.viewport->cameraState->cameraPitch, 35.0f);
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Imported 12 triangles"));

    // A second import adds new entities and shares the stored materials.
    clickFileEntry(main, "importGlb");
    // Six objects plus five new ones, which puts the second root at index 6. It needs an id of its
    // own, while the counts of materials and textures stay at 2 and 1.
    ASSERT_EQ(main.document.data().objects.size(), 11u);
    EXPECT_NE(main.document.data().objects[6].id, root.id);
    EXPECT_EQ(main.document.data().renderMaterials.size(), 2);
    EXPECT_EQ(main.document.data().renderTextures.size(), 1);

    // One undo for each import. Together they remove the ten entities and also the materials and
    // texture, which the second import had only reused.
    main.undoAction->trigger();
    main.undoAction->trigger();
    EXPECT_EQ(main.document.data().objects.size(), 1u);
    EXPECT_TRUE(main.document.data().renderMaterials.isEmpty());
    EXPECT_TRUE(main.document.data().renderTextures.isEmpty());
}

TEST_F(GlbCommandTest, NoticesAreConfirmedAndCancelLeavesTheProjectAlone)
{
    ruvo::MainWindow& main = shown({});
    chosenFile = glb_test::writeFile(folder.filePath("tile.glb"), colouredTriangle());
    answer = QMessageBox::Cancel;
    clickFileEntry(main, "importGlb");
    EXPECT_EQ(messages, QStringList{QStringLiteral("Import GLB Mesh and Materials: These scene or material properties "
        "will be simplified.\n\nVertex colours require a baked base-colour texture.")});
    EXPECT_TRUE(main.document.data().objects.empty());
    // An empty object list would not reveal a step that changed nothing, so the undo state is
    // checked too.
    EXPECT_FALSE(main.document.canUndo());

    answer = QMessageBox::Ok;
    clickFileEntry(main, "importGlb");
    // A model with a single node gets no group around it: the one entity carries the node's name
    // "Tile", not the file's "tile", and is itself selected.
    ASSERT_EQ(main.document.data().objects.size(), 1u);
    EXPECT_EQ(main.document.data().objects[0].name, QStringLiteral("Tile"));
    ASSERT_EQ(main.viewport->selection.items.size(), 1u);
    EXPECT_EQ(main.viewport->selection.items.front().objectId, main.document.data().objects[0].id);
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Imported 1 triangles"));

    chosenFile.clear();
    clickFileEntry(main, "importGlb");
    EXPECT_EQ(main.document.steps().size(), 1u);
}

TEST_F(GlbCommandTest, AProjectChangedWhileTheQuestionIsOpenIsNotOverwritten)
{
    ruvo::MainWindow& main = shown({});
    chosenFile = glb_test::writeFile(folder.filePath("tile.glb"), colouredTriangle());
    // Runs while the import is waiting for its answer, so the rectangle is added between reading
    // the file and committing it. The title test keeps the later refusal message from adding a
    // second rectangle.
    ruvo::shellDialogs().message = [&](QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        messages.append(title + QStringLiteral(": ") + text);
        if (title == QStringLiteral("Import GLB Mesh and Materials"))
            main.document.add(ruvo::Entity(ruvo::EntityKind::Rectangle));
        return QMessageBox::Ok;
    };
    clickFileEntry(main, "importGlb");
    // Two messages are expected, the notice and then the refusal; the size is asserted first
    // because the next line indexes into the list.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], QStringLiteral("Operation not completed: The document changed during import."));
    // The rectangle added meanwhile is all that remains: the import gives up its own result
    // instead of replacing the newer state.
    ASSERT_EQ(main.document.data().objects.size(), 1u);
    EXPECT_EQ(main.document.data().objects[0].kind, ruvo::EntityKind::Rectangle);
}

TEST_F(GlbCommandTest, ARefusedFileSaysWhyAndCommitsNothing)
{
    ruvo::MainWindow& main = shown({});
    chosenFile = assimpModels().path("shelf-external.glb");
    clickFileEntry(main, "importGlb");
    // The list is compared whole, so a simplification notice shown before the refusal would fail
    // here as well.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Operation not completed: Save the GLB with embedded images.")});
    EXPECT_FALSE(main.document.canUndo());
}

TEST_F(GlbCommandTest, OpeningAPathEndingInGlbImportsItWhateverTheLetterCase)
{
    ruvo::MainWindow& main = shown({});
    const QString upper = folder.filePath("SHELF.GLB");
    ASSERT_TRUE(QFile::copy(assimpModels().path("shelf.glb"), upper));
    // Inside runGuarded a refusal ends up in `messages`, where the next check prints it, instead
    // of escaping from the test.
    main.runGuarded([&] { main.openPath(upper); });
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // Five entities, the model alone, since this window started without the board.
    ASSERT_EQ(main.document.data().objects.size(), 5u);
    EXPECT_EQ(main.document.data().objects[0].name, QStringLiteral("SHELF"));
    // The GLB must not become the project's own path: its content is imported into the open
    // project as an undoable step, not opened as a project file.
    EXPECT_TRUE(main.currentPath.isEmpty());
    EXPECT_TRUE(main.document.canUndo());
}
