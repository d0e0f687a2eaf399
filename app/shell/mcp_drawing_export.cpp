/*
 * Builds the requested views from the open project, then has the drawing workspace write them,
 * with the request's snapshot check wrapped as the guard on publishing.
 */
#include "app/shell/mcp_drawing_export.h"

#include "app/shell/main_window.h"
#include "app/shell/reply_guards.h"
#include "drawings/workspace/drawing_workspace.h"

#include "mcp/tools/export_views.h"

namespace ruvo {

QJsonObject mcpDrawingExport(MainWindow& window, const McpExportRequest& request, const QString& path,
                             const QString& target)
{
    const std::vector<DrawingView> views = mcpExportViews(window.document.data(), request.arguments, request.objectIds);
    return window.drawingWorkspace->exportCadViews(path, views, cadPublishGuard(request.snapshotMatches), target);
}

} // namespace ruvo
