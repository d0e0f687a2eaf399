// varno_project: an agent reads the file state of the open project and its
// saved drawings, saves it, saves it as a new file, opens another project
// file and exports drawings as DXF.
#include "app/shell/main_window.h"
#include "app/shell/mcp_drawing_export.h"
#include "app/shell/reply_guards.h"
#include "app/shell/output_publish.h"

#include "drawings/views/view_frame.h"
#include "mcp/tools/tool_arguments.h"
#include "mcp/tools/tool_replies.h"
#include "mcp/tools/viewport_activity.h"
#include "viewport/widget/viewport.h"

#include <QFileInfo>
#include <QJsonArray>

namespace ruvo {

namespace {

// Carries out one project operation per call, chosen by the operation string, and answers with a
// status read after the work, so the agent sees the resulting path, revision and dirty flag.
// Inspect is answered straight away; the other operations must match the current project and
// revision both before and after pending drawing jobs are waited for. Save needs no path argument,
// so it is settled before the path checks that export, save_as and open share. Open comes last and
// may first save the current project.
constexpr const char* staleRevision = "The open project or revision changed. Read varno_scene again.";

} // namespace

// The path is empty for a project that has not been saved yet, which is how an agent can tell that
// it needs save_as.
QJsonObject MainWindow::mcpProjectStatus()
{
    QJsonObject status = mcpProjectSummary(document);
    status.insert("path", currentPath);
    status.insert("dirty", document.isModified());
    return status;
}

QJsonObject MainWindow::mcpProject(const QJsonObject& arguments)
{
    const QString operation = arguments.value("operation").toString();
    if (operation == "inspect") {
        rejectUnknownParameters(arguments, {"operation"});
        QJsonObject status = mcpProjectStatus();
        QJsonArray drawings;
        for (const DrawingView& view : document.data().drawings)
            drawings.append(QJsonObject{{"drawing_id", view.id}, {"name", view.name}, {"view", viewKindLabel(view.type)}});
        status.insert("drawings", drawings);
        status.insert("export_formats", QJsonArray{"dxf"});
        return status;
    }
    requireTrue(operation == "save" || operation == "save_as" || operation == "open" || operation == "export",
                "Choose a project operation.");
    requireTrue(mcpRevisionMatches(document, arguments), staleRevision);
    if (operation == "open") {
        // Queued jobs are not a reason to refuse here, since the wait below lets them finish; a
        // half-made drawing or a drag needs the user.
        const ViewportActivity activity = viewportActivity(*viewport);
        requireTrue(!activity.preview && !activity.drawing && !activity.temporaryTool,
                    "Finish the active drawing or drag in varno before opening another project.");
    }
    viewport->waitForDrawingJobs();
    // A job that finishes during the wait can change the document, so a request that matched a
    // moment ago may now be stale and has to be refused.
    requireTrue(mcpRevisionMatches(document, arguments), "A pending drawing changed the revision. Read varno_scene again.");

    if (operation == "save") {
        rejectUnknownParameters(arguments, {"operation", "project_id", "revision"});
        requireTrue(!currentPath.isEmpty(), "Use save_as with an absolute .ruvo path for a new project.");
        savePath(currentPath, true);
        return mcpProjectStatus();
    }

    const QFileInfo file(arguments.value("path").toString());
    // Lower case lets a name such as Plan.DXF pass the suffix tests below.
    const QString suffix = file.suffix().toLower();
    requireTrue(file.isAbsolute(), "Supply an absolute local file path.");
    bool overwrite = false;
    if (operation != "open") {
        overwrite = optionalBool(arguments, "overwrite", false);
        // Export and save_as both write a file, so links and folders are refused, and an existing
        // file needs an explicit overwrite.
        requireTrue(!file.isSymLink() && (!file.exists() || file.isFile()), "Choose a regular output file path.");
        requireTrue(!file.exists() || overwrite, "Output already exists. Choose a new path or request overwrite.");
    }

    if (operation == "export") {
        requireTrue(suffix == "dxf", "Choose a .dxf export path.");
        const QList<QString> objectIds = arguments.contains("object_ids")
            ? readObjectIds(arguments.value("object_ids"), document.data().objects, 1)
            : QList<QString>();
        QJsonObject exported;
        // The lambda keeps its own copy of the arguments but looks at the live document, so
        // calling it during the export shows whether the project has changed since the request.
        const McpExportRequest request{arguments, objectIds, [this, arguments] {
                                           return mcpRevisionMatches(document, arguments);
                                       }};
        const QString target = file.absoluteFilePath();
        // With overwrite the drawing is written straight to the target; otherwise it goes to a
        // staged path first and the guard gets the same snapshot check. The callback fills
        // exported by reference, so it must have run before the fields below are added.
        if (overwrite) {
            exported = mcpDrawingExport(*this, request, target, target);
        } else {
            // The reports belong beside the published file, not in the
            // staging folder that goes with the staged one.
            publishOutputFile(
                file, [&](const QString& staged) { exported = mcpDrawingExport(*this, request, staged, target); },
                exportPublishGuard(request.snapshotMatches));
        }
        exported.insert("path", target);
        exported.insert("source_project_id", arguments.value("project_id"));
        exported.insert("source_revision", arguments.value("revision"));
        QJsonObject status = mcpProjectStatus();
        status.insert("export", exported);
        return status;
    }

    if (operation == "save_as") {
        rejectUnknownParameters(arguments, {"operation", "project_id", "revision", "path", "overwrite"});
        requireTrue(suffix == "ruvo", "Use a .ruvo path to save a complete varno project.");
        savePath(file.absoluteFilePath(), overwrite);
        return mcpProjectStatus();
    }

    rejectUnknownParameters(arguments, {"operation", "project_id", "revision", "path", "save_current"});
    requireTrue(suffix == "ruvo" && file.isFile(), "Choose an existing .ruvo project file.");
    // Canonical paths resolve links, so a second route to the open file counts as the same file.
    // Nothing is reloaded then, and unsaved edits stay.
    if (!currentPath.isEmpty() && QFileInfo(currentPath).canonicalFilePath() == file.canonicalFilePath())
        return mcpProjectStatus();
    if (document.isModified()) {
        requireTrue(optionalBool(arguments, "save_current", false),
                    "Unsaved changes. Save the current project or pass save_current before opening another file.");
        // An untitled project has no path to save to, so save_current alone cannot help it. The
        // save comes before openPath, which moves the window to the other file.
        requireTrue(!currentPath.isEmpty(), "Save the current untitled project with save_as before opening another file.");
        savePath(currentPath, true);
    }
    openPath(file.absoluteFilePath(), false);
    bringViewportForward();
    return mcpProjectStatus();
}

} // namespace ruvo
