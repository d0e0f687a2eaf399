/*
 * Turns the JSON arguments of mesh tool operations into checked values and hands them to the
 * routines that do the geometry. Creation builds and returns a new PolygonMesh, while edits change
 * the caller's mesh in place and read or update the entity that carries its editing state. The
 * crease and ring operations first swap the mesh for its control cage, then compare topology ids,
 * and only then read vertex indices, because an index has meaning only on the topology it was read
 * from. Bad input is refused by an exception, sometimes after the mesh has changed, so a caller
 * must drop its working copy when one is thrown.
 */
#include "mesh/operations/mesh_tool_operations.h"
#include "mesh/operations/procedural_body.h"

#include "mesh/body/body_template.h"
#include "mesh/cage/cage_branch.h"
#include "mesh/cage/cage_bridge.h"
#include "mesh/cage/cage_loop_cut.h"
#include "mesh/cage/edge_ring.h"
#include "mesh/cage/subd_cage_bridge.h"
#include "mesh/core/ellipsoid_mesh.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/mesh_subdivision.h"
#include "mesh/editing/edge_collapse.h"
#include "mesh/editing/guide_relief.h"
#include "mesh/editing/mesh_edit_operation.h"
#include "mesh/editing/mesh_region.h"
#include "mesh/editing/mesh_smoothing.h"
#include "mesh/editing/mesh_texture.h"
#include "mesh/editing/sculpt_detail.h"
#include "mesh/editing/surface_refinement.h"
#include "mesh/operations/cage_inspection.h"
#include "mesh/operations/mesh_tool_job.h"
#include "mesh/operations/profile_loft_arguments.h"
#include "geometry/exact/entity_shape.h"
#include "mesh/subd/authored_normals.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/subd/profile_loft.h"
#include "mesh/subd/subd_cage_edit.h"
#include "mesh/subd/subd_crease_edit.h"
#include "mesh/subd/subd_creases.h"
#include "mesh/subd/vertex_edit_weights.h"
#include "model/document/cad_task.h"
#include "model/records/argument_readers.h"
#include "model/records/entity.h"
#include "model/records/reply_numbers.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QStringList>

#include <cmath>
#include <set>
#include <stdexcept>

