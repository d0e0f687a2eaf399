#include "app/shell/mcp_drawing_export.h"

#include "app/shell/main_window.h"
#include "app/shell/reply_guards.h"

#include "mcp/tools/export_views.h"

#include <stdexcept>

namespace ruvo {

QJsonObject mcpDrawingExport(MainWindow& window, const McpExportRequest& request, const QString& path)
{
    const std::vector<DrawingView> views = mcpExportViews(window.document.data(), request.arguments, request.objectIds);
    const std::function<void()> beforePublish = cadPublishGuard(request.snapshotMatches);
    static_cast<void>(path);
    static_cast<void>(views);
    // The drawing tab that generates and writes CAD views is not part of this build.
    throw std::runtime_error("Not available in this build: varno_project export");
}

} // namespace ruvo
