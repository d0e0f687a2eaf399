/*
 * Turns the visible entities of a project into one list of placed triangles and edges that rays
 * can be cast against. buildScene filters the entities and feeds them one at a time to
 * SceneBuilder, which tags the triangles with the current object, widens the bounds and collects a
 * box per triangle. For each entity beginObject has to come before its geometry, and finish comes
 * last, because it builds the search tree from the collected boxes and moves the scene out.
 * Separate focus bounds cover the requested objects alone.
 */
#include "ai/observation/observation_scene.h"

#include "geometry/exact/display_mesh.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/tessellation.h"
#include "model/document/visibility.h"
#include "model/records/polygon_mesh.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"

#include <QSet>

#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <unordered_set>

namespace ruvo::model_observation {

namespace {

void checkCancel(const std::atomic<bool>& cancel)
{
    if (cancel.load())
        throw std::runtime_error("Observation cancelled.");
}

Vec3 placedPoint(const Vec3& p, const gp_Trsf& transform)
{
    gp_Pnt point(p.x, p.y, p.z);
    point.Transform(transform);
    return {point.X(), point.Y(), point.Z()};
}

// Translation doesn't affect a gp_Vec, but scale would, so callers pass a transform holding the
// rotation alone and normals keep their length.
Vec3 turnedVector(const Vec3& v, const gp_Trsf& rotation)
{
    gp_Vec vector(v.x, v.y, v.z);
    vector.Transform(rotation);
    return {vector.X(), vector.Y(), vector.Z()};
}

// The build in progress: the scene, the tree boxes and which boxes are set.
class SceneBuilder {
public:
    SceneBuilder(const SceneOptions& options, const std::atomic<bool>& cancel) : options_(options), cancel_(cancel) {}

    void beginObject(SceneObject object, bool focus)
    {
        // The index is taken before the push, so it points at the new entry. Triangles added from
        // now on carry it.
        object_ = static_cast<std::int32_t>(scene_.objects.size());
        focus_ = focus;
        scene_.objects.push_back(std::move(object));
    }

    void addTriangle(const std::array<Vec3, 3>& corners, const std::array<Vec3, 3>& normals, std::int32_t face)
    {
        // A budget of 0 means no limit. The test comes before the push, so a budget of 1000
        // accepts exactly 1000 triangles.
        if (options_.triangleBudget != 0 && scene_.triangles.size() >= options_.triangleBudget)
            throw TriangleBudgetExceeded();
        widen(triangleBounds(corners));
        Bounds box = triangleBounds(corners);
        // A triangle lying in an axis plane has a box with no thickness; the padding gives it some
        // for the tree. The scene bounds above use the unpadded box.
        const Vec3 pad{1e-7, 1e-7, 1e-7};
        box.min -= pad;
        box.max += pad;
        // Pushed together with the triangle, so box i belongs to triangle i.
        boxes_.push_back(box);
        scene_.triangles.push_back(
            {corners[0], corners[1], corners[2], normals[0], normals[1], normals[2], object_, face});
    }

    void addEdge(const Vec3& a, const Vec3& b, bool bounding)
    {
        if (scene_.edges.size() >= maxSceneEdges)
            throw std::runtime_error("Observation exceeds the wireframe budget. Capture a smaller isolated selection.");
        scene_.edges.push_back({a, b, bounding});
        // The end point is repeated to fit a segment into the triangle helper; the box is the
        // same.
        if (bounding)
            widen(triangleBounds({a, b, b}));
    }

    void addMesh(const Entity& entity, const gp_Trsf& transform, const gp_Trsf& rotation)
    {
        const PolygonMesh mesh = decodePolygonMeshData(entity.geometryData);
        const std::vector<Vec3> positions = mesh.rig ? mesh.rig->posedVertices(mesh) : mesh.vertices;
        std::vector<Vec3> cornerNormals;
        // Stored normals describe the unposed mesh, so a posed rig needs fresh ones just as a mesh
        // without normals does. Computed normals are indexed per triangle corner (3 * t + k),
        // stored ones per vertex.
        const bool computed = mesh.normals.empty() || (mesh.rig && mesh.rig->isPosed());
        if (options_.normals && computed)
            cornerNormals = vertexNormals(mesh, positions);
        std::vector<Vec3> placed;
        placed.reserve(positions.size());
        for (const Vec3& p : positions)
            placed.push_back(placedPoint(p, transform));
        std::unordered_set<std::uint64_t> sides;
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
            if (t % 4096 == 0)
                checkCancel(cancel_);
            const auto& tri = mesh.triangles[t];
            if (options_.edges) {
                for (int k = 0; k < 3; ++k) {
                    const std::uint32_t p = tri[static_cast<std::size_t>(k)];
                    const std::uint32_t q = tri[static_cast<std::size_t>((k + 1) % 3)];
                    // The smaller index goes in the upper half, so sides 3-7 and 7-3 share a key,
                    // and an edge between two triangles is added once.
                    const std::uint64_t key = (std::uint64_t(std::min(p, q)) << 32) | std::max(p, q);
                    if (sides.insert(key).second)
                        addEdge(placed[p], placed[q], false);
                }
            }
            std::array<Vec3, 3> normals{};
            if (options_.normals) {
                for (std::size_t k = 0; k < 3; ++k)
                    normals[k] = turnedVector(computed ? cornerNormals[3 * t + k] : mesh.normals[tri[k]], rotation);
            }
            // For meshes the face number is the triangle's own index; exact shapes use the index
            // of the face range, shared by its triangles.
            addTriangle({placed[tri[0]], placed[tri[1]], placed[tri[2]]}, normals, static_cast<std::int32_t>(t));
        }
    }

