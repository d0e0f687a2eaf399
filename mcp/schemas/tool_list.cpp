/*
 * Assembles the tool array by handing one set of schema blocks to each builder in turn; the call
 * order is the published order, and knownTool accepts just the names found here.
 */
#include "mcp/schemas/tool_list.h"

#include "mcp/schemas/tool_schemas.h"

namespace ruvo {

QJsonArray mcpToolList()
{
    const SchemaBlocks blocks;
    QJsonArray tools;
    addSceneTool(tools, blocks);
    addMeasureTool(tools, blocks);
    addViewTool(tools, blocks);
    addDrawTool(tools, blocks);
    addEditTool(tools, blocks);
    addSurfaceTool(tools, blocks);
    addWorkspaceTool(tools, blocks);
    addProjectTool(tools, blocks);
    addWalkTool(tools, blocks);
    addMeshTool(tools, blocks);
    addUndoTool(tools, blocks);
    return tools;
}

} // namespace ruvo