namespace ruvo {

namespace {

// Bounds each coordinate in both directions for points, offsets, radii and profile loops. World
// positions of branch stations go through worldPoint, which has a wider range of its own.
constexpr double pointLimit = 10'000'000.0;

Vec3 readPoint(const QJsonObject& arguments, const char* key)
{
    return jsonVec3(arguments.value(QLatin1String(key)), -pointLimit, pointLimit);
}

// Builds a mesh from caller-supplied arrays. Vertices are read first, since the triangle check
// needs their final count.
PolygonMesh explicitMesh(const QJsonObject& arguments)
{
    // "at" and "colour" are let through so that the call is not refused, but they have no effect
    // on the mesh built here.
    rejectUnknownParameters(arguments, {QStringLiteral("at"), QStringLiteral("vertices"), QStringLiteral("triangles"),
                                        QStringLiteral("colour")});
    const QJsonValue vertexValue = arguments.value(QLatin1String("vertices"));
    const QJsonValue triangleValue = arguments.value(QLatin1String("triangles"));
    requireTrue(vertexValue.isArray() && triangleValue.isArray(), "Provide vertex and triangle arrays.");
    const QJsonArray vertices = vertexValue.toArray();
    const QJsonArray triangles = triangleValue.toArray();
    // Both counts are checked before anything is reserved, so an oversized request is refused
    // before it costs memory.
    requireTrue(static_cast<std::size_t>(vertices.size()) <= maxMeshVertices
                    && static_cast<std::size_t>(triangles.size()) <= maxMeshTriangles,
                "The polygon mesh exceeds the supported vertex or triangle count.");
    PolygonMesh mesh;
    mesh.vertices.reserve(static_cast<std::size_t>(vertices.size()));
    for (const QJsonValue& each : vertices)
        mesh.vertices.push_back(jsonVec3(each, -pointLimit, pointLimit));
    mesh.triangles.reserve(static_cast<std::size_t>(triangles.size()));
    // Kept as a double so that the index is compared before it is narrowed; converting an
    // out-of-range double to an unsigned integer is undefined in C++.
    const auto vertexCount = static_cast<double>(mesh.vertices.size());
    for (const QJsonValue& each : triangles) {
        const QJsonArray corners = each.toArray();
        // The size test also protects the three corner reads below. Repeated corners within a
        // triangle are not looked at here.
        requireTrue(each.isArray() && corners.size() == 3, "A triangle needs three zero-based vertex indices.");
        std::array<std::uint32_t, 3> triangle{};
        for (int k = 0; k < 3; ++k) {
            const QJsonValue corner = corners.at(k);
            // Anything that is not a whole number becomes -1, so one range test refuses every bad
            // case. With 8 vertices, 7 and 7.0 pass, while 8, 2.5 and the string "2" are refused.
            const double value = corner.isDouble() && corner.toDouble() == std::floor(corner.toDouble())
                                     ? corner.toDouble()
                                     : -1.0;
            requireTrue(value >= 0.0 && value < vertexCount, "A triangle index is outside the vertex array.");
            triangle[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(value);
        }
        mesh.triangles.push_back(triangle);
    }
    return mesh;
}

// Both counts have defaults, but the radii come from the caller and are read as one vector with a
// component per axis.
PolygonMesh ellipsoid(const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {QStringLiteral("at"), QStringLiteral("radii"), QStringLiteral("segments"),
                                        QStringLiteral("rings"), QStringLiteral("colour")});
    // The three numbers after the key are the maximum, the default and the minimum, in that order:
    // rings run from 4 to 128 and are 16 when absent. requiredNumber takes its minimum first, so
    // take care when copying limits between the two.
    const int rings = optionalWholeNumber(arguments, QStringLiteral("rings"), 128, 16, 4);
    const int segments = optionalWholeNumber(arguments, QStringLiteral("segments"), 128, 32, 8);
    const Vec3 radii = readPoint(arguments, "radii");
    return makeEllipsoidMesh(radii, segments, rings);
}

// Picks one of three sources: a template file, a procedural body when a stance is named, or the
// default body. The height is required for all three and is read before the choice.
PolygonMesh humanBase(const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {QStringLiteral("at"), QStringLiteral("height"), QStringLiteral("colour"),
                                        QStringLiteral("stance"), QStringLiteral("template_path")});
    const double height = requiredNumber(arguments, QStringLiteral("height"), 10.0, 20'000.0);
    if (arguments.contains(QLatin1String("template_path"))) {
        const QString path = arguments.value(QLatin1String("template_path")).toString();
        const QFileInfo file(path);
        // A stance cannot be combined with a template. A template_path that is not a string reads
        // as an empty path and is refused as not absolute. The suffix is compared without regard
        // to case, so "body.RUVO" is accepted.
        requireTrue(!arguments.contains(QLatin1String("stance")) && file.isAbsolute() && file.isFile()
                        && file.suffix().compare(QLatin1String("ruvo"), Qt::CaseInsensitive) == 0,
                    "Choose an absolute local .ruvo body template or set a procedural stance.");
        return humanBodyFromTemplate(file.absoluteFilePath(), height);
    }
    // mcpChoice gives the position in the list, so "outstretched" is 1 and passes true, and
    // "relaxed" passes false. Leaving the stance out is not the same as "relaxed", because it goes
    // to defaultHumanBody instead.
    if (arguments.contains(QLatin1String("stance")))
        return proceduralHumanBody(
            height, mcpChoice(arguments, QStringLiteral("stance"),
                              {QStringLiteral("relaxed"), QStringLiteral("outstretched")}, 0) == 1);
    return defaultHumanBody(height);
}

// False for a mesh without a rig, so unrigged meshes pass the pose checks. Edits that write rest
// vertices ask this first, since a posed mesh is seen in a different shape from the one its
// vertices hold.
bool posed(const PolygonMesh& mesh)
{
    return mesh.rig && mesh.rig->isPosed();
}

// An empty result means that no region was given, which differs from a region that selects
// nothing.
std::vector<bool> regionTriangles(const QJsonObject& region, const PolygonMesh& mesh, const QJsonObject& selection)
{
    return region.isEmpty() ? std::vector<bool>{} : resolveMeshRegion(region, mesh, selection);
}

// Moves the vertices inside a sphere by delta, with a smooth falloff from the centre to the
// radius, scaled by each vertex's edit weight. Each vertex is moved once and measured from its own
// old position, so the loop order does not affect the result.
void deform(PolygonMesh& mesh, const Entity& entity, const QJsonObject& arguments, const QJsonObject& region)
{
    requireTrue(!posed(mesh), "Reset the pose before deforming rest vertices.");
    rejectUnknownParameters(arguments, {QStringLiteral("center"), QStringLiteral("radius"), QStringLiteral("delta")});
    const Vec3 centre = readPoint(arguments, "center");
    const Vec3 delta = readPoint(arguments, "delta");
    const double radius = requiredNumber(arguments, QStringLiteral("radius"), 0.001, 20'000.0);
    // Selection and region are resolved on the unmoved mesh, so the stroke cannot change which
    // vertices it applies to.
    const QJsonObject selection = currentMeshSelection(entity, mesh);
    const std::vector<double> weights = vertexEditWeights(mesh, selection, regionTriangles(region, mesh, selection));
    // The old positions must be copied before the loop, because carryAuthoredNormals needs the
    // shape from before the edit as well as the new one.
    const std::vector<Vec3> rest = mesh.vertices;
    bool moved = false;
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        // t is 1 at the centre and 0 at the radius. With radius 10, a vertex 5 away has t = 0.5
        // and a factor of (3 - 1) * 0.25 = 0.5, so it takes half of delta; at 7.5 away the factor
        // is about 0.16.
        const double t = 1.0 - length(mesh.vertices[v] - centre) / radius;
        // Vertices with zero weight do not count as moved, so a brush that covers only such
        // vertices is refused below, just like one that covers none.
        if (t <= 0.0 || weights[v] == 0.0)
            continue;
        mesh.vertices[v] += delta * ((3.0 - 2.0 * t) * t * t * weights[v]);
        moved = true;
    }
    requireTrue(moved, "No mesh vertex is inside the brush radius.");
    carryAuthoredNormals(mesh, rest);
}

// Writes absolute positions, without falloff, region or edit weights. Updates are applied as they
// are read, so a refusal at a later entry leaves the earlier ones in the mesh.
void setVertices(PolygonMesh& mesh, const QJsonObject& arguments)
{
    requireTrue(!posed(mesh), "Reset the pose before moving rest vertices.");
    rejectUnknownParameters(arguments, {QStringLiteral("updates")});
    const QJsonArray updates = arguments.value(QLatin1String("updates")).toArray();
    // A missing or non-array "updates" reads as empty and is refused. Since each vertex may be set
    // once, a valid list can never be longer than the vertex array. This also refuses a mesh
    // without vertices, so the last index below is at least 0.
    requireTrue(!updates.isEmpty() && static_cast<std::size_t>(updates.size()) <= mesh.vertices.size(),
                "Supply vertex updates.");
    std::vector<bool> seen(mesh.vertices.size(), false);
    const auto last = static_cast<std::int32_t>(mesh.vertices.size()) - 1;
    const std::vector<Vec3> rest = mesh.vertices;
    for (const QJsonValue& each : updates) {
        const QJsonObject update = each.toObject();
        rejectUnknownParameters(update, {QStringLiteral("index"), QStringLiteral("position")});
        const std::int32_t index = mcpWholeNumber(update, QStringLiteral("index"), 0, last);
        // With duplicates refused, the result does not depend on the order of the updates.
        requireTrue(!seen[static_cast<std::size_t>(index)], "Set each vertex at most once per call.");
        seen[static_cast<std::size_t>(index)] = true;
        mesh.vertices[static_cast<std::size_t>(index)] = readPoint(update, "position");
    }
    carryAuthoredNormals(mesh, rest);
}

// Runs in a fixed order: add detail, apply the stroke, then optionally collapse short edges. The
// arguments are taken by value because a key is removed before they are passed on.
void sculpt(PolygonMesh& mesh, Entity& entity, QJsonObject arguments, const QJsonObject& jobRegion,
            QJsonObject& details)
{
    // Refinement works with this copy, so the job's own region stays as it was.
    QJsonObject region = jobRegion;
    const bool coarsen = optionalBool(arguments, QStringLiteral("coarsen_short_edges"), false);
    // This key is handled here alone, so it is taken out before the arguments reach the refinement
    // and the stroke.
    arguments.remove(QLatin1String("coarsen_short_edges"));
    // Read before refineSculptDetail gets the arguments, so this is the value the caller sent. It
    // is required only when coarsening; the 0 is otherwise unused.
    const double detail = coarsen ? requiredNumber(arguments, QStringLiteral("detail_edge_mm"), 0.001, 1'000'000.0) : 0.0;
    const int added = refineSculptDetail(mesh, entity, region, arguments);
    // Selection and weights are worked out after refinement because they are indexed by vertex,
    // and refinement can add vertices. Taken earlier, they would no longer match the mesh.
    const QJsonObject selection = currentMeshSelection(entity, mesh);
    const std::vector<double> weights = vertexEditWeights(mesh, selection, regionTriangles(region, mesh, selection));
    runMeshEditOperation(mesh, QStringLiteral("sculpt"), arguments, &entity, weights);
    if (added > 0)
        details.insert(QStringLiteral("adaptive_triangles_added"), added);
    // Coarsening comes last and uses the stroke's centre and radius, so it is limited to the
    // sphere that was sculpted. The edge limit is a fixed share of the detail size: a
    // detail_edge_mm of 2 gives 0.55 * 2 = 1.1. The weights from before the stroke are used again,
    // so the stroke must keep the vertex order.
    if (coarsen) {
        CollapseSphere sphere;
        sphere.centre = readPoint(arguments, "center");
        sphere.radius = requiredNumber(arguments, QStringLiteral("radius"), 0.001, 20'000.0);
        sphere.enabled = true;
        // The stroke's own weights, so the region bounds the collapses as it bounded the stroke.
        const std::size_t removed = collapseShortEdges(mesh, entity, weights, 0.55 * detail, sphere, 2'147'483'647);
        details.insert(QStringLiteral("adaptive_triangles_removed"), static_cast<qint64>(removed));
    }
}

} // namespace

// Gathers the sections from CAD profiles or from coordinate loops, then lofts them through the
// same call. When profiles are present they win and "profile_loops" is not read; without them,
// "auto_order" and "points_per_profile" are not read.
PolygonMesh loftCage(Entity& entity, const QJsonObject& arguments, const std::vector<Entity>& profiles,
                     QJsonObject& details, const std::atomic<bool>* cancel)
{
    const bool fromCad = !profiles.empty();
    std::vector<std::vector<Vec3>> sections;
    if (fromCad) {
        std::vector<TopoDS_Shape> shapes;
        for (const Entity& profile : profiles)
            shapes.push_back(entityWorldShape(profile));
        const bool order = optionalBool(arguments, QStringLiteral("auto_order"), false);
        // Each CAD profile gets 3 to 128 points, 24 by default, the same range that an explicit
        // loop must keep to.
        const int points = optionalWholeNumber(arguments, QStringLiteral("points_per_profile"), 128, 24, 3);
        sections = readProfileLoftArguments(shapes, points, order);
    } else {
        const QJsonArray loops = arguments.value(QLatin1String("profile_loops")).toArray();
        // A missing list reads as empty and is refused here. Two loops are the least that can span
        // a surface.
        requireTrue(loops.size() >= 2 && loops.size() <= 24, "Supply 2–24 profile loops.");
        for (const QJsonValue& loop : loops) {
            const QJsonArray points = loop.toArray();
            requireTrue(loop.isArray() && points.size() >= 3 && points.size() <= 128,
                        "Supply 3–128 points per profile loop.");
            // The reference stays valid while its points are added, because the outer vector grows
            // only at the next loop.
            std::vector<Vec3>& section = sections.emplace_back();
            for (const QJsonValue& each : points)
                section.push_back(jsonVec3(each, -pointLimit, pointLimit));
        }
    }
    // The comparison with 1 depends on the list order: "rail_quads" is second, and the default is
    // "triangles".
    const bool railQuads = mcpChoice(arguments, QStringLiteral("cap_layout"),
                                     {QStringLiteral("triangles"), QStringLiteral("rail_quads")}, 0) == 1;
    const int level = optionalWholeNumber(arguments, QStringLiteral("level"), 3, 1, 0);
    const bool capEnds = optionalBool(arguments, QStringLiteral("cap_ends"), true);
    // The sections are moved away here and must not be used afterwards. The loft receives the
    // details object first, and the profile source is added only once it has succeeded.
    PolygonMesh mesh = loftProfileCage(std::move(sections), entity, capEnds, level, fromCad, details, cancel, railQuads);
    details.insert(QStringLiteral("profile_source"), fromCad ? QStringLiteral("cad") : QStringLiteral("coordinates"));
    return mesh;
}

// Handles the creations that need nothing beyond their arguments. A loft also needs the entity and
// its profiles, so it has its own function, and its name would be refused here.
PolygonMesh createMesh(const QString& operation, const QJsonObject& arguments)
{
    if (operation == QLatin1String("create"))
        return explicitMesh(arguments);
    if (operation == QLatin1String("ellipsoid"))
        return ellipsoid(arguments);
    if (operation == QLatin1String("human_base"))
        return humanBase(arguments);
    throw std::runtime_error("Not available in this build: " + operation.toStdString());
}

// Checks the file and choices, then returns the texture made by applyMeshTexture; the entity and
// material are only read. The base name keeps inner dots, so "skin.v2.png" is passed on as
// "skin.v2".
PolygonTexture setMeshTexture(const Entity& entity, const RenderMaterial& material, const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {QStringLiteral("path"), QStringLiteral("map"), QStringLiteral("projection")});
    const QFileInfo file(arguments.value(QLatin1String("path")).toString());
    requireTrue(file.isAbsolute() && file.isFile(), "Provide the absolute path of a local texture image.");
    // The list position is passed on as the slot number, so reordering these names would put
    // images into the wrong map. Albedo is the default.
    const int slot = mcpChoice(arguments, QStringLiteral("map"),
                               {QStringLiteral("albedo"), QStringLiteral("normal"), QStringLiteral("roughness"),
                                QStringLiteral("height")},
                               0);
    const int projection = readUvProjection(arguments);
    return applyMeshTexture(entity, material, file.absoluteFilePath(), file.completeBaseName(), slot, projection);
}

// Routes the edits that move vertices by brush, by index or along a path. The region does not
// affect "set_vertices", and only "sculpt" adds to the details.
void brushOrVertexEdit(const QString& operation, PolygonMesh& mesh, Entity& entity, QJsonObject arguments,
                       const QJsonObject& region, QJsonObject& details)
{
    if (operation == QLatin1String("deform")) {
        deform(mesh, entity, arguments, region);
    } else if (operation == QLatin1String("set_vertices")) {
        setVertices(mesh, arguments);
    } else if (operation == QLatin1String("sculpt")) {
        sculpt(mesh, entity, std::move(arguments), region, details);
    } else {
        // Any name not matched above ends up here as a sculpt along a path, so a new operation
        // needs its own branch before this one.
        const std::vector<bool> triangles = regionTriangles(region, mesh, currentMeshSelection(entity, mesh));
        sculptAlongPath(entity, mesh, readTargetPoints(arguments), triangles);
    }
}

// Covers the whole-mesh split, the local split and, for any other name, surface refinement. Of the
// three, only the local split refuses a posed mesh here.
void subdivisionOperation(const QString& operation, PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments,
                          const std::optional<MeshSphereRegion>& region)
{
    if (operation == QLatin1String("subdivide")) {
        rejectUnknownParameters(arguments, {});
        // Checked on the input size before any work is done: 262,144 triangles are accepted and
        // one more is refused.
        if (mesh.triangles.size() > 262'144)
            throw std::runtime_error("Subdivision would exceed the mesh triangle limit.");
        mesh = subdivideMesh(mesh, true, &entity);
    } else if (operation == QLatin1String("subdivide_region")) {
        rejectUnknownParameters(arguments, {QStringLiteral("center"), QStringLiteral("radius")});
        requireTrue(!posed(mesh), "Reset the pose before subdividing.");
        // The sphere comes from the region parameter, although "center" and "radius" are also
        // accepted as arguments. The caller must have filled it for this operation, since it is
        // dereferenced without a test. A result of zero is reported as a refusal, so the caller
        // does not take an unchanged mesh for a success.
        if (subdivideMeshLocally(mesh, region->center, region->radius, &entity) == 0)
            throw std::runtime_error("No edges need further subdivision in that region.");
    } else {
        // The caller's "strength" becomes the number of passes, 1 to 8 with 4 by default. Creases
        // are protected unless the caller turns that off, while densifying has to be asked for.
        rejectUnknownParameters(arguments, {QStringLiteral("strength"), QStringLiteral("protect_creases"),
                                            QStringLiteral("densify")});
        RefineSurfaceOptions options;
        options.passes = optionalWholeNumber(arguments, QStringLiteral("strength"), 8, 4, 1);
        options.protectCreases = optionalBool(arguments, QStringLiteral("protect_creases"), true);
        options.densify = optionalBool(arguments, QStringLiteral("densify"), false);
        refineMeshSurface(mesh, options, &entity);
    }
}

// Reports creases when read-only and otherwise sets them. For an edit, all entries are read and
// checked into one SubdCreases before any is applied, so a bad entry cannot leave half of the
// creases set.
QJsonObject subdCreaseOperation(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments, bool readOnly,
                                const std::atomic<bool>* cancel)
{
    // Must come first: from here on the mesh is treated as the control cage, and the topology id
    // and vertex range below are taken from it. The last argument tells the call whether an edit
    // will follow.
    const SubdCageEdit cage = controlCageForEditing(mesh, entity, !readOnly);
    if (readOnly) {
        rejectUnknownParameters(arguments, {QStringLiteral("crease_offset")});
        const int offset = optionalWholeNumber(arguments, QStringLiteral("crease_offset"), 3'145'728, 0, 0);
        return subdCreaseReport(mesh, readSubdCreases(mesh, entity), cage.level, offset);
    }
    rejectUnknownParameters(arguments, {QStringLiteral("topology_id"), QStringLiteral("edge_creases"),
                                        QStringLiteral("vertex_creases")});
    // Refuses indices that were read on another topology, where the same numbers could mean other
    // vertices. A missing id compares unequal and is refused too.
    if (arguments.value(QLatin1String("topology_id")) != QJsonValue(meshTopologyId(mesh)))
        throw std::runtime_error("Use the current cage topology_id from inspect_cage or subd_creases.");
    const auto last = static_cast<std::int32_t>(mesh.vertices.size()) - 1;
    // An absent key gives an empty list, so a request may edit only edges or only vertices. A
    // present value must be an array of at most 128 entries.
    const auto list = [&](const char* key) {
        const QJsonValue value = arguments.value(QLatin1String(key));
        if (value.isUndefined())
            return QJsonArray();
        requireTrue(value.isArray() && value.toArray().size() <= 128,
                    "Supply up to 128 crease edits per component type.");
        return value.toArray();
    };
    const QJsonArray edges = list("edge_creases");
    const QJsonArray vertices = list("vertex_creases");
    SubdCreases creases;
    for (const QJsonValue& each : edges) {
        const QJsonObject entry = each.toObject();
        rejectUnknownParameters(entry, {QStringLiteral("edge_vertices"), QStringLiteral("sharpness")});
        const QJsonArray ends = entry.value(QLatin1String("edge_vertices")).toArray();
        requireTrue(ends.size() == 2, "Supply two control vertex indices for each edge crease.");
        // The array element is wrapped in a one-key object so that the keyed reader can check that
        // it is a whole number within the cage.
        const std::int32_t a = mcpWholeNumber({{QStringLiteral("i"), ends.at(0)}}, QStringLiteral("i"), 0, last);
        const std::int32_t b = mcpWholeNumber({{QStringLiteral("i"), ends.at(1)}}, QStringLiteral("i"), 0, last);
        requireTrue(a != b, "Use distinct endpoints and edit each edge once per request.");
        const double sharpness = requiredNumber(entry, QStringLiteral("sharpness"), 0.0, 10.0);
        const std::uint64_t key = edgeKey(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
        // One sharpness per edge key, so a repeated edge is refused and the last entry does not
        // silently win.
        requireTrue(!creases.edges.contains(key), "Use distinct endpoints and edit each edge once per request.");
        creases.edges[key] = sharpness;
    }
    for (const QJsonValue& each : vertices) {
        const QJsonObject entry = each.toObject();
        rejectUnknownParameters(entry, {QStringLiteral("index"), QStringLiteral("sharpness")});
        const double sharpness = requiredNumber(entry, QStringLiteral("sharpness"), 0.0, 10.0);
        const auto index = static_cast<std::uint32_t>(mcpWholeNumber(entry, QStringLiteral("index"), 0, last));
        requireTrue(!creases.vertices.contains(index), "Edit each control vertex once per request.");
        creases.vertices[index] = sharpness;
    }
    return setSubdCreases(mesh, entity, cage, creases, cancel);
}

// Shares the edge checks between two operations: with edgeRing it traces the ring and reports it,
// otherwise it cuts a loop through the cage. Only the cut asks for the cage in order to edit it.
QJsonObject cageRingOperation(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments, bool edgeRing,
                              const std::atomic<bool>* cancel)
{
    // The last accepted key depends on the mode, so a "fraction" sent with a trace, or a
    // "quad_offset" sent with a cut, is refused as unknown.
    rejectUnknownParameters(arguments, {QStringLiteral("edge_vertices"), QStringLiteral("topology_id"),
                                        edgeRing ? QStringLiteral("quad_offset") : QStringLiteral("fraction")});
    const SubdCageEdit cage = controlCageForEditing(mesh, entity, !edgeRing);
    // Computed after the cage has replaced the mesh, so it is the cage's id that is compared and
    // later returned with the trace.
    const QString topology = meshTopologyId(mesh);
    if (arguments.value(QLatin1String("topology_id")) != QJsonValue(topology))
        throw std::runtime_error("Use the current control cage topology_id from inspect_cage.");
    const QJsonArray ends = arguments.value(QLatin1String("edge_vertices")).toArray();
    requireTrue(ends.size() == 2, "Supply the two control-vertex indices for a cage edge.");
    const auto a = static_cast<std::uint32_t>(readTopologyIndex(ends, mesh, 0));
    const auto b = static_cast<std::uint32_t>(readTopologyIndex(ends, mesh, 1));
    requireTrue(a != b, "Select two distinct control vertices for an edge.");
    if (edgeRing) {
        const int offset = optionalWholeNumber(arguments, QStringLiteral("quad_offset"), 1'048'576, 0, 0);
        QJsonObject reply = edgeRingJson(traceEdgeRing(entity, mesh, a, b), offset);
        reply.insert(QStringLiteral("cage_topology_id"), topology);
        return reply;
    }
    // Without a fraction the cut is placed halfway along the edge.
    const double fraction = arguments.contains(QLatin1String("fraction"))
                                ? requiredNumber(arguments, QStringLiteral("fraction"), 0.0, 1.0)
                                : 0.5;
    QJsonObject reply;
    return loopCutCage(reply, mesh, entity, cage, a, b, fraction, cancel);
}

// Reads at most one way of choosing a patch and passes it on. The mesh is const and is not swapped
// for its cage here, so "face" is checked against the triangles of the mesh as given.
QJsonObject inspectCageOperation(const PolygonMesh& mesh, const Entity& entity, const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {QStringLiteral("cage_triangle_offset"), QStringLiteral("face"),
                                        QStringLiteral("cage_triangles"), QStringLiteral("quad_vertices"),
                                        QStringLiteral("topology_id")});
    const int offset = optionalWholeNumber(arguments, QStringLiteral("cage_triangle_offset"), 1'048'576, 0, 0);
    std::optional<std::int32_t> face;
    if (arguments.contains(QLatin1String("face")))
        face = mcpWholeNumber(arguments, QStringLiteral("face"), 0, static_cast<std::int32_t>(mesh.triangles.size()) - 1);
    const std::vector<std::int32_t> triangles = readControlTriangles(arguments);
    const QString topology = arguments.value(QLatin1String("topology_id")).toString();
    const bool quadsGiven = arguments.contains(QLatin1String("quad_vertices"));
    // Adds up the choices made: a face together with quad_vertices gives 2 and is refused. A total
    // of 0 is allowed and inspects without a chosen patch.
    if (int(face.has_value()) + int(!triangles.empty()) + int(quadsGiven) > 1)
        throw std::runtime_error("Choose one of face, cage_triangles or quad_vertices.");
    // Index lists need the topology they were read on, while a picked face does not. Only the
    // presence of the id is tested here; its value goes to inspectSubdCage.
    if ((!triangles.empty() || quadsGiven) && topology.isEmpty())
        throw std::runtime_error("Inspect an indexed patch with its current topology_id.");
    std::vector<std::array<std::uint32_t, 4>> quads;
    if (quadsGiven) {
        const QJsonArray list = arguments.value(QLatin1String("quad_vertices")).toArray();
        requireTrue(!list.isEmpty() && list.size() <= 256, "Supply 1–256 cage quads by their control vertices.");
        for (const QJsonValue& each : list) {
            const QJsonArray corners = each.toArray();
            requireTrue(each.isArray() && corners.size() == 4, "Supply exactly four control vertices per cage quad.");
            std::array<std::uint32_t, 4> quad{};
            // The upper bound is a fixed ceiling and not the cage's vertex count, which is not
            // available here. Passing it does not prove that the vertex exists in the cage.
            for (int k = 0; k < 4; ++k)
                quad[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(
                    mcpWholeNumber({{QStringLiteral("v"), corners.at(k)}}, QStringLiteral("v"), 0, 524'287));
            quads.push_back(quad);
        }
    }
    return inspectSubdCage(mesh, entity, static_cast<std::uint64_t>(offset), face, triangles, topology, quads);
}

namespace {

// [x, y, z] within ±100,000,000 mm; "Expected world XYZ coordinates for " the key when not an array.
Vec3 worldPoint(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        throw std::runtime_error(std::string("Expected world XYZ coordinates for ") + key);
    return jsonVec3(value, -100'000'000.0, 100'000'000.0);
}

// Both limits are inclusive. A missing or non-array value reads as empty and is refused, since
// both callers ask for at least one point. The points keep the order in which they were given.
std::vector<Vec3> pointList(const QJsonObject& object, const char* key, int smallest, int largest, const char* message)
{
    const QJsonArray list = object.value(QLatin1String(key)).toArray();
    requireTrue(list.size() >= smallest && list.size() <= largest, message);
    std::vector<Vec3> points;
    for (const QJsonValue& each : list)
        points.push_back(jsonVec3(each, -pointLimit, pointLimit));
    return points;
}

} // namespace

// Reads two either-or choices: where the branch starts (a face or cage triangles) and how it runs
// (a straight distance or a list of stations). The checks on these pairs come before any values
// are parsed.
QJsonObject branchCageOperation(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments,
                                const std::atomic<bool>* cancel)
{
    rejectUnknownParameters(arguments, {QStringLiteral("face"), QStringLiteral("cage_triangles"),
                                        QStringLiteral("topology_id"), QStringLiteral("branch_stations"),
                                        QStringLiteral("distance"), QStringLiteral("level"), QStringLiteral("inward")});
    const bool face = arguments.contains(QLatin1String("face"));
    // Comparing the two flags for inequality demands exactly one of them, so giving both keys is
    // refused just like giving neither. The distance and station check below works the same way.
    requireTrue(face != arguments.contains(QLatin1String("cage_triangles")),
                "Supply one picked face or a list of cage_triangles.");
    const bool straight = arguments.contains(QLatin1String("distance"));
    requireTrue(straight != arguments.contains(QLatin1String("branch_stations")), "Supply a distance or branch_stations.");
    const bool inward = optionalBool(arguments, QStringLiteral("inward"), false);
    // A straight branch already carries its direction in the sign, so a distance of -5 makes a
    // pocket and a separate flag could contradict it.
    requireTrue(!(straight && inward), "Use a negative distance for a straight pocket.");
    const QString topology = arguments.value(QLatin1String("topology_id")).toString();
    // With cage_triangles a non-empty id is required. With a face it may be left out, but if the
    // key is present it must hold a non-empty string.
    requireTrue(face ? !arguments.contains(QLatin1String("topology_id")) || !topology.isEmpty() : !topology.isEmpty(),
                "Use the cage_topology_id from inspect_cage when supplying cage_triangles.");
    const std::vector<std::int32_t> triangles = readControlTriangles(arguments);
    std::vector<BranchStation> stations;
    if (!straight) {
        const QJsonArray list = arguments.value(QLatin1String("branch_stations")).toArray();
        requireTrue(!list.isEmpty() && list.size() <= 12, "Supply 1–12 branch stations.");
        for (const QJsonValue& each : list) {
            const QJsonObject entry = each.toObject();
            rejectUnknownParameters(entry, {QStringLiteral("offset_mm"), QStringLiteral("scale"),
                                            QStringLiteral("scale_xyz"), QStringLiteral("normal"),
                                            QStringLiteral("rim_mm"), QStringLiteral("cap_mm")});
            requireTrue(!(entry.contains(QLatin1String("scale")) && entry.contains(QLatin1String("scale_xyz"))),
                        "Use scale or scale_xyz per branch station.");
            // Only keys that are present are written, so the others keep the defaults of
            // BranchStation.
            BranchStation station;
            station.offset = worldPoint(entry, "offset_mm");
            if (entry.contains(QLatin1String("scale")))
                station.scale = requiredNumber(entry, QStringLiteral("scale"), 0.05, 10.0);
            if (entry.contains(QLatin1String("normal")))
                station.normal = worldPoint(entry, "normal");
            if (entry.contains(QLatin1String("scale_xyz")))
                station.scaleXyz = worldPoint(entry, "scale_xyz");
            if (entry.contains(QLatin1String("rim_mm")))
                station.rim = pointList(entry, "rim_mm", 3, 128, "Supply 3–128 ordered rim points.");
            if (entry.contains(QLatin1String("cap_mm")))
                station.cap = pointList(entry, "cap_mm", 1, 512, "Supply 1–512 ordered cap points.");
            stations.push_back(std::move(station));
        }
    }
    // Left unset when the caller gives no level, so that branchCage can tell this from an explicit
    // 0.
    std::optional<int> level;
    if (arguments.contains(QLatin1String("level")))
        level = mcpWholeNumber(arguments, QStringLiteral("level"), 0, 3);
    std::optional<double> distance;
    if (straight)
        distance = requiredNumber(arguments, QStringLiteral("distance"), -20'000.0, 20'000.0);
    std::optional<std::int32_t> picked;
    if (face)
        picked = mcpWholeNumber(arguments, QStringLiteral("face"), 0, static_cast<std::int32_t>(mesh.triangles.size()) - 1);
    QJsonObject report;
    return branchCage(report, mesh, entity, picked, triangles, topology, std::move(stations), distance, level, cancel,
                      inward);
}

// Joins a patch of the donor to a patch of the receiver. The receiver's mesh is edited in place;
// the donor is decoded into a local mesh that is moved into the call, and the job's donor entity
// is only read.
QJsonObject bridgeCageOperation(PolygonMesh& mesh, Entity& entity, const MeshToolJob& job)
{
    // The face is copied only when hasFace is set, because 0 is both the field's default and a
    // valid triangle index.
    const auto pick = [](const BridgePatch& patch) {
        CagePatchPick result;
        result.triangles = patch.controlTriangles;
        if (patch.hasFace)
            result.face = patch.face;
        result.topologyId = patch.topologyId;
        return result;
    };
    PolygonMesh donorMesh = decodePolygonMeshData(job.donor.geometryData);
    // A job without a progress object passes a null cancel flag, so there is nothing through which
    // that run could be cancelled.
    QJsonObject report = bridgeSubdCages(mesh, entity, pick(job.receiverPatch), std::move(donorMesh), job.donor,
                                         pick(job.donorPatch), job.donorTransform, job.level,
                                         job.progress ? &job.progress->cancelled : nullptr);
    report.insert(QStringLiteral("donor_id"), job.donor.id);
    return report;
}

// Adds the frame in every case, bones only for a rigged mesh, and vertex or triangle pages only
// when their offset is given. Vertices are reported as stored, without pose or placement applied;
// the frame gives the reader what is needed to place them.
void addInspectionPages(QJsonObject& report, const PolygonMesh& mesh, const gp_Trsf& placement,
                        const QJsonObject& arguments)
{
    const gp_XYZ origin = placement.TranslationPart();
    // HVectorialPart leaves out the scale factor, so it is multiplied back in. The reported axes
    // are therefore not unit vectors when the placement scales: a scale of 2 gives axes of length
    // 2.
    const gp_Mat linear = placement.HVectorialPart() * placement.ScaleFactor();
    // gp_Mat counts rows and columns from 1, and column c is the image of axis c.
    const auto column = [&](int c) { return toJsonArray({linear(1, c), linear(2, c), linear(3, c)}); };
    report.insert(QStringLiteral("frame"), QJsonObject{{QStringLiteral("origin_mm"), toJsonArray({origin.X(), origin.Y(), origin.Z()})},
                                                       {QStringLiteral("x_axis"), column(1)},
                                                       {QStringLiteral("y_axis"), column(2)},
                                                       {QStringLiteral("z_axis"), column(3)}});
    if (mesh.rig) {
        // The transforms are matched to the bones by index, so the two lists must have the same
        // order and length.
        const std::vector<gp_Trsf> transforms = mesh.rig->boneTransforms();
        QJsonArray bones;
        for (std::size_t b = 0; b < mesh.rig->bones.size(); ++b) {
            const MeshBone& bone = mesh.rig->bones[b];
            const auto moved = [&](const Vec3& p) {
                // Transforms changes its argument in place, so a copy is used and the rest
                // position stays intact for "head" and "tail".
                gp_XYZ q(p.x, p.y, p.z);
                transforms[b].Transforms(q);
                return toJsonArray({q.X(), q.Y(), q.Z()});
            };
            bones.append(QJsonObject{{QStringLiteral("bone"), static_cast<qint64>(b)},
                                     {QStringLiteral("name"), bone.name},
                                     {QStringLiteral("parent"), bone.parent},
                                     {QStringLiteral("head"), toJsonArray(bone.head)},
                                     {QStringLiteral("tail"), toJsonArray(bone.tail)},
                                     {QStringLiteral("rotation"), toJsonArray(bone.rotation)},
                                     {QStringLiteral("posed_head"), moved(bone.head)},
                                     {QStringLiteral("posed_tail"), moved(bone.tail)}});
        }
        report.insert(QStringLiteral("bones"), bones);
    }
    if (arguments.contains(QLatin1String("vertex_offset"))) {
        const auto total = static_cast<std::int32_t>(mesh.vertices.size());
        // The offset may equal the total, so a reader who steps past the last page gets an empty
        // list and not an error. With 300 vertices, offsets 0, 128 and 256 give 128, 128 and 44
        // entries, and 300 gives none.
        const std::int32_t offset = mcpWholeNumber(arguments, QStringLiteral("vertex_offset"), 0, total);
        QJsonArray vertices;
        QJsonArray weights;
        for (std::int32_t v = offset; v < std::min(total, offset + 128); ++v) {
            vertices.append(toJsonArray(mesh.vertices[static_cast<std::size_t>(v)]));
            if (mesh.rig) {
                QJsonArray pairs;
                for (const MeshInfluence& influence : mesh.rig->weights[static_cast<std::size_t>(v)])
                    if (influence.weight > 0.0)
                        pairs.append(QJsonArray{influence.bone, influence.weight});
                // Appended even when no influence has a positive weight, so that entry i of
                // "weights" always belongs to entry i of "vertices".
                weights.append(pairs);
            }
        }
        report.insert(QStringLiteral("vertex_offset"), offset);
        report.insert(QStringLiteral("vertices"), vertices);
        if (mesh.rig)
            report.insert(QStringLiteral("weights"), weights);
    }
    // Pages work as for vertices, with at most 128 triangles from the offset. The corner indices
    // refer to the whole mesh and not to the vertex page in the same report.
    if (arguments.contains(QLatin1String("triangle_offset"))) {
        const auto total = static_cast<std::int32_t>(mesh.triangles.size());
        const std::int32_t offset = mcpWholeNumber(arguments, QStringLiteral("triangle_offset"), 0, total);
        QJsonArray triangles;
        QJsonArray uvs;
        for (std::int32_t t = offset; t < std::min(total, offset + 128); ++t) {
            const auto& corners = mesh.triangles[static_cast<std::size_t>(t)];
            triangles.append(QJsonArray{static_cast<qint64>(corners[0]), static_cast<qint64>(corners[1]),
                                        static_cast<qint64>(corners[2])});
            if (!mesh.uvs.empty()) {
                QJsonArray corner;
                for (int k = 0; k < 3; ++k) {
                    // Texture coordinates are stored per triangle corner and not per vertex, so
                    // triangle 10 uses entries 30, 31 and 32. A non-empty list must therefore hold
                    // three entries for each triangle.
                    const MeshUv& uv = mesh.uvs[static_cast<std::size_t>(3 * t + k)];
                    corner.append(QJsonArray{uv[0], uv[1]});
                }
                uvs.append(corner);
            }
        }
        report.insert(QStringLiteral("triangle_offset"), offset);
        report.insert(QStringLiteral("triangles"), triangles);
        if (!mesh.uvs.empty())
            report.insert(QStringLiteral("uv"), uvs);
    }
}

} // namespace ruvo
