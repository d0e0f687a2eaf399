// Applying SubD to a mesh entity and editing its cage: the record's life,
// the refusals, control moves that keep record and surface consistent, and
// soft selections.

#include "mesh/subd/authored_normals.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/subd/subd_control_edit.h"
#include "mesh/subd/subd_evaluation.h"
#include "tests/mesh/subd_test_support.h"
#include "tests/support/error_text.h"
#include "tests/viewport/viewport_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ruvo;

namespace {

// Reads the surface stored in the entity itself, which shows what a later load would see and not a
// mesh still held by the test.
PolygonMesh evaluatedOf(const Entity& entity)
{
    return decodePolygonMeshData(entity.geometryData);
}

TEST(SubdCage, CubeLevelsComeFromTheStoredCage)
{
    Entity cage = subd_test::meshEntity(subd_test::cube());
    cage.faceColors.insert(3, QColor(Qt::red)); // triangle 2, the top's first
    cage.faceColors.insert(4, QColor(Qt::red));
    // A foreign key in the editing state, to show that it is kept with the cage and not lost when
    // SubD takes over the record.
    cage.meshEditing.insert(QStringLiteral("custom"), 7);

    PolygonMesh mesh = decodePolygonMeshData(cage.geometryData);
    Entity entity = cage;
    QJsonObject reply;
    makeSubdCage(reply, mesh, entity, 1);
    EXPECT_EQ(reply, (QJsonObject{{"subd_level", 1}, {"control_face_count", 6}, {"control_quad_count", 6},
                                  {"subd_quad_count", 24}, {"method", "Catmull-Clark"}}));
    ASSERT_EQ(mesh.triangles.size(), 48u);
    // The custom key is gone from the top level: the cage's whole editing state now lives inside
    // the SubD record, from which level 0 restores it.
    EXPECT_EQ(entity.meshEditing.keys(), (QStringList{"quad_layout", "subd"}));
    std::vector<std::pair<int, int>> pairs;
    // An evaluated quad is a pair of consecutive triangles, 2k and 2k + 1, which gives 24 pairs
    // for 48 triangles.
    for (int k = 0; k < 24; ++k)
        pairs.emplace_back(2 * k, 2 * k + 1);
    EXPECT_EQ(entity.meshEditing.value("quad_layout").toObject(), quadLayoutRecord(mesh, pairs));
    const QJsonObject record = entity.meshEditing.value("subd").toObject();
    // The hash ties the record to this exact surface. Later calls compare it to notice that the
    // surface was edited.
    EXPECT_EQ(record.value("evaluated_hash").toString(), meshContentHash(mesh));
    EXPECT_EQ(record.value("cage_editing").toObject(), cage.meshEditing);
    // The top face (second control face) colours its eight evaluated triangles.
    EXPECT_EQ(entity.faceColors.size(), 8);
    // Control face 1 owns evaluated triangles 8 to 15, and colour keys run one above the index, so
    // its keys are 9 to 16.
    EXPECT_TRUE(entity.faceColors.contains(9) && entity.faceColors.contains(16));

    // Level 3 is evaluated from the cage, not from the level-1 surface.
    subd_test::store(entity, mesh);
    // The next call needs the surface that the record describes, since an edited one is refused,
    // so it starts from an unchanged copy.
    PolygonMesh again = mesh;
    makeSubdCage(reply, again, entity, 3);
    // A level multiplies the quads by four: 6 * 4 * 4 * 4 = 384. Working from the level-1 surface
    // instead would have given 24 * 64 = 1536.
    EXPECT_EQ(reply.value("subd_quad_count").toInt(), 384);
    EXPECT_EQ(entity.meshEditing.value("subd").toObject().value("cage"), record.value("cage"));
    EXPECT_EQ(entity.meshEditing.value("subd").toObject().value("cage_editing"), record.value("cage_editing"));

    // Level 0 gives back the cage, its appearance and its editing state.
    makeSubdCage(reply, again, entity, 0);
    // The reply object still held the level 3 fields, so this equality also shows that they are
    // cleared.
    EXPECT_EQ(reply, (QJsonObject{{"subd_level", 0}}));
    EXPECT_EQ(again, subd_test::cube());
    EXPECT_EQ(entity.faceColors, cage.faceColors);
    EXPECT_EQ(entity.meshEditing, cage.meshEditing);
    // And on a plain mesh level 0 changes nothing.
    makeSubdCage(reply, again, entity, 0);
    EXPECT_EQ(again, subd_test::cube());
}

TEST(SubdCage, EvaluatedTrianglesCarryTheFaceUvs)
{
    PolygonMesh plate = vt::squareGrid(2, 1.0);
    // UVs are stored per triangle corner, in triangle order, so a vertex shared by several
    // triangles is written several times. Dividing by the plate's width of 2 maps it onto 0 to 1.
    for (const auto& t : plate.triangles)
        for (std::uint32_t v : t)
            plate.uvs.push_back({plate.vertices[v].x / 2.0, plate.vertices[v].y / 2.0});
    PolygonMesh mesh = plate;
    Entity entity = subd_test::meshEntity(plate);
    QJsonObject reply;
    makeSubdCage(reply, mesh, entity, 2);
    ASSERT_EQ(mesh.uvs.size(), 3 * mesh.triangles.size());
    EXPECT_TRUE(mesh.normals.empty());
    // The cage's UVs are continuous, so every corner at one evaluated vertex
    // has the same UV, and the cage vertices (which keep their indices) keep theirs.
    std::map<std::uint32_t, MeshUv> uvOf;
    for (std::size_t c = 0; c < mesh.uvs.size(); ++c) {
        // Corner c belongs to triangle c / 3 at position c % 3: corner 7 is the second corner of
        // triangle 2.
        const std::uint32_t v = mesh.triangles[c / 3][c % 3];
        // try_emplace leaves an existing entry alone, so the first UV seen at a vertex stays and
        // later corners are compared with it.
        const auto it = uvOf.try_emplace(v, mesh.uvs[c]).first;
        EXPECT_EQ(it->second, mesh.uvs[c]) << c;
    }
    // Shows that the loop met all evaluated vertices, so none escaped the comparison.
    ASSERT_EQ(uvOf.size(), mesh.vertices.size());
    for (std::uint32_t v = 0; v < plate.vertices.size(); ++v)
        EXPECT_EQ(uvOf[v], (MeshUv{plate.vertices[v].x / 2.0, plate.vertices[v].y / 2.0})) << v;
}

TEST(SubdCage, RefusalsOfLevelRigAndEditedSurface)
{
    const Entity cage = subd_test::meshEntity(subd_test::cube());
    PolygonMesh rigged = subd_test::cube();
    // A default-constructed rig is enough to count as rigged; it needs no content.
    rigged.rig = MeshRig{};
    Entity subd = subd_test::withSubd(cage, 1);
    PolygonMesh sculpted = evaluatedOf(subd);
    // The mesh no longer matches the hash in the record. Evaluating again from the cage would
    // silently drop this edit, so the call has to refuse.
    sculpted.vertices[3].z += 0.1;
    struct Row {
        PolygonMesh mesh;
        Entity entity;
        int level;
        const char* message;
    };
    // The first two rows sit just outside the range at either end. The rigged row uses level 0 to
    // show that the rig is refused even where a plain mesh would be left unchanged.
    const Row rows[] = {
        {subd_test::cube(), cage, 4, "Choose a SubD level from 0 to 3."},
        {subd_test::cube(), cage, -1, "Choose a SubD level from 0 to 3."},
        {rigged, cage, 0, "Use an unrigged control mesh for SubD."},
        {sculpted, subd, 2,
         "The SubD result was edited. Undo the edit or bake the current result before creating a new cage."},
    };
    for (const Row& row : rows) {
        PolygonMesh mesh = row.mesh;
        Entity entity = row.entity;
        QJsonObject reply;
        EXPECT_EQ(varno_test::errorOf([&] { makeSubdCage(reply, mesh, entity, row.level); }), row.message);
        EXPECT_EQ(entity, row.entity);
    }
}

TEST(SubdControls, OpeningRefusesMeshesWithoutSubdAndEditedSurfaces)
{
    const Entity cage = subd_test::meshEntity(subd_test::cube());
    Entity subd = subd_test::withSubd(cage, 2);
    Entity sculpted = subd;
    PolygonMesh mesh = evaluatedOf(subd);
    mesh.vertices[10].x += 0.5;
    // The geometry is replaced while the record keeps the old hash, which is the state an edit
    // outside the control tools leaves behind.
    sculpted.geometryData = encodePolygonMeshData(mesh);
    Entity levelZero = subd;
    // JSON objects are values: the record is copied out, changed, and has to be inserted again to
    // take effect.
    QJsonObject record = levelZero.meshEditing.value("subd").toObject();
    record.insert("level", 0);
    levelZero.meshEditing.insert("subd", record);

    const char* const noSubd = "Apply SubD before editing its control points.";
    EXPECT_EQ(varno_test::errorOf([&] { beginSubdControlEdit(cage); }), noSubd);
    // A record at level 0 is treated as no SubD at all and gives the same message as a plain mesh.
    EXPECT_EQ(varno_test::errorOf([&] { beginSubdControlEdit(levelZero); }), noSubd);
    EXPECT_EQ(varno_test::errorOf([&] { beginSubdControlEdit(sculpted); }),
              "The evaluated SubD mesh was edited. Undo that edit to restore its control cage.");

    const SubdControlEdit edit = beginSubdControlEdit(subd);
    EXPECT_EQ(edit.level(), 2);
    EXPECT_EQ(edit.cage, subd_test::cube());
    EXPECT_EQ(edit.faces.size(), 6u);
    // The comparison is exact: evaluating the unmoved cage must reproduce the stored vertices bit
    // for bit, in the same order.
    EXPECT_EQ(edit.evaluate(edit.cage.vertices), evaluatedOf(subd).vertices);
}

TEST(SubdControls, MovingOneControlChangesOnlyItsSupportAndKeepsTheRecord)
{
    // A 10 x 10 plate of 10 mm quads with a crease through the moved control.
    PolygonMesh plate = vt::squareGrid(10, 10.0); // vertex (i, j) = 11 j + i
    Entity cage = subd_test::meshEntity(plate);
    SubdCreases creases;
    // The two creased edges run from (4, 5) through (5, 5) to (6, 5), so they meet in the control
    // that is moved.
    creases.edges[edgeKey(59, 60)] = 2.0;
    creases.edges[edgeKey(60, 61)] = 2.0;
    storeSubdCreases(cage, plate, creases);
    const Entity subd = subd_test::withSubd(cage, 2);
    const SubdControlEdit edit = beginSubdControlEdit(subd);
    EXPECT_EQ(edit.creases, creases);
    const std::uint32_t control = 60; // (5, 5)
    const Vec3 target = edit.cage.vertices[control] + Vec3{0, 0, 5};

    // The edit and the source entity stay as they were; the moved surface and its record come back
    // in a new entity. That lets the test compare before and after.
    const Entity moved = moveSubdControls(edit, subd, {{control, target}});
    const PolygonMesh before = evaluatedOf(subd);
    const PolygonMesh after = evaluatedOf(moved);
    // One 64-bit mask per control. controlSupport passes the bits on to the evaluated vertices the
    // control acts on, so with one bit set the result is 1 inside the support and 0 outside.
    std::vector<std::uint64_t> masks(plate.vertices.size(), 0);
    masks[control] = 1;
    const std::vector<std::uint64_t> support = edit.controlSupport(masks);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.vertices.size(); ++i) {
        // Tests both directions: a vertex in the support must move, and one outside it must keep
        // its exact position.
        EXPECT_EQ(before.vertices[i] != after.vertices[i], support[i] == 1) << i;
        changed += support[i];
    }
    EXPECT_GT(changed, 0u);
    // Level 2 turns the plate into 40 x 40 quads with 41 x 41 = 1681 vertices, so fewer than 420
    // may move.
    EXPECT_LT(changed, before.vertices.size() / 4); // only the neighbourhood moves

