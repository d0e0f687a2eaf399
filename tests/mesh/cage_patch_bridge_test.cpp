// Control patches picked on a cage and the pieces of the cage bridge: loop
// matching, patch resolution and copying an input less its patch.

#include "mesh/cage/cage_bridge.h"
#include "mesh/cage/control_patch.h"
#include "mesh/core/mesh_identity.h"
#include "tests/mesh/cage_shapes.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Checks the steps that lead up to joining two cages: turning picked triangles into a control
// patch with one ordered boundary loop, pairing the points of two such loops, and copying an input
// without its patch. Picks may name cage triangles or a triangle of the evaluated mesh, which is
// first mapped back to its control quad. The patch then supplies the triangles to leave out and
// the loop that the copy returns in its new numbering. Mesh, entity and edit travel together
// because the edit is derived from the other two.
struct Cage {
    PolygonMesh mesh;
    Entity entity;
    SubdCageEdit edit;
};

Cage paired(const PolygonMesh& mesh)
{
    Cage c{mesh, cage_shapes::pairedEntity(mesh), {}};
    // Made from the copies held in c, so the edit matches the mesh and entity returned with it.
    c.edit = controlCageForEditing(c.mesh, c.entity, true);
    return c;
}

// Triangle of torus square (i, j): the torus fixture has 6 squares per ring.
std::int32_t square(int i, int j, int tube = 6)
{
    // Two triangles per square, so the result is the first half: square (2, 1) is 2 * (2 * 6 + 1)
    // = 26, and its other half is 27.
    return 2 * (i * tube + j);
}

} // namespace

TEST(ControlPatch, CompletesQuadsAndOrdersTheLoop)
{
    const Cage cube = paired(subd_test::cube());
    // Only triangle 3 is picked; the pairing in the edit brings in triangle 2, so the whole top
    // face is taken.
    const ControlPatch top = controlPatchBoundary(cube.mesh, cube.edit, {3}); // second half of the top
    EXPECT_EQ(std::count(top.triangles.begin(), top.triangles.end(), true), 2);
    EXPECT_EQ(top.boundary, (std::vector<std::uint32_t>{4, 5, 7, 6}));
    // One owner for each boundary edge, so this list has the length of the loop.
    EXPECT_EQ(top.edgeOwners.size(), 4u);
    EXPECT_EQ(top.centre, (Vec3{0, 0, 1}));
    EXPECT_EQ(top.normal, (Vec3{0, 0, 1}));
    // All four corners of a single quad are on its boundary, so nothing counts as interior.
    EXPECT_EQ(std::count(top.interiorVertices.begin(), top.interiorVertices.end(), true), 0);

    // A lone triangle, and the same cage wound the other way round.
    Cage unpaired{subd_test::cube(), subd_test::meshEntity(subd_test::cube()), {}};
    // The default edit holds no pairs, so the seed stays a single triangle and the loop has three
    // corners.
    const ControlPatch one = controlPatchBoundary(unpaired.mesh, unpaired.edit, {2});
    EXPECT_EQ(one.boundary, (std::vector<std::uint32_t>{4, 5, 7}));
    EXPECT_EQ(one.centre, (Vec3{1.0 / 3.0, -1.0 / 3.0, 1}));
    PolygonMesh inside = subd_test::cube();
    for (auto& t : inside.triangles)
        std::swap(t[1], t[2]);
    // Swapping two corners reverses each triangle. The loop still starts at vertex 4 but runs the
    // other way, and the normal turns with it.
    const ControlPatch flipped = controlPatchBoundary(inside, unpaired.edit, {2});
    EXPECT_EQ(flipped.boundary, (std::vector<std::uint32_t>{4, 7, 5}));
    EXPECT_EQ(flipped.normal, (Vec3{0, 0, -1}));

    // A 3 x 3 block of torus squares: 12 boundary edges, 4 inner vertices.
    const Cage torus = paired(mesh_test::torus(8, 6));
    std::vector<std::int32_t> block;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            block.push_back(square(i, j));
    const ControlPatch nine = controlPatchBoundary(torus.mesh, torus.edit, block);
    // A 3 x 3 block has 16 vertices: 12 round the outside and the four inner ones 7, 8, 13 and 14.
    EXPECT_EQ(nine.boundary.size(), 12u);
    EXPECT_EQ(nine.boundary.front(), 0u);
    EXPECT_EQ(std::count(nine.interiorVertices.begin(), nine.interiorVertices.end(), true), 4);
}

