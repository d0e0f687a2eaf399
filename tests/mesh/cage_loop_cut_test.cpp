// Edge rings across logical quads, their reports, and the loop cut of SubD
// control cages.

#include "mesh/cage/cage_loop_cut.h"
#include "mesh/cage/edge_ring.h"
#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/subd/subd_cage_edit.h"
#include "mesh/subd/subd_creases.h"
#include "tests/mesh/cage_shapes.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <cmath>
#include <limits>

using namespace ruvo;

namespace {

// Builds small paired cages, traces or cuts the ring of quads through a chosen edge, and checks
// the geometry and the JSON reports that come back. The ring tests only read: the walk follows the
// quad layout stored in the entity, and the report pages what it found. The cut tests first gather
// a mesh, its entity and the edit record derived from both, then hand them to a cut that rewrites
// mesh and entity in place. Because a cut changes its input, a test that cuts starts from a fresh
// set.
struct Prepared {
    PolygonMesh mesh;
    Entity entity;
    SubdCageEdit edit;
};

// A paired cage, optionally with SubD applied, taken back to its cage.
Prepared prepare(const PolygonMesh& cage, int level, const SubdCreases& creases = {},
                 const std::function<void(Entity&)>& dress = {})
{
    Entity entity = cage_shapes::pairedEntity(cage);
    // Creases are keyed by cage vertex indices, so they have to be stored while the entity still
    // holds the plain cage, before SubD is applied.
    storeSubdCreases(entity, cage, creases);
    // Runs on the unsubdivided cage as well: colours set here name cage triangles, and applying
    // SubD has to carry them to the evaluated ones.
    if (dress)
        dress(entity);
    if (level > 0)
        entity = subd_test::withSubd(entity, level);
    // With a level above 0 this decodes the evaluated mesh, not the cage; at level 0 the two are
    // the same. The edit stays empty here because it is derived from the finished mesh and entity.
    Prepared p{decodePolygonMeshData(entity.geometryData), entity, {}};
    p.edit = controlCageForEditing(p.mesh, p.entity, true);
    return p;
}

QJsonObject cut(Prepared& p, std::uint32_t a, std::uint32_t b, double t)
{
    QJsonObject result;
    return loopCutCage(result, p.mesh, p.entity, p.edit, a, b, t, nullptr);
}

} // namespace

