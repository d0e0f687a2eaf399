// The polygon-mesh tool: its operations and description; its parameters are
// built in mesh_parameters_schema.cpp.
#include "mcp/schemas/tool_schemas.h"

namespace ruvo {

namespace {

// The accepted values of "operation", which keep this order in the schema's enum. JSON Schema
// compares enum strings exactly, so a call must send these lower-case spellings even though the
// description begins sentences with forms such as "Loft_cage" or "Bind_humanoid". Every entry
// needs its comma: C++ joins neighbouring string literals, so "extrude" and "sculpt" without one
// would become the single value "extrudesculpt", and both real names would be refused. Adding a
// name here only widens what the schema admits; the text in meshDescription and the fields from
// meshParametersSchema have to be extended separately.
const QStringList meshOperations{
    "inspect", "create", "ellipsoid", "human_base", "loft_cage", "inspect_cage", "branch_cage",
    "bridge_cages", "deform", "set_vertices", "subdivide", "subdivide_region", "refine_surface",
    "resolve_region", "inspect_quads", "build_quads", "edge_ring", "loop_cut", "extrude_region",
    "separate_component", "sculpt_mask", "face_set", "relax_surface", "repair_mesh",
    "simplify_mesh", "voxel_remesh", "retopology", "mesh_boolean", "multires_level",
    "clear_multires", "subd_level", "bake_subd", "subd_controls", "move_subd_controls",
    "fit_subd_controls", "subd_creases", "set_subd_creases", "extrude", "sculpt", "image_form",
    "sculpt_path", "unwrap", "set_uv", "set_texture", "bind_humanoid", "add_bone", "edit_bone",
    "remove_bone", "rebind", "pose", "reset_pose", "bake_pose",
};

// One entry per sentence, joined with single spaces in addMeshTool. An entry therefore ends
// without a space, while a literal that continues on the next line ends with one, because C++
// glues the pieces together as they stand. Order matters: sentences opening with "It", "Both
// modes" or "Both guards" refer to the ones just before them, so text inserted between them
// changes their meaning. Limits quoted here, such as segments of 8–128 divisible by 4 (8, 12, 16),
// are plain text to a client, so a changed limit needs its sentence changed too. The dashes are
// non-ASCII and rely on QString reading literals as UTF-8.
const QStringList meshDescription{
    "Build and shape polygon meshes in mm.",
    "Create uses local XYZ vertices and zero-based triangle indices.",
    "Ellipsoid takes radii, segments (8–128, divisible by 4), rings (4–128, even).",
    "Human_base takes height in mm and defaults to the approved embedded template.",
    "An absolute .ruvo template_path selects a different visible unrigged mesh.",
    "Explicit stance=relaxed or stance=outstretched selects an older procedural body.",
    "Create operations support world translation at and hex colour where applicable.",
    "Loft_cage builds an editable SubD cage from ordered planar profile_loops of matching XYZ "
    "points or existing exact CAD profile_ids.",
    "CAD input supports points_per_profile and optional auto_order for straight rows.",
    "Use cap_ends, level (0–3), dry_run and preview_view to inspect the result.",
    "For closed lofts from explicit profiles with two matching point rails, "
    "cap_layout=rail_quads zips the rails and preserves editable quad caps.",
    "The profile lists the first rail forward and the second rail backward.",
    "Inspect_cage lists the control triangles and reports the boundary, bounds and outward "
    "direction of a picked face or selected cage_triangles patch.",
    "Branch_cage extends one editable SubD patch, or multiple cage_triangles with the "
    "inspected control topology_id.",
    "A negative distance carves a straight pocket.",
    "Branch_stations may set inward=true to start inside, with local offset_mm, optional "
    "scale or scale_xyz, optional normal, and optional rim_mm points in the exact order "
    "returned by inspect_cage.",
    "Bridge_cages joins two opposing closed control patches across a positive gap.",
    "Use object_id for the receiver and parameters.tool_id for the donor.",
    "Specify face or cage_triangles and topology_id for the receiver, plus the same selection "
    "fields in donor_patch.",
    "A commit keeps the receiver ID and hides the unchanged donor in one undoable command.",
    "Set control_cage=true on edge_ring or loop_cut to address a native SubD edge by its cage "
    "indices and inspected cage topology_id.",
    "The cut adds editable support points, keeps the active level and preserves the logical quads.",
    "Image_form builds editable geometry in an image frame.",
    "Supply path or oriented image_size [width,height] and width_mm.",
    "Sections are widths [{left:[x,y],right:[x,y],depth_mm,crown}], with "
    "rounded/fluted/pleated/faceted profiles.",
    "Pixels start at top left.",
    "Depth points towards viewer.",
    "Defaults to the live view frame; set origin_px, origin_mm, right_axis/up_axis and "
    "eye_distance_mm (0 = parallel) for repeatable placement.",
    "With path and photo_colour true, transfer the visible pattern into native editable UVs "
    "and an embedded colour map.",
    "For continuous cheekbones, eye sockets, brows and folds specify relief "
    "[{center_px:[x,y],radii_px:[rx,ry],height_mm:signed}].",
    "Positive height raises and negative recesses the same surface continuously along the reference rays.",
    "Set support_id to an existing mesh to fit a new lid, jewel, hair strip or embroidery to "
    "the visible curved surface.",
    "Section depths then measure offsets from that surface.",
    "Add tip_px and optional tip_depth_mm to taper the final width to a single closed tip, "
    "for example the exact end of a hair strand.",
    "Sculpt_path raises or recesses an existing mesh along local points in mm.",
    "Supply object_id, starting triangle face (zero-based), points, radius and signed height.",
    "The connected surface is refined while honoring stored masks and an optional region.",
    "For an existing object_id use deform (center, radius, delta), set_vertices (updates), "
    "subdivide, extrude (zero-based face, signed distance), or sculpt (brush, local center, "
    "local normal, radius, strength, optional falloff and mirror_x; grab uses delta and "
    "weight uses bone).",
    "Clay builds towards an offset plane, pinch draws the surface tangentially towards the "
    "stroke, and scrape removes protrusions down to the stroke plane.",
    "Give sculpt a zero-based face to keep the brush on that connected surface.",
    "Unwrap uses projection.",
    "Set_uv takes zero-based face and corner, uv pair, and optional weld.",
    "Set_texture uses an absolute local image path and map.",
    "Bind_humanoid builds a standing rig on local Z and fits open arms to the chest.",
    "Set replace_existing only to deliberately rebuild a rest-pose rig and its weights.",
    "Add_bone/edit_bone take name, local head/tail and optional parent (-1 for root); "
    "edit/remove take a zero-based bone.",
    "Pose takes a bone and XYZ rotation in degrees or joints [{bone,rotation}] for a "
    "whole-pose preview and a single Undo.",
    "With avoid_intersections enabled, pose checks affected mesh triangles for self-contact "
    "and reports the actual angles if it limits the pose.",
    "Use dry_run with preview_view to inspect before committing.",
    "Rebind, reset_pose and bake_pose need only the target.",
    "Inspect returns topology and optionally pages of 128 local vertices or triangles.",
    "After build_quads, edge_ring traces opposite edges of logical quads from edge_vertices.",
    "Loop_cut splits the ring at fraction (default 0.5) measured from the first vertex to the "
    "second without moving the original vertices.",
    "Use local center and radius for region diagnostics or subdivide_region.",
    "Refine_surface accepts strength (1–8), protect_creases and densify.",
    "Use diagnostics deep for nonadjacent self-contact, coincident vertex indices and sampled "
    "normal thickness of a closed, outward shell.",
    "Use protect_region with a resolved region specification including region_id and "
    "topology_id, or protect_vertices {topology_id,indices} with evaluated vertex indices and "
    "the evaluated mesh topology ID from inspect.",
    "Both guards reject edits that alter the protected geometry or attributes or rewrite topology.",
    "Use resolve_region to page the connected triangles from a picked seed, local sphere or "
    "named face_set.",
    "Replay its topology_id and region_id with the same selector.",
    "Extrude_region moves a connected planar patch selected by region using signed distance "
    "in local mm, with walls only along its exposed edges.",
    "An independent open patch can be extruded as a capped shell.",
    "Separate_component detaches the indexed edge-connected island containing face "
    "(zero-based) without moving geometry, and keeps the remaining mesh under its original "
    "ID.",
    "Preview before applying.",
    "sculpt_mask writes protection weights 0–1; face_set saves or clears a named region.",
    "Sculpt, deform and relax_surface respect them.",
    "Use detail_edge_mm to subdivide long edges during a sculpt stroke and "
    "coarsen_short_edges for safe local reduction.",
    "relax_surface supports preserve_detail and preserve_volume; repair_mesh fixes winding, "
    "duplicates and optional small planar holes.",
    "Simplify_mesh takes target_triangles, max_edge_mm and max_sample_error_mm.",
    "It retains boundaries, creases and seams, and checks sampled deviation before keeping a "
    "simplification pass.",
    "voxel_remesh and retopology use a cell_mm grid on closed meshes.",
    "Set max_sample_error_mm to check source-to-result and result-to-source sampled deviation "
    "before applying.",
    "retopology reprojects editable triangles and can pair compatible faces as quad loops.",
    "build_quads also works on open meshes.",
    "inspect_quads pages each loop's vertices and triangle IDs.",
    "mesh_boolean takes tool_id and boolean_mode; its result is approximate at the specified voxel size.",
    "For union, require_connected rejects a result with multiple or open shells.",
    "multires_level switches levels 0–3 on unrigged meshes and retains independently sculpted "
    "finer detail.",
    "clear_multires keeps the active geometry.",
    "subd_level evaluates Catmull-Clark subdivision at level 1–3 using the saved quad layout "
    "or pairing compatible triangles.",
    "Level 0 restores the editable cage.",
    "With refine_cage true and no level, replace a level 2 or 3 cage with one finer control "
    "cage and one fewer evaluation step, preserving the current surface.",
    "bake_subd keeps the evaluated mesh for direct sculpting.",
    "Subd_controls pages the original cage vertices, or reads up to 128 explicit "
    "control_indices with the cage topology_id.",
    "With protect_region or protect_vertices, the explicit query lists "
    "protected_control_indices whose evaluated influence reaches a protected vertex.",
    "Move_subd_controls takes up to 512 updates [{index,position}] in local mm as one edit.",
    "It also accepts soft_center (a control index), radii_mm, delta and the returned cage topology_id.",
    "Only controls connected to the seed inside the local ellipsoid move, with smooth falloff.",
    "Both modes reevaluate the active level without baking or switching levels.",
    "Fit_subd_controls is read-only.",
    "Give the cage topology_id, explicit control_indices, max_move_mm and fit_samples "
    "[{triangle,barycentric,direction,offset_mm,weight?,relative_to?}].",
    "The triangle indices address the evaluated mesh.",
    "Each signed offset is measured along a normalized object-local direction in mm.",
    "Optional relative_to {triangle,barycentric} requests a change in the projected "
    "separation from that attachment to this sample.",
    "A sample weight defaults to 1 and sets that sample's influence on the fit and the reported RMS.",
    "Optional mirror_x_indices pairs each control with another distinct control whose "
    "displacement has the opposite local X component and the same Y and Z.",
    "Both sides contribute to the fit.",
    "The returned proposed_updates minimize the directional residual with bounded control displacements.",
    "Optional regularization discourages large moves and smoothness discourages abrupt "
    "differences between neighbors, including the fixed cage boundary.",
    "Preview with move_subd_controls before committing, then measure again from the original rays.",
    "Fit_subd_controls with either protection guard excludes each protected control and both "
    "entries of an affected mirror pair.",
    "It returns protected_control_indices, excluded_control_indices and an empty proposal "
    "with fit_status all_controls_protected if none can move.",
    "Supply the same guards during preview and commit to verify them again.",
    "Subd_creases reads the saved cage annotations with crease_offset.",
    "Set_subd_creases uses cage topology_id and edge_creases "
    "[{edge_vertices:[a,b],sharpness}] or vertex_creases [{index,sharpness}], 0–10, where "
    "zero clears it.",
    "Positions are reevaluated at the active level.",
    "Edits report before/after geometry.",
    "With dry_run, preview_view also supplies aligned before/after PNGs.",
    "Mutations and local region queries use the current project_id and revision.",
    "Use varno_edit for whole-object paint, move, rotate or copy.",
};

} // namespace

// Appends the single varno_mesh descriptor to the caller's array and leaves entries already there
// alone; calling it twice would list the tool twice. The tool covers both queries and edits, so
// its hints and its list of required fields have to hold for all operations together: inspect is
// announced with the same destructive hint as voxel_remesh. The two lists above are
// namespace-scope objects filled during static initialization, so call this from code that runs
// after that, not from another file's static initializer, where they could still be empty.
void addMeshTool(QJsonArray& tools, const SchemaBlocks& b)
{
    // Starts from a copy, so the inserts below leave the shared blocks unchanged for the next tool
    // built from the same b. The copy already brings project_id, revision and dry_run.
    // QJsonObject::insert replaces the value of an existing key, so a field added below under one
    // of those three names would silently take the place of the shared one.
    QJsonObject properties = b.projectBase;
    // The one field that selects the work. It is a closed enum, so a validating client can turn
    // down an unknown operation before the call is sent, whereas the other fields cannot be tied
    // to a particular operation at this level.
    properties.insert("operation", enumSchema(meshOperations));
    // Names the mesh to work on, or the receiver when a second mesh is given as tool_id inside
    // parameters. It stays out of the required list because operations such as create start
    // without an existing object.
    properties.insert("object_id", b.string);
    properties.insert("name", b.string);
    // One of the seven names in SchemaBlocks::viewNames, so custom angles are not accepted here.
    // The description pairs it with dry_run: true, which gives aligned before and after images of
    // an edit before it is committed.
    properties.insert("preview_view", b.viewChoice);
    // One nested schema serves all operations: the builder receives only the shared blocks, not
    // the operation chosen. What a particular operation needs, for instance the radii, segments
    // and rings of ellipsoid, is therefore explained to the caller in meshDescription. The field
    // itself is optional, since rebind, reset_pose and bake_pose need only their target.
    properties.insert("parameters", meshParametersSchema(b));
    // join(' ') places a space between entries and none at the ends, so "Preview before applying."
    // and the sentence after it stay apart. Only operation is required; {operation: inspect} alone
    // satisfies this schema. The last two arguments are readOnly and then destructive, both plain
    // bools, so swapping them would still compile but announce the tool as read-only. The
    // descriptor closes its top level to additional properties, so radius or points sent beside
    // operation rather than inside parameters does not validate.
    addToolDescriptor(tools, "varno_mesh", meshDescription.join(' '), properties, {"operation"}, false, true);
}

} // namespace ruvo
