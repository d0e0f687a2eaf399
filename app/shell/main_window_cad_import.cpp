// The CAD import command: a DXF drawing read off the GUI thread, previewed,
// optionally moved near the origin and, for power and lighting plans, turned
// into walls and electrical points, then committed as one undo step with its
// report file.
#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"

#include "drawings/views/view_choices.h"
#include "import/cad/cad_import.h"
#include "import/cad/cad_import_report.h"
#include "import/cad_dialogs/cad_import_dialogs.h"
#include "import/cad_dialogs/cad_walls_dialog.h"
#include "model/document/cad_task.h"
#include "platform/atomic_write.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_electrical_state.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>

#include <memory>

namespace ruvo {
namespace {

// The report of a committed import in "ImportLogs", named by the UTC time;
// a folder or file that cannot be written is passed over.
void fileImportReport(const CadImportResult& result)
{
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    if (!folder.mkpath(QStringLiteral("ImportLogs")))
        return;
    const QString path = folder.filePath(QStringLiteral("ImportLogs/")
                                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))
                                         + QStringLiteral(".json"));
    QString error;
    writeFileAtomically(path, QJsonDocument(cadImportReport(result)).toJson(QJsonDocument::Indented), error);
}

} // namespace

void MainWindow::importCad(bool services)
{
    const QString path = askOpenFileName(this, QStringLiteral("匯入 DXF"), QStringLiteral("DXF (*.dxf)"));
    if (path.isEmpty())
        return;
    CadImportOptions options(this);
    if (runDialog(options) != QDialog::Accepted)
        return;
    const double fallback = options.millimetresPerUnit();

    auto progress = std::make_shared<CadTaskProgress>();
    CadImportResult result = cadTask(
        this, QStringLiteral("讀取 CAD 幾何…"),
        [path, fallback, progress] {
            return importCadFile(path, QString(), fallback, [progress] { return progress->cancelled.load(); });
        },
        progress);

    const std::optional<Vec3> sharedOrigin = document.data().cadReferenceOrigin;
    CadImportPreview preview(this, result, services && sharedOrigin.has_value());
    const auto meshes = cadTask(&preview, QStringLiteral("建立 CAD 預覽…"),
                                [entities = result.entities, origin = result.boundsMin] {
                                    return cadPreviewMeshes(entities, origin);
                                });
    preview.showMeshes(meshes);
    if (runDialog(preview) != QDialog::Accepted)
        return;

    const Vec3 origin = sharedOrigin ? *sharedOrigin : preview.moveNearOrigin() ? result.boundsMin : Vec3{};
    // Refused before any work, and before anything is committed.
    requireCadImportWithinLimit(result, preview.moveNearOrigin() ? origin : Vec3{});
    if (preview.moveNearOrigin()) {
        result = cadTask(this, QStringLiteral("調整匯入座標…"), [result, origin]() mutable {
            recentreCadImport(result, origin);
            return result;
        });
    }
    if (preview.showHiddenLayers()) {
        for (Entity& e : result.entities)
            e.visible = true;
        for (CadBlockPlacement& placement : result.blockPlacements)
            placement.visible = true;
    }
    if (services) {
        if (!cadWallsDialog(this, result, document.data().objects))
            return;
        const QSettings settings;
        viewport->electricalState->electricalSocketHeight = settings.value(QStringLiteral("electrical/socketHeight"), 200.0).toDouble();
        viewport->electricalState->electricalSwitchHeight = settings.value(QStringLiteral("electrical/switchHeight"), 1300.0).toDouble();
    }

    viewport->resetToolState();
    document.commit(QStringLiteral("Import CAD geometry"), [&](ProjectData& project) {
        project.objects.insert(project.objects.end(), result.entities.begin(), result.entities.end());
        if (!services)
            return;
        // The first services import fixes the shared origin of the project's plans.
        project.cadReferenceOrigin = origin;
        for (DrawingView& view : viewsForDrawingChoice(project, 10, {}, nullptr, 0)) {
            const bool stored = std::any_of(project.drawings.begin(), project.drawings.end(),
                                            [&](const DrawingView& d) { return d.id == view.id; });
            if (!stored)
                project.drawings.push_back(std::move(view));
        }
    });
    refresh();
    viewport->selectImported(result.groupId);
    activateTool(0);
    workspaces->setCurrentIndex(0);
    viewport->setTopViewAngle();
    viewport->fitAll();
    fileImportReport(result);
}

} // namespace ruvo
