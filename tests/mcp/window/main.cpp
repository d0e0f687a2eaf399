// The window tests' binary also stands in for the program as a stdio MCP
// server: the guide registers this binary's own path with Codex, and the
// Codex link then runs it with "--mcp".
#include "app/shell/startup.h"
#include "tests/support/test_runner.h"

int main(int argc, char** argv)
{
    if (const auto code = ruvo::runMcpModeIfRequested(argc, argv))
        return *code;
    return runVarnoTests(argc, argv);
}
