// Editing-state summary, vertex edit weights, cage-edit preparation, crease
// edits and reports, and control-index lists of SubD cages.

#include "mesh/core/mesh_identity.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/subd/subd_cage_edit.h"
#include "mesh/subd/subd_control_edit.h"
#include "mesh/subd/subd_crease_edit.h"
#include "mesh/subd/vertex_edit_weights.h"
#include "tests/mesh/subd_test_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace ruvo;
using varno_test::errorOf;

namespace {

// Two unit squares side by side (triangles 0-3) and a triangle on top of
// the first (4): automatic pairing makes two quads and leaves the triangle.
PolygonMesh twoQuadsAndATriangle()
{
    // The quads are 0-1-4-3 with diagonal 0-4 and 1-2-5-4 with diagonal 1-5. They share side 1-4,
    // and side 3-4 carries the triangle with tip 6. The tests below pick edges and vertices by
    // these numbers, so renumbering the shape changes what they check.
    PolygonMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0.5, 2, 0}};
    mesh.triangles = {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}, {3, 4, 6}};
    return mesh;
}

PolygonMesh decoded(const Entity& entity)
{
    return decodePolygonMeshData(entity.geometryData);
}

QJsonObject selectionOf(const PolygonMesh& mesh, const QJsonObject& content)
{
    QJsonObject selection = content;
    // Inserted last, so the stamp replaces a topology_id already in the content. It has to come
    // from the mesh the entry is meant for, since the summary drops entries stamped for another
    // one.
    selection.insert("topology_id", meshTopologyId(mesh));
    return selection;
}

} // namespace

TEST(SubdEditing, SummaryCountsOnlyEntriesOfThisTopology)
{
    PolygonMesh mesh = subd_test::cube();
    // With fewer triangles than the cube stored in the entity, this mesh has its own topology id,
    // so the same entries can be read once as matching and once as foreign.
    mesh.triangles.resize(8);
    mesh.vertices.resize(8);
    Entity entity = subd_test::meshEntity(subd_test::cube());
    const QJsonObject faceSet{{"front", "BQ=="}}; // triangles 0 and 2 of 8
    entity.meshEditing.insert("selection", selectionOf(mesh, {{"mask", "AP8AAAAAAH8="}, {"face_sets", faceSet}}));
    entity.meshEditing.insert("multires",
                              QJsonObject{{"topology_id", meshTopologyId(mesh)}, {"level", 2}, {"levels", QJsonObject{}}});
    QJsonObject summary = meshEditingSummary(mesh, entity);
    EXPECT_EQ(summary.value("topology_id").toString(), meshTopologyId(mesh));
    EXPECT_EQ(summary.value("face_sets").toArray(), (QJsonArray{"front"}));
    EXPECT_EQ(summary.value("sculpt_masked_vertices").toInt(), 2);
    EXPECT_EQ(summary.value("active_subdivision_level").toInt(), 2);
    // The levels object is empty, yet a record that matches the mesh is expected to count as one
    // saved level, not zero.
    EXPECT_EQ(summary.value("saved_subdivision_levels").toInt(), 1);

    // The same entries on another topology count as absent.
    summary = meshEditingSummary(subd_test::cube(), entity);
    EXPECT_EQ(summary.value("face_sets").toArray(), QJsonArray{});
    EXPECT_EQ(summary.value("sculpt_masked_vertices").toInt(), 0);
    EXPECT_EQ(summary.value("active_subdivision_level").toInt(), 0);
    EXPECT_EQ(summary.value("saved_subdivision_levels").toInt(), 0);

    // Replaces the whole earlier selection. The * is outside the base64 alphabet, and one such
    // character voids the mask instead of leaving it partly decoded.
    entity.meshEditing.insert("selection", selectionOf(mesh, {{"mask", "AP8*AAAAAH8="}}));
    EXPECT_EQ(meshEditingSummary(mesh, entity).value("sculpt_masked_vertices").toInt(), 0) << "invalid base64";
}

