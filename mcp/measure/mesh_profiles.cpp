/*
 * Answers two kinds of question about a scene's triangles: where a ray crosses them, in order of
 * distance, and how far they reach within a plane, optionally cropped to a rectangle. The entry
 * point takes the cached scene or builds one, runs either the rays or the sections, and turns the
 * results into JSON. Both searches descend the scene's bounds tree to skip boxes that cannot
 * contribute, rays by recursion and sections with an explicit stack. Cancellation throws, so no
 * partial reply is returned. The scene goes back with the reply so that a later request can supply
 * it as its cache.
 */
#include "mcp/measure/mesh_profiles.h"

#include "ai/observation/ray_queries.h"
#include "mesh/core/triangle_tests.h"
#include "model/document/cad_task.h"
#include "model/records/reply_numbers.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

using model_observation::Scene;
using model_observation::SceneTriangle;

QJsonArray weightsJson(const std::array<double, 3>& w)
{
    return {w[0], w[1], w[2]};
}

// The direction follows the winding a, b, c. A triangle without usable area yields the zero
// vector, so its side value is 0: it passes neither facing filter and is reported as grazing.
Vec3 unitNormal(const SceneTriangle& tri)
{
    const Vec3 n = cross(tri.b - tri.a, tri.c - tri.a);
    const double l = length(n);
    return l > 1e-15 ? n / l : Vec3{};
}

// Gathers every accepted triangle crossing of one ray.
struct RayWalk {
    // The walk borrows the scene, ray and progress by reference, so it must not outlive the call
    // that made it. It is filled by position, so the order of the fields matters.
    const Scene& scene;
    const ProfileRay& ray;
    // Reciprocal of the ray direction, computed once for all the box tests.
    Vec3 inverse;
    // Both limits are inclusive and count in multiples of the ray direction, so they are
    // millimetres when that direction has unit length.
    double minimum;
    double maximum;
    RayFacing facing;
    const CadTaskProgress& progress;
    // In the order the tree was visited; castProfileRay sorts and thins them.
    std::vector<RayProfileHit> hits;

    void test(std::int32_t index)
    {
        if (progress.cancelled.load())
            throw std::runtime_error("Observation cancelled.");
        const SceneTriangle& tri = scene.triangles[static_cast<std::size_t>(index)];
        const std::optional<RayTriangleCrossing> crossing = crossRayTriangle(ray.origin, ray.direction, tri.a, tri.b, tri.c);
        if (!crossing || crossing->t < minimum || crossing->t > maximum)
            return;
        const auto [t, u, v] = *crossing;
        if (facing != RayFacing::Any) {
            const double side = dot(ray.direction, unitNormal(tri));
            // Front means the ray runs against the normal: direction (0, 0, 1) and normal (0, 0,
            // -1) give -1. The negated comparisons make a side of exactly 0 fail both filters.
            if (facing == RayFacing::Front ? !(side < 0.0) : !(side > 0.0))
                return;
        }
        // Stores the index into the scene's triangles, which differs in role from the face number
        // put into the reply.
        hits.push_back({t, u, v, index});
    }

    void walk(std::int32_t index, double entry)
    {
        // An entry beyond the limit rules out the whole subtree. The check also serves the root,
        // whose entry the caller computes.
        if (entry > maximum)
            return;
        const BoundsTree& tree = scene.tree;
        const BoundsTree::Node& node = tree.nodes[static_cast<std::size_t>(index)];
        // A negative left child marks a leaf. Its range indexes the tree's item list, which in
        // turn holds the triangle indices.
        if (node.left < 0) {
            for (std::int32_t i = node.first; i < node.first + node.count; ++i)
                test(tree.items[static_cast<std::size_t>(i)]);
            return;
        }
        const double left = rayBoxEntry(ray.origin, inverse, minimum, maximum,
                                        tree.nodes[static_cast<std::size_t>(node.left)].box);
        const double right = rayBoxEntry(ray.origin, inverse, minimum, maximum,
                                         tree.nodes[static_cast<std::size_t>(node.right)].box);
        // The nearer child goes first, but `maximum` does not shrink as hits are found, so this
        // changes the order of gathering and not the set of hits.
        if (right < left) {
            walk(node.right, right);
            if (left <= maximum)
                walk(node.left, left);
        } else {
            walk(node.left, left);
            if (right <= maximum)
                walk(node.right, right);
        }
    }
};

