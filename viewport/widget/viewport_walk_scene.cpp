// The walker's collision scene over the display objects, solids the walker
// may not stand in, and the search for a place to stand.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/records/performance_log.h"
#include "viewport/display/polygon_mesh_picker.h"
#include "render/walk/walk_section_clip.h"

#include <BRepClass3d_SolidClassifier.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

#include <cmath>
#include <numbers>

namespace ruvo {

namespace {

// Small objects are scanned whole; larger ones get a triangle tree.
constexpr std::size_t directScanTriangles = 48;

// The enabled check comes before the QString is built, because feedWalkObject calls this for each
// triangle it passes on.
void count(const char* name)
{
    PerformanceLog& log = PerformanceLog::instance();
    if (log.isEnabled())
        log.add(QString::fromLatin1(name));
}

Vec3 mapped(const gp_Trsf& transform, const Vec3& p)
{
    gp_XYZ xyz(p.x, p.y, p.z);
    transform.Transforms(xyz);
    return {xyz.X(), xyz.Y(), xyz.Z()};
}

// Returns an upright box around the mapped one. All eight corners have to be mapped, since a
// rotation changes which of them is outermost, so a turned box usually comes out larger than the
// original.
Bounds mappedBounds(const gp_Trsf& transform, const Bounds& box)
{
    Bounds out;
    for (int corner = 0; corner < 8; ++corner) {
        // Each bit of `corner` selects min or max on one axis: corner 5 is binary 101 and takes
        // max x, min y and max z.
        const Vec3 p = mapped(transform, {corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                                          corner & 4 ? box.max.z : box.min.z});
        if (corner == 0)
            out = {p, p};
        else
            out.include(p);
    }
    return out;
}

// Vertices are stored three per triangle with no index list, so triangle 2 uses vertices 6, 7 and
// 8. The caller keeps `triangle` below vertices.size() / 3.
WalkNavigation::Triangle meshTriangle(const Mesh& mesh, std::size_t triangle)
{
    WalkNavigation::Triangle t;
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& p = mesh.vertices[3 * triangle + k].position;
        t[k] = {p[0], p[1], p[2]};
    }
    return t;
}

// The picker's own triangle tree: corners of every triangle whose box meets `box`.
void forEachPickerTriangle(const PolygonMeshPicker& picker, const Bounds& box,
                           const WalkNavigation::TriangleVisitor& visit)
{
    // An empty tree has no root, and the walk below starts by reading node 0.
    if (picker.nodes.empty())
        return;
    std::vector<std::int32_t> stack{0};
    while (!stack.empty()) {
        const PickerNode& node = picker.nodes[static_cast<std::size_t>(stack.back())];
        stack.pop_back();
        const Bounds nodeBox{{node.box[0], node.box[1], node.box[2]}, {node.box[3], node.box[4], node.box[5]}};
        // A node whose box misses the query drops its whole subtree.
        if (!nodeBox.intersects(box))
            continue;
        // A non-negative `left` marks an inner node. The right child is pushed first so that the
        // left one is popped and visited first.
        if (node.left >= 0) {
            stack.push_back(node.right);
            stack.push_back(node.left);
            continue;
        }
        // A leaf owns a run of `count` entries in triangleOrder, which in turn hold the triangle
        // numbers. The leaf's box covers the whole run, so each triangle is still tested by its
        // own box.
        for (std::int32_t k = node.first; k < node.first + node.count; ++k) {
            const auto& corners = picker.triangles()[static_cast<std::size_t>(picker.triangleOrder[static_cast<std::size_t>(k)])];
            const WalkNavigation::Triangle t{picker.vertices()[corners[0]], picker.vertices()[corners[1]],
                                             picker.vertices()[corners[2]]};
            if (triangleBounds(t).intersects(box))
                visit(t);
        }
    }
}

// Decides at query time whether an object takes part, so a change to one of these flags counts
// even while the cached scene stays in use. The topology check also protects feedWalkObject and
// walkObjectContains, which dereference it right after this call.
bool walkObjectCollides(const Viewport& viewport, int index)
{
    const DisplayObject& object = viewport.sceneRenderer.objects[static_cast<std::size_t>(index)];
    return !object.hidden && !object.guide && !object.infiniteGuide && !object.electrical
        && !object.mesh.vertices.empty() && object.topology;
}

// Scans linearly for the id and returns -1 if no display object has it; callers must check for
// that before indexing.
int walkDisplayIndex(const Viewport& viewport, const QString& id)
{
    const auto& objects = viewport.sceneRenderer.objects;
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// Passes the object's triangles near `box` to `visit` in world coordinates. With a placement, the
// box is taken back into the closed position for the search, and each triangle found is moved out
// again before it is cut by the section. The walk scene must already exist, because the triangle
// trees are kept in it.
void feedWalkObject(Viewport& viewport, int index, const gp_Trsf* placement, const Bounds& box,
                    const WalkNavigation::TriangleVisitor& visit)
{
    if (!walkObjectCollides(viewport, index))
        return;
    DisplayObject& object = viewport.sceneRenderer.objects[static_cast<std::size_t>(index)];
    // Doors are searched in their closed position so their triangle tree stays valid.
    const Bounds local = placement ? mappedBounds(placement->Inverted(), box) : box;
    if (!local.intersects(object.topology->bounds))
        return;
    count("walk_collision_candidate_objects");
    const bool sectioned = viewport.isSectioned(object.id);
    const gp_Trsf sectionFrame = viewport.sectionState->sectionInverse;
    // The sign makes the distance below positive on one side of the cut. For axis 0, not flipped,
    // with offset 500, a point at 300 gives -1 * (300 - 500) = 200, and a point at 700 gives -200.
    // Axis 1 starts with the opposite sign, and flipping reverses either case.
    const double keptSign = (viewport.sectionState->section.flipped ? -1.0 : 1.0)
        * (viewport.sectionState->section.axis == 1 ? 1.0 : -1.0);
    const int axis = std::clamp(viewport.sectionState->section.axis, 0, 2);
    const double offset = viewport.sectionState->section.offset;

    // Placement comes before clipping because the section cuts a door where it stands open, not
    // where its mesh is stored.
    const auto filter = [&](const WalkNavigation::Triangle& worldTriangle) {
        WalkNavigation::Triangle t = worldTriangle;
        if (placement)
            for (Vec3& corner : t)
                corner = mapped(*placement, corner);
        count("walk_collision_triangles");
        if (!sectioned) {
            visit(t);
            return;
        }
        clipTriangleToKeptSide(
            t,
            [&](const Vec3& p) {
                const Vec3 q = mapped(sectionFrame, p);
                const double c = axis == 0 ? q.x : axis == 1 ? q.y : q.z;
                return keptSign * (c - offset);
            },
            visit);
    };

    // Triangles come from one of three sources: the picker's existing tree, a plain scan for small
    // meshes, or a tree built here on first use.
    if (object.topology->meshPicker) {
        forEachPickerTriangle(*object.topology->meshPicker, local, filter);
        return;
    }
    const std::size_t triangles = object.mesh.vertices.size() / 3;
    // No box test is made on this path, so the visitor can receive triangles that lie outside the
    // query box and has to cope with them.
    if (triangles <= directScanTriangles) {
        for (std::size_t i = 0; i < triangles; ++i)
            filter(meshTriangle(object.mesh, i));
        return;
    }
    // Trees are keyed by display index, which is valid only for one display revision. They live in
    // the walk scene so that they are thrown away together with it.
    auto tree = viewport.walkState->walkScene->triangleIndexes.find(index);
    if (tree == viewport.walkState->walkScene->triangleIndexes.end()) {
        std::vector<Bounds> boxes(triangles);
        for (std::size_t i = 0; i < triangles; ++i)
            boxes[i] = triangleBounds(meshTriangle(object.mesh, i));
        tree = viewport.walkState->walkScene->triangleIndexes.emplace(index, WalkBoundsIndex(boxes)).first;
        count("walk_collision_triangle_index_builds");
    }
    // The tree narrows the search in the closed position; the triangle's own box is then checked
    // before the costlier filter runs.
    tree->second.query(local, [&](std::int32_t item) {
        const WalkNavigation::Triangle t = meshTriangle(object.mesh, static_cast<std::size_t>(item));
        if (triangleBounds(t).intersects(local))
            filter(t);
    });
}

// Tells whether a world point lies within one of the object's solids. The cheap rejections run
// first, since the solid classifier is the expensive step.
bool walkObjectContains(Viewport& viewport, int index, const gp_Trsf* placement, const Vec3& point)
{
    if (!walkObjectCollides(viewport, index))
        return false;
    const DisplayObject& object = viewport.sceneRenderer.objects[static_cast<std::size_t>(index)];
    // Material on the removed side of the section does not count. This uses the world point,
    // before any placement is undone.
    if (viewport.isSectioned(object.id) && !viewport.keptBySection(point, object.id))
        return false;
    // Objects with a mesh picker are never reported as containing a point; they take part through
    // their triangles alone.
    if (object.topology->meshPicker)
        return false;
    const Vec3 local = placement ? mapped(placement->Inverted(), point) : point;
    if (!Bounds{local, local}.intersects(object.topology->bounds))
        return false;
    // A shape may hold several solids, and one that contains the point is enough. Only TopAbs_IN
    // counts, so a point within the tolerance of a face is classified as on it and is not inside.
    for (TopExp_Explorer solid(object.shape, TopAbs_SOLID); solid.More(); solid.Next()) {
        const gp_Pnt at(local.x, local.y, local.z);
        BRepClass3d_SolidClassifier classifier(solid.Current(), at, 1e-5);
        if (classifier.State() == TopAbs_IN)
            return true;
    }
    return false;
}

} // namespace

// Rebuilds the cached scene when the display version has moved on, and otherwise returns at once,
// so callers can run it before every query. Hidden objects and guides are still indexed here;
// walkObjectCollides drops them later.
void Viewport::ensureWalkCollisionScene()
{
    const auto revision = static_cast<std::int64_t>(sceneRenderer.version);
    if (walkState->walkScene && walkState->walkScene->revision == revision)
        return;
    auto scene = std::make_unique<WalkCollisionScene>();
    scene->revision = revision;
    std::vector<Bounds> bounds;
    const auto& objects = sceneRenderer.objects;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].mesh.vertices.empty() || !objects[i].topology)
            continue;
        // Both lists grow together, so an index item leads back to its display object. If object 1
        // of 0, 1 and 2 is skipped, item 1 maps to display index 2.
        scene->objects.push_back(static_cast<int>(i));
        bounds.push_back(objects[i].topology->bounds);
    }
    scene->objectIndex.build(bounds);
    // Replacing the scene also discards the triangle trees, whose keys belong to the old object
    // order.
    walkState->walkScene = std::move(scene);
    count("walk_collision_scene_builds");
}

