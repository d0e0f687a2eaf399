#pragma once

#include <QJsonObject>

namespace ruvo {

class Document;
class SelectionManager;
struct Entity;

// The reply of varno_scene: the project summary, "mcp_version", one page of
// objects ("offset", default 0; "limit" 1 to 100, default 24; only the children
// of "parent_id" when given, the top level for ""), "next_offset" when more
// follow, the first 100 selection items and the edit context. Reads only.
QJsonObject mcpSceneListing(const Document& document, const SelectionManager& selection,
                            const QJsonObject& arguments);

// How replies name an object: "object_id", "parent_id", "name", "kind",
// "layer", "locked", "visible".
QJsonObject mcpObjectJson(const Entity& entity);

} // namespace ruvo