TEST(SubdEditing, EditWeightsFollowRegionAndMask)
{
    const PolygonMesh mesh = twoQuadsAndATriangle(); // 7 vertices, 5 triangles
    const QJsonObject none;
    // An empty region means no restriction and gives weight 1 throughout, whereas a region with
    // false for each triangle selects nothing and gives 0. Callers must keep the two apart.
    EXPECT_EQ(vertexEditWeights(mesh, none, {}), std::vector<double>(7, 1.0));
    EXPECT_EQ(vertexEditWeights(mesh, none, std::vector<bool>(5, false)), std::vector<double>(7, 0.0));
    // Triangle 4 alone: its vertices 3, 4 and 6, 4 also in other triangles.
    const std::vector<bool> top{false, false, false, false, true};
    // One selected triangle is enough for full weight: vertex 4 gets 1 although triangles 0, 1 and
    // 3 lie outside the region.
    EXPECT_EQ(vertexEditWeights(mesh, none, top), (std::vector<double>{0, 0, 0, 1, 1, 0, 1}));

    // One byte per vertex, giving weight 1 - byte / 255: 0 leaves a vertex fully editable, 255
    // locks it, and 0x80 = 128 leaves about 0.498.
    const QByteArray bytes = QByteArray::fromHex("00ff8000000000");
    const QJsonObject mask{{"mask", QString::fromLatin1(bytes.toBase64())}};
    const std::vector<double> masked = vertexEditWeights(mesh, mask, {});
    EXPECT_EQ(masked[0], 1.0);
    EXPECT_EQ(masked[1], 0.0);
    EXPECT_DOUBLE_EQ(masked[2], 1.0 - 128.0 / 255.0);
    // Six bytes cannot cover seven vertices, so the mask is ignored as a whole and even vertex 1,
    // locked above, is back at 1.
    const QJsonObject shortMask{{"mask", QString::fromLatin1(bytes.left(6).toBase64())}};
    EXPECT_EQ(vertexEditWeights(mesh, shortMask, {}), std::vector<double>(7, 1.0));
    EXPECT_EQ(vertexEditWeights(mesh, QJsonObject{{"mask", "AP+A*AAAAA=="}}, {}), std::vector<double>(7, 1.0));
}

TEST(SubdEditing, CagePreparationRestoresTheCageAndFixesItsPairing)
{
    const PolygonMesh cage = twoQuadsAndATriangle();
    Entity plain = subd_test::meshEntity(cage);
    PolygonMesh mesh = cage;
    // Preparing for an edit also writes the pairing into the entity as quad_layout. Level 0 stands
    // for a mesh with no SubD applied.
    const SubdCageEdit first = controlCageForEditing(mesh, plain, true);
    EXPECT_EQ(first.level, 0);
    ASSERT_EQ(first.faces.size(), 3u);
    EXPECT_EQ(first.quads.size(), 2u);
    EXPECT_TRUE(plain.meshEditing.contains("quad_layout"));
    // The faces must not shift between preparations, because crease edits accept or refuse an edge
    // by whether it is a side in this pairing.
    const SubdCageEdit again = controlCageForEditing(mesh, plain, true);
    EXPECT_EQ(again.faces, first.faces);

    const Entity surface = subd_test::withSubd(subd_test::meshEntity(cage), 2);
    Entity copy = surface;
    PolygonMesh evaluated = decoded(copy);
    // Both arguments change: the evaluated mesh becomes the cage and the subd record leaves the
    // entity. The level survives in the result, which lets setSubdCreases bring the surface back
    // afterwards.
    const SubdCageEdit edit = controlCageForEditing(evaluated, copy, true);
    EXPECT_EQ(edit.level, 2);
    EXPECT_EQ(edit.faces, first.faces);
    EXPECT_EQ(evaluated, cage);
    EXPECT_FALSE(copy.meshEditing.contains("subd"));
}

