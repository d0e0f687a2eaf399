#pragma once

namespace ruvo {

// The MCP server of "varno --mcp": JSON-RPC 2.0, one message per line, on
// private duplicates of standard input and output; standard output itself is
// pointed at standard error first, so that nothing else the process prints can
// reach the protocol. Handles one line completely before reading the next.
// Returns 0 when input ends, 1 when a reply cannot be written (the client went
// away), 2 when the standard streams cannot be opened.
int runMcpStdioServer();

} // namespace ruvo
