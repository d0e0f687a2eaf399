#include "mcp/tools/model_tools.h"

#include "mcp/tools/object_edit.h"
#include "mcp/tools/tool_arguments.h"
#include "mcp/tools/tool_replies.h"
#include "mcp/tools/viewport_activity.h"
#include "model/document/document.h"

#include <stdexcept>
#include <string>

namespace ruvo {

namespace {

QJsonObject undo(Document& document, const QJsonObject& arguments, const std::function<void()>& refresh)
{
    const QJsonValue action = arguments.value("action");
    requireTrue(!action.isString() || action.toString() == "undo", "Choose a valid Undo action.");
    requireTrue(document.undoIndex() > 0, "There is no action to undo.");
    document.undo();
    refresh();
    return mcpProjectSummary(document);
}

} // namespace

QJsonObject mcpModelTool(Document& document, Viewport& viewport, const QString& tool, const QJsonObject& arguments,
                         const std::function<void()>& refresh)
{
    requireTrue(tool == "varno_draw" || tool == "varno_edit" || tool == "varno_undo", "Unknown varno tool.");
    requireTrue(mcpRevisionMatches(document, arguments),
                "The open project or revision changed. Read varno_scene again before changing the model.");
    const bool dryRun = arguments.value("dry_run").toBool(false);
    if (!dryRun) {
        const ViewportActivity activity = viewportActivity(viewport);
        requireTrue(!activity.preview && !activity.drawing, "Finish the active drawing or drag in varno first.");
    }
    if (tool == "varno_undo")
        return undo(document, arguments, refresh);
    if (tool == "varno_edit" && arguments.contains("operation"))
        return mcpObjectEdit(document, viewport, arguments, refresh);
    throw std::runtime_error("Not available in this build: " + tool.toStdString());
}

} // namespace ruvo
