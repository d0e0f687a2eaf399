/*
 * Checks the bounding-box tree and the triangle picking done through it. Boxes go into a build
 * that orders item numbers and lays out nodes, and queries then hand back candidate items from the
 * leaves they meet. Small hand-made sets pin the node layout, the split sizes and the split axis,
 * while large random sets compare filtered query results with a plain scan. The last test runs
 * triangle visits and normals on a small mesh, with and without a picker.
 */
#include "model/records/bounds_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

using namespace ruvo;

namespace {

// The box is given by its minimum corner and one edge length, so with the default size two cubes
// one unit apart share exactly one face.
Bounds cube(double x, double y, double z, double size = 1.0)
{
    return {{x, y, z}, {x + size, y + size, z + size}};
}

// Returns items in the order the tree visits them, which follows the build and not the item
// numbers. Since leaves are reported whole, the result is a list of candidates and may hold boxes
// that miss the query.
std::vector<std::int32_t> collect(const BoundsTree& tree, const Bounds& box)
{
    std::vector<std::int32_t> found;
    tree.query(box, [&](std::int32_t item) { found.push_back(item); });
    return found;
}

// A display record that holds a mesh picker the way the viewport's does.
struct Topology {
    // A null pointer is a valid state: it stands for a shape without display triangles, which gets
    // a zero normal and no visits.
    std::shared_ptr<const MeshTriangleTree> meshPicker;
};

} // namespace

TEST(RecordsBounds, Intersects)
{
    const Bounds a = cube(0, 0, 0);
    EXPECT_TRUE(a.intersects(cube(1, 0, 0))) << "touching faces overlap";
    EXPECT_FALSE(a.intersects(cube(1.0001, 0, 0)));
    // Comparisons with NaN are false, so an overlap test must be phrased to need true comparisons.
    // Trying NaN on either side keeps both operands covered.
    Bounds nan = cube(0, 0, 0);
    nan.min.y = std::nan("");
    EXPECT_FALSE(a.intersects(nan));
    EXPECT_FALSE(Bounds::intersects(nan, a));
    // Each axis is taken on its own: x values 1, -2, 0 give the range -2 to 1, y values 5, 0, 9
    // give 0 to 9.
    EXPECT_EQ(triangleBounds({Vec3{1, 5, -1}, Vec3{-2, 0, 3}, Vec3{0, 9, 0}}), (Bounds{{-2, 0, -1}, {1, 9, 3}}));
}