TEST(EdgeRing, OpenRingsClosedRingsAndReports)
{
    // A 2 x 3 plate: from the bottom border edge 0-1 up column 0.
    const PolygonMesh plate = cage_shapes::plate(2, 3);
    const Entity entity = cage_shapes::pairedEntity(plate);
    // The ends are given as 1, 0 but the ring lists edgeKey(0, 1), so the direction of the picked
    // edge does not matter.
    const EdgeRing open = traceEdgeRing(entity, plate, 1, 0);
    EXPECT_FALSE(open.closed);
    ASSERT_EQ(open.spans.size(), 3u);
    // Vertices are numbered three to a row, so the rungs of column 0 are 3 apart. Quads are
    // numbered two to a row, which makes the crossed ones 0, 2 and 4.
    EXPECT_EQ(open.edges, (std::vector<std::uint64_t>{edgeKey(0, 1), edgeKey(3, 4), edgeKey(6, 7), edgeKey(9, 10)}));
    EXPECT_EQ(open.spans[0].quad, 0);
    EXPECT_EQ(open.spans[1].quad, 2);

    // From the middle row the ring runs out both ways, alternately.
    const EdgeRing middle = traceEdgeRing(entity, plate, 3, 4);
    // One step up reaches 6-7, one step down reaches the border at 0-1, then the upper end goes on
    // to 9-10. The list is in order of discovery, so neighbours in it need not be neighbours on
    // the mesh.
    EXPECT_EQ(middle.edges, (std::vector<std::uint64_t>{edgeKey(3, 4), edgeKey(6, 7), edgeKey(0, 1), edgeKey(9, 10)}));

    // The second argument is the first span to list, not a page number: 1 skips quad 0 and leaves
    // two spans, while the counts below still describe the whole ring.
    const QJsonObject page = edgeRingJson(open, 1);
    EXPECT_EQ(page.value("spans").toArray().size(), 2);
    EXPECT_EQ(page.value("spans").toArray()[0].toObject().value("entry_edge").toArray(), (QJsonArray{3, 4}));
    EXPECT_EQ(page.value("quad_count").toInt(), 3);
    EXPECT_EQ(page.value("edge_count").toInt(), 4);
    EXPECT_FALSE(page.contains("next_quad_offset"));
    // A start beyond the last span gives an empty page instead of an error.
    EXPECT_TRUE(edgeRingJson(open, 5).value("spans").toArray().isEmpty());

    const QJsonObject quads = quadLoopsReport(entity, plate, 0);
    EXPECT_EQ(quads.value("quad_count").toInt(), 6);
    // Quad 1 is the triangles {1, 2, 5} and {1, 5, 4}. The reported loop starts at corner 5 but
    // keeps their winding.
    EXPECT_EQ(quads.value("quad_loops").toArray()[1].toObject().value("vertices").toArray(), (QJsonArray{5, 4, 1, 2}));
    // Without a layout the report is merely empty, whereas tracing a ring on the same entity is
    // refused.
    EXPECT_EQ(quadLoopsReport(subd_test::meshEntity(plate), plate, 0).value("quad_count").toInt(), 0);

    // Around a tube the ring closes with as many edges as quads.
    const PolygonMesh tube = cage_shapes::tube(140, 1);
    // 0-140 is an upright edge, so the walk goes sideways round the tube and meets its start again
    // after 140 quads; the start edge is listed once.
    const EdgeRing around = traceEdgeRing(cage_shapes::pairedEntity(tube), tube, 0, 140);
    EXPECT_TRUE(around.closed);
    EXPECT_EQ(around.edges.size(), 140u);
    EXPECT_EQ(around.spans.size(), 140u);
    const QJsonObject first = edgeRingJson(around, 0);
    // A page stops at 128 spans, and the offset for the next call leads to the remaining 12.
    EXPECT_EQ(first.value("spans").toArray().size(), 128);
    EXPECT_EQ(first.value("next_quad_offset").toInt(), 128);
}

TEST(EdgeRing, RefusesDiagonalsAmbiguousEdgesAndMissingLayouts)
{
    const PolygonMesh plate = cage_shapes::plate(2, 1);
    const Entity entity = cage_shapes::pairedEntity(plate);
    // Quad 0 is split into {0, 1, 4} and {0, 4, 3}, so 0-4 is the edge its two halves share.
    EXPECT_EQ(varno_test::errorOf([&] { traceEdgeRing(entity, plate, 0, 4); }),
              "Select a quad boundary edge, not its internal triangle diagonal.");
    EXPECT_EQ(varno_test::errorOf([&] { traceEdgeRing(subd_test::meshEntity(plate), plate, 0, 1); }),
              "Build a logical quad layout before tracing a ring.");
    PolygonMesh fin = plate; // a third triangle on edge 0-1
    fin.vertices.push_back({5, 0, 10});
    // Five triangles make only two pairs, so this one has no partner. It runs from 0 to 1 in the
    // same direction as {0, 1, 4}.
    fin.triangles.push_back({0, 1, 6});
    EXPECT_EQ(varno_test::errorOf([&] { traceEdgeRing(cage_shapes::pairedEntity(fin), fin, 0, 1); }),
              "Select an unambiguous quad boundary edge for the ring.");
    // A quad beside an unpaired triangle: the ring stops there, open.
    PolygonMesh halfPaired = plate;
    Entity one = subd_test::meshEntity(halfPaired);
    one.meshEditing.insert("quad_layout", quadLayoutRecord(halfPaired, {{0, 1}}));
    // Edge 1-4 lies between quad 0 and triangle 3, which is in no pair here, so only the step
    // through quad 0 to edge 0-3 is possible.
    const EdgeRing ring = traceEdgeRing(one, halfPaired, 1, 4);
    EXPECT_FALSE(ring.closed);
    EXPECT_EQ(ring.spans.size(), 1u);
    EXPECT_EQ(varno_test::errorOf([&] { readTopologyIndex(QJsonArray{1.5}, plate, 0); }),
              "Use a whole number for topology indices, degrees of curves and regions.");
    // The last argument is the position in the array: position 1 holds 5, the highest vertex index
    // of this plate.
    EXPECT_EQ(readTopologyIndex(QJsonArray{0, 5}, plate, 1), 5);
}

