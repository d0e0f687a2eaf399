// An agent edits a mesh with varno_mesh through the official MCP SDK client
// against the shown window: after each committed edit and each undo the 3D
// view shows what a build of the document's mesh shows.
#include "tests/mcp/window/window_support.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/viewport/shown_mesh.h"

#include "model/records/polygon_mesh.h"

using varno_test::expectShownAsBuilt;
using varno_test::shownObject;

namespace {

class MeshViewTest : public mcp_test::AgentWindowTest {
protected:
    // A committed varno_mesh call on the mesh; the answer's result.
    QJsonObject mesh(const QString& operation, const QJsonObject& parameters)
    {
        const QJsonObject outcome = call("varno_mesh", current({{"operation", operation}, {"object_id", id},
                                                                {"parameters", parameters}}));
        EXPECT_TRUE(outcome.contains("result")) << QJsonDocument(outcome).toJson().toStdString();
        return outcome.value("result").toObject();
    }

    void undo() { EXPECT_TRUE(call("varno_undo", current({})).contains("result")); }

    // Until the view shows the mesh the document holds.
    bool viewCaughtUp() const
    {
        return varno_test::waitUntil([&] {
            const ruvo::DisplayObject* shown = shownObject(*window->viewport, id);
            const ruvo::Entity* held = window->document.find(id);
            return shown && held && shown->entity.geometryData == held->geometryData;
        });
    }

    const ruvo::PolygonMeshPicker* picker() const
    {
        const ruvo::DisplayObject* shown = shownObject(*window->viewport, id);
        return shown && shown->topology ? shown->topology->meshPicker.get() : nullptr;
    }

    QString id;
};

} // namespace

TEST_F(MeshViewTest, TheViewShowsEachCommittedEditAndEachUndoAsABuildOfTheDocument)
{
    // 90,000 triangles, large enough for a new triangle list to be built after the reply.
    const ruvo::PolygonMesh torus = mesh_test::torus(300, 150, 400.0, 120.0);
    ruvo::Entity entity(ruvo::EntityKind::Mesh);
    entity.name = QStringLiteral("Torus");
    entity.geometryData = ruvo::encodePolygonMeshData(torus);
    id = entity.id;
    ruvo::MainWindow& main = shownWith({entity});
    main.viewport->fitAll();
    startAgent();
    const std::vector<ruvo::MeshVertex> earlier = shownObject(*main.viewport, id)->mesh.vertices;
    const ruvo::PolygonMeshPicker* built = picker();

    // A stroke moves some vertices: the view follows in place by the reply.
    const QJsonObject stroke = mesh("sculpt", {{"center", QJsonArray{520, 0, 0}}, {"normal", QJsonArray{1, 0, 0}},
                                               {"radius", 60}, {"brush", "draw"}});
    EXPECT_GT(stroke.value("mesh").toObject().value("changes").toObject().value("moved_vertices").toInt(), 0);
    expectShownAsBuilt(*main.viewport, main.document, id);
    EXPECT_EQ(picker(), built);
    EXPECT_FALSE(shownObject(*main.viewport, id)->mesh.vertices == earlier);
    undo();
    expectShownAsBuilt(*main.viewport, main.document, id);
    EXPECT_TRUE(shownObject(*main.viewport, id)->mesh.vertices == earlier);
    EXPECT_EQ(picker(), built);

    // A subdivision gives new triangles: the view shows them once built.
    const QJsonObject finer = mesh("subdivide", {});
    EXPECT_EQ(finer.value("mesh").toObject().value("triangle_count"), QJsonValue(4 * 90'000));
    ASSERT_TRUE(viewCaughtUp());
    expectShownAsBuilt(*main.viewport, main.document, id);
    EXPECT_EQ(picker()->triangles().size(), 4u * 90'000u);
    undo();
    ASSERT_TRUE(viewCaughtUp());
    expectShownAsBuilt(*main.viewport, main.document, id);
    EXPECT_TRUE(shownObject(*main.viewport, id)->mesh.vertices == earlier);
}
