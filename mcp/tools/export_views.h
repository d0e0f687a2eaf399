#pragma once

#include "model/records/drawing_view.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <vector>

namespace ruvo {

struct ProjectData;

// The drawing views an agent's export asks for, in its order: copies of the
// saved views named by "drawing_ids", or fresh projections of "views"
// (["plan"] by default) of `objectIds` with "hidden_lines" and
// "section_depth_mm". Fresh views are never added to the project. Checks every
// argument and throws the agent's message before anything is drawn.
std::vector<DrawingView> mcpExportViews(const ProjectData& project, const QJsonObject& arguments,
                                        const QList<QString>& objectIds);

} // namespace ruvo