// Builds a navigator that asks this viewport for triangles through a callback. The callback
// captures `this`, so the navigator must not outlive the viewport.
WalkNavigation Viewport::walkNavigation()
{
    ensureWalkCollisionScene();
    return WalkNavigation(walkState->walkHeight, walkState->walkStepHeight, walkState->walkFloorZ,
                          [this](const Bounds& box, const WalkNavigation::TriangleVisitor& visit) {
                              // The display may have changed since the navigator was made, so the
                              // scene is checked again on each query.
                              ensureWalkCollisionScene();
                              const WalkCollisionScene& scene = *walkState->walkScene;
                              // Objects listed in walkDoors are skipped here because the index
                              // holds their closed bounds, which may miss the place they now
                              // occupy. The loop after this feeds them with their placement,
                              // without using the object index.
                              scene.objectIndex.query(box, [&](std::int32_t item) {
                                  const int index = scene.objects[static_cast<std::size_t>(item)];
                                  if (!walkState->walkDoors.contains(
                                          sceneRenderer.objects[static_cast<std::size_t>(index)].id))
                                      feedWalkObject(*this, index, nullptr, box, visit);
                              });
                              for (auto door = walkState->walkDoors.cbegin(); door != walkState->walkDoors.cend();
                                   ++door) {
                                  const int index = walkDisplayIndex(*this, door.key());
                                  if (index >= 0)
                                      feedWalkObject(*this, index, &door.value(), box, visit);
                              }
                          });
}