QJsonObject rayEntry(const Scene& scene, const ProfileRay& ray, const RayProfile& profile)
{
    QJsonArray hits;
    for (const RayProfileHit& hit : profile.hits) {
        const SceneTriangle& tri = scene.triangles[static_cast<std::size_t>(hit.triangle)];
        const Vec3 normal = unitNormal(tri);
        const double side = dot(ray.direction, normal);
        // The three weights belong to corners a, b and c and sum to 1: u = 0.2 and v = 0.3 give
        // 0.5, 0.2, 0.3.
        hits.append(QJsonObject{
            {"object_id", scene.objects[static_cast<std::size_t>(tri.object)].id},
            {"triangle", tri.face},
            {"distance_mm", hit.distance},
            {"position_mm", toJsonArray(ray.origin + ray.direction * hit.distance)},
            {"normal_world", toJsonArray(normal)},
            {"facing", side > 0.0 ? "back" : side < 0.0 ? "front" : "grazing"},
            {"barycentric", weightsJson({1.0 - hit.u - hit.v, hit.u, hit.v})},
        });
    }
    return {{"hits", hits}, {"truncated", profile.truncated}};
}

// Narrows [s0, s1] of the segment p0 -> p1 to the crop; false when nothing is left.
bool clipToCrop(const ProfileSection& section, const Vec3& p0, const Vec3& p1, double& s0, double& s1)
{
    // The caller sets s0 = 0 and s1 = 1 beforehand, and without a crop they stay as they are.
    // After a false result they may be partly narrowed and must not be used.
    if (!section.hasCrop)
        return true;
    auto clipAxis = [&](const Vec3& axis, double lo, double hi) {
        const double start = dot(axis, p0 - section.origin);
        const double change = dot(axis, p1 - section.origin) - start;
        // The segment runs level with this axis, so dividing by the change would be meaningless.
        // It is either wholly within the bounds, give or take 1e-7, or wholly out.
        if (std::abs(change) <= 1e-7)
            return !(start < lo - 1e-7 || start > hi + 1e-7);
        // With start -5, change 20 and bounds 0 to 10 the crossings are at 0.25 and 0.75. A
        // negative change swaps the two, hence the min and max below.
        const double ta = (lo - start) / change;
        const double tb = (hi - start) / change;
        s0 = std::max(s0, std::min(ta, tb));
        s1 = std::min(s1, std::max(ta, tb));
        return s0 <= s1;
    };
    // The second axis narrows what the first one left. The crop is stored as minimum u, minimum v,
    // maximum u, maximum v.
    return clipAxis(section.uAxis, section.crop[0], section.crop[2]) &&
           clipAxis(section.vAxis, section.crop[1], section.crop[3]);
}

// A point where the plane meets a triangle, with the weights of the three corners that reproduce
// its position.
struct CutPoint {
    Vec3 position;
    std::array<double, 3> weights;
};

void offerExtremum(SectionExtremum& slot, double value, const SectionCutPoint& point, bool below)
{
    // An empty slot takes the first offer. Equal values go to the lower face number, so the
    // triangle reported does not depend on the order in which the tree is walked.
    const bool better = !slot.set || (below ? value < slot.value : value > slot.value) ||
                        (value == slot.value && point.triangle < slot.point.triangle);
    if (better)
        slot = {point, value, true};
}

