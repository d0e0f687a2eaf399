/*
 * Casts rays at boxes, a cylinder and flat meshes and checks which object, face and distance come
 * back. Shapes from the vt helpers go through buildDisplayObject, and the resulting topology is
 * then asked for its hits along a line made by ray(). The face number of a hit has two forms that
 * the checks rely on: 1 and up for a face of an exact shape, below 0 for a mesh triangle. Later
 * tests cover the maximum distance and the face intersectors that a topology keeps from one ray to
 * the next.
 */
#include "viewport/display/display_object.h"
#include "viewport/display/display_ray.h"

#include "viewport_test_support.h"

#include <TopoDS.hxx>
#include <BRepAdaptor_Surface.hxx>

#include <algorithm>
#include <cmath>

namespace {

class RayPickTest : public vt::PipelineTest {};

gp_Lin ray(ruvo::Vec3 o, ruvo::Vec3 d)
{
    // gp_Dir scales the vector to length 1, so a distance along this line is in world units even
    // for a longer direction; a zero vector makes it throw.
    return gp_Lin(gp_Pnt(o.x, o.y, o.z), gp_Dir(d.x, d.y, d.z));
}

// The nearest hit of a list, or none.
std::optional<ruvo::DisplayRayHit> nearest(const std::vector<ruvo::DisplayRayHit>& hits)
{
    // min_element gives the end iterator for an empty list, which must not be dereferenced.
    if (hits.empty())
        return std::nullopt;
    return *std::min_element(hits.begin(), hits.end(),
                             [](const auto& a, const auto& b) { return a.distance < b.distance; });
}

TEST_F(RayPickTest, NearestExactFaceAndMeshTriangleOfRealShapes)
{
    // A scene of two boxes, a cylinder and a mesh; rays are checked against
    // the nearest hit over all objects.
    std::vector<ruvo::DisplayObject> scene;
    scene.push_back(ruvo::buildDisplayObject(vt::box("near", 0, 0, 0, 100, 100, 100), nullptr, nullptr));
    scene.push_back(ruvo::buildDisplayObject(vt::box("far", 300, 0, 0, 100, 100, 100), nullptr, nullptr));
    // The axis stands at (0, 500), with radius 50 and height 200: the side ray from y 300 meets it
    // at y 450, distance 150, and the cap ray from z 900 meets z 200, distance 700.
    scene.push_back(ruvo::buildDisplayObject(vt::cylinder("cyl", 0, 500, 0, 50, 200), nullptr, nullptr));
    // The mesh lies flat at z 20 and answers from both sides: 100 - 20 = 80 from above, 20 + 50 =
    // 70 from below.
    scene.push_back(ruvo::buildDisplayObject(vt::polygonMesh("mesh", vt::squareGrid(4, 25.0), {600, 600, 20}),
                                             nullptr, nullptr));

    struct Case {
        const char* name;
        ruvo::Vec3 origin;
        ruvo::Vec3 direction;
        const char* object; // nullptr: no hit
        double distance;
        ruvo::Vec3 normal; // outward normal of the exact face hit; zero for the mesh
    };
    // The slanted ray has length 1 (0.36 + 0.64) and falls 0.8 per unit, so it needs 100 / 0.8 =
    // 125 to reach the top at z 100 and lands at x 20 + 0.6 * 125 = 95, still on the box.
    const Case cases[] = {
        {"down onto near box", {50, 50, 500}, {0, 0, -1}, "near", 400.0, {0, 0, 1}},
        {"along x hits near box first", {-200, 50, 50}, {1, 0, 0}, "near", 200.0, {-1, 0, 0}},
        {"back along x hits far box first", {1000, 50, 50}, {-1, 0, 0}, "far", 600.0, {1, 0, 0}},
        {"between the boxes", {200, 50, 500}, {0, 0, -1}, nullptr, 0.0, {}},
        {"cylinder side", {0, 300, 100}, {0, 1, 0}, "cyl", 150.0, {0, -1, 0}},
        {"cylinder cap", {10, 510, 900}, {0, 0, -1}, "cyl", 700.0, {0, 0, 1}},
        {"past the cylinder", {60, 300, 100}, {0, 1, 0}, nullptr, 0.0, {}},
        {"down onto mesh", {610, 640, 100}, {0, 0, -1}, "mesh", 80.0, {}},
        {"up through mesh", {699, 601, -50}, {0, 0, 1}, "mesh", 70.0, {}},
        {"beside mesh", {710, 640, 100}, {0, 0, -1}, nullptr, 0.0, {}},
        {"slanted into near box top", {20, 50, 200}, {0.6, 0, -0.8}, "near", 125.0, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        const gp_Lin line = ray(c.origin, c.direction);
        const ruvo::DisplayObject* best = nullptr;
        std::optional<ruvo::DisplayRayHit> bestHit;
        for (ruvo::DisplayObject& o : scene) {
            const auto hit = nearest(ruvo::displayRayHits(*o.topology, line));
            // Strictly less, so at equal distances the object earlier in the scene stays.
            if (hit && (!bestHit || hit->distance < bestHit->distance)) {
                bestHit = hit;
                best = &o;
            }
        }
        if (!c.object) {
            EXPECT_FALSE(bestHit) << c.name;
            continue;
        }
        // This has to end the test on failure: without a hit best is null, and the lines below
        // read through it.
        ASSERT_TRUE(bestHit) << c.name;
        EXPECT_EQ(best->id, c.object) << c.name;
        EXPECT_NEAR(bestHit->distance, c.distance, 1e-6) << c.name;
        const gp_Pnt expected = line.Location().Translated(gp_Vec(line.Direction()) * c.distance);
        EXPECT_NEAR(bestHit->point.x, expected.X(), 1e-6) << c.name;
        EXPECT_NEAR(bestHit->point.z, expected.Z(), 1e-6) << c.name;
        if (best->topology->meshPicker) {
            EXPECT_LT(bestHit->face, 0) << c.name;
            // The complement turns the face number back into a triangle index: -1 gives 0, -2
            // gives 1.
            const auto& tri = best->topology->meshPicker->triangles()[static_cast<std::size_t>(~bestHit->face)];
            const auto& v = best->topology->meshPicker->vertices();
            const double minX = std::min({v[tri[0]].x, v[tri[1]].x, v[tri[2]].x});
            const double maxX = std::max({v[tri[0]].x, v[tri[1]].x, v[tri[2]].x});
            EXPECT_LE(minX, bestHit->point.x + 1e-9) << c.name;
            EXPECT_GE(maxX, bestHit->point.x - 1e-9) << c.name;
        } else {
            ASSERT_GE(bestHit->face, 1) << c.name;
            const TopoDS_Face face = TopoDS::Face(best->topology->faces(bestHit->face));
            BRepAdaptor_Surface surface(face);
            double u = 0.0, v = 0.0;
            if (surface.GetType() == GeomAbs_Plane) {
                gp_Dir n = surface.Plane().Axis().Direction();
                // The plane's axis knows nothing of the face's orientation; on a reversed face the
                // outward side is the opposite one.
                if (face.Orientation() == TopAbs_REVERSED)
                    n.Reverse();
                EXPECT_NEAR(n.X(), c.normal.x, 1e-9) << c.name;
                EXPECT_NEAR(n.Y(), c.normal.y, 1e-9) << c.name;
                EXPECT_NEAR(n.Z(), c.normal.z, 1e-9) << c.name;
            } else {
                // Around a cylinder the normal changes from point to point, so only the surface
                // type is checked and the table's normal is not read.
                EXPECT_EQ(surface.GetType(), GeomAbs_Cylinder) << c.name;
            }
            (void)u;
            (void)v;
        }
    }
}

TEST_F(RayPickTest, ThroughBoxGivesBothFacesAndHitWithinRespectsTheMaximum)
{
    ruvo::DisplayObject box = ruvo::buildDisplayObject(vt::box("b", 0, 0, 0, 100, 100, 100), nullptr, nullptr);
    const gp_Lin line = ray({-50, 50, 50}, {1, 0, 0});
    auto hits = ruvo::displayRayHits(*box.topology, line);
    ASSERT_EQ(hits.size(), 2u);
    // Sorting keeps the checks free of the order in which the faces answer. The ray starts at x
    // -50 and the box spans 0 to 100, hence 50 and 150.
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.distance < b.distance; });
    EXPECT_NEAR(hits[0].distance, 50.0, 1e-9);
    EXPECT_NEAR(hits[1].distance, 150.0, 1e-9);
    EXPECT_NE(hits[0].face, hits[1].face);
    // The nearest face is 50 away: a maximum of 100 reaches it, one of 40 stops short.
    EXPECT_TRUE(ruvo::displayRayHitWithin(*box.topology, line, 100.0));
    EXPECT_FALSE(ruvo::displayRayHitWithin(*box.topology, line, 40.0));