TEST(SubdEditing, CagePreparationRefusesWhatAnEditWouldLose)
{
    const PolygonMesh cage = twoQuadsAndATriangle();
    const Entity surface = subd_test::withSubd(subd_test::meshEntity(cage), 2);
    // Takes the entity by value, so what one preparation changes or removes does not reach the
    // next check.
    auto prepare = [](Entity entity, bool edit) {
        PolygonMesh mesh = decoded(entity);
        controlCageForEditing(mesh, entity, edit);
    };

    // Evaluated triangle 40 lies in the second quad (32 to 63).
    Entity painted = surface;
    // Colour keys are the triangle number plus one. Two refinements turn a quad into 16 quads, or
    // 32 triangles, which is why the second one starts at 32.
    painted.faceColors.insert(41, QColor(255, 0, 0));
    EXPECT_EQ(errorOf([&] { prepare(painted, true); }),
              "The subdivided surface was painted separately from the cage. Keep a copy and bake that surface before "
              "branching.");
    // Without the edit flag nothing is about to be lost, so the paint is no obstacle. The mask and
    // sculpt level cases below follow the same rule.
    EXPECT_NO_THROW(prepare(painted, false));
    Entity wholeQuad = surface;
    for (int t = 32; t < 64; ++t)
        wholeQuad.faceColors.insert(t + 1, QColor(255, 0, 0));
    EXPECT_EQ(errorOf([&] { prepare(wholeQuad, true); }), errorOf([&] { prepare(painted, true); }))
        << "the cage itself has no colour there";

    Entity masked = surface;
    const PolygonMesh evaluated = decoded(surface);
    // The mask needs one byte per evaluated vertex and the evaluated mesh's stamp, not the cage's.
    // Each refinement adds a point per edge and face: 7 + 9 + 3 = 19, then 19 + 29 + 11 = 59.
    masked.meshEditing.insert("selection", selectionOf(evaluated, {{"mask", QString::fromLatin1(QByteArray(
                                                                                static_cast<qsizetype>(evaluated.vertices.size()), '\x01').toBase64())}}));
    EXPECT_EQ(errorOf([&] { prepare(masked, true); }),
              "Clear evaluated mesh masks or face sets before changing its SubD cage.");
    EXPECT_NO_THROW(prepare(masked, false));

    Entity levels = subd_test::meshEntity(cage);
    // The record has no topology_id and sits at level 0, and its presence still blocks an edit.
    levels.meshEditing.insert("multires", QJsonObject{{"level", 0}});
    EXPECT_EQ(errorOf([&] { prepare(levels, true); }),
              "Keep a copy of the sculpt levels and bake the desired cage before branching.");
    EXPECT_NO_THROW(prepare(levels, false));

    PolygonMesh rigged = cage;
    rigged.rig = MeshRig{};
    rigged.rig->bones.push_back({QStringLiteral("root"), -1, {0, 0, 0}, {0, 0, 1}, {}});
    rigged.rig->weights.assign(7, MeshWeights{MeshInfluence{0, 1.0}});
    // Unlike the cases above, a rig is refused with either flag.
    for (bool edit : {true, false})
        EXPECT_EQ(errorOf([&] { prepare(subd_test::meshEntity(rigged), edit); }),
                  "Use an unrigged control cage for branching.");

    Entity edited = surface;
    PolygonMesh moved = decoded(surface);
    // Only a position changes and the triangles stay as they were, so comparing connectivity alone
    // would miss this edit. Restoring the cage would drop the moved vertex, hence the refusal even
    // without the edit flag.
    moved.vertices[0].z += 1.0;
    subd_test::store(edited, moved);
    EXPECT_EQ(errorOf([&] { prepare(edited, false); }),
              "The SubD result was edited. Undo the edit or bake the current result before creating a new cage.");
}

