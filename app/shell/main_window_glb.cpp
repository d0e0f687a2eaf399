// Importing a GLB model: read in the background, simplifications confirmed,
// committed as one undo step, then selected and framed.
#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"

#include "import/glb/glb_mesh_import.h"
#include "model/document/cad_task.h"
#include "viewport/widget/viewport.h"

#include <QStatusBar>
#include <QTabWidget>

#include <memory>
#include <stdexcept>

namespace ruvo {

// Reads a GLB file on a background task and adds its objects, materials and textures to the
// document in one commit. importGlb only asks for the path, and importGlbPath does the work. The
// revision and project id taken before the read are compared again just before the commit, so the
// result is added only to the document state it was started from. Cancelling the file dialog or
// the question about simplifications leaves the document unchanged.
void MainWindow::importGlb()
{
    const QString path = askOpenFileName(this, bilingual("匯入 GLB 網格與材質", "Import GLB Mesh and Materials"),
        QStringLiteral("glTF Binary (*.glb)"));
    if (!path.isEmpty())
        importGlbPath(path);
}

void MainWindow::importGlbPath(const QString& path)
{
    viewport->waitForDrawingJobs();
    const QString title = bilingual("匯入 GLB 網格與材質", "Import GLB Mesh and Materials");
    const std::size_t revision = document.revision();
    const QString projectId = document.data().projectId;
    // Shared between this call and the task's lambda: the reader polls the flag through
    // `cancelled` while cadTask holds the same object.
    auto progress = std::make_shared<CadTaskProgress>();
    const GlbMeshImport imported = cadTask(this, title, [path, progress] {
        const std::function<bool()> cancelled = [progress] { return progress->cancelled.load(); };
        return readGlbFile(path, &cancelled);
    }, progress);

    if (!imported.warnings.isEmpty()) {
        const QString text = bilingual("以下材質或場景項目會簡化。", "These scene or material properties will be simplified.")
            + QStringLiteral("\n\n") + imported.warnings.join(QLatin1Char('\n'));
        if (showMessage(this, QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                QMessageBox::Cancel) != QMessageBox::Ok)
            return;
    }
    // The event loop turned while the file was read and the question was open.
    if (document.revision() != revision || document.data().projectId != projectId)
        throw std::runtime_error("The document changed during import.");

    viewport->resetToolState();
    document.commit(title, [&](ProjectData& project) {
        // Objects are appended, whereas a material or texture whose key already exists in the
        // project is replaced by the imported one.
        project.objects.insert(project.objects.end(), imported.entities.begin(), imported.entities.end());
        for (auto it = imported.materials.cbegin(); it != imported.materials.cend(); ++it)
            project.renderMaterials.insert(it.key(), it.value());
        for (auto it = imported.textures.cbegin(); it != imported.textures.cend(); ++it)
            project.renderTextures.insert(it.key(), it.value());
    });
    activateTool(0);
    workspaces->setCurrentIndex(0);
    // Selection follows the commit because the id must exist in the document by then; fitSelected
    // later frames this first entity.
    viewport->selectObject(imported.entities.front().id);
    refresh();
    viewport->setDefaultViewAngle();
    viewport->fitSelected();
    statusBar()->showMessage(
        bilingual("已匯入 %1 個三角面", "Imported %1 triangles").arg(imported.triangles), 4500);
}

} // namespace ruvo
