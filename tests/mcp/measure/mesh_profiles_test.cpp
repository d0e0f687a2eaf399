// Ray and section profiles on the observation scene of polygon meshes.
#include "ai/observation/observation_scene.h"
#include "mcp/measure/mesh_profiles.h"
#include "model/document/cad_task.h"
#include "tests/ai/observation/scene_fixtures.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <cmath>
#include <numbers>

using namespace ruvo;
using observation_test::boxMesh;
using observation_test::meshEntity;
using varno_test::errorOf;

namespace {

// A closed prism of `sides` around the z axis, radius r, from z = 0 to height.
PolygonMesh cylinderMesh(int sides, double r, double height)
{
    PolygonMesh mesh;
    // Bottom and top vertices alternate: side k has its bottom at index 2k and its top at 2k + 1.
    for (int k = 0; k < sides; ++k) {
        const double a = 2.0 * std::numbers::pi * k / sides;
        mesh.vertices.push_back({r * std::cos(a), r * std::sin(a), 0.0});
        mesh.vertices.push_back({r * std::cos(a), r * std::sin(a), height});
    }
    // Taken before the two cap centres are added, so it is the index of the lower one and bottom +
    // 1 that of the upper. With 64 sides they are 128 and 129.
    const auto bottom = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({0, 0, 0});
    mesh.vertices.push_back({0, 0, height});
    for (int k = 0; k < sides; ++k) {
        const auto lo = static_cast<std::uint32_t>(2 * k), hi = lo + 1;
        // The remainder joins the last side to the first: for k = 63 of 64 it gives 0, and without
        // it the index would run into the cap centres.
        const auto nlo = static_cast<std::uint32_t>(2 * ((k + 1) % sides)), nhi = nlo + 1;
        // Two wall triangles, then one for each cap, all wound so that their normals point
        // outward. Neighbours run along a shared edge in opposite directions, as a closed mesh
        // needs. With 64 sides this makes 256 triangles, 128 of them in the wall.
        mesh.triangles.push_back({lo, nlo, nhi});
        mesh.triangles.push_back({lo, nhi, hi});
        mesh.triangles.push_back({bottom, nlo, lo});
        mesh.triangles.push_back({bottom + 1, hi, nhi});
    }
    return mesh;
}

// Holds one request that is reused from call to call, so settings made by one call last until
// another replaces them.
struct Profiles {
    ProjectData project;
    MeshProfileRequest request;

    // The measurement is given only the request, so a test that hides or removes objects later has
    // to change request.project and not the project member.
    explicit Profiles(const std::vector<Entity>& meshes)
    {
        project.objects = meshes;
        request.project = project;
        for (const Entity& e : meshes)
            request.objectIds.append(e.id);
        request.sceneOptions.triangleBudget = 1'500'000;
        // One progress object serves all calls of the fixture. Once a test sets its cancelled
        // flag, later calls see it too, so the tests do that at the end.
        request.progress = std::make_shared<CadTaskProgress>();
    }

    // Sets the mode each time, as the previous call may have measured sections. The returned scene
    // is dropped and cachedScene stays as it was, so changes to the objects take effect in the
    // next call.
    QJsonObject rays(std::vector<ProfileRay> rays, int maxHits = 8)
    {
        request.rays = std::move(rays);
        request.sectionMode = false;
        request.maxHits = maxHits;
        return measureMeshProfiles(request).first;
    }

