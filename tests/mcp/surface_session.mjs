// An agent's exact-modelling session with `varno --mcp` through the official
// MCP TypeScript SDK. It draws a box, then runs varno_surface operations on it
// and on the objects of the open project, each against the revision of the
// reply before. After each edit it saves the project, keeps a copy of the file
// under the step's name, undoes once, saves again and notes whether the file
// came back byte for byte. Bad calls and dry runs follow, then a pole move on
// a rounded box whose saved files are kept. Prints the findings as one JSON
// object.
// Usage: node surface_session.mjs <path of varno> <project file>
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { copyFileSync, readFileSync } from "node:fs";

const [program, projectFile] = process.argv.slice(2);
const transport = new StdioClientTransport({ command: program, args: ["--mcp"], stderr: "inherit" });
const client = new Client({ name: "varno-tests", version: "1.0.0" });

// The error text, or the structured result with the pictures that came as image contents.
function outcome(result) {
  const text = result.content?.[0]?.text;
  if (result.isError) return { error: text };
  const images = (result.content ?? []).filter((item) => item.type === "image");
  return { result: result.structuredContent, images: images.map(({ mimeType, data }) => ({ mimeType, data })) };
}

let project = {};
const call = async (name, args = {}) => {
  const result = outcome(await client.callTool({ name, arguments: { ...project, ...args } }, undefined, { timeout: 120000 }));
  if (result.result?.revision) project = { project_id: result.result.project_id, revision: result.result.revision };
  return result;
};
const save = async () => call("varno_project", { operation: "save" });
const scene = async () => {
  const listing = outcome(await client.callTool({ name: "varno_scene", arguments: { limit: 100 } }));
  if (listing.error) throw new Error(listing.error);
  project = { project_id: listing.result.project_id, revision: listing.result.revision };
  return listing.result;
};
const named = (listing, name, kind) =>
  listing.objects.find((object) => object.name === name && (kind ? object.kind === kind : object.kind !== "group"))
    ?.object_id;

const findings = {};
await client.connect(transport);

await scene();
findings.drawn = await call("varno_draw", {
  plan: { name: "Box", assumptions: "", commands: [{ tool: "box", name: "Box", at: [0, 0, 0], size: [400, 300, 200] }] },
});
await save();
copyFileSync(projectFile, `${projectFile}.base`);
const base = readFileSync(projectFile);
const listing = await scene();
const id = (name, kind) => named(listing, name, kind);

// One committed edit, its saved result, and what a single undo leaves.
const edit = async (step, args) => {
  const reply = await call("varno_surface", args);
  if (reply.error) return { reply, restored: false };
  await save();
  copyFileSync(projectFile, `${projectFile}.${step}`);
  const undone = await call("varno_undo");
  await save();
  return { reply, undone, restored: Buffer.compare(readFileSync(projectFile), base) === 0 };
};

findings.fillet = await edit("fillet", {
  operation: "fillet",
  targets: [{ object_id: id("Box"), edge: 1 }],
  parameters: { radius: 20 },
});
findings.subtract = await edit("subtract", {
  operation: "subtract_solids",
  targets: [{ object_id: id("Box") }, { object_id: id("Drill") }],
});
findings.revolve = await edit("revolve", {
  operation: "revolve",
  targets: [{ object_id: id("Ring profile") }],
  parameters: { axis_start: [900, 0, 0], axis_end: [900, 1, 0] },
});
findings.loft = await edit("loft", {
  operation: "loft",
  targets: [{ object_id: id("Lower square") }, { object_id: id("Upper square") }],
  parameters: { solid: true },
});
findings.split = await edit("split", {
  operation: "split",
  targets: [{ object_id: id("Panel") }],
  parameters: { cut_plane: { origin: [3100, 0, 0], normal: [1, 0, 0] } },
});

const patch = { object_id: id("Nurbs block"), face: 1 };
findings.poles = await call("varno_surface", { operation: "nurbs_controls", targets: [patch] });
findings.moved = await edit("moved", {
  operation: "move_nurbs_controls",
  targets: [patch],
  parameters: { control_updates: [{ u: 2, v: 2, position: findings.poles.result?.nurbs.control_points[5].position.map((c, i) => c + [3, -2, 7][i]) }] },
});
findings.knot = await edit("knot", {
  operation: "refine_nurbs",
  targets: [patch],
  parameters: { parametric_axis: "u", knot_fraction: 0.37 },
});
findings.degree = await edit("degree", {
  operation: "refine_nurbs",
  targets: [patch],
  parameters: { parametric_axis: "v", target_degree: 5 },
});

