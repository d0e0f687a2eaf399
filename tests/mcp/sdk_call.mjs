// One tool call of an agent through the official MCP TypeScript SDK, whose
// stdio transport starts `varno --mcp` with the SDK's default environment
// plus the variables given. Prints {"pid": server's process id} once the
// call is sent, then {"error"} or {"result"} as the SDK received it.
// Usage: node sdk_call.mjs <path of varno> <tool> <arguments JSON> [<variables JSON>]
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport, getDefaultEnvironment } from "@modelcontextprotocol/sdk/client/stdio.js";

const [program, tool, args, variables] = process.argv.slice(2);
const env = variables ? { ...getDefaultEnvironment(), ...JSON.parse(variables) } : undefined;
const transport = new StdioClientTransport({ command: program, args: ["--mcp"], env, stderr: "inherit" });
const client = new Client({ name: "varno-tests", version: "1.0.0" });

await client.connect(transport);
const pending = client.callTool({ name: tool, arguments: JSON.parse(args) }, undefined, { timeout: 120000 });
console.log(JSON.stringify({ pid: transport.pid }));
const result = await pending;
const text = result.content?.[0]?.text;
console.log(JSON.stringify(result.isError ? { error: text } : { result: result.structuredContent }));
await client.close();
