#pragma once

#include <QJsonArray>

namespace ruvo {

// The eleven tools an agent may call, in the order tools/list shows them:
// varno_scene, varno_measure, varno_view, varno_draw, varno_edit, varno_surface,
// varno_workspace, varno_project, varno_walk, varno_mesh, varno_undo. Built
// afresh on every call; the same array every time, whatever the project or
// the settings.
QJsonArray mcpToolList();
inline QJsonArray mcpToolSchemas() { return mcpToolList(); }

} // namespace ruvo
