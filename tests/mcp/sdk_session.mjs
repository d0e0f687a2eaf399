// One agent session through the official MCP TypeScript SDK that a test
// drives call by call: each line of stdin is one tool call {"name",
// "arguments"}, each line of stdout the outcome as the SDK received it,
// {"error": text} or {"result": structured content}, with "images" (the
// base64 data of the image contents) when there are any. Ends with stdin.
// Usage: node sdk_session.mjs <path of varno>
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { createInterface } from "node:readline";

const transport = new StdioClientTransport({ command: process.argv[2], args: ["--mcp"], stderr: "inherit" });
const client = new Client({ name: "varno-tests", version: "1.0.0" });
await client.connect(transport);

for await (const line of createInterface({ input: process.stdin })) {
  if (!line.trim()) continue;
  const { name, arguments: args } = JSON.parse(line);
  let outcome;
  try {
    const result = await client.callTool({ name, arguments: args }, undefined, { timeout: 120000 });
    const text = result.content?.[0]?.text;
    outcome = result.isError ? { error: text } : { result: result.structuredContent };
    const images = (result.content ?? []).filter((item) => item.type === "image").map((item) => item.data);
    if (!result.isError && images.length) outcome.images = images;
  } catch (error) {
    outcome = { protocol_error: String(error.message ?? error) };
  }
  process.stdout.write(JSON.stringify(outcome) + "\n");
}
await client.close();