TEST(ControlPatch, RefusesPatchesThatAreNoDisk)
{
    const Cage torus = paired(mesh_test::torus(8, 6));
    const Cage longTorus = paired(mesh_test::torus(70, 6));
    const Cage plate = paired(cage_shapes::plate(3, 3));
    std::vector<std::int32_t> all;
    for (std::int32_t t = 0; t < static_cast<std::int32_t>(torus.mesh.triangles.size()); ++t)
        all.push_back(t);
    std::vector<std::int32_t> around; // one ring of squares all round the tube
    // The torus has 8 squares in this direction, so the strip meets itself and leaves two separate
    // loops of 8 edges.
    for (int i = 0; i < 8; ++i)
        around.push_back(square(i, 0));
    // A strip of n squares has 2n + 2 boundary edges: 63 give 128, the largest allowed, and 64
    // give 130.
    const auto strip = [](int count) {
        std::vector<std::int32_t> seeds;
        for (int i = 0; i < count; ++i)
            seeds.push_back(square(i, 0));
        return seeds;
    };
    struct Case {
        const Cage* cage;
        std::vector<std::int32_t> seeds;
        const char* message;
    };
    const char* size = "Select one connected patch with a boundary of 3–128 edges.";
    // The whole torus has no boundary at all, so it fails the size rule too. The seven squares
    // leave out (1, 0) and (2, 1), so (1, 1) and (2, 0) meet only at vertex at(2, 1). On the
    // plate, triangle 0 lies in a corner square with border edges, while triangle 8 lies in the
    // middle square with neighbours on every side.
    const Case cases[] = {
        {&torus, {}, "Pick one or more connected control faces."},
        {&torus, all, size},
        {&torus, {square(0, 0), square(4, 3)}, size},
        {&longTorus, strip(64), size},
        {&longTorus, strip(63), ""},
        {&torus, around, "Select a single disk-shaped patch with no holes."},
        // Seven squares around square (2, 1), touching across its corner at(2, 1).
        {&torus, {square(1, 1), square(1, 2), square(2, 2), square(3, 2), square(3, 1), square(3, 0), square(2, 0)},
         "The selected patch boundary branches at a vertex."},
        {&plate, {0}, "The branch patch must be surrounded by connected faces."},
        {&plate, {8}, ""},
    };
    // An empty message means that the patch must be accepted. The seed count is printed to tell
    // apart cases that expect the same text.
    for (const Case& c : cases)
        EXPECT_EQ(varno_test::errorOf([&] { controlPatchBoundary(c.cage->mesh, c.cage->edit, c.seeds); }), c.message)
            << c.seeds.size();
}

