/*
 * Checks the picker built over a polygon mesh: a tree of triangle ranges, vertices in world
 * position, and the ray test against boxes. Nodes refer to ranges of a reordered triangle list
 * instead of holding triangles. A rig poses the vertices first, and the entity's rotation and
 * position are applied afterwards.
 */
#include "viewport/display/polygon_mesh_picker.h"

#include "model/records/scene_hierarchy.h"

#include "viewport_test_support.h"

#include <algorithm>
#include <numeric>

namespace {

// Makes a zigzag band in which triangle t uses vertices t, t + 1 and t + 2, so n triangles need n
// + 2 vertices: 10 for eight.
ruvo::PolygonMesh strip(int triangles)
{
    ruvo::PolygonMesh mesh;
    for (int i = 0; i <= triangles + 1; ++i)
        mesh.vertices.push_back({i * 10.0, (i % 2) * 10.0, 0.0});
    for (int t = 0; t < triangles; ++t)
        mesh.triangles.push_back({static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(t + 1),
                                  static_cast<std::uint32_t>(t + 2)});
    return mesh;
}

ruvo::Entity at(ruvo::Vec3 position, ruvo::Vec3 rotation = {})
{
    ruvo::Entity e(ruvo::EntityKind::Mesh);
    e.position = position;
    e.rotation = rotation;
    return e;
}

TEST(MeshPickerTest, LeavesHoldAtMostEightTriangles)
{
    const ruvo::PolygonMeshPicker eight(at({}), strip(8));
    ASSERT_EQ(eight.nodes.size(), 1u);
    EXPECT_EQ(eight.nodes[0].first, 0);
    EXPECT_EQ(eight.nodes[0].count, 8);
    // A left child of -1 marks a leaf.
    EXPECT_EQ(eight.nodes[0].left, -1);

    const ruvo::PolygonMeshPicker nine(at({}), strip(9));
    // One triangle over the limit splits the root: 9 / 2 rounds down to 4 on the left and leaves 5
    // on the right.
    ASSERT_EQ(nine.nodes.size(), 3u);
    EXPECT_EQ(nine.nodes[0].count, 9);
    EXPECT_EQ(nine.nodes[static_cast<std::size_t>(nine.nodes[0].left)].count, 4);
    EXPECT_EQ(nine.nodes[static_cast<std::size_t>(nine.nodes[0].right)].count, 5);

    const ruvo::PolygonMeshPicker big(at({}), vt::squareGrid(40, 1.0));
    std::vector<int> order = big.triangleOrder;
    std::sort(order.begin(), order.end());
    std::vector<int> all(order.size());
    std::iota(all.begin(), all.end(), 0);
    // The order must be a permutation: a triangle missing from it could not be picked, and a
    // repeated one would be tested twice.
    EXPECT_EQ(order, all);
    for (const ruvo::PickerNode& n : big.nodes) {
        if (n.left < 0) {
            EXPECT_LE(n.count, 8);
        } else {
            const auto& l = big.nodes[static_cast<std::size_t>(n.left)];
            const auto& r = big.nodes[static_cast<std::size_t>(n.right)];
            // Children divide the parent's range without gap or overlap, the left one first and
            // the right one directly behind it.
            EXPECT_EQ(l.count + r.count, n.count);
            EXPECT_EQ(l.first, n.first);
            EXPECT_EQ(r.first, n.first + l.count);
        }
    }
}

TEST(MeshPickerTest, VerticesArePlacedAndPosed)
{
    ruvo::PolygonMesh mesh = vt::squareGrid(1, 10.0);
    const ruvo::PolygonMeshPicker placed(at({100, 0, 0}, {0, 0, 90}), mesh);
    EXPECT_NEAR(placed.vertices()[1].x, 100.0, 1e-9); // (10, 0) turned to (0, 10)
    EXPECT_NEAR(placed.vertices()[1].y, 10.0, 1e-9);

    ruvo::MeshRig rig;
    rig.bones.push_back({"root", -1, {0, 0, 0}, {0, 0, 10}, {0, 0, 90}});
    // Every vertex follows bone 0 with full weight, so the bone's quarter turn about z moves the
    // whole mesh.
    rig.weights.assign(mesh.vertices.size(), ruvo::MeshWeights{ruvo::MeshInfluence{0, 1.0}, {}, {}, {}});
    mesh.rig = rig;
    const ruvo::PolygonMeshPicker posed(at({0, 0, 5}), mesh);
    const std::vector<ruvo::Vec3> expected = rig.posedVertices(mesh);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(posed.vertices()[i].x, expected[i].x, 1e-9);
        EXPECT_NEAR(posed.vertices()[i].y, expected[i].y, 1e-9);
        // Placement adds 5 to z on top of the pose, which shows that both are applied.
        EXPECT_NEAR(posed.vertices()[i].z, expected[i].z + 5.0, 1e-9);
    }
    EXPECT_NEAR(posed.vertices()[1].y, 10.0, 1e-9);
}

TEST(MeshPickerTest, RayHitsBox)
{
    // Three minimum coordinates, then three maximum ones.
    const std::array<double, 6> box{0, 0, 0, 10, 10, 10};
    struct Case {
        ruvo::Vec3 origin;
        ruvo::Vec3 direction;
        double maximum;
        bool hit;
    };
    // From x = -20 the box begins at distance 20, so a maximum of 19 misses and 20 just hits. A
    // ray 0.00000005 outside a parallel side still hits, while one a full unit outside does not.
    const Case cases[] = {
        {{5, 5, 5}, {1, 0, 0}, 1.0, true},        // inside, any direction
        {{5, 5, 5}, {0, 0, -1}, 0.0, true},
        {{-20, 5, 5}, {1, 0, 0}, 100.0, true},
        {{-20, 5, 5}, {-1, 0, 0}, 100.0, false},  // box behind
        {{-20, 5, 5}, {1, 0, 0}, 19.0, false},    // too short
        {{-20, 5, 5}, {1, 0, 0}, 20.0, true},
        {{-20, 11, 5}, {1, 0, 0}, 100.0, false},  // parallel slab outside
        {{-20, 10.00000005, 5}, {1, 0, 0}, 100.0, true}, // within the widening
    };
    for (const Case& c : cases)
        EXPECT_EQ(ruvo::rayHitsBox(box, c.origin, c.direction, c.maximum), c.hit)
            << c.origin.x << "," << c.origin.y << " max " << c.maximum;
    // A flat box still stops rays crossing it.
    EXPECT_TRUE(ruvo::rayHitsBox({0, 0, 0, 10, 10, 0}, {5, 5, 3}, {0, 0, -1}, 10.0));
}

} // namespace
