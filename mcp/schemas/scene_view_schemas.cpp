// The reading tools: the scene listing, the measurements and the view.
#include "mcp/schemas/tool_schemas.h"

namespace ruvo {

// Appends varno_scene, the source of the project ID and revision that the other tools take, and of
// the object IDs they work on. It reads only, so it is marked read-only and not destructive.
void addSceneTool(QJsonArray& tools, const SchemaBlocks& b)
{
    const QString description = QString::fromUtf8(
        "Read the open varno project, active selection, project ID and revision. Lists objects in "
        "millimetres using pages. Pass parent_id to list that group's immediate contents, or an "
        "empty string for top-level objects.");
    // No field is required, so a call without arguments is valid. An omitted parent_id and an
    // empty one are different requests: the empty string asks for top-level objects. The schema
    // sets no bounds on offset or limit.
    addToolDescriptor(tools, "varno_scene", description,
                      {{"offset", b.integer}, {"limit", b.integer}, {"parent_id", b.string}}, {}, true, false);
}

// Appends varno_measure, which gathers several kinds of measurement behind one action field. The
// schema does not link fields to actions: cell_mm sent with ray_profile still validates, and the
// rule that collision takes two or more objects or one group is stated only in the description.
void addMeasureTool(QJsonArray& tools, const SchemaBlocks& b)
{
    const QString description = QString::fromUtf8(
        "Read world bounds, CAD surface area and solid volume in millimetres. Open CAD geometry "
        "has no solid volume. Set faces or edges to list numbered CAD parts, with face_offset or "
        "edge_offset for further pages. Cylindrical faces report world axis and radius; circular "
        "edges report center, normal, radius and sweep. Request mesh_diagnostics for mesh "
        "topology and surface area. Use action collision with two or more object IDs to check "
        "actual closed CAD solids for interference, or one group ID to check inside it. Reports "
        "positive overlap volume, surface contact, and any geometry it could not check. Use "
        "mesh_overlap with two closed meshes or a closed mesh and a whole CAD solid. It samples "
        "overlap at cell_mm and leaves finer interference unresolved when no common interior "
        "sample is found. Use ray_profile with visible polygon mesh object IDs and rays "
        "[{origin_mm,direction,min_distance_mm,max_distance_mm,facing}] in world millimetres. "
        "Distance bounds and facing are optional. Front faces oppose the ray and back faces point "
        "with it, according to triangle winding. Reports ordered intersections with world "
        "normals, facing, triangle IDs and barycentric coordinates. Shared-edge hits on one "
        "object are merged. max_hits limits each filtered ray and reports truncation. Use "
        "section_profile with visible polygon mesh IDs and sections "
        "[{origin_mm,normal,u_axis,crop_uv_mm}]. The optional crop is [min_u,min_v,max_u,max_v]. "
        "U is projected into the plane, and V is normal cross U. Returns each mesh's section "
        "extrema in the two plane directions with evaluated triangle IDs and barycentric "
        "attachments. Coplanar triangles are counted separately from cut extrema. With edges, set "
        "cad_edge_continuity to sample neighboring CAD face normals and positional gaps along "
        "each listed edge. With faces, set cad_face_curvature to sample principal curvature, "
        "Gaussian curvature and the smallest sampled bend radius on the trimmed surface.");
    // A ray needs just its start and direction, so {origin_mm: [0,0,100], direction: [0,0,-1]} is
    // complete. With that ray, a triangle whose winding gives the normal (0,0,1) opposes it and
    // counts as a front face. Misspelt field names are refused, because objectSchema closes the
    // object.
    const QJsonObject ray = objectSchema({{"origin_mm", b.point}, {"direction", b.point},
                                          {"min_distance_mm", b.number}, {"max_distance_mm", b.number},
                                          {"facing", enumSchema({"any", "front", "back"})}},
                                         {"origin_mm", "direction"});
    // The u_axis need not lie in the plane, since it is projected into it. For normal (0,0,1) and
    // u_axis (1,0,1), U becomes (1,0,0) and V, normal cross U, is (0,1,0). A crop of [-5,-2,5,2]
    // then spans 10 mm along U and 4 mm along V; its order is both minimums first, then both
    // maximums.
    const QJsonObject section = objectSchema({{"origin_mm", b.point}, {"normal", b.point}, {"u_axis", b.point},
                                              {"crop_uv_mm", fixedArraySchema(b.number, 4)}},
                                             {"origin_mm", "normal", "u_axis"});
    // The ray and section lists must hold at least one entry when they are sent, up to 128 and 64.
    // The shared idList has only an upper bound of 24, so an empty object_ids array still fits the
    // schema.
    const QJsonObject properties{
        {"action", enumSchema({"measure", "collision", "mesh_overlap", "mesh_deviation", "ray_profile",
                               "section_profile"})},
        {"object_ids", b.idList},
        {"faces", b.boolean},
        {"edges", b.boolean},
        {"face_offset", b.integer},
        {"edge_offset", b.integer},
        {"contact_tolerance_mm", b.number},
        {"mesh_diagnostics", enumSchema({"basic", "deep"})},
        {"cell_mm", b.number},
        {"cad_edge_continuity", b.boolean},
        {"cad_face_curvature", b.boolean},
        {"deviation_samples", b.integer},
        {"max_search_mm", b.number},
        {"center_mm", b.point},
        {"radius_mm", b.number},
        {"rays", arraySchema(ray, 1, 128)},
        {"max_hits", b.integer},
        {"sections", arraySchema(section, 1, 64)},
    };
    addToolDescriptor(tools, "varno_measure", description, properties, {}, true, false);
}

// Appends varno_view with both hints false: set_camera and zoom_to change the live viewport, so it
// cannot be called read-only, yet capture leaves the camera and scene as they were.
void addViewTool(QJsonArray& tools, const SchemaBlocks& b)
{
    // fromUtf8 matters here because the crop_scale range contains a non-ASCII dash. The 24 mm
    // sensor height ties the two lens fields together: the vertical angle is 2·atan(12 / focal
    // length), so 24 mm gives about 53.1 degrees.
    const QString description = QString::fromUtf8(
        "With no arguments, take a screenshot of the live 3D viewport. Use action capture for "
        "calibrated observation PNGs without changing the camera or scene. Frame object_ids and "
        "set isolate to exclude the surrounding scene. Use shared_scale for matching orthographic "
        "image scale or perspective camera distance across multiple views. Choose a view, up to "
        "eight views, or orbit_steps. Choose gray, wire, normal, depth, silhouette or object_id. "
        "Object IDs use a lossless RGB palette. To rerender a detail from the same camera, supply "
        "crop_px [left,top,width,height] in the full image and optional crop_scale 1–4. Pick uses "
        "coordinates in the returned image. Use action render for an actual path-traced PNG of "
        "the current modelling camera and saved scene materials and lights. Set width, height, "
        "samples, bounces, backend cpu/dxr and denoise. Rendering requires project export access. "
        "Orthographic views accept ortho_height_mm. Set target_mm and distance_mm to frame the "
        "same world location and eye distance across different models. For a custom angle or "
        "orbit use yaw_deg and pitch_deg, with vertical_fov_deg or focal_length_mm (24 mm sensor "
        "height) for perspective. For action pick, replay the returned request with project_id, "
        "revision, observation_id, image_index and pixel [column,row]. Returns the visible "
        "surface and local/world points. get_camera reads the live viewport. set_camera changes "
        "the modelling viewport using a standard view or yaw_deg, pitch_deg, projection, "
        "target_mm, distance_mm and vertical_fov_deg. zoom_to frames object_ids, the current "
        "selection or the whole scene, with an optional zoom_factor (>1 zooms in). Live camera "
        "changes require the current project_id and revision.");
    // project_id and revision are listed singly instead of copying projectBase, which would also
    // admit dry_run. crop_px holds a corner and a size, not two corners: [100,50,640,480] starts
    // at column 100 and ends before column 740. pixel is column first, then row.
    const QJsonObject properties{
        {"action", enumSchema({"capture", "pick", "get_camera", "set_camera", "zoom_to", "render"})},
        {"project_id", b.string},
        {"revision", b.string},
        {"object_ids", b.idList},
        {"isolate", b.boolean},
        {"view", b.viewChoice},
        {"views", arraySchema(b.viewChoice, 1, 8)},
        {"orbit_steps", b.integer},
        {"projection", enumSchema({"orthographic", "perspective"})},
        {"yaw_deg", b.number},
        {"pitch_deg", b.number},
        {"distance_mm", b.number},
        {"vertical_fov_deg", b.number},
        {"focal_length_mm", b.number},
        {"target_mm", b.point},
        {"zoom_factor", b.number},
        {"ortho_height_mm", b.number},
        {"width", b.integer},
        {"height", b.integer},
        {"mode", enumSchema({"gray", "wire", "normal", "depth", "silhouette", "object_id"})},
        {"crop_px", fixedArraySchema(b.integer, 4)},
        {"crop_scale", b.integer},
        {"shared_scale", b.boolean},
        {"samples", b.integer},
        {"bounces", b.integer},
        {"backend", enumSchema({"cpu", "dxr"})},
        {"denoise", b.boolean},
        {"observation_id", b.string},
        {"image_index", b.integer},
        {"pixel", fixedArraySchema(b.integer, 2)},
    };
    addToolDescriptor(tools, "varno_view", description, properties, {}, false, false);
}

} // namespace ruvo