    // The counterpart of rays(): it switches the mode back and leaves any earlier rays in the
    // request.
    QJsonObject sections(std::vector<ProfileSection> sections)
    {
        request.sections = std::move(sections);
        request.sectionMode = true;
        return measureMeshProfiles(request).first;
    }
};

// The direction is scaled to unit length so that the limits and the hit distances are in
// millimetres along the ray. It must not be zero, since it is divided by its own length.
ProfileRay ray(Vec3 origin, Vec3 direction, double minimum = 0.0, double maximum = 2000.0,
               RayFacing facing = RayFacing::Any)
{
    return {origin, direction / length(direction), minimum, maximum, facing};
}

// The v axis is normal x u: a normal along z and u along x give v along y. Nothing is normalised
// here, so the caller must pass two perpendicular unit vectors. The crop is off until hasCrop is
// set.
ProfileSection plane(Vec3 origin, Vec3 normal, Vec3 u)
{
    return {origin, normal, u, cross(normal, u), {}, false};
}

// A missing key or an index out of range yields an empty array and no failure, so the tests check
// the number of hits before they read one.
QJsonArray hitsOf(const QJsonObject& reply, int ray = 0)
{
    return reply.value("rays").toArray().at(ray).toObject().value("hits").toArray();
}

} // namespace

TEST(RayProfiles, ARayThroughAWallFindsItsThickness)
{
    // A wall 120 mm thick along x, far from the origin, crossed by a tilted ray.
    Profiles wall({meshEntity(boxMesh({0, 0, 0}, {120, 3000, 2400}), "Wall", {5000, 2000, 0})});
    // The ray starts 200 mm in front of the near face and drifts only a little in y and z, so it
    // enters and leaves through the two x faces.
    const Vec3 origin{4800, 2500, 1000};
    const Vec3 direction{1, 0.25, 0.1};
    const QJsonObject reply = wall.rays({ray(origin, direction)});
    EXPECT_EQ(reply.value("coordinate_space"), QJsonValue("world_mm"));
    EXPECT_EQ(reply.value("method"), QJsonValue("Ordered intersections on the evaluated polygon mesh."));
    // No cached scene was supplied, so the geometry had to be built.
    EXPECT_EQ(reply.value("geometry_cache_hit"), QJsonValue(false));
    const QJsonArray hits = hitsOf(reply);
    // Stops the test here if the count is wrong, because the lines below index both hits.
    ASSERT_EQ(hits.size(), 2);
    // The faces at x = 5000 and 5120: the crossing lengths follow from the direction alone.
    const double unitX = 1.0 / length(direction);
    // The direction has length sqrt(1.0725), about 1.0356. The 200 mm along x therefore become
    // about 207.1 mm along the ray, and the 120 mm wall about 124.3 mm.
    EXPECT_NEAR(hits[0].toObject().value("distance_mm").toDouble(), 200.0 / unitX, 1e-9);
    EXPECT_NEAR(hits[1].toObject().value("distance_mm").toDouble() - hits[0].toObject().value("distance_mm").toDouble(),
                120.0 / unitX, 1e-9);
    // A hit is front where the ray runs against the outward normal, on entering, and back where it
    // leaves.
    EXPECT_EQ(hits[0].toObject().value("facing"), QJsonValue("front"));
    EXPECT_EQ(hits[1].toObject().value("facing"), QJsonValue("back"));
    EXPECT_EQ(hits[0].toObject().value("normal_world").toArray(), (QJsonArray{-1, 0, 0}));
    EXPECT_NEAR(hits[1].toObject().value("position_mm").toArray().at(0).toDouble(), 5120.0, 1e-9);
    // The weights give back the point on the named mesh triangle (its own number, 8 to 11 for the x sides).
    const int triangle = hits[0].toObject().value("triangle").toInt();
    // The near face consists of triangles 8 and 9. Either is accepted, so the test does not depend
    // on which side of their diagonal the ray meets.
    EXPECT_GE(triangle, 8);
    EXPECT_LE(triangle, 9);
    double sum = 0.0;
    for (const QJsonValue& w : hits[0].toObject().value("barycentric").toArray())
        sum += w.toDouble();
    EXPECT_NEAR(sum, 1.0, 1e-12);

    // Facing filters keep the entry or the exit only.
    EXPECT_EQ(hitsOf(wall.rays({ray(origin, direction, 0, 2000, RayFacing::Front)})).size(), 1);
    // The filter drops the entry, so the exit becomes the first and only hit.
    const QJsonArray exits = hitsOf(wall.rays({ray(origin, direction, 0, 2000, RayFacing::Back)}));
    ASSERT_EQ(exits.size(), 1);
    EXPECT_EQ(exits[0].toObject().value("facing"), QJsonValue("back"));
}