    void addExactShape(const Entity& entity, const gp_Trsf& transform, const gp_Trsf& rotation)
    {
        const Mesh mesh = tessellateShapeWithFlags(entityShape(entity), options_.edges, options_.normals);
        auto widened = [&](const MeshVertex& vertex) {
            return placedPoint({vertex.position[0], vertex.position[1], vertex.position[2]}, transform);
        };
        for (const MeshRange& range : mesh.faceRanges) {
            // Three vertices make a triangle; an incomplete group at the end of a range is left
            // out.
            for (std::uint64_t v = range.first; v + 3 <= range.first + range.count; v += 3) {
                // v moves in steps of 3, so in a range starting at a multiple of 3 this hits every
                // 12288 vertices, or 4096 triangles.
                if (v % 4096 == 0)
                    checkCancel(cancel_);
                const MeshVertex* corner = &mesh.vertices[v];
                std::array<Vec3, 3> normals{};
                if (options_.normals) {
                    for (std::size_t k = 0; k < 3; ++k)
                        normals[k] = turnedVector({corner[k].normal[0], corner[k].normal[1], corner[k].normal[2]},
                                                  rotation);
                }
                addTriangle({widened(corner[0]), widened(corner[1]), widened(corner[2])}, normals, range.index);
            }
        }
        // A shape without triangles, such as a bare curve, would add nothing to the scene, so its
        // lines are added even when edges weren't asked for, and they widen the bounds. Otherwise
        // the triangles have already done that.
        const bool noTriangles = mesh.vertices.empty();
        if (noTriangles || options_.edges) {
            for (std::size_t i = 0; i + 1 < mesh.lineVertices.size(); i += 2)
                addEdge(widened(mesh.lineVertices[i]), widened(mesh.lineVertices[i + 1]), noTriangles);
        }
    }

    Scene finish()
    {
        // Fails when nothing requested produced geometry, even if other objects did, since there
        // would be nothing to frame.
        if (!focusSet_ || !boundsSet_)
            throw std::runtime_error("No visible geometry to frame. Check the object IDs, layer and visibility.");
        scene_.tree.build(boxes_);
        return std::move(scene_);
    }

private:
    void widen(const Bounds& box)
    {
        // The first box is assigned instead of united, so the initial value of the bounds has no
        // influence on the result.
        if (boundsSet_)
            scene_.bounds.unite(box);
        else
            scene_.bounds = box;
        boundsSet_ = true;
        if (!focus_)
            return;
        if (focusSet_)
            scene_.focusBounds.unite(box);
        else
            scene_.focusBounds = box;
        focusSet_ = true;
    }

    // Held by reference, so the options and the cancel flag must outlive the builder.
    const SceneOptions& options_;
    const std::atomic<bool>& cancel_;
    Scene scene_;
    std::vector<Bounds> boxes_;
    std::int32_t object_ = 0;
    bool focus_ = false;
    bool boundsSet_ = false;
    bool focusSet_ = false;
};

} // namespace

Scene buildScene(const ProjectData& project, const QList<QString>& ids, const QString& editContext, bool isolate,
                 const std::atomic<bool>& cancel, const SceneOptions& options)
{
    const QHash<QString, int> reasons = sceneVisibilityReasons(project.objects, project.visibility, editContext);
    // With exactIds the set is the ids as given; otherwise it also takes in everything below the
    // selected roots.
    const QSet<QString> wanted = options.exactIds ? QSet<QString>(ids.begin(), ids.end())
                                                  : subtreeIds(project.objects, selectionRoots(project.objects, ids));
    SceneBuilder builder(options, cancel);
    for (const Entity& entity : flattened(project.objects)) {
        checkCancel(cancel);
        // No ids means the whole visible scene is in focus.
        const bool focus = ids.isEmpty() || wanted.contains(entity.id);
        if (reasons.value(entity.id, 0) != 0 || entity.infiniteGuide || !entity.visible)
            continue;
        // Without isolate, other visible objects stay in the scene and can block rays, but don't
        // widen the focus bounds.
        if (isolate && !focus)
            continue;
        const gp_Trsf transform = localTransform(entity);
        gp_Trsf rotation;
        rotation.SetRotation(transform.GetRotation());
        // Reached by entities that pass the filters, so object indexes count those and not
        // positions in the project. The inverse transform is stored to lead from scene space back
        // to the entity's own.
        builder.beginObject({entity.id, transform.Inverted(), static_cast<std::int32_t>(entity.kind)}, focus);
        if (entity.kind == EntityKind::Mesh)
            builder.addMesh(entity, transform, rotation);
        else
            builder.addExactShape(entity, transform, rotation);
    }
    return builder.finish();
}

} // namespace ruvo::model_observation
