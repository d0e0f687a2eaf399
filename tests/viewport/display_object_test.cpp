/*
 * Builds display objects from boxes, cylinders, lines and polygon meshes and checks the topology,
 * mesh and bookkeeping that come out. A build takes an entity, an optional previous object and an
 * optional tessellation snapshot. When the previous object has the same exact geometry, its rigid
 * source is shared and the mesh is transformed rather than tessellated again, which the tests see
 * through pointer equality and the rigid_mesh_cache_hits counter. Polygon meshes take another
 * path, with a mesh picker in place of the face tree and no rigid source.
 */
#include "viewport/display/display_object.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"

#include "viewport_test_support.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>

#include <algorithm>
#include <cmath>

namespace {

// Counters are compared with absolute values such as 1.0, so each test relies on the base fixture
// starting with an empty log.
class DisplayObjectTest : public vt::PipelineTest {};

// Compares without a tolerance, so a direction has to be stored as exact unit components to be
// found.
bool hasDirection(const std::vector<ruvo::Vec3>& list, const ruvo::Vec3& d)
{
    return std::find(list.begin(), list.end(), d) != list.end();
}

TEST_F(DisplayObjectTest, BoxTopology)
{
    const ruvo::DisplayObject object = ruvo::buildDisplayObject(vt::box("b", 10, 20, 30, 100, 50, 40), nullptr, nullptr);
    const ruvo::DisplayTopology& t = *object.topology;
    EXPECT_EQ(t.faces.Extent(), 6);
    EXPECT_EQ(t.edges.Extent(), 12);
    EXPECT_EQ(t.vertexPoints.size(), 8u);
    EXPECT_EQ(t.faceFrames.size(), 6);
    EXPECT_EQ(t.displayEdges.size(), 12u);
    // The 12 edges run along three axes, four parallel edges to each, and parallel edges share one
    // entry: 12 / 4 = 3.
    ASSERT_EQ(t.lineDirections.size(), 3u);
    for (const ruvo::Vec3& d : {ruvo::Vec3{1, 0, 0}, ruvo::Vec3{0, 1, 0}, ruvo::Vec3{0, 0, 1}})
        EXPECT_TRUE(hasDirection(t.lineDirections, d));
    EXPECT_TRUE(t.curvedRanges.empty());
    EXPECT_EQ(t.edgeRangeLinks.size(), object.mesh.edgeRanges.size());
    // Links are pairs of edge index and range position, so this order sorts them by edge first.
    EXPECT_TRUE(std::is_sorted(t.edgeRangeLinks.begin(), t.edgeRangeLinks.end()));
    EXPECT_NEAR(t.bounds.min.x, 10.0, 1e-6);
    // The box starts at z = 30 and is 40 high, so its top lies at 70.
    EXPECT_NEAR(t.bounds.max.z, 70.0, 1e-6);
    EXPECT_EQ(t.faceEdges.size(), 6);
    for (const auto& edges : t.faceEdges)
        EXPECT_EQ(edges.size(), 4u);
    EXPECT_EQ(t.faceIntersectors.size(), 6u);
    // Six leaves and five inner nodes; every face appears once.
    EXPECT_EQ(t.faceTree.size(), 11u);
    std::vector<int> leaves;
    for (const ruvo::FaceTreeNode& n : t.faceTree)
        if (n.face > 0)
            leaves.push_back(n.face);
    std::sort(leaves.begin(), leaves.end());
    EXPECT_EQ(leaves, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(object.mesh.vertices.empty());
    EXPECT_TRUE(object.rigidSource);
    EXPECT_FALSE(object.tessellation);
    // The builder numbers nothing itself: a fresh object leaves with both values at zero.
    EXPECT_EQ(object.meshSerial, 0);
    EXPECT_EQ(object.generation, 0);
}

TEST_F(DisplayObjectTest, CylinderCurvedEdgesAndSeamDirection)
{
    const ruvo::DisplayObject object = ruvo::buildDisplayObject(vt::cylinder("c", 0, 0, 0, 50, 80), nullptr, nullptr);
    const ruvo::DisplayTopology& t = *object.topology;
    // The side wall and two caps make three faces.
    EXPECT_EQ(t.faces.Extent(), 3);
    // Only the two caps are planar.
    EXPECT_EQ(t.faceFrames.size(), 2);
    // The seam along the side is the one straight edge, so the axis direction is all that remains;
    // the two circles add none.
    EXPECT_EQ(t.lineDirections, (std::vector<ruvo::Vec3>{{0, 0, 1}}));
    int circles = 0;
    for (const auto& [edge, position] : t.edgeRangeLinks) {
        const bool curved = t.displayEdges[static_cast<std::size_t>(edge)].curveType != 0;
        circles += curved;
        // Holds both ways: a curved edge has its range position listed exactly once, and a
        // straight edge must not.
        EXPECT_EQ(curved, std::count(t.curvedRanges.begin(), t.curvedRanges.end(), position) == 1);
    }
    EXPECT_EQ(circles, 2);
    for (const ruvo::DisplayEdge& e : t.displayEdges) {
        // With radius 50 the distance from start to middle is the diameter, 2 * 50 = 100.
        if (e.curveType == 1) {
            // The middle of a full circle lies opposite its start.
            EXPECT_NEAR(length(e.middle - e.start), 100.0, 1e-6);
        }
    }
}

TEST_F(DisplayObjectTest, LineDirectionsFoldAndSkipTinyLines)
{
    ruvo::Entity line(ruvo::EntityKind::Line);
    line.id = "l";
    // The line runs towards negative x, yet (1, 0, 0) is expected: opposite directions fold into
    // one with a positive sign.
    line.end = {-300.0, 0.0, 0.0};
    EXPECT_EQ(ruvo::buildDisplayObject(line, nullptr, nullptr).topology->lineDirections,
              (std::vector<ruvo::Vec3>{{1, 0, 0}}));
    // A line one unit long still yields a direction, again folded from -y to +y.
    line.end = {0.0, -1.0, 0.0};
    EXPECT_EQ(ruvo::buildDisplayObject(line, nullptr, nullptr).topology->lineDirections,
              (std::vector<ruvo::Vec3>{{0, 1, 0}}));
}

TEST_F(DisplayObjectTest, MovedEntityTransformsThePreviousMesh)
{
    ruvo::Entity e = vt::box("b", 0, 0, 0, 120, 80, 60);
    const ruvo::DisplayObject first = ruvo::buildDisplayObject(e, nullptr, nullptr);
    e.position = {500.0, -40.0, 10.0};
    e.rotation = {0.0, 0.0, 90.0};
    // Position and rotation differ but the geometry does not, so the previous object counts as a
    // source for this build.
    const ruvo::DisplayObject moved = ruvo::buildDisplayObject(e, &first, nullptr);
    EXPECT_EQ(vt::counter("rigid_mesh_cache_hits"), 1.0);
    EXPECT_EQ(moved.rigidSource, first.rigidSource);
    EXPECT_FALSE(moved.tessellation);

    // Built without a previous object, this is the reference that the transformed result has to
    // match.
    const ruvo::DisplayObject fresh = ruvo::buildDisplayObject(e, nullptr, nullptr);
    ASSERT_EQ(moved.mesh.vertices.size(), fresh.mesh.vertices.size());
    // The first box sits unrotated at the origin, so its mesh positions equal local coordinates
    // and the entity's transform alone should give the moved ones.
    const gp_Trsf t = ruvo::localTransform(e);
    for (std::size_t i = 0; i < first.mesh.vertices.size(); ++i) {
        gp_Pnt p(first.mesh.vertices[i].position[0], first.mesh.vertices[i].position[1],
                 first.mesh.vertices[i].position[2]);
        p.Transform(t);
        // Compared index by index, which requires the transform to keep the vertex order of the
        // first mesh.
        const auto& q = moved.mesh.vertices[i].position;
        EXPECT_NEAR(q[0], p.X(), 1e-3);
        EXPECT_NEAR(q[1], p.Y(), 1e-3);
        EXPECT_NEAR(q[2], p.Z(), 1e-3);
    }
    EXPECT_EQ(moved.mesh.faceRanges, first.mesh.faceRanges);
    EXPECT_EQ(moved.mesh.snapPoints.size(), first.mesh.snapPoints.size());
    // The quarter turn maps the 120 by 80 base to x from -80 to 0 and y from 0 to 120. After the
    // shift, min x is 500 - 80 = 420, max y is -40 + 120 = 80 and max z is 10 + 60 = 70.
    const ruvo::Bounds b = moved.topology->bounds;
    const ruvo::Bounds f = fresh.topology->bounds;
    EXPECT_NEAR(b.min.x, f.min.x, 1e-6);
    EXPECT_NEAR(b.max.y, f.max.y, 1e-6);
    EXPECT_NEAR(b.max.z, f.max.z, 1e-6);
}

TEST_F(DisplayObjectTest, CopyReusesSourceAndEditedGeometryTessellatesAgain)
{
    const ruvo::DisplayObject a = ruvo::buildDisplayObject(vt::box("a", 0, 0, 0), nullptr, nullptr);
    // Another id and position do not matter for reuse: the source follows the geometry, not the
    // entity's identity.
    const ruvo::DisplayObject b = ruvo::buildDisplayObject(vt::box("b", 300, 0, 0), &a, nullptr);
    EXPECT_EQ(b.rigidSource, a.rigidSource);
    EXPECT_EQ(b.id, "b");
    // The reverse case: the id is the same but the height is now 250, so the old source must not
    // be used.
    const ruvo::DisplayObject c = ruvo::buildDisplayObject(vt::box("a", 0, 0, 0, 100, 100, 250), &a, nullptr);
    EXPECT_NE(c.rigidSource, a.rigidSource);
    // The one hit comes from the copy; the edited box adds none.
    EXPECT_EQ(vt::counter("rigid_mesh_cache_hits"), 1.0);
    EXPECT_NEAR(c.topology->bounds.max.z, 250.0, 1e-6);
}

TEST_F(DisplayObjectTest, PolygonMeshObject)
{
    ruvo::PolygonMesh mesh = vt::squareGrid(3, 10.0);
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            mesh.uvs.push_back({0.25 * k, 0.5});
    ruvo::Entity e = vt::polygonMesh("m", mesh, {100.0, 0.0, 5.0});
    e.faceColors.insert(1, QColor(Qt::red));
    e.renderFaceMaterials.insert(1, "tile");
    // An exact box under the same id is offered as previous object, to show that a mesh entity
    // takes nothing rigid from it.
    const ruvo::DisplayObject previous = ruvo::buildDisplayObject(vt::box("m", 0, 0, 0), nullptr, nullptr);
    const ruvo::DisplayObject object = ruvo::buildDisplayObject(e, &previous, nullptr);
    ASSERT_TRUE(object.topology->meshPicker);
    EXPECT_TRUE(object.topology->faceTree.empty());
    EXPECT_FALSE(object.rigidSource);
    EXPECT_FALSE(object.guide);
    EXPECT_FALSE(object.infiniteGuide);
    EXPECT_TRUE(object.renderFaceMaterials.isEmpty());
    EXPECT_FALSE(object.electrical);
    // For a mesh, face colours stay in the entity copy and the object's own map is empty. Exact
    // entities do the opposite.
    EXPECT_TRUE(object.faceColors.isEmpty());
    EXPECT_EQ(object.entity.faceColors.size(), 1);
    EXPECT_EQ(object.topology->uvs.size(), mesh.uvs.size());
    EXPECT_EQ(object.topology->bounds.min, (ruvo::Vec3{100.0, 0.0, 5.0}));
    // Three cells of 10 span 30 from the position, so x ends at 100 + 30 = 130. The grid is flat,
    // hence z is 5 in both corners.
    EXPECT_EQ(object.topology->bounds.max, (ruvo::Vec3{130.0, 30.0, 5.0}));
    EXPECT_EQ(vt::counter("rigid_mesh_cache_hits"), 0.0);
}

TEST_F(DisplayObjectTest, ExactEntityKeepsFaceColoursOnTheObjectOnly)
{
    ruvo::Entity e = vt::box("b", 0, 0, 0);
    e.faceColors.insert(2, QColor(Qt::blue));
    e.renderMaterial = "oak";
    e.infiniteGuide = false;
    const ruvo::DisplayObject object = ruvo::prepareDisplayObject(e, nullptr);
    EXPECT_EQ(object.faceColors.value(2), QColor(Qt::blue));
    // The colours move to the object, and the entity kept inside it is stripped of them.
    EXPECT_TRUE(object.entity.faceColors.isEmpty());
    EXPECT_EQ(object.renderMaterial, "oak");
    EXPECT_EQ(object.geometryKey.size() > 0, true);
    EXPECT_EQ(vt::timingCount("drawing_display_prepare"), 1u);
}

TEST_F(DisplayObjectTest, MemoryEstimateCountsSharedPartsForEachObject)
{
    const ruvo::DisplayObject a = ruvo::buildDisplayObject(vt::box("a", 0, 0, 0), nullptr, nullptr);
    // Array capacities differ between copies, so compare copies without a mesh of their own.
    ruvo::DisplayObject x = a;
    x.mesh = {};
    x.geometryKey = {};
    const ruvo::DisplayObject y = x;
    EXPECT_EQ(y.memoryBytes(), x.memoryBytes());
    // 6 faces, 12 edges and 8 vertices make the 26 sub-shapes, at least 26 * 2048 = 53248 bytes.
    EXPECT_GT(x.memoryBytes(), 26u * 2048u);
    // 26 indexed sub-shapes at 2048 bytes, 6 frames at 224 and 6 face lists at 128 at least.
    EXPECT_GT(a.memoryBytes(), 26u * 2048u + 6u * 224u + 6u * 128u);
    // Resetting the pointers affects this copy alone. The estimate must then fall by more than
    // 53248 bytes, which shows that shared parts are charged in full to an object holding them.
    ruvo::DisplayObject bare = a;
    bare.topology.reset();
    bare.rigidSource.reset();
    EXPECT_LT(bare.memoryBytes(), a.memoryBytes() - 26u * 2048u);
}

} // namespace