// Calls that change nothing: dry runs, refusals and bad input.
const quiet = {
  filletDry: { operation: "fillet", targets: [{ object_id: id("Box"), edge: 1 }], parameters: { radius: 20 }, dry_run: true },
  moveDry: {
    operation: "move_nurbs_controls",
    targets: [patch],
    parameters: { control_updates: [{ u: 2, v: 3, position: findings.poles.result?.nurbs.control_points[6].position.map((c, i) => c + [-40, 0, 0][i]) }] },
    dry_run: true,
    preview_view: "left",
  },
  fixedPole: {
    operation: "move_nurbs_controls",
    targets: [patch],
    parameters: { control_updates: [{ u: 1, v: 1, position: [0, 0, 0] }] },
  },
  unknownKey: { operation: "fillet", targets: [{ object_id: id("Box"), edge: 1 }], parameters: { radius: 20, bevel: 1 } },
  wrongType: { operation: "fillet", targets: [{ object_id: id("Box"), edge: 1 }], parameters: { radius: "20" } },
  tooLarge: { operation: "fillet", targets: [{ object_id: id("Box"), edge: 1 }], parameters: { radius: 2e9 } },
  farPlane: {
    operation: "split",
    targets: [{ object_id: id("Panel") }],
    parameters: { cut_plane: { origin: [2e9, 0, 0], normal: [1, 0, 0] } },
  },
  missing: { operation: "fillet", targets: [{ object_id: "no-such-object", edge: 1 }], parameters: { radius: 20 } },
  wrongKind: { operation: "nurbs_controls", targets: [{ object_id: id("Parts", "group") }] },
  noGrid: { operation: "nurbs_controls", targets: [{ object_id: id("Panel"), face: 1 }] },
  stale: { operation: "fillet", targets: [{ object_id: id("Box"), edge: 1 }], parameters: { radius: 20 }, revision: "0" },
  numberRevision: { operation: "fillet", targets: [{ object_id: id("Box"), edge: 1 }], parameters: { radius: 20 }, revision: 1 },
  noVolume: { operation: "subtract_solids", targets: [{ object_id: id("Box") }, { object_id: id("Far drill") }] },
  unknownOperation: { operation: "Circle" },
};
const before = project.revision;
for (const [step, args] of Object.entries(quiet)) {
  const { revision: _, ...current } = project;
  findings[step] = outcome(
    await client.callTool({ name: "varno_surface", arguments: { ...current, revision: project.revision, ...args } }),
  );
}
await save();
findings.quietRevisionKept = project.revision === before;
findings.quietBytesKept = Buffer.compare(readFileSync(projectFile), base) === 0;

// The continuity a pole move leaves: a rounded box turned into B-spline
// patches, its rounded face raised to cubic along v and one interior pole
// pulled aside. The saved files before and after the move are kept.
await call("varno_draw", {
  plan: { name: "Rounded", assumptions: "", commands: [{ tool: "box", name: "Rounded", at: [0, 2000, 0], size: [1000, 600, 400] }] },
});
const rounded = { object_id: named(await scene(), "Rounded") };
findings.rounded = {};
findings.rounded.fillet = await call("varno_surface", {
  operation: "fillet",
  targets: [{ ...rounded, edge: 1 }],
  parameters: { radius: 100 },
});
findings.rounded.nurbs = await call("varno_surface", {
  operation: "to_nurbs",
  targets: [rounded],
  name: "Rounded patches",
  hide_inputs: true,
});
const patches = { object_id: findings.rounded.nurbs.result?.object_id };
findings.rounded.refined = await call("varno_surface", {
  operation: "refine_nurbs",
  targets: [{ ...patches, face: 3 }],
  parameters: { parametric_axis: "v", target_degree: 3 },
});
await save();
copyFileSync(projectFile, `${projectFile}.refined`);
const grid = await call("varno_surface", { operation: "nurbs_controls", targets: [{ ...patches, face: 3 }] });
const pole = grid.result?.nurbs.control_points.find((each) => each.u === 2 && each.v === 2);
findings.rounded.moved = await call("varno_surface", {
  operation: "move_nurbs_controls",
  targets: [{ ...patches, face: 3 }],
  parameters: { control_updates: [{ u: 2, v: 2, position: pole?.position.map((c, i) => c + [-30, -30, 0][i]) }] },
});
await save();
copyFileSync(projectFile, `${projectFile}.bent`);

await client.close();
process.stdout.write(JSON.stringify(findings) + "\n");