    // The record matches the new blob, and opening again replays the moved cage.
    const QJsonObject record = moved.meshEditing.value("subd").toObject();
    // The hash must follow the new geometry, or the moved entity would be refused as edited the
    // next time it is opened.
    EXPECT_EQ(record.value("evaluated_hash").toString(), blobContentHash(moved.geometryData));
    EXPECT_NE(record.value("evaluated_hash"), subd.meshEditing.value("subd").toObject().value("evaluated_hash"));
    const SubdControlEdit reopened = beginSubdControlEdit(moved);
    EXPECT_EQ(reopened.cage.vertices[control], target);
    const std::vector<Vec3> replayed = reopened.evaluate(reopened.cage.vertices);
    for (std::size_t i = 0; i < replayed.size(); ++i)
        EXPECT_LT(length(replayed[i] - after.vertices[i]), 1e-9);
    // The entity's height has to be updated along with its geometry; here it is the z extent of
    // the raised plate.
    EXPECT_DOUBLE_EQ(moved.height, polygonMeshBounds(after, gp_Trsf()).max.z - polygonMeshBounds(after, gp_Trsf()).min.z);

    // A response list (unit x displacement of the control) gives the same surface.
    std::vector<Vec3> unit(plate.vertices.size());
    // Evaluating displacements in place of positions works because evaluation is linear. The x
    // component of each result is the control's weight at that vertex, so a weight of 0.5 turns
    // the 5 mm move into 2.5 mm.
    unit[control] = {1, 0, 0};
    const std::vector<Vec3> response = edit.evaluate(unit);
    const PolygonMesh viaResponse = evaluatedOf(moveSubdControls(edit, subd, {{control, target}}, &response));
    for (std::size_t i = 0; i < after.vertices.size(); ++i)
        EXPECT_LT(length(viaResponse.vertices[i] - after.vertices[i]), 1e-9);

