// The published input schemas as a JSON Schema validator (Ajv) reads them:
// each case of arguments must be accepted or refused as the tool list says.
// Prints the cases that came out otherwise, one per line, and exits with 1
// when there are any. Usage: node schema_cases.mjs <path of varno>
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import Ajv from "ajv";

const transport = new StdioClientTransport({ command: process.argv[2], args: ["--mcp"], stderr: "inherit" });
const client = new Client({ name: "varno-schema-cases", version: "1.0.0" });
await client.connect(transport);
const { tools } = await client.listTools();
await client.close();

const ajv = new Ajv({ strict: true, allErrors: true });
const validators = Object.fromEntries(tools.map((tool) => [tool.name, ajv.compile(tool.inputSchema)]));
const base = { project_id: "p", revision: "1" };
const box = { tool: "box", name: "Box", at: [0, 0, 0], size: [100, 100, 100] };
const draw = (commands, extra = {}) => ({ ...base, plan: { name: "n", assumptions: "", commands, ...extra } });
const edit = (edits) => ({ ...base, targets: [{ object_id: "a" }], edits });

// [tool, arguments, accepted]
const cases = [
  ["varno_scene", {}, true],
  ["varno_measure", {}, true],
  ["varno_view", {}, true],
  ["varno_view", { views: [] }, false],
  ["varno_view", { views: ["front", "back", "left", "right", "top", "bottom", "iso", "iso"] }, true],
  ["varno_view", { views: ["front", "back", "left", "right", "top", "bottom", "iso", "iso", "top"] }, false],
  ["varno_view", { crop_px: [0, 0, 10, 10] }, true],
  ["varno_view", { crop_px: [0, 0, 10] }, false],
  ["varno_view", { pixel: [1.5, 2] }, false],
  ["varno_measure", { rays: [{ origin_mm: [0, 0, 0], direction: [0, 0, 1] }] }, true],
  ["varno_measure", { rays: [{ origin_mm: [0, 0, 0] }] }, false],
  ["varno_measure", { rays: [{ origin_mm: [0, 0, 0], direction: [0, 0, 1], extra: 1 }] }, false],
  ["varno_measure", { sections: [{ origin_mm: [0, 0, 0], normal: [0, 0, 1], u_axis: [1, 0, 0], crop_uv_mm: [0, 0, 1, 1] }] }, true],
  ["varno_measure", { object_ids: Array(25).fill("a") }, false],
  ["varno_draw", draw([box]), true],
  ["varno_draw", draw([]), true],
  ["varno_draw", { ...base }, false],
  ["varno_draw", { plan: { name: "n", assumptions: "", commands: [] } }, false],
  ["varno_draw", draw([box], { layout: { name: "Room", at: [0, 0, 0], width: 3000, depth: 4000, wallHeight: 2700, perimeter: [], runs: [] } }), true],
  ["varno_draw", draw([{ tool: "sphere", name: "S", at: [0, 0, 0], radius: 0.1 }]), true],
  ["varno_draw", draw([{ tool: "sphere", name: "S", at: [0, 0, 0], radius: 10000 }]), true],
  ["varno_draw", draw([{ tool: "sphere", name: "S", at: [0, 0, 0], radius: 0.09 }]), false],
  ["varno_draw", draw([{ tool: "sphere", name: "S", at: [0, 0, 0], radius: 10000.5 }]), false],
  ["varno_draw", draw([{ tool: "path", name: "P", at: [0, 0, 0], points: [[0, 0, 0], [1, 1, 1]] }]), true],
  ["varno_draw", draw([{ tool: "path", name: "P", at: [0, 0, 0], size: [1, 1, 1], points: [[0, 0, 0], [1, 1, 1]] }]), false],
  ["varno_draw", draw([{ ...box, tool: "subtract_box", cutSize: [10, 10], anchor: "top_left" }]), true],
  ["varno_draw", draw([{ ...box, tool: "subtract_box", cutSize: [10, 10], cutAt: [5, 5] }]), true],
  ["varno_draw", draw([{ ...box, tool: "subtract_box", cutSize: [10, 10], anchor: "top_left", cutAt: [5, 5] }]), false],
  ["varno_draw", draw([{ ...box, tool: "subtract_box", cutSize: [10, 10] }]), false],
  ["varno_draw", draw([{ ...box, finish: "glass", colour: "red" }]), true],
  ["varno_draw", draw([{ ...box, tool: "cabinet", frameFinish: "glass" }]), false],
  ["varno_draw", draw([{ ...box, tool: "floor_plan" }]), false],
  ["varno_draw", draw(Array(33).fill(box)), false],
  ["varno_edit", { ...base }, true],
  ["varno_edit", edit([]), true],
  ["varno_edit", edit([{ tool: "paint", target: 1 }]), true],
  ["varno_edit", edit([{ tool: "paint", target: 1, colour: "#a0B0c0" }]), true],
  ["varno_edit", edit([{ tool: "paint", target: 1, colour: "#abc" }]), false],
  ["varno_edit", edit([{ tool: "paint", target: 1, colour: "a0b0c0" }]), false],
  ["varno_edit", edit([{ tool: "move", target: 0, delta: [1, 0, 0] }]), false],
  ["varno_edit", edit([{ tool: "move", target: 1.5, delta: [1, 0, 0] }]), false],
  ["varno_edit", edit([{ tool: "move", target: 9, delta: [1, 0, 0] }]), true],
  ["varno_edit", edit([{ tool: "rotate", target: 1, axis: "X", degrees: 90 }]), false],
  ["varno_edit", edit([{ tool: "cut_hole", target: 1, diameter: 8 }]), true],
  ["varno_edit", edit([{ tool: "cut_hole", target: 1, centre: [0, 0] }]), false],
  ["varno_edit", edit([{ tool: "push_pull", target: 1, distance: 5, delta: [1, 0, 0] }]), false],
  ["varno_edit", edit(Array(25).fill({ tool: "push_pull", target: 1, distance: 5 })), false],
  ["varno_edit", { ...base, targets: [{ object_id: "a", face: 2, edge: 1 }] }, false],
  ["varno_edit", { ...base, targets: [] }, false],
  ["varno_edit", { ...base, object_ids: [] }, false],
  ["varno_edit", { ...base, axis: "w" }, false],
  ["varno_edit", { ...base, scale_factors: [1, 2] }, false],
  ["varno_surface", { operation: "trim" }, true],
  ["varno_surface", { operation: "trim", parameters: { region: 0, knot_fraction: 0.5 } }, true],
  ["varno_surface", { operation: "refine_nurbs", parameters: { knot_fraction: 1 } }, false],
  ["varno_surface", { operation: "trim", parameters: { region: -1 } }, false],
  ["varno_surface", { operation: "split", parameters: { cut_plane: { origin: [0, 0, 0] } } }, false],
  ["varno_surface", { operation: "split", parameters: { precise_cut: {} } }, true],
  ["varno_surface", { operation: "turn_profile", parameters: { stations: [{ axial: 0, diameter: 10 }] } }, false],
  ["varno_surface", { operation: "curve", parameters: { knots: Array(211).fill(0) } }, true],
  ["varno_surface", { operation: "curve", parameters: { weights: Array(201).fill(1) } }, false],
  ["varno_surface", { operation: "curve", parameters: { curve: { mode: "nurbs" } } }, false],
  ["varno_surface", { operation: "line", targets: [{ object_id: "a", face: 1, edge: 2 }] }, true],
  ["varno_workspace", {}, false],
  ["varno_workspace", { operation: "set_selection", object_ids: [] }, true],
  ["varno_project", { operation: "export", views: ["plan", "front", "back", "left", "right", "iso", "section"] }, true],
  ["varno_project", { operation: "export", views: [] }, false],
  ["varno_walk", { operation: "move", distance_mm: 0.1, turn_deg: -180, tilt_deg: 170, max_step_mm: 450, field_of_view_deg: 15 }, true],
  ["varno_walk", { operation: "move", distance_mm: 3000.5 }, false],
  ["varno_walk", { operation: "configure", max_step_mm: 49 }, false],
  ["varno_mesh", { operation: "inspect" }, true],
  ["varno_mesh", { operation: "pose", parameters: { joints: [{ bone: 1, rotation: [0, 0, 10] }] } }, true],
  ["varno_mesh", { operation: "fit_subd_controls", parameters: { fit_samples: [{ triangle: 1, barycentric: [1, 0, 0], direction: [0, 0, 1], offset_mm: 1, weight: 0.0001 }] } }, true],
  ["varno_mesh", { operation: "fit_subd_controls", parameters: { fit_samples: [{ triangle: 1, barycentric: [1, 0, 0], direction: [0, 0, 1], offset_mm: 1, weight: 0 }] } }, false],
  ["varno_mesh", { operation: "inspect", parameters: { protect_vertices: { topology_id: "t" } } }, false],
  ["varno_mesh", { operation: "loft_cage", parameters: { profile_loops: [[[0, 0, 0], [1, 0, 0], [0, 1, 0]]] } }, false],
  ["varno_mesh", { operation: "create", parameters: { triangles: [[0, 1, 2]], quad_vertices: [[0, 1, 2, 3]] } }, true],
  ["varno_mesh", { operation: "create", parameters: { unknown: 1 } }, false],
  ["varno_undo", { ...base }, true],
  ["varno_undo", { ...base, action: "redo" }, false],
  ["varno_undo", { project_id: "p" }, false],
];

let wrong = 0;
for (const [tool, args, accepted] of cases) {
  const valid = validators[tool](args);
  if (valid !== accepted) {
    wrong++;
    console.log(`${tool} ${JSON.stringify(args).slice(0, 200)}: expected ${accepted ? "accepted" : "refused"}`);
  }
}
console.log(`${cases.length} cases, ${wrong} wrong`);
process.exit(wrong ? 1 : 0);