void cutTriangle(const ProfileSection& section, const SceneTriangle& tri,
                 std::vector<SectionObjectProfile>& out)
{
    // The output must already have one entry for each scene object.
    SectionObjectProfile& profile = out[static_cast<std::size_t>(tri.object)];
    const Vec3 corners[3] = {tri.a, tri.b, tri.c};
    double d[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = dot(section.normal, corners[k] - section.origin);
        // Snapping makes the exact comparisons with 0 below reliable. Distances 5e-8, -2, 3 become
        // 0, -2, 3: one corner on the plane and one crossing on the opposite edge.
        if (std::abs(d[k]) <= 1e-7)
            d[k] = 0.0;
    }
    // A triangle lying in the plane is counted but offers no extrema of its own.
    if (d[0] == 0.0 && d[1] == 0.0 && d[2] == 0.0) {
        bool overlaps = !section.hasCrop;
        for (int k = 0; k < 3 && !overlaps; ++k) {
            double s0 = 0.0, s1 = 1.0;
            // One edge reaching into the crop is enough to prove contact.
            overlaps = clipToCrop(section, corners[k], corners[(k + 1) % 3], s0, s1);
        }
        if (!overlaps) {
            // A crop inside the triangle still meets it: test the crop's centre.
            const double cu = (section.crop[0] + section.crop[2]) / 2.0;
            // No edge meets the crop at this point, so the crop lies wholly inside or wholly
            // outside the triangle, and one point of it decides for all.
            const double cv = (section.crop[1] + section.crop[3]) / 2.0;
            double sign[3];
            for (int k = 0; k < 3; ++k) {
                const Vec3& a = corners[k];
                const Vec3& b = corners[(k + 1) % 3];
                const double au = dot(section.uAxis, a - section.origin), av = dot(section.vAxis, a - section.origin);
                const double bu = dot(section.uAxis, b - section.origin), bv = dot(section.vAxis, b - section.origin);
                // Tells on which side of the edge the crop's centre lies. Three equal signs mean
                // inside, and both signs are accepted because the winding may run either way as
                // seen along the normal.
                sign[k] = (cv - av) * (bu - au) - (cu - au) * (bv - av);
            }
            overlaps = (sign[0] > 0 && sign[1] > 0 && sign[2] > 0) || (sign[0] < 0 && sign[1] < 0 && sign[2] < 0);
        }
        if (overlaps)
            ++profile.coplanar;
        return;
    }
    std::vector<CutPoint> points;
    points.reserve(2);
    // A triangle that is not coplanar meets the plane in at most two points, so the limit of two
    // loses nothing.
    auto add = [&](const CutPoint& point) {
        if (points.size() < 2)
            points.push_back(point);
    };
    for (int k = 0; k < 3; ++k) {
        const int next = (k + 1) % 3;
        std::array<double, 3> at{0.0, 0.0, 0.0};
        // A corner on the plane is added in its own turn. The strict sign tests below keep the
        // edges that end there from adding it again.
        if (d[k] == 0.0) {
            at[static_cast<std::size_t>(k)] = 1.0;
            add({corners[k], at});
        }
        if ((d[k] < 0.0 && d[next] > 0.0) || (d[k] > 0.0 && d[next] < 0.0)) {
            // The signs differ, so the divisor cannot be 0. Distances -1 and 3 give s = 0.25, a
            // quarter of the way to the next corner.
            const double s = d[k] / (d[k] - d[next]);
            std::array<double, 3> w{0.0, 0.0, 0.0};
            w[static_cast<std::size_t>(k)] = 1.0 - s;
            w[static_cast<std::size_t>(next)] = s;
            add({corners[k] + (corners[next] - corners[k]) * s, w});
        }
    }
    // All corners lie on one side. The tree's box test is coarser than this one, so such triangles
    // do arrive here.
    if (points.empty())
        return;
    // A single touching corner becomes a segment of zero length, which lets the clipping and the
    // extrema below treat it like any other cut.
    if (points.size() == 1)
        points.push_back(points.front());
    double s0 = 0.0, s1 = 1.0;
    if (!clipToCrop(section, points[0].position, points[1].position, s0, s1))
        return;
    // Position and corner weights are blended with the same s. Both are linear along the segment,
    // so the weights still describe the clipped point.
    auto between = [&](double s) {
        SectionCutPoint cut;
        cut.position = points[0].position + (points[1].position - points[0].position) * s;
        for (std::size_t k = 0; k < 3; ++k)
            cut.barycentric[k] = points[0].weights[k] + (points[1].weights[k] - points[0].weights[k]) * s;
        cut.triangle = tri.face;
        return cut;
    };
    const SectionCutPoint q0 = between(s0);
    const SectionCutPoint q1 = between(s1);
    // The length is taken after cropping, so a cut that the crop reduces to a point counts as
    // touching, not as intersected.
    if (length(q1.position - q0.position) <= 1e-7)
        ++profile.touching;
    else
        ++profile.intersected;
    // Along a straight segment u and v are greatest and least at its ends, so the two end points
    // suffice. The slot order is minimum u, maximum u, minimum v, maximum v and must match the
    // names in sectionEntry.
    for (const SectionCutPoint& q : {q0, q1}) {
        const double u = dot(section.uAxis, q.position - section.origin);
        const double v = dot(section.vAxis, q.position - section.origin);
        offerExtremum(profile.extrema[0], u, q, true);
        offerExtremum(profile.extrema[1], u, q, false);
        offerExtremum(profile.extrema[2], v, q, true);
        offerExtremum(profile.extrema[3], v, q, false);
    }
}