    // From inside only the face ahead counts.
    const auto inside = ruvo::displayRayHits(*box.topology, ray({50, 50, 50}, {1, 0, 0}));
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_NEAR(inside[0].distance, 50.0, 1e-9);
    // A maximum of 0 answers no even on the face.
    EXPECT_FALSE(ruvo::displayRayHitWithin(*box.topology, ray({0, 50, 50}, {1, 0, 0}), 0.0));
}

TEST_F(RayPickTest, IntersectorsAreMadeOnceAndCountedPerUse)
{
    ruvo::DisplayObject box = ruvo::buildDisplayObject(vt::box("b", 0, 0, 0), nullptr, nullptr);
    ruvo::DisplayTopology& t = *box.topology;
    EXPECT_TRUE(ruvo::displayRayHits(t, ray({500, 500, 500}, {0, 0, 1})).empty());
    EXPECT_EQ(std::count_if(t.faceIntersectors.begin(), t.faceIntersectors.end(), [](const auto& p) { return !!p; }),
              0);
    EXPECT_EQ(vt::counter("exact_pick_faces"), 0.0);
    const gp_Lin down = ray({50, 50, 500}, {0, 0, -1});
    ruvo::displayRayHits(t, down);
    const auto made = std::count_if(t.faceIntersectors.begin(), t.faceIntersectors.end(),
                                    [](const auto& p) { return !!p; });
    // The ray enters through the top and leaves through the bottom, so at least two faces need an
    // intersector.
    EXPECT_GE(made, 2);
    const double first = vt::counter("exact_pick_faces");
    EXPECT_EQ(first, static_cast<double>(made));
    ruvo::displayRayHits(t, down);
    // The counter rises with use while the number of intersectors stays: with two made, it reads 2
    // after the first ray and 4 after the second.
    EXPECT_EQ(vt::counter("exact_pick_faces"), 2.0 * first);
    EXPECT_EQ(std::count_if(t.faceIntersectors.begin(), t.faceIntersectors.end(), [](const auto& p) { return !!p; }),
              made);
    EXPECT_THROW(t.faceIntersector(7, down, 10.0), std::out_of_range);
}