TEST(CageLoopCut, ClosedRingOnASubdCubeCarriesCreasesAndAppearance)
{
    // The ring around the cube through its bottom edge 0-1 (sharpness 2),
    // cut at one third from 0 toward 1.
    SubdCreases creases;
    creases.edges[edgeKey(0, 1)] = 2.0;
    Prepared p = prepare(subd_test::cube(10), 1, creases, [](Entity& e) {
        // Colour keys are the triangle index plus one, so 1 and 2 paint triangles 0 and 1, the two
        // halves of the bottom quad.
        e.faceColors.insert(1, QColor(Qt::red));
        e.faceColors.insert(2, QColor(Qt::red));
    });
    const QJsonObject result = cut(p, 0, 1, 1.0 / 3.0);
    EXPECT_EQ(result.value("subd_level").toInt(), 1);
    EXPECT_EQ(result.value("crossed_quads").toInt(), 4);
    EXPECT_EQ(result.value("new_control_count").toInt(), 4);
    // Four of the six cube quads are split in two: 6 + 4 = 10 quads, or 20 triangles.
    EXPECT_EQ(result.value("cage_quad_count").toInt(), 10);
    EXPECT_EQ(result.value("cage_triangle_count").toInt(), 20);
    EXPECT_TRUE(result.value("closed_ring").toBool());
    EXPECT_FALSE(result.value("new_controls_truncated").toBool());

    // The cut cage is kept in the record: its new vertices all lie one third
    // of the way along x, and the crease is split into two halves.
    const QJsonObject record = p.entity.meshEditing.value("subd").toObject();
    const PolygonMesh cage = decodePolygonMeshData(base64FromJson(record.value("cage").toObject().value("mesh")));
    EXPECT_EQ(result.value("cage_topology_id").toString(), meshTopologyId(cage));
    ASSERT_EQ(cage.vertices.size(), 12u);
    // The cube's own vertices keep the indices 0 to 7 and the new ones follow. The position is -10
    // + 20 / 3, about -3.33, since the cube spans -10 to 10.
    for (std::size_t v = 8; v < 12; ++v)
        EXPECT_NEAR(cage.vertices[v].x, -10.0 + 20.0 / 3.0, 1e-12) << v;
    Entity cageEntity(EntityKind::Mesh);
    // The creases belong to the saved cage, so they are read through an entity that carries the
    // cage's editing record, not through p.entity, which describes the evaluated mesh.
    cageEntity.meshEditing = record.value("cage_editing").toObject();
    const SubdCreases carried = readSubdCreases(cage, cageEntity);
    const QJsonObject first = result.value("new_controls").toArray()[0].toObject();
    EXPECT_EQ(first.value("edge_vertices").toArray(), (QJsonArray{0, 1}));
    const auto onEdge = static_cast<std::uint32_t>(first.value("index").toInt());
    EXPECT_EQ(carried.edges, (std::map<std::uint64_t, double>{{edgeKey(0, onEdge), 2.0}, {edgeKey(1, onEdge), 2.0}}));
    // The painted bottom keeps its colour on both of its halves.
    std::size_t red = 0;
    for (const QColor& c : p.entity.faceColors)
        red += c == QColor(Qt::red) ? 1 : 0;
    EXPECT_EQ(red, 16u); // two cage quads, four evaluated quads each, two triangles each
    // The evaluated cube must still be watertight; halves that failed to share their new vertices
    // would show up as boundary loops.
    EXPECT_EQ(meshDiagnostics(p.mesh, false, {}, nullptr).value("boundary_loops_global").toInt(), 0);
}

