#pragma once

class QAction;
class QWidget;

namespace ruvo {

// The modeless "varno MCP Guide" ("varnoMcpGuide"), a child of `parent` that
// is created once and shown again later: switching the MCP bridge on through
// `mcpAction`, connecting an agent and setting it up by hand, and a first try
// in a blank project. Texts in English or Chinese by `english`.
void showVarnoMcpGuide(QWidget* parent, QAction* mcpAction, bool english);

} // namespace ruvo
