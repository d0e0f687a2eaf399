#include "viewport/display/indexed_corners.h"

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

MeshVertex corner(float x, float y, float nz = 1.0f, float nx = 0.0f)
{
    MeshVertex v;
    v.position = {x, y, 0.0f};
    v.normal = {nx, 0.0f, nz};
    return v;
}

// A unit square of two triangles over vertices 0..3 (0 0, 1 0, 1 1, 0 1).
const std::vector<std::array<std::uint32_t, 3>> square{{0, 1, 2}, {0, 2, 3}};

std::vector<MeshVertex> squareCorners(float tilt = 0.0f)
{
    // The second triangle's corners may carry another normal: a crease along 0-2.
    return {corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 0, 1.0f, tilt), corner(1, 1, 1.0f, tilt),
            corner(0, 1, 1.0f, tilt)};
}

TEST(IndexedCornersTest, CornersOfOneVertexShareItWhereTheirDataAgree)
{
    struct Case {
        float tilt;
        std::size_t distinct;
    };
    for (const Case c : {Case{0.0f, 4}, Case{0.5f, 6}}) {
        IndexedCorners mesh;
        const std::vector<MeshVertex> corners = squareCorners(c.tilt);
        ASSERT_TRUE(mesh.build(corners, square, 4));
        EXPECT_EQ(mesh.vertices.size(), c.distinct) << c.tilt;
        ASSERT_EQ(mesh.indices.size(), corners.size());
        for (std::size_t i = 0; i < corners.size(); ++i)
            EXPECT_EQ(mesh.vertices[mesh.indices[i]], corners[i]) << i;
    }
}

// Every corner drawn through its index shows the corner's own data.
void expectDrawsCorners(const IndexedCorners& mesh, const std::vector<MeshVertex>& corners, const char* step)
{
    ASSERT_EQ(mesh.indices.size(), corners.size()) << step;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        ASSERT_LT(mesh.indices[i], mesh.vertices.size()) << step << " " << i;
        EXPECT_EQ(mesh.vertices[mesh.indices[i]], corners[i]) << step << " " << i;
    }
}

TEST(IndexedCornersTest, AMovedVertexChangesOnceAndACreaseGetsVerticesOfItsOwn)
{
    IndexedCorners mesh;
    std::vector<MeshVertex> corners = squareCorners();
    ASSERT_TRUE(mesh.build(corners, square, 4));
    // Vertex 2 moves in both its corners (1 and 3 of the soup: 2 and 4).
    corners[2].position[2] = 0.25f;
    corners[4].position[2] = 0.25f;
    std::vector<std::uint32_t> changed, reindexed;
    ASSERT_TRUE(mesh.follow(corners, 0, 6, changed, reindexed));
    EXPECT_EQ(changed, std::vector<std::uint32_t>{mesh.indices[2]});
    EXPECT_TRUE(reindexed.empty());
    expectDrawsCorners(mesh, corners, "moved");
    // Following again finds nothing new.
    changed.clear();
    ASSERT_TRUE(mesh.follow(corners, 0, 6, changed, reindexed));
    EXPECT_TRUE(changed.empty());
    EXPECT_TRUE(reindexed.empty());

    // Only one corner of vertex 0 takes a new normal: the other corner moves
    // to a distinct vertex added at the end, and only its index changes.
    corners[0].normal = {0.3f, 0.0f, 0.9f};
    ASSERT_TRUE(mesh.follow(corners, 0, 1, changed, reindexed));
    EXPECT_EQ(mesh.vertices.size(), 5u);
    EXPECT_EQ(changed, (std::vector<std::uint32_t>{mesh.indices[0], 4}));
    EXPECT_EQ(reindexed, std::vector<std::uint32_t>{3});
    expectDrawsCorners(mesh, corners, "creased");

    // The crease closes with both corners taking a third normal: they share one vertex again.
    corners[0].normal = corners[3].normal = {0.0f, 0.3f, 0.9f};
    changed.clear();
    reindexed.clear();
    ASSERT_TRUE(mesh.follow(corners, 3, 1, changed, reindexed));
    EXPECT_EQ(mesh.indices[0], mesh.indices[3]);
    EXPECT_EQ(reindexed, std::vector<std::uint32_t>{3});
    expectDrawsCorners(mesh, corners, "closed");

    // Another count of corners is refused, with nothing changed.
    const IndexedCorners kept = mesh;
    corners.pop_back();
    EXPECT_FALSE(mesh.follow(corners, 0, 5, changed, reindexed));
    EXPECT_EQ(mesh.vertices, kept.vertices);
    EXPECT_EQ(mesh.indices, kept.indices);
}

TEST(IndexedCornersTest, CornersThatDoNotMatchTheTrianglesAreRefused)
{
    IndexedCorners mesh;
    std::vector<MeshVertex> corners = squareCorners();
    corners.pop_back();
    EXPECT_FALSE(mesh.build(corners, square, 4));
    EXPECT_FALSE(mesh.build(squareCorners(), square, 3)); // vertex 3 beyond the count
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.indices.empty());
}

} // namespace