TEST(CageLoopCut, OpenRingAddsOneMoreVertexThanQuads)
{
    Prepared p = prepare(cage_shapes::plate(2, 3), 0);
    const QJsonObject result = cut(p, 0, 1, 0.5);
    EXPECT_FALSE(result.value("closed_ring").toBool());
    EXPECT_EQ(result.value("new_control_count").toInt(), 4);
    // The three crossed quads become six and the three in the other column stay whole.
    EXPECT_EQ(result.value("cage_quad_count").toInt(), 9);
    EXPECT_EQ(p.mesh.triangles.size(), 18u);
    EXPECT_EQ(meshDiagnostics(p.mesh, false, {}, nullptr).value("boundary_loops_global").toInt(), 1);
    EXPECT_FALSE(p.entity.meshEditing.contains("subd_creases"));
    // Reading the layout against the new mesh shows that it was rewritten along with the
    // triangles.
    EXPECT_EQ(readQuadLayout(p.entity, p.mesh).size(), 9u);
}

TEST(CageLoopCut, RefusalsComeBeforeAnyChange)
{
    // NaN needs its own case because it compares false with both limits, so a test for t <= 0 or t
    // >= 1 alone would let it through.
    for (const double t : {0.0, 1.0, std::numeric_limits<double>::quiet_NaN()}) {
        Prepared p = prepare(cage_shapes::plate(2, 1), 0);
        const Prepared before = p;
        EXPECT_EQ(varno_test::errorOf([&] { cut(p, 0, 1, t); }), "Choose a fraction strictly between zero and one.");
        EXPECT_EQ(p.mesh, before.mesh);
        EXPECT_EQ(p.entity, before.entity);
    }
    // A face set holding one triangle of a crossed quad blocks the cut; one
    // stored with another length is not read.
    for (const int bytes : {1, 2}) {
        Prepared p = prepare(cage_shapes::plate(2, 1), 0);
        // The plate has four triangles, so one byte holds a bit for each. The value 1 sets only
        // the lowest bit: triangle 0 without triangle 1, the other half of crossed quad 0.
        QJsonObject selection{{"face_sets", QJsonObject{{"half", QString::fromLatin1(QByteArray(bytes, char(1)).toBase64())}}},
                              {"topology_id", meshTopologyId(p.mesh)}};
        p.entity.meshEditing.insert("selection", selection);
        const std::string error = varno_test::errorOf([&] { cut(p, 0, 1, 0.5); });
        EXPECT_EQ(error, bytes == 1 ? "A face set covers half a quad on the ring. Set membership on the whole quad first." : "");
    }
}

TEST(CageLoopCut, ListsAtMost128NewControls)
{
    Prepared p = prepare(cage_shapes::tube(130, 1), 0);
    const QJsonObject result = cut(p, 0, 130, 0.5);
    EXPECT_EQ(result.value("new_control_count").toInt(), 130);
    EXPECT_EQ(result.value("new_controls").toArray().size(), 128);
    EXPECT_TRUE(result.value("new_controls_truncated").toBool());
    const QJsonObject first = result.value("new_controls").toArray()[0].toObject();
    EXPECT_EQ(first.value("edge_vertices").toArray(), (QJsonArray{0, 130}));
    // The tube has 2 * 130 = 260 vertices before the cut, so a smaller index would name an old
    // one.
    EXPECT_GE(first.value("index").toInt(), 260);
    // Vertex 0 is at angle 0 and the tube is 20 high, so halfway up is exactly (50, 0, 10).
    EXPECT_EQ(p.mesh.vertices[static_cast<std::size_t>(first.value("index").toInt())], (Vec3{50, 0, 10}));
}