TEST(RecordsBounds, EmptyAndSingleLeaf)
{
    BoundsTree tree;
    // With no boxes there is no root node, so a query has to cope with an empty node list before
    // reading node 0.
    tree.build({});
    EXPECT_TRUE(tree.nodes.empty());
    EXPECT_TRUE(collect(tree, cube(0, 0, 0, 1e9)).empty());

    // Eight is the largest count that stays in one leaf; the next test shows nine being split.
    std::vector<Bounds> eight;
    for (int i = 0; i < 8; ++i)
        eight.push_back(cube(10.0 * i, 0, 0));
    tree.build(eight);
    ASSERT_EQ(tree.nodes.size(), 1u);
    // A query that meets the leaf reports all eight, also boxes it misses.
    EXPECT_EQ(collect(tree, cube(0.5, 0.5, 0.5, 0.1)), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // This query covers y from 5 to 6 while the boxes end at y = 1, so it misses the root box and
    // nothing is reported.
    EXPECT_TRUE(collect(tree, cube(0, 5, 0)).empty());
}

TEST(RecordsBounds, NineBoxesSplitFourAndFive)
{
    std::vector<Bounds> nine;
    // Boxes are added from the highest x down, so item i sits at x = 10 * (8 - i). A build that
    // merely kept the input order would put the wrong items on the left.
    for (int i = 8; i >= 0; --i)
        nine.push_back(cube(10.0 * i, 0, 0));
    BoundsTree tree;
    tree.build(nine);
    ASSERT_EQ(tree.nodes.size(), 3u);
    const auto& root = tree.nodes[0];
    // Nodes are stored in pre-order: the left child directly follows its parent, and the right
    // child comes after the whole left subtree, here a single leaf.
    EXPECT_EQ(root.left, 1);
    EXPECT_EQ(root.right, 2);
    // The left half gets 9 / 2 = 4 items and the right half the remaining 5, starting at position
    // 4 of the item list.
    EXPECT_EQ(tree.nodes[1].count, 4);
    EXPECT_EQ(tree.nodes[2].first, 4);
    EXPECT_EQ(tree.nodes[2].count, 5);
    // The left half holds the four smallest centres (items 5 to 8).
    std::vector<std::int32_t> left(tree.items.begin(), tree.items.begin() + 4);
    // Only membership of the half matters, so the items are sorted before comparing.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::int32_t>{5, 6, 7, 8}));
    EXPECT_EQ(root.box, (Bounds{{0, 0, 0}, {81, 1, 1}}));
    // Touching the right leaf at one face reports its items only.
    const std::vector<std::int32_t> touching = collect(tree, Bounds{{81, 0, 0}, {90, 1, 1}});
    // The left leaf ends at x = 31 and the right one spans 40 to 81, so only the right is met. All
    // five of its items come back although only item 0 reaches x = 81.
    EXPECT_EQ(touching.size(), 5u);
}

TEST(RecordsBounds, SplitAxis)
{
    // Gives the sorted items of the root's left child. It needs more than eight boxes, because a
    // root that is itself a leaf has no node 1.
    auto leftRange = [](const std::vector<Bounds>& boxes) {
        BoundsTree tree;
        tree.build(boxes);
        std::vector<std::int32_t> left(tree.items.begin(), tree.items.begin() + tree.nodes[1].count);
        std::sort(left.begin(), left.end());
        return left;
    };
    std::vector<Bounds> alongY;
    // Item i lies at y = 15 - i and all x and z centres are equal, so only a split along Y puts
    // items 8 to 15, with y from 7 down to 0, on the left.
    for (int i = 0; i < 16; ++i)
        alongY.push_back(cube(0, 15.0 - i, 0));
    EXPECT_EQ(leftRange(alongY), (std::vector<std::int32_t>{8, 9, 10, 11, 12, 13, 14, 15}));

    // Equal extents on every axis: the split goes along X.
    std::vector<Bounds> grid;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            for (int z = 0; z < 3; ++z)
                grid.push_back(cube(2.0 * (2 - x), 2.0 * y, 2.0 * z));
    BoundsTree tree;
    tree.build(grid);
    // Of 27 boxes 13 go left: the nine at x = 0 and four at x = 2, which end at 3. A split along Y
    // or Z would bring in boxes at x = 4 that reach 5.
    EXPECT_LE(tree.nodes[tree.nodes[0].left].box.max.x, 3.0);
}

// 70,000 boxes are enough for the build to split its upper levels over threads.
TEST(RecordsBounds, QueriesMatchALinearScan)
{
    for (const int count : {5000, 70000}) {
        SCOPED_TRACE(count);
        // The fixed seed keeps the boxes the same from run to run, so a reported index can be
        // looked up again.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> where(0, 1000);
        std::uniform_real_distribution<double> size(0.1, 20);
        std::vector<Bounds> boxes;
        for (int i = 0; i < count; ++i) {
            const Vec3 p{where(random), where(random), where(random)};
            boxes.push_back({p, p + Vec3{size(random), size(random), size(random)}});
        }
        BoundsTree tree;
        tree.build(boxes);
        // After sorting, the items must read 0 to count - 1, which shows that none was lost or
        // stored twice.
        std::vector<std::int32_t> sorted = tree.items;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i);
        // Pre-order, each inner node's children split its range, and each box
        // is the union of its items' boxes.
        for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
            // A node covers the items from first up to first + count, inner nodes included, so its
            // box can be rebuilt from that range alone.
            const auto& n = tree.nodes[i];
            Bounds box = boxes[static_cast<std::size_t>(tree.items[static_cast<std::size_t>(n.first)])];
            for (std::int32_t k = n.first + 1; k < n.first + n.count; ++k) {
                const Bounds& b = boxes[static_cast<std::size_t>(tree.items[static_cast<std::size_t>(k)])];
                box.min = {std::min(box.min.x, b.min.x), std::min(box.min.y, b.min.y), std::min(box.min.z, b.min.z)};
                box.max = {std::max(box.max.x, b.max.x), std::max(box.max.y, b.max.y), std::max(box.max.z, b.max.z)};
            }
            // Exact equality is right here: minimum and maximum pick existing values and round
            // nothing.
            ASSERT_TRUE(box.min == n.box.min && box.max == n.box.max) << i;
            // A negative left index marks a leaf. The checks after this block use the child
            // indices, so a leaf has to skip them.
            if (n.left < 0) {
                EXPECT_LE(n.count, 8);
                continue;
            }
            ASSERT_EQ(n.left, static_cast<std::int32_t>(i) + 1);
            ASSERT_EQ(tree.nodes[n.left].count, n.count / 2);
            ASSERT_EQ(tree.nodes[n.right].first, n.first + n.count / 2);
            ASSERT_EQ(tree.nodes[n.right].count, n.count - n.count / 2);
        }
        for (int q = 0; q < 200; ++q) {
            const Vec3 p{where(random), where(random), where(random)};
            const Bounds query{p, p + Vec3{30, 30, 30}};
            std::vector<std::int32_t> exact;
            // Candidates are filtered with the exact box test to match the scan. As duplicates are
            // kept, an item reported twice fails as surely as a missed one.
            tree.query(query, [&](std::int32_t item) {
                if (boxes[static_cast<std::size_t>(item)].intersects(query))
                    exact.push_back(item);
            });
            std::sort(exact.begin(), exact.end());
            std::vector<std::int32_t> linear;
            for (std::size_t i = 0; i < boxes.size(); ++i)
                if (boxes[i].intersects(query))
                    linear.push_back(static_cast<std::int32_t>(i));
            ASSERT_EQ(exact, linear) << q;
        }
    }
}