// Triangles describe only surfaces, so a point deep within a thick solid can be far from all of
// them. This asks the solids themselves, with doors handled apart as in walkNavigation.
bool Viewport::insideWalkSolid(const Vec3& point)
{
    ensureWalkCollisionScene();
    const WalkCollisionScene& scene = *walkState->walkScene;
    bool inside = false;
    // The visitor cannot stop the query, so once a hit is found the `inside` flag makes the
    // remaining items cheap.
    scene.objectIndex.query({point, point}, [&](std::int32_t item) {
        const int index = scene.objects[static_cast<std::size_t>(item)];
        if (!inside && !walkState->walkDoors.contains(sceneRenderer.objects[static_cast<std::size_t>(index)].id))
            inside = walkObjectContains(*this, index, nullptr, point);
    });
    for (auto door = walkState->walkDoors.cbegin(); door != walkState->walkDoors.cend() && !inside; ++door) {
        const int index = walkDisplayIndex(*this, door.key());
        if (index >= 0)
            inside = walkObjectContains(*this, index, &door.value(), point);
    }
    return inside;
}

// Turns a wished foot position into one on the ground, or returns nothing if the walker does not
// fit. Solids are tested at half the walker's height, so that the floor under the feet does not
// count as being inside one.
std::optional<Vec3> Viewport::settleWalkPoint(const WalkNavigation& navigator, const Vec3& point)
{
    const Vec3 middle{0, 0, walkState->walkHeight / 2};
    if (!navigator.blocked(point) && !insideWalkSolid(point + middle))
        return navigator.groundBelow(point, walkState->walkStepHeight);
    // Sunk into a platform or a low step: probe from one step above.
    const std::optional<Vec3> ground
        = navigator.groundBelow(point + Vec3{0, 0, walkState->walkStepHeight}, 2 * walkState->walkStepHeight);
    // The ground found from above is a new position, so clearance is tested again there. With a
    // step height of 220, the probe starts 220 above the point and has a range of 440, reaching
    // 220 below it.
    if (ground && !navigator.blocked(*ground) && !insideWalkSolid(*ground + middle))
        return ground;
    return std::nullopt;
}