TEST(SubdEditing, CreaseEditsChangeOnlyLogicalControlEdges)
{
    const PolygonMesh cage = twoQuadsAndATriangle();
    // Runs the whole path of an edit: decode, prepare, set, then read the creases back from the
    // entity. The entity is a copy, so each request starts from the same state.
    auto edited = [&](const SubdCreases& requested, Entity entity) {
        PolygonMesh mesh = decoded(entity);
        const SubdCageEdit edit = controlCageForEditing(mesh, entity, true);
        const QJsonObject reply = setSubdCreases(mesh, entity, edit, requested, nullptr);
        return std::pair{reply, readSubdCreases(cage, entity)};
    };
    const Entity plain = subd_test::meshEntity(cage);
    const auto [reply, creases] = edited({{{edgeKey(1, 4), 2.5}}, {{6, 10.0}}}, plain);
    EXPECT_EQ(creases, (SubdCreases{{{edgeKey(1, 4), 2.5}}, {{6, 10.0}}}));
    EXPECT_EQ(reply.value("crease_edges").toInt(), 1);
    EXPECT_EQ(reply.value("crease_vertices").toInt(), 1);
    EXPECT_EQ(reply.value("subd_level").toInt(), 0);
    EXPECT_EQ(reply.value("entries").toArray(),
              (QJsonArray{QJsonObject{{"edge_vertices", QJsonArray{1, 4}}, {"sharpness", 2.5}},
                          QJsonObject{{"index", 6}, {"sharpness", 10.0}}}));

    // Sharpness 0 must not be saved as an entry: readSubdCreases refuses a stored zero.
    EXPECT_EQ(edited({{{edgeKey(3, 6), 0.0}}, {}}, plain).second, SubdCreases{}) << "0 on a smooth edge changes nothing";

    struct Case {
        const char* name;
        SubdCreases requested;
        std::string message;
    };
    // Edge 0-4 is the first quad's diagonal and 0-6 belongs to no triangle, yet both get the same
    // message. The limits are probed just outside: 10.0 was accepted above, and 6 is the last of
    // the seven vertices.
    const Case cases[] = {
        {"nothing", {}, "Specify at least one edge or vertex sharpness."},
        {"diagonal", {{{edgeKey(0, 4), 1.0}}, {}}, "Select a logical control edge instead of an internal quad diagonal."},
        {"no edge of the cage", {{{edgeKey(0, 6), 1.0}}, {}}, "Select a logical control edge instead of an internal quad diagonal."},
        {"too sharp", {{{edgeKey(1, 4), 10.0001}}, {}}, "Sharpness must be in the range 0–10."},
        {"negative", {{}, {{2, -0.5}}}, "Sharpness must be in the range 0–10."},
        {"vertex outside", {{}, {{7, 1.0}}}, "The control vertex index is outside the cage."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { edited(c.requested, plain); }), c.message) << c.name;

    // Split by colour, the diagonal's triangles are two faces and the edge a side.
    Entity split = plain;
    // Key 1 colours triangle 0 and leaves triangle 1 plain, so they no longer pair. The request is
    // the one refused as a diagonal in the table above.
    split.faceColors.insert(1, QColor(255, 0, 0));
    EXPECT_EQ(edited({{{edgeKey(0, 4), 1.0}}, {}}, split).second.edges.size(), 1u);
}

TEST(SubdEditing, CreaseEditsReevaluateAnAppliedSurface)
{
    const Entity surface = subd_test::withSubd(subd_test::meshEntity(twoQuadsAndATriangle()), 2);
    Entity entity = surface;
    PolygonMesh mesh = decoded(entity);
    const SubdCageEdit edit = controlCageForEditing(mesh, entity, true);
    // Starts from the cage that the preparation left in mesh and ends with the level 2 surface
    // there. The level has to come from edit, since the entity's subd record is gone by now.
    const QJsonObject reply = setSubdCreases(mesh, entity, edit, {{{edgeKey(1, 4), 3.0}}, {}}, nullptr);
    EXPECT_EQ(reply.value("subd_level").toInt(), 2);
    EXPECT_EQ(entity.meshEditing.value("subd").toObject().value("level").toInt(), 2);
    // The creases sit with the cage's own state inside the subd record, as 1 and 4 are cage
    // indices and not indices of the refined mesh.
    const QJsonObject saved =
        entity.meshEditing.value("subd").toObject().value("cage_editing").toObject().value("subd_creases").toObject();
    // The QJsonValue keeps the inner array nested; with bare braces it may be copied instead,
    // leaving three plain numbers to compare.
    EXPECT_EQ(saved.value("edges").toArray(), (QJsonArray{QJsonValue(QJsonArray{1, 4, 3.0})}));
    const PolygonMesh before = decoded(surface);
    // Creases move points but add or remove no faces, so the connectivity has to match before
    // comparing positions means anything.
    ASSERT_EQ(mesh.triangles, before.triangles);
    EXPECT_NE(mesh.vertices, before.vertices) << "the crease pulls the surface to the cage edge";
}