TEST_F(RayPickTest, MeshHitsAreComplementedTriangleIndexes)
{
    ruvo::DisplayObject mesh =
        ruvo::buildDisplayObject(vt::polygonMesh("m", vt::squareGrid(1, 10.0)), nullptr, nullptr);
    // Straight down the shared diagonal: both triangles answer.
    const auto hits = ruvo::displayRayHits(*mesh.topology, ray({5, 5, 10}, {0, 0, -1}));
    ASSERT_EQ(hits.size(), 2u);
    std::vector<int> faces{hits[0].face, hits[1].face};
    std::sort(faces.begin(), faces.end());
    // The complements of 0 and 1 are -1 and -2, so even triangle 0 stays below zero and cannot be
    // taken for an exact face.
    EXPECT_EQ(faces, (std::vector<int>{~1, ~0}));
    EXPECT_TRUE(ruvo::displayRayHitWithin(*mesh.topology, ray({2, 7, 10}, {0, 0, -1}), 10.5));
    EXPECT_FALSE(ruvo::displayRayHitWithin(*mesh.topology, ray({2, 7, 10}, {0, 0, -1}), 9.5));
    // Parallel to the flat mesh: nothing.
    EXPECT_TRUE(ruvo::displayRayHits(*mesh.topology, ray({-5, 5, 0}, {1, 0, 0})).empty());
}

} // namespace
