// An agent's session with `varno --mcp` through the official MCP TypeScript
// SDK: its stdio transport starts the server with the SDK's default
// environment, as agents do. Each step records what it saw; the findings are
// printed as one JSON object for the test to check. With a folder it then
// works through the open project as an agent does, each change made against
// the revision of the reply before, and saves the result there.
// Usage: node sdk_client.mjs <path of varno> [folder]
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const program = process.argv[2];
const folder = process.argv[3];
const transport = new StdioClientTransport({ command: program, args: ["--mcp"], stderr: "inherit" });
const client = new Client({ name: "varno-tests", version: "1.0.0" });

// A tool result as the test wants it: the error text, or the structured
// result checked against its text content.
function outcome(result) {
  const text = result.content?.[0]?.text;
  if (result.isError) return { error: text };
  if (JSON.stringify(JSON.parse(text)) !== JSON.stringify(result.structuredContent))
    throw new Error("text and structured content differ");
  return { result: result.structuredContent };
}

// A result with pictures: the structured part and the image contents.
function withImages(result) {
  const images = (result.content ?? []).filter((item) => item.type === "image");
  return { ...outcome(result), images: images.map(({ mimeType, data }) => ({ mimeType, data })) };
}

const baseCabinet = () => findings.scene.result.objects[1].object_id;

const steps = {
  server: async () => ({ info: client.getServerVersion(), instructions: client.getInstructions() }),
  tools: async () => (await client.listTools()).tools.map((tool) => tool.name),
  scene: async () => outcome(await client.callTool({ name: "varno_scene", arguments: {} })),
  firstPage: async () => outcome(await client.callTool({ name: "varno_scene", arguments: { limit: 2 } })),
  wrongType: async () => outcome(await client.callTool({ name: "varno_scene", arguments: { limit: "2" } })),
  notYet: async () =>
    outcome(await client.callTool({ name: "varno_surface", arguments: { operation: "nurbs_controls" } })),
  measure: async () =>
    outcome(await client.callTool({ name: "varno_measure", arguments: { object_ids: [baseCabinet()] } })),
  image: async () =>
    withImages(
      await client.callTool({
        name: "varno_view",
        arguments: { object_ids: [baseCabinet()], view: "front", mode: "object_id", width: 320, height: 240 },
      }),
    ),
  screenshot: async () => withImages(await client.callTool({ name: "varno_view", arguments: {} })),
  render: async () =>
    withImages(
      await client.callTool({ name: "varno_view", arguments: { action: "render", width: 64, height: 48, samples: 4 } }),
    ),
  renderTooNarrow: async () =>
    outcome(await client.callTool({ name: "varno_view", arguments: { action: "render", width: 15 } })),
  renderOnGpu: async () =>
    outcome(await client.callTool({ name: "varno_view", arguments: { action: "render", width: 32, backend: "dxr" } })),
  unknownTool: async () => {
    try {
      await client.callTool({ name: "varno_nothing", arguments: {} });
      return { error: "none" };
    } catch (error) {
      return { code: error.code, message: error.message };
    }
  },
  ping: async () => client.ping(),
};

// The open project as the last reply named it.
let project = {};
const call = async (name, args = {}) => {
  const result = outcome(await client.callTool({ name, arguments: { ...project, ...args } }));
  if (result.result?.revision) project = { project_id: result.result.project_id, revision: result.result.revision };
  return result;
};
const named = (scene, name) => scene.result.objects.find((object) => object.name === name).object_id;

const work = {
  read: async () => call("varno_scene"),
  draw: async () =>
    call("varno_draw", {
      plan: { name: "Island", commands: [{ tool: "box", at: [3000, 0, 0], size: [800, 500, 900] }] },
    }),
  firstGroup: async () =>
    call("varno_edit", {
      operation: "group",
      object_ids: [named(findings.read, "Base cabinet"), named(findings.read, "Tall cabinet")],
      name: "Undone pair",
    }),
  // The revision read before that change is stale now.
  stale: async () =>
    outcome(
      await client.callTool({
        name: "varno_edit",
        arguments: {
          project_id: findings.read.result.project_id,
          revision: findings.read.result.revision,
          operation: "hide",
          object_ids: [named(findings.read, "Worktop")],
        },
      }),
    ),
  undo: async () => call("varno_undo"),
  group: async () =>
    call("varno_edit", {
      operation: "group",
      object_ids: [named(findings.read, "Base cabinet"), named(findings.read, "Tall cabinet")],
      name: "  Cabinet   pair ",
    }),
  saveAs: async () => call("varno_project", { operation: "save_as", path: `${folder}/agent.ruvo` }),
  exportPlan: async () =>
    call("varno_project", {
      operation: "export",
      path: `${folder}/island.dxf`,
      object_ids: findings.draw.result.object_ids,
    }),
};

const findings = {};
await client.connect(transport);
for (const [name, step] of Object.entries(steps)) findings[name] = await step();
if (folder) for (const [name, step] of Object.entries(work)) findings[name] = await step();
await client.close();
process.stdout.write(JSON.stringify(findings) + "\n");