// Tries the given feet first, then eight directions on each ring, and moves the camera to the
// first place that works. On failure the camera is left untouched. A navigator radius of 250 would
// give rings at 500, 1000 and 2000; the next, 4000, is past the limit.
bool Viewport::findWalkStandingPlace(const Vec3& feet)
{
    const WalkNavigation navigator = walkNavigation();
    std::optional<Vec3> place = settleWalkPoint(navigator, feet);
    // Rings doubling in radius, each starting behind the viewer.
    for (double d = 2 * navigator.radius; !place && d <= 3500; d *= 2) {
        for (int i = 0; i < 8 && !place; ++i) {
            // With yaw 0 the view faces +y, so i = 0 gives the point at y - d, directly behind.
            // Later steps go round by 45 degrees each.
            const double a = (45.0 * i + cameraState->cameraYaw) * std::numbers::pi / 180.0;
            place = settleWalkPoint(navigator, {feet.x + d * std::sin(a), feet.y - d * std::cos(a), feet.z});
        }
    }
    if (!place)
        return false;
    // Shifting the target by the distance the eye has to travel keeps the view direction and the
    // orbit distance as they were.
    const Vec3 move = Vec3{place->x, place->y, place->z + walkState->walkHeight} - orbitEye();
    cameraState->cameraTarget = {static_cast<float>(cameraState->cameraTarget[0] + move.x),
                                 static_cast<float>(cameraState->cameraTarget[1] + move.y),
                                 static_cast<float>(cameraState->cameraTarget[2] + move.z)};
    cameraChanged();
    return true;
}

// Checks this exact spot without searching around it. Beyond a free body space, it needs ground
// within 1 unit of the feet, so a point hanging over a drop fails.
bool Viewport::canStandAt(const Vec3& feet)
{
    const WalkNavigation navigator = walkNavigation();
    if (navigator.blocked(feet) || insideWalkSolid(feet + Vec3{0, 0, walkState->walkHeight / 2}))
        return false;
    const std::optional<Vec3> ground = navigator.groundBelow(feet, 2);
    return ground && std::abs(ground->z - feet.z) <= 1.0;
}

} // namespace ruvo
