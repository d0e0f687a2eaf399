#pragma once

// The builders of the single descriptors, in tool-list order; each appends its
// tool to `tools`.
#include "mcp/schemas/schema_builders.h"

namespace ruvo {

void addSceneTool(QJsonArray& tools, const SchemaBlocks& b);
void addMeasureTool(QJsonArray& tools, const SchemaBlocks& b);
void addViewTool(QJsonArray& tools, const SchemaBlocks& b);
void addDrawTool(QJsonArray& tools, const SchemaBlocks& b);
void addEditTool(QJsonArray& tools, const SchemaBlocks& b);
void addSurfaceTool(QJsonArray& tools, const SchemaBlocks& b);
void addWorkspaceTool(QJsonArray& tools, const SchemaBlocks& b);
void addProjectTool(QJsonArray& tools, const SchemaBlocks& b);
void addWalkTool(QJsonArray& tools, const SchemaBlocks& b);
void addMeshTool(QJsonArray& tools, const SchemaBlocks& b);
void addUndoTool(QJsonArray& tools, const SchemaBlocks& b);

// The "parameters" object of varno_mesh with its nested records.
QJsonObject meshParametersSchema(const SchemaBlocks& b);

} // namespace ruvo
