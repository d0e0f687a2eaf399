// The exact CAD tool: curves, surfaces, solids, booleans and NURBS controls.
#include "mcp/schemas/tool_schemas.h"

namespace ruvo {

namespace {

// These names become the enum of the "operation" property in addSurfaceTool, the one property that
// tool requires. A name added here should also get a sentence in surfaceDescription, because the
// schema itself can't say which inputs an operation takes. This list and surfaceDescription are
// namespace-scope objects built during static initialization, so addSurfaceTool must not be called
// from a static initializer in another source file, where they may still be unconstructed.
const QStringList surfaceOperations{
    "line", "arc", "circle", "ellipse", "curve", "curve_edit", "curve_trim", "curve_extend",
    "curve_offset", "fillet", "divide", "weld", "sphere", "revolve", "turn_profile",
    "follow_me", "unite_solids", "subtract_solids", "intersect_solids", "join", "fill", "loft",
    "sweep", "two_rail", "project", "split", "trim", "extend", "sew", "offset", "thicken",
    "cap", "inspect", "draw_on_surface", "close_surface", "to_nurbs", "nurbs_controls",
    "move_nurbs_controls", "refine_nurbs",
};

// One entry per sentence; addSurfaceTool joins them with a single space. Adjacent literals with no
// comma between them form one entry, so a sentence broken over several source lines carries its
// own space at each break, as in "ellipse " followed by "(at, radii". Dropping the comma after a
// full stop would run two sentences together without a space.
const QStringList surfaceDescription{
    "Use exact CAD tools.",
    "Coordinates are world XYZ in mm.",
    "Draw line (start/end), arc (start/mid/end or at/start/degrees/normal), circle or ellipse "
    "(at, radii, optional normal/x_axis/filled), curve (points/mode, including nurbs), and "
    "sphere or hemisphere (at/radius/form).",
    "curve_edit uses a new curve definition.",
    "curve_trim and curve_extend use the affected edge, boundary edge and at; curve_offset "
    "uses signed distance.",
    "fillet uses radius; divide uses count; weld joins connected edges of one owner.",
    "follow_me uses a profile, then connected path edges.",
    "revolve uses a straight edge or axis_start/axis_end.",
    "turn_profile makes a solid, open revolved surface or dimensioned section from at and "
    "axial/diameter stations, with optional axis, mirror, and line, smooth or radius "
    "segments.",
    "Loft and sweep can auto_order profiles; sweep accepts rail_count connected inputs before "
    "the profiles and align_profile to place a detached profile.",
    "Join, fill, two_rail, project, extend, sew, offset, thicken, cap and inspect use ordered "
    "targets; thicken takes signed distance in mm.",
    "Sew requires one connected result.",
    "To_nurbs takes one exact CAD face, shell or solid and keeps its boundaries and dimensions.",
    "Unite_solids joins touching or overlapping solids in one group, updating the first and "
    "hiding the other sources.",
    "Nurbs_controls pages U/V poles, their weights, knot vectors and visible parameter ranges.",
    "Move_nurbs_controls uses one face with control_updates [{u,v,position}] in world mm.",
    "Refine_nurbs preserves the shape on one face and adds controls in parametric_axis u or v "
    "using either knot_fraction inside (0,1) of its trimmed parameter range or a higher "
    "target_degree.",
    "Read the poles again after refining.",
    "Use dry_run with preview_view for before/after PNGs.",
    "For trim or split, give the target followed by cutters, or provide just the target with "
    "cut_plane (origin and normal) or precise_cut (axis, axes, reference, offset, turn, tilt "
    "and optional world point).",
    "trim keeps all pieces by default, replacing the original with independent parts; a "
    "positive region explicitly selects a single piece.",
    "Use subtract_solids or intersect_solids for exact B-Rep Booleans with two whole CAD "
    "solids ordered as target, then tool.",
    "The target keeps its object ID; the tool stays available.",
    "For draw_on_surface specify the host face and at on it, then use ordered line/arc "
    "segments, a nested curve definition, or an existing profile target.",
    "A closed outline returns patch_face for varno_edit push_pull.",
    "close_surface takes a host plus existing strokes.",
    "Use dry_run for measurements without changing the project.",
};

// One flat object serves every operation, so objectSchema gets no list of required names for it.
// Which parameters belong to which operation is told to the caller in surfaceDescription alone;
// keep the two in step when a parameter is added or renamed.
QJsonObject surfaceParameters(const SchemaBlocks& b)
{
    // Kept as a bare property map, not a finished schema, because it is used twice below: wrapped
    // as the nested "curve" object, where points is required, and merged member by member into the
    // flat parameters, where it is not.
    const QJsonObject curve{
        {"points", arraySchema(b.point, 2, 200)},
        {"mode", enumSchema({"interpolated", "nurbs", "bspline", "bezier"})},
        {"closed", b.boolean},
        {"degree", b.integer},
        {"weights", arraySchema(b.number, -1, 200)},
        {"knots", arraySchema(b.number, -1, 211)},
    };
    // One point of a turned outline. Its size is given as a diameter, so a 40 mm wide shaft start
    // is {axial: 0, diameter: 40}; radius is a separate optional number and must not be taken for
    // half of that diameter. segment is optional too, so two numbers make a complete station.
    const QJsonObject station = objectSchema({{"axial", b.number}, {"diameter", b.number},
                                              {"segment", enumSchema({"line", "smooth", "arc_out", "arc_in"})},
                                              {"radius", b.number}},
                                             {"axial", "diameter"});
    // A segment has no start field, only its end. mid stays optional because the same record
    // describes a line, for which type and end are enough, and an arc, which has a point between
    // its ends.
    const QJsonObject segment = objectSchema({{"type", enumSchema({"line", "arc"})}, {"end", b.point}, {"mid", b.point}},
                                             {"type", "end"});
    // u and v pick one pole and position says where it goes, so an update lacking one of the three
    // has no meaning and all are required. One call carries 1 to 128 of them.
    const QJsonObject controlUpdate = objectSchema({{"u", b.integer}, {"v", b.integer}, {"position", b.point}},
                                                   {"u", "v", "position"});
    // Zero has to stay legal, since it means the same as leaving region out: trim keeps all
    // pieces. A value of 2 keeps just piece 2, and negative numbers are ruled out by the minimum.
    QJsonObject region{{"type", "integer"}, {"minimum", 0}};
    // Not const, because the members of curve are merged in after the list.
    QJsonObject parameters{
        {"at", b.point},
        {"start", b.point},
        {"mid", b.point},
        {"end", b.point},
        {"normal", b.point},
        {"x_axis", b.point},
        {"radius", b.number},
        {"radius_u", b.number},
        {"radius_v", b.number},
        {"filled", b.boolean},
        {"curve", objectSchema(curve, {"points"})},
        {"form", enumSchema({"full", "upper", "lower", "along_face", "into_face"})},
        {"axis_start", b.point},
        {"axis_end", b.point},
        {"degrees", b.number},
        {"distance", b.number},
        {"count", b.integer},
        {"axis", enumSchema({"x", "y", "z"})},
        {"radial_direction", b.point},
        {"result", enumSchema({"solid", "surface", "section"})},
        {"mirror", b.boolean},
        {"stations", arraySchema(station, 2, 200)},
        {"solid", b.boolean},
        {"ruled", b.boolean},
        {"tangent", b.boolean},
        {"align_profile", b.boolean},
        {"auto_order", b.boolean},
        {"rail_count", b.integer},
        {"direction", enumSchema({"x", "y", "z", "normal", "auto"})},
        {"side", enumSchema({"+u", "-u", "+v", "-v"})},
        {"region", described(region, "Trim keeps all pieces by default or with 0. A positive region retains just "
                                     "that numbered piece.")},
        {"cut_plane", objectSchema({{"origin", b.point}, {"normal", b.point}}, {"origin", "normal"})},
        {"precise_cut", objectSchema({{"axis", enumSchema({"x", "y", "z"})}, {"axes", enumSchema({"object", "world"})},
                                      {"reference", enumSchema({"centre", "start", "end", "point"})},
                                      {"point", b.point}, {"offset", b.number}, {"turn", b.number},
                                      {"tilt", b.number}})},
        {"segments", arraySchema(segment, -1, 64)},
        {"control_offset", b.integer},
        {"parametric_axis", enumSchema({"u", "v"})},
        {"knot_fraction", QJsonObject{{"type", "number"}, {"exclusiveMinimum", 0}, {"exclusiveMaximum", 1}}},
        {"target_degree", b.integer},
        {"control_updates", arraySchema(controlUpdate, 1, 128)},
    };
    // A curve may also come flat in the parameters, with the same definitions.
    for (auto it = curve.begin(); it != curve.end(); ++it)
        parameters.insert(it.key(), it.value());
    // The merge above uses insert, which replaces an entry of the same name without notice. A new
    // curve member therefore must not reuse a name from the list; note that degree (of the curve)
    // and degrees (an angle) are already two different keys.
    return objectSchema(parameters);
}

} // namespace

void addSurfaceTool(QJsonArray& tools, const SchemaBlocks& b)
{
    // A copy of the shared base, which the other builders also receive through b; the inserts
    // below change this copy alone. Inserting a key that the base already has would replace the
    // base's definition for this tool.
    QJsonObject properties = b.projectBase;
    properties.insert("operation", enumSchema(surfaceOperations));
    properties.insert("preview_view", b.viewChoice);
    // object_id alone names a whole object; adding face or edge narrows the target to one part of
    // it. Both numbers count from 1, so {object_id, face: 1} is the first face and 0 names
    // nothing.
    const QJsonObject target = objectSchema({{"object_id", b.string}, {"face", b.integer}, {"edge", b.integer}},
                                            {"object_id"});
    // The order of this array carries meaning that the schema can't express: target before tool
    // for subtract_solids, path edges after the profile for follow_me, the host face first for
    // draw_on_surface.
    properties.insert("targets", described(arraySchema(target, -1, 64),
                                           "Ordered inputs. Use object_id, with either a 1-based face or edge number "
                                           "from varno_measure. For draw_on_surface and close_surface the first "
                                           "target must be the host face."));
    properties.insert("name", b.string);
    properties.insert("hide_inputs", described(b.boolean, "Opt in to hiding standalone source objects after success. "
                                                          "Inputs remain editable and Undo restores visibility."));
    properties.insert("parameters", surfaceParameters(b));
    // Required is just operation, since the other inputs vary with it. The tool name is also what
    // knownTool looks for in a call and what is passed on to the desktop, so renaming it here
    // changes the name callers must send.
    addToolDescriptor(tools, "varno_surface", surfaceDescription.join(' '), properties, {"operation"}, false, false);
}

} // namespace ruvo
