/*
 * Condenses scattered viewport state into four flags that tools can test before they act.
 */
#include "mcp/tools/viewport_activity.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_drawing_job_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"

namespace ruvo {

// The values follow the member order of ViewportActivity; as all are bool, a swapped pair would
// still compile.
ViewportActivity viewportActivity(const Viewport& viewport)
{
    return {viewport.transaction.active && viewport.transaction.previewValid, viewport.previewState->firstPoint.has_value(),
            viewport.toolState->interruptedTool.has_value(), !viewport.drawingJobState->drawingJobs.empty()};
}

} // namespace ruvo