    // A coordinate that is not a number and one just above 1e7 are both refused with the same
    // message.
    for (const Vec3& bad : {Vec3{std::numeric_limits<double>::quiet_NaN(), 0, 0}, Vec3{0, 0, 1e7 + 1}})
        EXPECT_EQ(varno_test::errorOf([&] { moveSubdControls(edit, subd, {{control, bad}}); }),
                  "Invalid SubD control-point position.");
}

TEST(SubdControls, SoftWeightsFallOffInsideTheRadiusAndDoNotJumpGaps)
{
    PolygonMesh plate = vt::squareGrid(4, 1.0); // 25 vertices, unit spacing
    const Entity subd = subd_test::withSubd(subd_test::meshEntity(plate), 1);
    const SubdControlEdit edit = beginSubdControlEdit(subd);
    const std::uint32_t centre = 12; // (2, 2)

    // One row each for a zero, negative, infinite, undefined and oversized radius, placed on
    // different axes so that all three are checked.
    for (const Vec3& radii : {Vec3{0, 1, 1}, Vec3{-1, 1, 1}, Vec3{1, std::numeric_limits<double>::infinity(), 1},
                              Vec3{1, 1, std::numeric_limits<double>::quiet_NaN()}, Vec3{1, 1, 1e7 + 1}})
        EXPECT_EQ(varno_test::errorOf([&] { softControlWeights(edit, centre, radii); }),
                  "Use three positive soft-control radii in millimetres.");

    // With a radius far below the grid spacing the centre remains alone, at full weight.
    EXPECT_EQ(softControlWeights(edit, centre, {1e-3, 1e-3, 1e-3}), (std::vector<SoftControlWeight>{{centre, 1.0}}));

    // Radius 2: the four direct neighbours at d = 0.5 weigh 0.5; (4, 2) at
    // d = 1 is left out; quad diagonals are no links but (3, 3) is reached
    // through (3, 2).
    const std::vector<SoftControlWeight> weights = softControlWeights(edit, centre, {2, 2, 2});
    // The size is asserted first because entries 0 and 1 are read by position further down.
    ASSERT_GE(weights.size(), 5u);
    EXPECT_EQ(weights.front(), (SoftControlWeight{centre, 1.0}));
    std::map<std::uint32_t, double> byIndex;
    for (const SoftControlWeight& w : weights)
        byIndex[w.index] = w.weight;
    for (std::uint32_t n : {7u, 11u, 13u, 17u})
        EXPECT_DOUBLE_EQ(byIndex.at(n), 0.5);
    EXPECT_FALSE(byIndex.contains(14)); // (4, 2)
    const double d = std::sqrt(2.0) / 2.0;
    // The falloff is (1 + 2d)(1 - d)²: 1 at the centre, 2 * 0.25 = 0.5 at d = 0.5 and 0 at the
    // radius. Control 18 is (3, 3), one step away on both axes, so d is about 0.707 and the weight
    // about 0.207.
    EXPECT_NEAR(byIndex.at(18), (1 + 2 * d) * (1 - d) * (1 - d), 1e-12);
    // The centre, its four direct neighbours and the four diagonal ones. Controls two steps away
    // lie at d = 1 or beyond.
    EXPECT_EQ(byIndex.size(), 9u);

    // softMovedControls adds weight x delta to each cage position.
    const std::vector<SubdControlMove> moves = edit.softMovedControls(weights, {0, 0, 10});
    ASSERT_EQ(moves.size(), weights.size());
    // Moves keep the order of the weights, so both lists can be read with one index.
    EXPECT_EQ(moves[1].position, (edit.cage.vertices[weights[1].index] + Vec3{0, 0, 10 * weights[1].weight}));

    // No jump across a gap: two plates side by side, the second inside the
    // radius but not linked to the centre.
    PolygonMesh two = vt::squareGrid(1, 1.0);
    PolygonMesh other = vt::squareGrid(1, 1.0);
    for (Vec3& p : other.vertices)
        p.x += 1.5;
    // The first plate has four vertices, so the second plate's indices move up by 4 to match its
    // vertices, which are appended behind the first four.
    for (auto t : other.triangles)
        two.triangles.push_back({t[0] + 4, t[1] + 4, t[2] + 4});
    two.vertices.insert(two.vertices.end(), other.vertices.begin(), other.vertices.end());
    const SubdControlEdit apart = beginSubdControlEdit(subd_test::withSubd(subd_test::meshEntity(two), 1));
    // Control 1 is the corner (1, 0), and the second plate begins 0.5 mm away at x = 1.5. By
    // distance alone it would get a high weight; what excludes it is that no cage edge leads
    // there.
    for (const SoftControlWeight& w : softControlWeights(apart, 1, {3, 3, 3}))
        EXPECT_LT(w.index, 4u);
}