TEST(CageBridge, LoopMatchingFindsTheCheapestRotationAndTransitions)
{
    const std::vector<Vec3> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<Vec3> turned; // the same square lifted, starting at its third corner
    for (int k = 0; k < 4; ++k)
        turned.push_back(square[static_cast<std::size_t>((k + 2) % 4)] + Vec3{0, 0, 5});
    const BridgeLoopMatch even = buildCageBridge(square, turned, nullptr);
    // Point 0 of the first loop lies under turned[2], because (2 + 2) % 4 = 0; the offset is the
    // index in the second loop where the pairing starts.
    EXPECT_EQ(even.offset, 2u);
    // A step holds how many edges of each loop have been used so far, so the last one equals the
    // two loop lengths.
    EXPECT_EQ(even.steps, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));

    std::vector<Vec3> hexagon;
    for (int k = 0; k < 6; ++k)
        hexagon.push_back({0.5 + std::cos(k * std::numbers::pi / 3), 0.5 + std::sin(k * std::numbers::pi / 3), 5});
    const BridgeLoopMatch uneven = buildCageBridge(square, hexagon, nullptr);
    // Four edges against six: the longer loop sets the number of steps.
    ASSERT_EQ(uneven.steps.size(), 6u);
    int both = 0;
    std::pair<std::uint32_t, std::uint32_t> previous{0, 0};
    for (const auto& step : uneven.steps) {
        // Counts the steps on which both loops advance. Four of the six do; on the other two the
        // square waits while the hexagon moves on.
        both += step.first != previous.first && step.second != previous.second ? 1 : 0;
        EXPECT_EQ(step.second - previous.second, 1u); // the donor advances every step
        previous = step;
    }
    EXPECT_EQ(both, 4);
    EXPECT_EQ(uneven.steps.back(), (std::pair<std::uint32_t, std::uint32_t>{4, 6}));

    // Coincident at two offsets: the first stays.
    const std::vector<Vec3> twice{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    // The points repeat after two places, so offsets 0 and 2 cost the same and the lower one has
    // to win for a repeatable result.
    EXPECT_EQ(buildCageBridge(twice, twice, nullptr).offset, 0u);
    // The flag is set before the call, so the matching must stop even though both loops are valid.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(varno_test::errorOf([&] { buildCageBridge(square, turned, &cancel); }), "The cage bridge was cancelled.");
}

TEST(CageBridge, PicksAreCheckedAndMappedToTheCage)
{
    // At level 2 each control quad covers 32 evaluated triangles, so
    // triangle 40 lies in the second quad.
    const PolygonMesh cage = cage_shapes::tube(8, 3);
    // The mesh decoded next is the evaluated one, while the edit returned by the check leads back
    // to the 8 x 3 cage.
    Entity entity = subd_test::withSubd(cage_shapes::pairedEntity(cage), 2);
    PolygonMesh mesh = decodePolygonMeshData(entity.geometryData);
    const SubdCageEdit edit = checkBridgeInputs(mesh, entity);
    ASSERT_EQ(edit.level, 2);
    EXPECT_EQ(cageTriangleOfEvaluated(edit, 40), edit.faces[1].source);
    // The cage has 24 quads with 32 triangles each, so 768 is the first index past the end.
    EXPECT_EQ(varno_test::errorOf([&] { cageTriangleOfEvaluated(edit, 32 * 24); }),
              "The picked triangle does not map to the saved control cage.");
    EXPECT_EQ(varno_test::errorOf([&] { resolveBridgePatch(mesh, edit, {{0}, {}, QStringLiteral("stale")}); }),
              "A bridge cage changed. Inspect both patches again.");
    // The tube cage has 48 triangles, numbered 0 to 47. The evaluated mesh does have a triangle
    // 96, so this list is clearly read as cage triangles.
    EXPECT_EQ(varno_test::errorOf([&] { resolveBridgePatch(mesh, edit, {{96}, {}, {}}); }),
              "A bridge patch triangle is outside the control cage.");
    // (32 * 9 + 5) / 32 is 9, a quad in the middle row, away from the open rims where a patch
    // would lack surrounding faces. The id is that of the evaluated mesh, on which the pick is
    // made.
    const CagePatchPick pick{{}, 32 * 9 + 5, meshTopologyId(mesh)}; // the middle row's first quad
    const ControlPatch patch = resolveBridgePatch(mesh, edit, pick);
    EXPECT_EQ(patch.boundary.size(), 4u);
    EXPECT_TRUE(patch.triangles[static_cast<std::size_t>(edit.faces[9].source)]);

    PolygonMesh withNormals = cage;
    // One normal per vertex, stored in the mesh itself, is enough for the input to be refused.
    withNormals.normals.assign(cage.vertices.size(), Vec3{0, 0, 1});
    Entity plain = cage_shapes::pairedEntity(withNormals);
    EXPECT_EQ(varno_test::errorOf([&] { checkBridgeInputs(withNormals, plain); }),
              "Use cage-derived normals on both bridge inputs.");
    PolygonMesh masked = cage;
    Entity selected = cage_shapes::pairedEntity(masked);
    selected.meshEditing.insert("selection", QJsonObject{{"mask", "AQ=="}, {"topology_id", meshTopologyId(masked)}});
    EXPECT_EQ(varno_test::errorOf([&] { checkBridgeInputs(masked, selected); }),
              "Clear cage masks and face sets on both inputs before bridging.");
}