TEST(RecordsBounds, DisplayTriangles)
{
    const Topology exactShape;
    EXPECT_EQ(displayTriangleNormal(exactShape, 0), (Vec3{0, 0, 0}));
    int visits = 0;
    forEachDisplayTriangle(exactShape, Bounds{{-1e9, -1e9, -1e9}, {1e9, 1e9, 1e9}},
        [&](const std::array<Vec3, 3>&) { ++visits; });
    EXPECT_EQ(visits, 0);

    PolygonMesh mesh;
    for (int i = 0; i < 20; ++i) {
        const double x = 10.0 * i;
        // The corners run counter-clockwise in the plane z = 0, so the normals point along +Z.
        mesh.vertices.insert(mesh.vertices.end(), {{x, 0, 0}, {x + 5, 0, 0}, {x, 5, 0}});
        const auto base = static_cast<std::uint32_t>(3 * i);
        mesh.triangles.push_back({base, base + 1, base + 2});
    }
    mesh.vertices.insert(mesh.vertices.end(), {{0, 0, 9}, {1, 0, 9}, {2, 0, 9}}); // collinear
    // The first 20 triangles use vertices 0 to 59, so this one becomes triangle 20. Its cross
    // product is zero, and +Z is expected in place of a normal that cannot be computed.
    mesh.triangles.push_back({60, 61, 62});
    const Topology display{std::make_shared<const MeshTriangleTree>(makeMeshTriangleTree(mesh))};
    EXPECT_EQ(displayTriangleNormal(display, 3), (Vec3{0, 0, 1}));
    EXPECT_EQ(displayTriangleNormal(display, 20), (Vec3{0, 0, 1})) << "degenerate";
    // There are 21 triangles, so 21 is the first index past the end.
    EXPECT_THROW(displayTriangleNormal(display, 21), std::out_of_range);

    std::vector<double> seen;
    // Triangle i spans x from 10i to 10i + 5. The range 44 to 61 meets those at 40, 50 and 60,
    // while the one at 30 ends at 35 and the one at 70 starts too late.
    forEachDisplayTriangle(display, Bounds{{44, -1, -1}, {61, 1, 1}},
        [&](const std::array<Vec3, 3>& corners) { seen.push_back(corners[0].x); });
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<double>{40, 50, 60}));
}
