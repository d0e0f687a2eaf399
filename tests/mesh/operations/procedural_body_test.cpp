// The procedural human bodies of the mesh tool: closed, standing on the
// floor at the asked height, and shaped by their stance.
#include "tests/mesh/cgal_reference.h"

#include "mesh/operations/procedural_body.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace {

ruvo::Bounds box(const ruvo::PolygonMesh& mesh)
{
    ruvo::Bounds b{mesh.vertices.front(), mesh.vertices.front()};
    for (const ruvo::Vec3& p : mesh.vertices)
        b.unite({p, p});
    return b;
}

// Every edge is shared by exactly two triangles that run it in opposite directions.
bool closedAndOriented(const ruvo::PolygonMesh& mesh)
{
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    for (const auto& t : mesh.triangles)
        for (int e = 0; e < 3; ++e)
            if (++directed[{t[e], t[(e + 1) % 3]}] > 1)
                return false;
    for (const auto& [edge, count] : directed)
        if (!directed.count({edge.second, edge.first}))
            return false;
    return true;
}

} // namespace

TEST(ProceduralHumanBody, StandsClosedAtTheAskedHeightInEitherStance)
{
    struct Case {
        bool outstretched;
        double height;
        double minSpan; // width across x over the height
        double maxSpan;
    };
    // Arms spread: fingertip to fingertip about the height; hanging arms
    // keep the hands within the hips' width and a little more.
    for (const Case c : {Case{true, 1750.0, 0.9, 1.05}, Case{false, 1750.0, 0.38, 0.5}, Case{true, 10.0, 0.9, 1.05},
                         Case{false, 10.0, 0.38, 0.5}, Case{true, 20'000.0, 0.9, 1.05}, Case{false, 20'000.0, 0.38, 0.5}}) {
        SCOPED_TRACE(testing::Message() << (c.outstretched ? "outstretched " : "relaxed ") << c.height);
        const ruvo::PolygonMesh body = ruvo::proceduralHumanBody(c.height, c.outstretched);
        EXPECT_TRUE(body.uvs.empty());
        EXPECT_TRUE(body.normals.empty());
        EXPECT_FALSE(body.rig);
        const ruvo::Bounds b = box(body);
        EXPECT_NEAR(b.min.z, 0.0, 1e-9 * c.height);
        EXPECT_NEAR(b.max.z, c.height, 1e-9 * c.height);
        EXPECT_NEAR(b.min.x + b.max.x, 0.0, 0.01 * c.height);
        const double span = (b.max.x - b.min.x) / c.height;
        EXPECT_GT(span, c.minSpan);
        EXPECT_LT(span, c.maxSpan);
        // Deeper than wide front to back only in the feet and face: the body is thin in y.
        EXPECT_LT(b.max.y - b.min.y, 0.25 * c.height);
        EXPECT_TRUE(closedAndOriented(body));
        const cgal_reference::SurfaceMesh reference = cgal_reference::surfaceMesh(body);
        EXPECT_EQ(cgal_reference::borderCycles(reference), 0u);
        // Toes, ankles, fingers and face: no triangle crosses or folds onto another.
        EXPECT_FALSE(cgal_reference::selfIntersects(reference));
        // Outward faces give a positive volume of the right order: a 1.75 m
        // person is about 0.07 m³; the same shape scales with the cube.
        const double litres = cgal_reference::volume(reference) / std::pow(c.height / 1750.0, 3) / 1e6;
        EXPECT_GT(litres, 35.0);
        EXPECT_LT(litres, 140.0);
    }
}

TEST(ProceduralHumanBody, RefusesHeightsOutsideTheRange)
{
    for (const double height : {9.99, 20'000.01, 0.0, -1750.0, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()})
        EXPECT_EQ(varno_test::errorOf([&] { ruvo::proceduralHumanBody(height, false); }),
                  "Enter a body height between 10 and 20,000 mm.")
            << height;
}