TEST(CageBridge, AnInputIsCopiedLessItsPatch)
{
    // The torus less a 3 x 3 block: creases inside the block go, one on
    // its rim stays renumbered; colours follow the receiver's rule.
    Cage donor = paired(mesh_test::torus(8, 6));
    SubdCreases creases;
    creases.edges[edgeKey(7, 8)] = 2.0;  // between two inner vertices of the block
    creases.edges[edgeKey(0, 1)] = 1.0;  // on the block's rim
    storeSubdCreases(donor.entity, donor.mesh, creases);
    donor.entity.color = QColor(Qt::white);
    // As keys are the triangle index plus one, this colours only the first half of square (5, 5).
    // Both coloured squares lie outside the block, so they survive the copy.
    donor.entity.faceColors.insert(square(5, 5) + 1, QColor(Qt::white));
    donor.entity.faceColors.insert(square(6, 5) + 1, QColor(Qt::blue));
    std::vector<std::int32_t> block;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            block.push_back(square(i, j));
    BridgeInput input{donor.mesh, donor.entity, donor.edit, controlPatchBoundary(donor.mesh, donor.edit, block), {}};
    // The shift makes it visible that the copy applies the placement to the vertices.
    input.placement.SetTranslation(gp_Vec(0, 0, 100));

    BridgeMeshBuilder builder;
    builder.receiver = Entity(EntityKind::Mesh);
    builder.receiver.color = QColor(Qt::white);
    // The result starts as a copy of the receiver, and the append adds the donor's data to it.
    builder.result = builder.receiver;
    const std::vector<std::uint32_t> loop = appendBridgeInput(builder, input);
    // Only the four inner vertices go; the 12 on the rim are still used by the squares around the
    // hole.
    EXPECT_EQ(builder.mesh.vertices.size(), 48u - 4u);
    EXPECT_EQ(builder.mesh.triangles.size(), 96u - 18u);
    // 48 - 9 = 39 quads remain, and the pair list grows by 8 for each, to 312.
    EXPECT_EQ(builder.pairs.size(), 8 * (48 - 9));
    ASSERT_EQ(loop.size(), 12u);
    // The returned loop follows the order of patch.boundary but holds indices into the builder's
    // mesh, so entry 0 must be the same point, moved by the placement.
    EXPECT_EQ(builder.mesh.vertices[loop[0]], (donor.mesh.vertices[input.patch.boundary[0]] + Vec3{0, 0, 100}));
    // Vertices 0 and 1 come before the first dropped vertex, 7, and keep their numbers. The crease
    // 7-8 has lost both its ends and must not reappear under other numbers.
    EXPECT_EQ(builder.creases.edges, (std::map<std::uint64_t, double>{{edgeKey(0, 1), 1.0}}));
    // Square (5, 5): white like the receiver but explicit, so kept; the blue
    // one kept; nothing else listed.
    EXPECT_EQ(builder.result.faceColors.size(), 2);
    EXPECT_TRUE(builder.result.faceColors.values().contains(QColor(Qt::blue)));
}