bool nodeMeetsSection(const BoundsTree::Node& node, const ProfileSection& section)
{
    const Vec3 c = (node.box.min + node.box.max) * 0.5;
    const Vec3 h = (node.box.max - node.box.min) * 0.5;
    // Half the width of the box as seen along an axis. Half extents (1, 2, 3) and axis (0.6, 0.8,
    // 0) give 0.6 + 1.6 = 2.2.
    auto reach = [&](const Vec3& axis) { return std::abs(axis.x) * h.x + std::abs(axis.y) * h.y + std::abs(axis.z) * h.z; };
    const double d = dot(section.normal, c - section.origin);
    const double r = reach(section.normal);
    // The box must reach the plane within the same 1e-7 that cutTriangle uses for snapping; a
    // tighter test would lose triangles that count as touching.
    if (!(d + r >= -1e-7 && d - r <= 1e-7))
        return false;
    if (!section.hasCrop)
        return true;
    const double uc = dot(section.uAxis, c - section.origin);
    const double ru = reach(section.uAxis);
    const double vc = dot(section.vAxis, c - section.origin);
    const double rv = reach(section.vAxis);
    // Compares the box's spans along u and v with the crop. This may keep a box that misses the
    // crop, which costs time but no accuracy, since each triangle is clipped on its own.
    return uc + ru >= section.crop[0] - 1e-7 && uc - ru <= section.crop[2] + 1e-7 && vc + rv >= section.crop[1] - 1e-7 &&
           vc - rv <= section.crop[3] + 1e-7;
}

QJsonObject sectionEntry(const Scene& scene, const ProfileSection& section,
                         const std::vector<SectionObjectProfile>& profiles)
{
    static const char* const names[4] = {"min_u", "max_u", "min_v", "max_v"};
    QJsonArray objects;
    // Profiles and scene objects share their index. An object the plane misses still gets an
    // entry, with empty extrema and zero counts.
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        QJsonObject extrema;
        for (std::size_t k = 0; k < 4; ++k) {
            const SectionExtremum& slot = profiles[i].extrema[k];
            if (!slot.set)
                continue;
            extrema.insert(names[k], QJsonObject{{"value_mm", slot.value},
                                                 {"position_mm", toJsonArray(slot.point.position)},
                                                 {"triangle", slot.point.triangle},
                                                 {"barycentric", weightsJson(slot.point.barycentric)}});
        }
        objects.append(QJsonObject{{"object_id", scene.objects[i].id},
                                   {"extrema", extrema},
                                   {"intersected_triangles", profiles[i].intersected},
                                   {"touching_triangles", profiles[i].touching},
                                   {"coplanar_triangles", profiles[i].coplanar}});
    }
    QJsonObject entry{{"objects", objects},
                      {"origin_mm", toJsonArray(section.origin)},
                      {"normal", toJsonArray(section.normal)},
                      {"u_axis", toJsonArray(section.uAxis)},
                      {"v_axis", toJsonArray(section.vAxis)}};
    if (section.hasCrop)
        entry.insert("crop_uv_mm", QJsonArray{section.crop[0], section.crop[1], section.crop[2], section.crop[3]});
    return entry;
}

} // namespace