TEST(SubdControls, InspectionFindsTheControlsUnderASelection)
{
    const Entity subd = subd_test::withSubd(subd_test::meshEntity(vt::squareGrid(4, 1.0)), 1);
    const SubdControlEdit edit = beginSubdControlEdit(subd);
    // The selection is per evaluated vertex, not per control, so its size comes from the evaluated
    // mesh.
    std::vector<bool> selection(edit.evaluated.vertices.size(), false);
    selection[0] = true; // the evaluated corner (0, 0)
    const std::vector<bool> influence = inspectSubdControls(edit, {0, 1, 5, 24}, selection);
    // The answers follow the order of the controls asked for. The evaluated corner depends on
    // control 0 and on its border neighbours 1 and 5, but not on 24 at the opposite corner.
    EXPECT_EQ(influence, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(varno_test::errorOf([&] { inspectSubdControls(edit, {0}, std::vector<bool>(3)); }),
              "Invalid evaluated SubD vertex selection.");
    // Asks to stop at the first poll, so a single control is enough to show that the inspection
    // looks at the callback.
    const auto cancelled = [] { return true; };
    EXPECT_EQ(varno_test::errorOf([&] { inspectSubdControls(edit, {0}, selection, cancelled); }),
              "The SubD control inspection was cancelled.");
}

TEST(AuthoredNormals, TurnWithTheSurfaceUnlessItsNormalVanishes)
{
    // One triangle in z = 0 turned a quarter turn about x: its authored
    // normals turn with it, unless the old positions give a face normal of
    // length 1e-12 or less (legs of 1e-6 mm give 1e-12).
    PolygonMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.triangles = {{0, 1, 2}};
    const Vec3 authored{0, 0.6, 0.8};
    mesh.normals.assign(3, authored);
    PolygonMesh turned = mesh;
    // A quarter turn about x takes (x, y, z) to (x, -z, y), so the authored normal (0, 0.6, 0.8)
    // has to become (0, -0.8, 0.6).
    for (Vec3& p : turned.vertices)
        p = {p.x, -p.z, p.y};
    const Vec3 expected{authored.x, -authored.z, authored.y};
    struct Row {
        double leg;
        bool turns;
    };
    // The face normal's length is the square of the leg: 2e-6 gives 4e-12, above the limit, and
    // 0.9e-6 gives 0.81e-12, below it.
    for (const Row& row : {Row{1.0, true}, Row{2e-6, true}, Row{0.9e-6, false}, Row{1e-8, false}}) {
        std::vector<Vec3> old = mesh.vertices;
        // Shrinking the old triangle keeps its direction, so the rows differ only in whether that
        // direction can still be measured.
        for (Vec3& p : old)
            p *= row.leg;
        // A zero vector is how a vanished normal is reported, and it must appear in exactly the
        // rows that are not to turn.
        EXPECT_EQ(areaWeightedVertexNormals(mesh, old)[0] == Vec3{}, !row.turns) << row.leg;
        PolygonMesh carried = turned;
        // The mesh already holds the new positions and the normals still belong to the old ones,
        // so the old positions have to be passed in. Without a usable old normal the authored ones
        // stay as they are.
        carryAuthoredNormals(carried, old);
        for (const Vec3& n : carried.normals)
            EXPECT_LT(length(n - (row.turns ? expected : authored)), 1e-12) << row.leg;
    }
}

TEST(MeshEditingState, SnapshotsAndSelections)
{
    const PolygonMesh mesh = subd_test::cube();
    Entity entity = subd_test::meshEntity(mesh);
    entity.faceColors.insert(3, QColor(255, 0, 0, 128));
    entity.renderFaceMaterials.insert(5, QStringLiteral("oak"));
    // The topology id marks which mesh the mask was made for. A mask is only meaningful for that
    // triangle list.
    entity.meshEditing.insert("selection", QJsonObject{{"topology_id", meshTopologyId(mesh)}, {"mask", "AAE="}});
    const QJsonObject snapshot = saveMeshFaceAppearance(mesh, entity);
    // The colour is written with alpha first: an alpha of 128 is 80 in hex, followed by ff0000 for
    // red.
    EXPECT_EQ(snapshot.value("face_colours").toObject(), (QJsonObject{{"3", "#80ff0000"}}));
    EXPECT_EQ(snapshot.value("face_materials").toObject(), (QJsonObject{{"5", "oak"}}));
    // The snapshot carries the whole mesh as base64 text, and it has to decode to an equal mesh.
    EXPECT_EQ(decodePolygonMeshData(base64FromJson(snapshot.value("mesh"))), mesh);
    EXPECT_EQ(snapshot.value("selection").toObject(), entity.meshEditing.value("selection").toObject());

    // A selection of another topology reads as none.
    Entity stale = entity;
    stale.meshEditing.insert("selection", QJsonObject{{"topology_id", "x"}, {"mask", "AAE="}});
    EXPECT_TRUE(currentMeshSelection(stale, mesh).isEmpty());

    QJsonObject restored = snapshot;
    // Qt itself also reads 9 and 12 hex digits as colours, so those two entries show that the
    // restore is stricter than QColor.
    restored.insert("face_colours", QJsonObject{{"3", "#80ff0000"}, {"4", "not a colour"}, {"5", "#fff000fff"},
                                                {"6", "#abc"}, {"7", "#ffffffffffff"}, {"8", "red"}});
    restored.insert("selection", QJsonObject());
    Entity target = subd_test::meshEntity(mesh);
    // A colour the snapshot does not contain: it has to disappear, because restoring replaces the
    // colours and does not merge them.
    target.faceColors.insert(9, QColor(Qt::blue));
    restoreMeshFaceAppearance(target, restored);
    // Only 3, 6 or 8 hex digits or a name make a colour.
    EXPECT_EQ(target.faceColors,
              (QMap<int, QColor>{{3, QColor(255, 0, 0, 128)}, {6, QColor(0xaa, 0xbb, 0xcc)}, {8, QColor(Qt::red)}}));
    EXPECT_EQ(target.renderFaceMaterials, entity.renderFaceMaterials);
    // An empty selection in the snapshot must leave no selection key behind, not an empty record.
    EXPECT_FALSE(target.meshEditing.contains("selection"));

    // One character outside the base64 alphabet empties the whole result, so damaged text never
    // yields a partial decode here.
    EXPECT_TRUE(base64FromJson(QJsonValue("AA*=")).isEmpty());
    EXPECT_EQ(base64FromJson(QJsonValue("BQ==")), QByteArray(1, '\x05'));
}

} // namespace