TEST(RayProfiles, LimitsMergesAndCaps)
{
    // Two cubes side by side along x, the ray on the line y = z = 50 through both.
    const Entity first = meshEntity(boxMesh({0, 0, 0}, {100, 100, 100}), "First");
    const Entity second = meshEntity(boxMesh({0, 0, 0}, {100, 100, 100}), "Second", {200, 0, 0});
    Profiles two({first, second});
    // The cubes span 0 to 100 and 200 to 300 in x. From x = -50 their faces are 50, 150, 250 and
    // 350 mm away, and from x = 0 they are 0, 100, 200 and 300.
    struct Case {
        ProfileRay ray;
        int maxHits;
        std::vector<double> distances;
        bool truncated;
    } cases[] = {
        {ray({-50, 50, 50}, {1, 0, 0}), 8, {50, 150, 250, 350}, false},
        {ray({-50, 50, 50}, {1, 0, 0}), 2, {50, 150}, true},
        {ray({-50, 50, 50}, {1, 0, 0}, 50, 250), 8, {50, 150, 250}, false}, // both limits count
        {ray({0, 50, 50}, {1, 0, 0}), 8, {0, 100, 200, 300}, false},        // a crossing at the origin
        // Through the diagonal two triangles share on each side: one hit per crossing.
        {ray({50, 50, -50}, {0, 0, 1}), 8, {50, 150}, false},
    };
    for (const Case& c : cases) {
        const QJsonObject reply = two.rays({c.ray}, c.maxHits);
        const QJsonArray hits = hitsOf(reply);
        std::vector<double> found;
        for (const QJsonValue& hit : hits)
            found.push_back(hit.toObject().value("distance_mm").toDouble());
        // Compared without a tolerance, since all distances here are whole numbers. The comparison
        // also fixes the near-to-far order and the merging: an unmerged diagonal would list a
        // distance twice.
        EXPECT_EQ(found, c.distances) << c.ray.origin.x << " " << c.maxHits;
        // Truncated is set only when the hit cap cuts the list. The row whose distance limit shuts
        // out the face at 350 expects false.
        EXPECT_EQ(reply.value("rays").toArray().at(0).toObject().value("truncated").toBool(), c.truncated);
    }
    // The third hit, at 250 mm, is x = 200, where the second cube begins.
    EXPECT_EQ(hitsOf(two.rays({ray({-50, 50, 50}, {1, 0, 0})}))[2].toObject().value("object_id"), QJsonValue(second.id));

    // A hidden mesh makes the whole profile fail.
    two.request.project.objects[1].visible = false;
    // The remaining cube alone would give a plausible but incomplete list of hits, so the call is
    // refused instead.
    EXPECT_EQ(errorOf([&] { two.rays({ray({-50, 50, 50}, {1, 0, 0})}); }),
              "All measured polygon meshes must be visible.");
    // With nothing left to see, the message about missing geometry takes precedence over the one
    // for a partly hidden set.
    two.request.project.objects[0].visible = false;
    EXPECT_EQ(errorOf([&] { two.rays({ray({-50, 50, 50}, {1, 0, 0})}); }),
              "No visible geometry to frame. Check the object IDs, layer and visibility.");
}