TEST(SubdEditing, CreaseReportsArePaged)
{
    // 130 edges and 5 vertices make 135 entries, more than one page of 128. Their indices run far
    // past the cube's eight vertices; the report lists them as given and takes the topology id
    // from the cage.
    SubdCreases creases;
    for (std::uint32_t i = 0; i < 130; ++i)
        creases.edges[edgeKey(i, i + 1)] = 1.0;
    for (std::uint32_t v = 0; v < 5; ++v)
        creases.vertices[v] = 2.0;
    const PolygonMesh cage = subd_test::cube();
    const QJsonObject first = subdCreaseReport(cage, creases, 1, 0);
    EXPECT_EQ(first.value("entries").toArray().size(), 128);
    EXPECT_EQ(first.value("next_crease_offset").toInt(), 128);
    EXPECT_EQ(first.value("cage_topology_id").toString(), meshTopologyId(cage));
    // Edges come before vertices, so this page holds edges 128-129 and 129-130, then the five
    // vertices: 2 + 5 = 7, with vertex 0 at rest[2]. The absent next_crease_offset marks the last
    // page.
    const QJsonObject second = subdCreaseReport(cage, creases, 1, 128);
    const QJsonArray rest = second.value("entries").toArray();
    EXPECT_EQ(rest.size(), 7);
    EXPECT_EQ(rest[0].toObject().value("edge_vertices").toArray(), (QJsonArray{128, 129}));
    EXPECT_EQ(rest[2].toObject().value("index").toInt(), 0);
    EXPECT_FALSE(second.contains("next_crease_offset"));
    EXPECT_EQ(second.value("crease_offset").toInt(), 128);
}

TEST(SubdEditing, RequestListsAreReadStrictly)
{
    // Empty objects will do, as readCreaseEdits checks the list's type and length and not what its
    // entries hold.
    QJsonArray many;
    for (int i = 0; i < 129; ++i)
        many.append(QJsonObject{});
    EXPECT_EQ(errorOf([&] { readCreaseEdits({{"edge_creases", many}}, "edge_creases"); }),
              "Supply up to 128 crease edits per component type.");
    EXPECT_EQ(errorOf([&] { readCreaseEdits({{"edge_creases", 5}}, "edge_creases"); }),
              "Supply up to 128 crease edits per component type.");
    many.removeLast();
    EXPECT_EQ(readCreaseEdits({{"edge_creases", many}}, "edge_creases").size(), 128);
    // A missing key means no edits, while a value that is not a list is refused as above.
    EXPECT_TRUE(readCreaseEdits({}, "vertex_creases").isEmpty());

    // The first argument is a count, so 0 to 7 are valid and 8 is already outside. Text is not
    // converted, even when it spells a number.
    EXPECT_EQ(readBoundedIndex(8, 7), 7);
    EXPECT_EQ(errorOf([] { readBoundedIndex(8, 2.5); }), "Use a whole number for topology indices, degrees of curves and regions.");
    EXPECT_EQ(errorOf([] { readBoundedIndex(8, 8); }), "AI 回覆的設定超出範圍。 / An AI setting is out of range.");
    EXPECT_EQ(errorOf([] { readBoundedIndex(8, "3"); }), "Missing or invalid number: index");

    // The set is carried from one list to the next, which is how the 5 accepted here is refused in
    // the second call. The result keeps the order of the request and is not sorted.
    std::set<int> seen;
    EXPECT_EQ(readCageControlIndices({3, 0, 5}, 8, seen), (std::vector<std::uint32_t>{3, 0, 5}));
    EXPECT_EQ(errorOf([&] { readCageControlIndices({5}, 8, seen); }), "Use distinct cage control indices across both lists.");
    // Starting empty, this set shows that a repeat within one list is refused too. The later
    // values 1.5 and 8 fail for their own reasons, whatever the refused call left in it.
    std::set<int> fresh;
    EXPECT_EQ(errorOf([&] { readCageControlIndices({3, 3}, 8, fresh); }), "Use distinct cage control indices across both lists.");
    EXPECT_EQ(errorOf([&] { readCageControlIndices({1.5}, 8, fresh); }),
              "Use a whole number for topology indices, degrees of curves and regions.");
    EXPECT_EQ(errorOf([&] { readCageControlIndices({8}, 8, fresh); }), "AI 回覆的設定超出範圍。 / An AI setting is out of range.");
}