RayProfile castProfileRay(const Scene& scene, const ProfileRay& ray, double minimum, double maximum, RayFacing facing,
                          std::int32_t maxHits, const CadTaskProgress& progress)
{
    RayProfile profile;
    if (scene.tree.nodes.empty())
        return profile;
    RayWalk walk{scene, ray, inverseDirection(ray.direction), minimum, maximum, facing, progress, {}};
    // Starts at the root, node 0, with the ray's entry into the box around the whole scene.
    walk.walk(0, rayBoxEntry(ray.origin, walk.inverse, minimum, maximum, scene.tree.nodes.front().box));
    // The index breaks ties, so the order is the same whatever path the walk took.
    std::sort(walk.hits.begin(), walk.hits.end(), [](const RayProfileHit& a, const RayProfileHit& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.triangle < b.triangle);
    });
    // Triangles that share an edge or corner see one crossing twice: keep the first per object.
    std::vector<double> last(scene.objects.size(), -1.0);
    for (const RayProfileHit& hit : walk.hits) {
        // The distance of the last hit kept for this object. Starting at -1 lets a hit at distance
        // 0 through.
        double& previous = last[static_cast<std::size_t>(scene.triangles[static_cast<std::size_t>(hit.triangle)].object)];
        // Distances 5, 5.0000005 and 9 on one object leave 5 and 9. Hits of two different objects
        // at the same distance are both kept.
        if (hit.distance - previous <= 1e-6)
            continue;
        // Checked after the duplicate test, so the flag means that a further distinct hit existed.
        // Exactly maxHits hits do not count as truncated.
        if (static_cast<std::int32_t>(profile.hits.size()) == maxHits) {
            profile.truncated = true;
            break;
        }
        profile.hits.push_back(hit);
        previous = hit.distance;
    }
    return profile;
}

std::vector<SectionObjectProfile> cutSectionProfile(const Scene& scene, const ProfileSection& section,
                                                    const CadTaskProgress& progress)
{
    std::vector<SectionObjectProfile> profiles(scene.objects.size());
    if (scene.tree.nodes.empty())
        return profiles;
    std::vector<std::int32_t> stack{0};
    while (!stack.empty()) {
        // The reference points into the tree and not into the stack, so it survives the pop below.
        const BoundsTree::Node& node = scene.tree.nodes[static_cast<std::size_t>(stack.back())];
        stack.pop_back();
        if (progress.cancelled.load())
            throw std::runtime_error("Mesh section measurement cancelled.");
        if (!nodeMeetsSection(node, section))
            continue;
        if (node.left >= 0) {
            // The right child is pushed first so that the left one is handled first.
            stack.push_back(node.right);
            stack.push_back(node.left);
            continue;
        }
        for (std::int32_t i = node.first; i < node.first + node.count; ++i)
            cutTriangle(section, scene.triangles[static_cast<std::size_t>(scene.tree.items[static_cast<std::size_t>(i)])],
                        profiles);
    }
    return profiles;
}

std::pair<QJsonObject, std::shared_ptr<const Scene>> measureMeshProfiles(const MeshProfileRequest& request)
{
    QElapsedTimer timer;
    timer.start();
    // A cached scene is used as given, without comparing it with the project or options, so the
    // caller must supply one that matches the request.
    std::shared_ptr<const Scene> scene = request.cachedScene;
    if (!scene)
        scene = std::make_shared<const Scene>(model_observation::buildScene(
            request.project, request.objectIds, request.editContext, true, request.progress->cancelled,
            request.sceneOptions));
    // Covers just the building of the scene, so it is close to 0 when the cache was used.
    const qint64 geometryMs = timer.elapsed();
    // Applies to a cached scene as well. A differing count means that the scene does not hold one
    // object for each requested id.
    if (scene->objects.size() != static_cast<std::size_t>(request.objectIds.size()))
        throw std::runtime_error("All measured polygon meshes must be visible.");
    QJsonArray entries;
    if (request.sectionMode) {
        for (const ProfileSection& section : request.sections)
            entries.append(sectionEntry(*scene, section, cutSectionProfile(*scene, section, *request.progress)));
    } else {
        // Each ray brings its own distance limits and facing, while the hit limit is shared by the
        // whole request.
        for (const ProfileRay& ray : request.rays)
            entries.append(rayEntry(*scene, ray,
                                    castProfileRay(*scene, ray, ray.minDistance, ray.maxDistance, ray.facing,
                                                   request.maxHits, *request.progress)));
    }
    QJsonObject reply{
        {"object_ids", QJsonArray::fromStringList(request.objectIds)},
        {"coordinate_space", "world_mm"},
        {"method", request.sectionMode ? "Planar extrema on the evaluated polygon mesh."
                                       : "Ordered intersections on the evaluated polygon mesh."},
        {request.sectionMode ? "sections" : "rays", entries},
        {"geometry_cache_hit", request.cachedScene != nullptr},
        {"geometry_ms", geometryMs},
    };
    // Read last so that the total includes the measuring and the building of the reply.
    reply.insert("elapsed_ms", timer.elapsed());
    return {reply, scene};
}

} // namespace ruvo
