/*
 * Builds the list of views for an export, either by copying saved drawings or by making new ones
 * from view names. The presence of drawing_ids decides: savedViews then does the whole job, and
 * otherwise each name becomes a drawing type through its position in viewNames. Both ways keep the
 * order of the request, refuse duplicates and leave the project unchanged.
 */
#include "mcp/tools/export_views.h"

#include "drawings/views/view_choices.h"
#include "mcp/tools/tool_arguments.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"

#include <QJsonArray>

#include <algorithm>
#include <optional>

namespace ruvo {

namespace {

// View names by the drawing view type each one makes.
const QStringList viewNames{"plan", "front", "right", "section", "left", "back", "iso"};

std::vector<DrawingView> savedViews(const ProjectData& project, const QJsonObject& arguments)
{
    // A saved view brings its own settings, so these keys are refused whatever their value,
    // instead of being silently ignored.
    for (const char* key : {"object_ids", "views", "hidden_lines", "section_depth_mm"})
        requireTrue(!arguments.contains(QLatin1String(key)),
                    "Use saved drawing_ids or specify settings for a fresh projection.");
    const QJsonArray ids = arguments.value("drawing_ids").toArray();
    // A value that is not an array reads as an empty one and fails here too.
    requireTrue(!ids.isEmpty() && ids.size() <= 24, "Supply up to 24 saved drawing IDs.");
    std::vector<DrawingView> views;
    QList<QString> seen;
    for (const QJsonValue& each : ids) {
        const QString id = each.toString();
        const auto saved = std::find_if(project.drawings.begin(), project.drawings.end(),
                                        [&](const DrawingView& view) { return view.id == id; });
        // One test covers unknown and repeated IDs: for "a", "a" the second element fails because
        // the first is already in seen.
        requireTrue(saved != project.drawings.end() && !seen.contains(id),
                    "Drawing IDs must be distinct and present in varno_project inspect.");
        seen.append(id);
        views.push_back(*saved);
    }
    return views;
}

} // namespace

std::vector<DrawingView> mcpExportViews(const ProjectData& project, const QJsonObject& arguments,
                                        const QList<QString>& objectIds)
{
    rejectUnknownParameters(arguments, {"operation", "project_id", "revision", "path", "overwrite", "object_ids",
                                        "drawing_ids", "views", "hidden_lines", "section_depth_mm"});
    if (arguments.contains("drawing_ids"))
        return savedViews(project, arguments);

    // The plan default applies when the key is absent; an explicit empty list is refused below.
    const QJsonArray names = arguments.contains("views") ? arguments.value("views").toArray() : QJsonArray{"plan"};
    requireTrue(!names.isEmpty() && names.size() <= 7, "Supply up to seven distinct views.");
    const bool hiddenLines = optionalBool(arguments, "hidden_lines", true);
    std::optional<double> sectionDepth;
    if (arguments.contains("section_depth_mm"))
        sectionDepth = requiredNumber(arguments, "section_depth_mm", -10000000.0, 10000000.0);
    // The views get a frame group when exactly one object is exported and it is a group; in other
    // cases the ID stays empty.
    const Entity* frame = objectIds.size() == 1 ? findEntity(project.objects, objectIds.front()) : nullptr;
    const QString frameGroupId = frame && frame->kind == EntityKind::Group ? frame->id : QString();

    std::vector<DrawingView> views;
    QList<int> seen;
    for (const QJsonValue& each : names) {
        // The position in viewNames is the type itself, so "front" gives 1. An unknown name or a
        // non-string element gives -1 and is refused.
        const int type = static_cast<int>(viewNames.indexOf(each.toString()));
        requireTrue(type >= 0 && !seen.contains(type), "Choose distinct plan, front, back, left, right, iso or section views.");
        seen.append(type);
        DrawingView view = newDrawingView(project, type, objectIds);
        view.hiddenLines = hiddenLines;
        view.frameGroupId = frameGroupId;
        // Without a given depth, a section keeps the one that newDrawingView set.
        if (type == DrawingSection && sectionDepth)
            view.sectionDepth = *sectionDepth;
        views.push_back(std::move(view));
    }
    // This has to wait for the end of the loop, since a section may come last in the list. A depth
    // with just "plan" fails here.
    requireTrue(!sectionDepth || seen.contains(int(DrawingSection)), "section_depth_mm requires a section view.");
    return views;
}

} // namespace ruvo