TEST(RayProfiles, ACachedSceneIsMeasuredAsGiven)
{
    Profiles one({meshEntity(boxMesh({0, 0, 0}, {100, 100, 100}), "Cube")});
    // Filled in directly, because the rays() helper would drop the scene this test needs.
    one.request.rays = {ray({-50, 50, 50}, {1, 0, 0})};
    const auto [first, scene] = measureMeshProfiles(one.request);
    // From here on the hits can only come from this scene, as the object list is emptied next.
    one.request.cachedScene = scene;
    one.request.project.objects.clear(); // nothing is built again
    const auto [second, same] = measureMeshProfiles(one.request);
    // The scene passed in is handed back, so a caller can keep it for the next request.
    EXPECT_EQ(same, scene);
    EXPECT_EQ(second.value("geometry_cache_hit"), QJsonValue(true));
    EXPECT_EQ(second.value("rays"), first.value("rays"));
    // Cancellation is honoured even when the scene is cached and no building is left to interrupt.
    one.request.progress->cancelled = true;
    EXPECT_EQ(errorOf([&] { measureMeshProfiles(one.request); }), "Observation cancelled.");
}

TEST(SectionProfiles, ACylinderCutAtAKnownHeight)
{
    // 64 sides of radius 250 mm standing at (1000, -400); cut at z = 730.
    const double r = 250.0;
    // The column is placed away from the plane origin used below, so a cut in local coordinates
    // would give wrong positions.
    Profiles cylinder({meshEntity(cylinderMesh(64, r, 900), "Column", {1000, -400, 0})});
    const QJsonObject reply = cylinder.sections({plane({0, 0, 730}, {0, 0, 1}, {1, 0, 0})});
    EXPECT_EQ(reply.value("method"), QJsonValue("Planar extrema on the evaluated polygon mesh."));
    const QJsonObject entry = reply.value("sections").toArray().at(0).toObject();
    EXPECT_EQ(entry.value("u_axis").toArray(), (QJsonArray{1, 0, 0}));
    EXPECT_EQ(entry.value("v_axis").toArray(), (QJsonArray{0, 1, 0}));
    const QJsonObject column = entry.value("objects").toArray().at(0).toObject();
    // Each of the 64 sides has two triangles, and both span the full height from 0 to 900. The
    // caps lie at those two heights and stay clear of 730.
    EXPECT_EQ(column.value("intersected_triangles"), QJsonValue(128)) << "every side triangle, no cap";
    EXPECT_EQ(column.value("coplanar_triangles"), QJsonValue(0));
    const QJsonObject extrema = column.value("extrema").toObject();
    // With 64 sides the vertices at 0, 90, 180 and 270 degrees bound the cut.
    const std::pair<const char*, Vec3> expected[] = {
        {"min_u", {1000 - r, -400, 730}}, {"max_u", {1000 + r, -400, 730}},
        {"min_v", {1000, -400 - r, 730}}, {"max_v", {1000, -400 + r, 730}}};
    // Sides 0, 16, 32 and 48 put a vertex exactly on each axis direction, so the extremes are the
    // full radius. With a number of sides not divisible by four, some would fall short of it.
    for (const auto& [name, point] : expected) {
        const QJsonArray at = extrema.value(name).toObject().value("position_mm").toArray();
        EXPECT_NEAR(at[0].toDouble(), point.x, 1e-9) << name;
        EXPECT_NEAR(at[1].toDouble(), point.y, 1e-9) << name;
        EXPECT_NEAR(at[2].toDouble(), point.z, 1e-9) << name;
    }
    // The plane origin has x = 0 and u runs along x, so the value along u equals the world x of
    // the point.
    EXPECT_NEAR(extrema.value("max_u").toObject().value("value_mm").toDouble(), 1000 + r, 1e-9);

    // A crop that keeps only x from 1100 to 1300 moves min_u in and cuts fewer triangles.
    ProfileSection cropped = plane({0, 0, 730}, {0, 0, 1}, {1, 0, 0});
    // The order is minimum u, minimum v, maximum u, maximum v. The column spans 750 to 1250 in x,
    // so only the part from 1100 to 1250 remains.
    cropped.crop = {1100, -1000, 1300, 1000};
    cropped.hasCrop = true;
    const QJsonObject part =
        cylinder.sections({cropped}).value("sections").toArray().at(0).toObject().value("objects").toArray().at(0).toObject();
    // The new minimum lies on the crop border, where no vertex has to be: the cut segments are
    // clipped and not merely kept or dropped whole.
    EXPECT_NEAR(part.value("extrema").toObject().value("min_u").toObject().value("value_mm").toDouble(), 1100, 1e-9);
    EXPECT_LT(part.value("intersected_triangles").toInt(), 128);
    // A crop off to the side leaves nothing.
    cropped.crop = {5000, 5000, 6000, 6000};
    const QJsonObject none =
        cylinder.sections({cropped}).value("sections").toArray().at(0).toObject().value("objects").toArray().at(0).toObject();
    // The object keeps its entry in the reply, with empty extrema and a count of zero, so a caller
    // must check before reading an extreme.
    EXPECT_EQ(none.value("extrema").toObject(), QJsonObject{});
    EXPECT_EQ(none.value("intersected_triangles"), QJsonValue(0));
}

TEST(SectionProfiles, CoplanarTouchingAndCrossingTriangles)
{
    Profiles cube({meshEntity(boxMesh({0, 0, 0}, {100, 100, 100}), "Cube")});
    // The three counts exclude one another. The last row shows that contact at a single corner
    // counts as touching, so in the top plane the four side triangles with an edge in it are the
    // intersected ones and the four with one corner are touching. The bottom face is not counted.
    struct Case {
        ProfileSection section;
        int intersected, touching, coplanar;
    } cases[] = {
        // Halfway up: the eight side triangles.
        {plane({0, 0, 50}, {0, 0, 1}, {1, 0, 0}), 8, 0, 0},
        // In the top face: its two triangles lie in it, the sides meet it along an edge or a corner.
        {plane({0, 0, 100}, {0, 0, 1}, {1, 0, 0}), 4, 4, 2},
        // Through one corner only.
        {plane({100, 100, 100}, Vec3{1, 1, 1} / std::sqrt(3.0), Vec3{1, -1, 0} / std::sqrt(2.0)), 0, 6, 0},
    };
    for (const Case& c : cases) {
        const QJsonObject object = cube.sections({c.section}).value("sections").toArray().at(0).toObject()
                                       .value("objects").toArray().at(0).toObject();
        EXPECT_EQ(object.value("intersected_triangles").toInt(), c.intersected) << c.section.origin.z;
        EXPECT_EQ(object.value("touching_triangles").toInt(), c.touching) << c.section.origin.z;
        EXPECT_EQ(object.value("coplanar_triangles").toInt(), c.coplanar) << c.section.origin.z;
    }
    // A crop wholly inside one top triangle still counts it as coplanar.
    ProfileSection inside = plane({0, 0, 100}, {0, 0, 1}, {1, 0, 0});
    // The square from (60, 10) to (70, 20) stays below the diagonal from (0, 0) to (100, 100). No
    // edge or corner of the triangle enters it, so looking for edges within the crop would find
    // nothing; the triangle has to be tested for containing it.
    inside.crop = {60, 10, 70, 20};
    inside.hasCrop = true;
    const QJsonObject object = cube.sections({inside}).value("sections").toArray().at(0).toObject()
                                   .value("objects").toArray().at(0).toObject();
    // One and not two: the other top triangle is coplanar as well but lies outside the crop.
    EXPECT_EQ(object.value("coplanar_triangles").toInt(), 1);
    // The request still holds the cropped section from the call above. The scene must be fetched
    // before the flag is set, since a cancelled request would throw instead of returning one.
    const auto scene = measureMeshProfiles(cube.request).second;
    cube.request.progress->cancelled = true;
    // Calls the cutting step directly, which has its own check and its own message, apart from the
    // one measureMeshProfiles gives for a cancelled request with a cached scene.
    EXPECT_EQ(errorOf([&] { cutSectionProfile(*scene, inside, *cube.request.progress); }),
              "Mesh section measurement cancelled.");
}
