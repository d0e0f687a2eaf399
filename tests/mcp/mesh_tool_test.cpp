// varno_mesh on a desktop document: each edit one undo step that undo takes
// back byte for byte, refusals that leave the project as it was, and every
// operation name of the schema answered.
#include "mcp/schemas/tool_list.h"
#include "mesh/core/mesh_identity.h"
#include "model/records/polygon_mesh.h"
#include "tests/mcp/desktop_fixture.h"
#include "tests/mcp/held_cad_worker.h"
#include "tests/support/error_text.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using mcp_test::Desktop;

namespace {

std::string text(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// A cube of side 20 mm about the origin; its squares are split along one
// diagonal, the +x square is triangles 10 and 11, the -x square 8 and 9.
QJsonObject cubeParameters()
{
    QJsonArray vertices;
    for (int i = 0; i < 8; ++i)
        vertices.append(QJsonArray{(i & 1) ? 10.0 : -10.0, (i & 2) ? 10.0 : -10.0, (i & 4) ? 10.0 : -10.0});
    const int triangles[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                  {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    QJsonArray list;
    for (const auto& t : triangles)
        list.append(QJsonArray{t[0], t[1], t[2]});
    return {{"vertices", vertices}, {"triangles", list}};
}

struct MeshDesktop : Desktop {
    QJsonObject mesh(const QString& operation, const QJsonObject& parameters = {}, const QString& objectId = {},
                     QJsonObject extra = {})
    {
        extra.insert("operation", operation);
        extra.insert("parameters", parameters);
        if (!objectId.isEmpty())
            extra.insert("object_id", objectId);
        return call("varno_mesh", current(extra));
    }
    std::string refusal(const QString& operation, const QJsonObject& parameters = {}, const QString& objectId = {},
                        QJsonObject extra = {})
    {
        return varno_test::errorOf([&] { mesh(operation, parameters, objectId, extra); });
    }
    const QString& label() const { return document.steps().at(document.undoIndex() - 1).label; }
};

} // namespace

TEST(MeshTool, EditsAreOneLabelledStepThatUndoTakesBackExactly)
{
    MeshDesktop desktop;
    const QJsonObject made = desktop.mesh("ellipsoid", {{"radii", QJsonArray{100, 80, 60}}, {"segments", 16},
                                                        {"rings", 8}, {"at", QJsonArray{10, 20, 30}}});
    EXPECT_EQ(desktop.label(), "MCP · ellipsoid");
    const QString id = made.value("object_id").toString();
    ASSERT_FALSE(id.isEmpty()) << text(made);
    EXPECT_EQ(desktop.entity(id).name, "Ellipsoid");
    EXPECT_EQ(made.value("mesh")["vertex_count"].toInt(), 2 + 7 * 16);
    EXPECT_EQ(made.value("mesh")["min_mm"].toArray(), (QJsonArray{-90, -60, -30}));
    EXPECT_TRUE(made.value("mesh").toObject().contains("changes"));
    EXPECT_FALSE(made.value("mesh").toObject().contains("quality_before"));
    EXPECT_EQ(made.value("revision").toString(), QString::number(desktop.document.revision()));

    struct Step {
        QString operation;
        QJsonObject parameters;
    };
    const Step steps[] = {
        {"subdivide", {}},
        {"sculpt", {{"center", QJsonArray{100, 0, 0}}, {"normal", QJsonArray{1, 0, 0}}, {"radius", 30},
                    {"brush", "draw"}}},
        {"deform", {{"center", QJsonArray{0, 0, 60}}, {"radius", 40}, {"delta", QJsonArray{0, 0, 5}}}},
        {"set_vertices", {{"updates", QJsonArray{QJsonObject{{"index", 0}, {"position", QJsonArray{0, 0, 70}}}}}}},
        {"subd_level", {{"level", 1}}},
    };
    for (const Step& step : steps) {
        const QByteArray before = desktop.entity(id).geometryData;
        const std::size_t undoIndex = desktop.document.undoIndex();
        const QJsonObject reply = desktop.mesh(step.operation, step.parameters, id);
        EXPECT_EQ(desktop.label(), "MCP · " + step.operation);
        EXPECT_EQ(desktop.document.undoIndex(), undoIndex + 1);
        EXPECT_EQ(reply.value("object_id").toString(), id);
        EXPECT_TRUE(reply.value("mesh").toObject().contains("quality_before")) << step.operation.toStdString();
        EXPECT_NE(desktop.entity(id).geometryData, before) << step.operation.toStdString();
        desktop.document.undo();
        EXPECT_EQ(desktop.entity(id).geometryData, before) << step.operation.toStdString();
        desktop.document.redo();
    }
}

TEST(MeshTool, SubdivisionFollowsTheLoopCounts)
{
    MeshDesktop desktop;
    const QString id = desktop.mesh("ellipsoid", {{"radii", QJsonArray{50, 50, 50}}, {"segments", 8}, {"rings", 4}})
                           .value("object_id").toString();
    const ruvo::PolygonMesh coarse = ruvo::decodePolygonMeshData(desktop.entity(id).geometryData);
    const QJsonObject reply = desktop.mesh("subdivide", {}, id);
    const std::size_t v = coarse.vertices.size(), f = coarse.triangles.size(), e = 3 * f / 2;
    EXPECT_EQ(reply.value("mesh")["vertex_count"].toInteger(), qint64(v + e));
    EXPECT_EQ(reply.value("mesh")["triangle_count"].toInteger(), qint64(4 * f));
    EXPECT_EQ(reply.value("mesh")["quality"]["unique_edge_count"].toInteger(), qint64(2 * e + 3 * f));
}

TEST(MeshTool, RefusalsLeaveTheProjectAsItWas)
{
    MeshDesktop desktop;
    const QString id = desktop.mesh("ellipsoid", {{"radii", QJsonArray{50, 50, 50}}, {"segments", 8}, {"rings", 4}})
                           .value("object_id").toString();
    const ruvo::PolygonMesh mesh = ruvo::decodePolygonMeshData(desktop.entity(id).geometryData);
    const QString topology = ruvo::meshTopologyId(mesh);
    const QJsonArray top{mesh.vertices[0].x, mesh.vertices[0].y, mesh.vertices[0].z};
    QTemporaryDir folder;
    const QString notImage = folder.filePath("notes.png");
    {
        QFile file(notImage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an image");
    }
    const QString wide = folder.filePath("wide.png");
    ASSERT_TRUE(QImage(30000, 1, QImage::Format_RGB32).save(wide));
    struct Case {
        QString operation;
        QJsonObject parameters;
        bool target;
        std::string message;
    };
    const Case cases[] = {
        {"Subdivide", {}, true, "Choose an operation from the varno_mesh schema."},
        {"subdivide", {{"levels", 2}}, true, "Unexpected surface parameter: levels"},
        {"ellipsoid", {{"radii", "big"}}, false, "AI 回覆的座標或尺寸不完整。 / AI returned an incomplete coordinate or size."},
        {"ellipsoid", {{"radii", QJsonArray{1, 1, 1}}, {"rings", 7.5}}, false,
         "Use a whole number for topology indices, degrees of curves and regions."},
        {"set_vertices", {{"updates", QJsonArray{QJsonObject{{"index", 9999}, {"position", QJsonArray{0, 0, 0}}}}}}, true,
         "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {"create", {{"vertices", (QJsonArray() << QJsonArray{0, 0, 0})}, {"triangles", (QJsonArray() << QJsonArray{0, 1, 2})}}, false,
         "A triangle index is outside the vertex array."},
        {"separate_component", {{"face", 0}, {"topology_id", "0000"}}, true,
         "The mesh topology changed. Pick the component again."},
        {"deform", {{"center", top}, {"radius", 20}, {"delta", QJsonArray{0, 0, 5}},
                    {"protect_vertices", QJsonObject{{"topology_id", topology}, {"indices", QJsonArray{0}}}}},
         true, "The operation would modify protected vertex 0. Reduce the edit scope or select a different region."},
        {"deform", {{"center", top}, {"radius", 20}, {"delta", QJsonArray{0, 0, 5}},
                    {"protect_vertices", QJsonObject{{"topology_id", topology}, {"indices", QJsonArray{int(mesh.vertices.size())}}}}},
         true, "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {"deform", {{"center", top}, {"radius", 20}, {"delta", QJsonArray{0, 0, 5}},
                    {"protect_vertices", QJsonObject{{"topology_id", topology}, {"indices", QJsonArray{1, "2"}}}}},
         true, "Missing or invalid number: index"},
        {"deform", {{"center", top}, {"radius", 20}, {"delta", QJsonArray{0, 0, 5}},
                    {"protect_vertices", QJsonObject{{"topology_id", topology}, {"indices", QJsonArray{2.5}}}}},
         true, "Use a whole number for topology indices, degrees of curves and regions."},
        {"deform", {{"center", QJsonArray{0, 0, 50}}, {"radius", 20}, {"delta", QJsonArray{0, 0, 5}},
                    {"protect_vertices", QJsonObject{{"topology_id", "stale"}, {"indices", QJsonArray{0}}}}},
         true, "The mesh topology changed. Read the evaluated vertex indices again."},
        {"set_texture", {{"path", notImage}}, true, "Texture dimensions must be at most 8192 × 8192"},
        {"set_texture", {{"path", wide}}, true, "Texture dimensions must be at most 8192 × 8192"},
        {"set_texture", {{"path", "relative.png"}}, true, "Provide the absolute path of a local texture image."},
        {"human_base", {{"height", 0}}, false, "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {"human_base", {{"height", 20000.5}}, false, "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {"human_base", {{"height", 1700}, {"stance", "sitting"}}, false, "Unknown choice for stance"},
        {"inspect", {{"region", 3}}, true, "region must be an object."},
        {"subdivide", {{"diagnostics", "full"}}, true, "Use basic or deep mesh diagnostics."},
        {"subd_level", {{"level", 2}, {"refine_cage", true}}, true, "Refine the current cage or specify a new level."},
    };
    for (const Case& c : cases) {
        const ruvo::ProjectData before = desktop.document.data();
        const std::size_t undoIndex = desktop.document.undoIndex();
        EXPECT_EQ(desktop.refusal(c.operation, c.parameters, c.target ? id : QString()), c.message) << c.operation.toStdString();
        EXPECT_EQ(desktop.document.undoIndex(), undoIndex);
        EXPECT_EQ(desktop.document.data().objects, before.objects) << c.operation.toStdString();
    }
    // A revision that moved on, or one sent as a number.
    QJsonObject stale{{"operation", "subdivide"}, {"object_id", id}, {"project_id", desktop.document.data().projectId},
                      {"revision", "0"}};
    EXPECT_EQ(varno_test::errorOf([&] { desktop.call("varno_mesh", stale); }),
              "The open project or revision changed. Read varno_scene again.");
    stale.insert("revision", double(desktop.document.revision()));
    EXPECT_EQ(varno_test::errorOf([&] { desktop.call("varno_mesh", stale); }),
              "The open project or revision changed. Read varno_scene again.");
}

TEST(MeshTool, ACancelledJobOrAProjectChangedMeanwhileCommitsNothing)
{
    MeshDesktop desktop;
    const QString id = desktop.mesh("ellipsoid", {{"radii", QJsonArray{50, 50, 50}}, {"segments", 8}, {"rings", 4}})
                           .value("object_id").toString();
    const ruvo::Entity before = desktop.entity(id);
    const std::size_t undoIndex = desktop.document.undoIndex();
    mcp_test::WhileHeld held;
    held.cancel = true;
    // The cancel reaches the job while it runs or after it ends: its own
    // stop wins over the task's cancel, and either way nothing is committed.
    const std::string cancelled = held.run([&] { desktop.mesh("subdivide", {}, id); });
    EXPECT_TRUE(cancelled == "Operation cancelled; exact result was not committed"
                || cancelled == "Mesh diagnostics cancelled.")
        << cancelled;
    EXPECT_EQ(desktop.document.undoIndex(), undoIndex);
    EXPECT_EQ(desktop.entity(id), before);
    EXPECT_EQ(held.labels, QStringList{"Polygon mesh / 多邊形網格"});
    mcp_test::WhileHeld changed;
    changed.meanwhile = [&] { desktop.document.edit(id, [](ruvo::Entity& e) { e.name = "Renamed"; }, "Rename"); };
    EXPECT_EQ(changed.run([&] { desktop.mesh("subdivide", {}, id); }),
              "The open project or edit context changed. Read varno_scene again.");
    desktop.document.undo();
    EXPECT_EQ(desktop.document.undoIndex(), undoIndex);
    EXPECT_EQ(desktop.entity(id), before);
}

TEST(MeshTool, EveryOperationOfTheSchemaAnswers)
{
    QStringList operations;
    for (const QJsonValue& tool : ruvo::mcpToolList())
        if (tool["name"] == QJsonValue("varno_mesh"))
            for (const QJsonValue& name : tool["inputSchema"]["properties"]["operation"]["enum"].toArray())
                operations.append(name.toString());
    ASSERT_EQ(operations.size(), 52);
    QStringList notBuilt;
    for (const QString& operation : operations) {
        MeshDesktop desktop;
        const QString id = desktop.mesh("create", cubeParameters()).value("object_id").toString();
        ASSERT_FALSE(id.isEmpty());
        const bool creation = QStringList{"create", "ellipsoid", "human_base", "loft_cage", "image_form"}.contains(operation);
        const std::string error = desktop.refusal(operation, {}, creation ? QString() : id);
        EXPECT_NE(error, "Choose an operation from the varno_mesh schema.") << operation.toStdString();
        if (QString::fromStdString(error).startsWith("Not available in this build"))
            notBuilt.append(operation);
    }
    // Every operation is built: none answers that it is missing.
    EXPECT_TRUE(notBuilt.isEmpty()) << notBuilt.join(", ").toStdString();
}

// Coarsening after a stroke stays inside the stroke's region: a sheet of 5 mm
// squares whose every edge is short keeps its right half whole.
TEST(MeshTool, SculptCoarseningCollapsesOnlyInsideTheRegion)
{
    constexpr int n = 16;
    QJsonArray vertices;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            vertices.append(QJsonArray{i * 5.0, j * 5.0, 0.0});
    QJsonArray triangles;
    QJsonArray left;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            if (i < n / 2)
                left << triangles.size() << triangles.size() + 1;
            triangles.append(QJsonArray{a, a + 1, a + n + 2});
            triangles.append(QJsonArray{a, a + n + 2, a + n + 1});
        }
    MeshDesktop desktop;
    const QString id = desktop.mesh("create", {{"vertices", vertices}, {"triangles", triangles}}).value("object_id").toString();
    ASSERT_FALSE(id.isEmpty());
    const ruvo::PolygonMesh before = ruvo::decodePolygonMeshData(desktop.entity(id).geometryData);
    const QJsonObject reply = desktop.mesh("sculpt", {{"center", QJsonArray{40, 40, 0}}, {"normal", QJsonArray{0, 0, 1}},
                                                      {"radius", 200}, {"brush", "draw"}, {"strength", 0.1},
                                                      {"coarsen_short_edges", true}, {"detail_edge_mm", 20},
                                                      {"region", QJsonObject{{"triangles", left}}}},
                                           id);
    EXPECT_GT(reply.value("mesh")["operation_details"]["adaptive_triangles_removed"].toInt(), 0) << text(reply);
    const ruvo::PolygonMesh after = ruvo::decodePolygonMeshData(desktop.entity(id).geometryData);
    // Every vertex right of the region's edge is still there, where it was.
    int gone = 0;
    for (const ruvo::Vec3& p : before.vertices)
        if (p.x > 40.0 && std::find(after.vertices.begin(), after.vertices.end(), p) == after.vertices.end())
            ++gone;
    EXPECT_EQ(gone, 0);
}

TEST(MeshTool, SubdControlsAreReadAndMovedByCageIndex)
{
    MeshDesktop desktop;
    const QString id = desktop.mesh("create", cubeParameters()).value("object_id").toString();
    desktop.mesh("subd_level", {{"level", 1}}, id);
    const QJsonObject read = desktop.mesh("subd_controls", {}, id).value("mesh")["operation_details"].toObject();
    EXPECT_EQ(read.value("control_count").toInt(), 8);
    EXPECT_EQ(read.value("control_points").toArray().size(), 8);
    EXPECT_EQ(read.value("control_points")[7]["position"].toArray(), (QJsonArray{10, 10, 10}));
    const QString cage = read.value("cage_topology_id").toString();
    EXPECT_EQ(desktop.refusal("move_subd_controls",
                              {{"topology_id", "stale"},
                               {"updates", QJsonArray{QJsonObject{{"index", 7}, {"position", QJsonArray{20, 20, 20}}}}}},
                              id),
              "The SubD cage changed. Read subd_controls again.");
    EXPECT_EQ(desktop.refusal("move_subd_controls", {{"soft_center", 7}}, id),
              "Supply updates, or supply soft_center, radii_mm and delta together.");
    const QByteArray before = desktop.entity(id).geometryData;
    const QJsonObject moved = desktop.mesh(
        "move_subd_controls",
        {{"topology_id", cage}, {"updates", QJsonArray{QJsonObject{{"index", 7}, {"position", QJsonArray{20, 20, 20}}}}}},
        id);
    EXPECT_EQ(moved.value("mesh")["operation_details"]["updated_controls"].toInt(), 1);
    EXPECT_GT(moved.value("mesh")["max_mm"][0].toDouble(), 10.0);
    EXPECT_EQ(desktop.label(), "MCP · move_subd_controls");
    desktop.document.undo();
    EXPECT_EQ(desktop.entity(id).geometryData, before);
    const QJsonObject fit = desktop.mesh(
        "fit_subd_controls",
        {{"topology_id", cage}, {"control_indices", QJsonArray{7}}, {"max_move_mm", 5},
         {"fit_samples", QJsonArray{QJsonObject{{"triangle", 0}, {"barycentric", QJsonArray{1, 0, 0}},
                                                {"direction", QJsonArray{0, 0, 1}}, {"offset_mm", 1}}}}},
        id);
    EXPECT_EQ(fit.value("mesh")["operation_details"]["sample_count"].toInt(), 1) << text(fit);
    EXPECT_EQ(desktop.entity(id).geometryData, before);
}

TEST(MeshTool, CagePatchesAreInspectedAndBranched)
{
    MeshDesktop desktop;
    const QString id = desktop.mesh("create", cubeParameters()).value("object_id").toString();
    desktop.mesh("subd_level", {{"level", 1}}, id);
    const QJsonObject page = desktop.mesh("inspect_cage", {}, id).value("mesh")["operation_details"].toObject();
    EXPECT_EQ(page.value("cage_triangle_count").toInt(), 12);
    EXPECT_EQ(page.value("cage_quad_count").toInt(), 6);
    EXPECT_EQ(page.value("active_level").toInt(), 1);
    const QString cage = page.value("cage_topology_id").toString();
    const QJsonObject patch = desktop.mesh("inspect_cage", {{"quad_vertices", (QJsonArray() << QJsonArray{1, 3, 7, 5})},
                                                            {"topology_id", cage}},
                                           id)
                                  .value("mesh")["operation_details"].toObject();
    EXPECT_EQ(patch.value("picked_cage_triangles").toArray(), (QJsonArray{10, 11})) << text(patch);
    EXPECT_EQ(patch.value("boundary").toArray().size(), 4);
    EXPECT_EQ(patch.value("centre_mm").toArray(), (QJsonArray{10, 0, 0}));
    EXPECT_EQ(patch.value("outward").toArray(), (QJsonArray{1, 0, 0}));
    EXPECT_EQ(desktop.refusal("inspect_cage", {{"cage_triangles", QJsonArray{10}}, {"topology_id", "stale"}}, id),
              "The control cage topology changed. Inspect the cage again.");
    EXPECT_EQ(desktop.refusal("inspect_cage", {{"cage_triangles", QJsonArray{10}}}, id),
              "Inspect an indexed patch with its current topology_id.");

    const QJsonObject branched = desktop.mesh(
        "branch_cage", {{"cage_triangles", QJsonArray{10, 11}}, {"topology_id", cage}, {"distance", 30}}, id);
    EXPECT_EQ(branched.value("mesh")["operation_details"]["branch_station_count"].toInt(), 1) << text(branched);
    EXPECT_GT(branched.value("mesh")["max_mm"][0].toDouble(), 25.0);
    EXPECT_EQ(desktop.label(), "MCP · branch_cage");
    EXPECT_EQ(desktop.refusal("branch_cage", {{"cage_triangles", QJsonArray{10, 11}}, {"topology_id", cage},
                                              {"distance", 30}}, id),
              "The control cage topology changed. Inspect the cage again.");
}

TEST(MeshTool, QuadRingsAreTracedAndCutOnTheMesh)
{
    MeshDesktop desktop;
    const QString id = desktop.mesh("create", cubeParameters()).value("object_id").toString();
    const QJsonObject quads = desktop.mesh("build_quads", {}, id).value("mesh")["operation_details"].toObject();
    EXPECT_EQ(quads.value("logical_quads").toInt(), 6) << text(quads);
    const QJsonObject ring = desktop.mesh("edge_ring", {{"edge_vertices", QJsonArray{0, 1}}}, id)
                                 .value("mesh")["operation_details"].toObject();
    EXPECT_EQ(ring.value("quad_count").toInt(), 4) << text(ring);
    EXPECT_TRUE(ring.value("closed").toBool());
    const ruvo::PolygonMesh before = ruvo::decodePolygonMeshData(desktop.entity(id).geometryData);
    const QJsonObject cut = desktop.mesh("loop_cut", {{"edge_vertices", QJsonArray{0, 1}}, {"fraction", 0.25},
                                                      {"topology_id", ring.value("topology_id")}},
                                         id);
    const ruvo::PolygonMesh after = ruvo::decodePolygonMeshData(desktop.entity(id).geometryData);
    EXPECT_EQ(cut.value("mesh")["operation_details"]["triangles_added"].toInteger(),
              qint64(after.triangles.size() - before.triangles.size())) << text(cut);
    EXPECT_EQ(cut.value("mesh")["operation_details"]["cut_paths"].toArray().size(), 4);
    EXPECT_TRUE(cut.value("mesh")["operation_details"]["quad_layout_invalidated"].toBool());
    for (std::size_t v = 0; v < before.vertices.size(); ++v)
        EXPECT_EQ(after.vertices[v], before.vertices[v]);
    EXPECT_EQ(desktop.refusal("loop_cut", {{"edge_vertices", QJsonArray{0, 1}}, {"topology_id", ring.value("topology_id")}},
                              id),
              "Mesh topology changed. Trace the edge ring again.");
    EXPECT_EQ(desktop.refusal("loop_cut", {{"edge_vertices", QJsonArray{0, 0}}}, id), "The ring edge needs distinct vertices.");
}

TEST(MeshTool, DryRunsAndInspectionsLeaveTheProjectAlone)
{
    MeshDesktop desktop;
    const QJsonObject dry = desktop.mesh("ellipsoid", {{"radii", QJsonArray{50, 40, 30}}}, {}, {{"dry_run", true}});
    EXPECT_TRUE(dry.value("dry_run").toBool());
    EXPECT_FALSE(dry.contains("object_id"));
    EXPECT_EQ(dry.value("mesh")["vertex_count"].toInt(), 2 + 15 * 32);
    EXPECT_EQ(desktop.objects().size(), 0u);
    EXPECT_EQ(desktop.document.undoIndex(), 0u);

    const QString id = desktop.mesh("create", cubeParameters(), {}, {{"name", "  Two   words  "}}).value("object_id").toString();
    EXPECT_EQ(desktop.entity(id).name, "Two words");
    const std::size_t revision = desktop.document.revision();
    // inspect without a centre needs no project id or revision.
    const QJsonObject page = desktop.call("varno_mesh", {{"operation", "inspect"}, {"object_id", id},
                                                         {"parameters", QJsonObject{{"vertex_offset", 6}, {"triangle_offset", 11}}}});
    EXPECT_EQ(page.value("mesh")["vertices"].toArray(), (QJsonArray{QJsonArray{-10, 10, 10}, QJsonArray{10, 10, 10}}));
    EXPECT_EQ(page.value("mesh")["triangles"].toArray(), ((QJsonArray() << QJsonArray{1, 7, 5})));
    EXPECT_EQ(page.value("mesh")["frame"]["x_axis"].toArray(), (QJsonArray{1, 0, 0}));
    EXPECT_TRUE(page.value("mesh").toObject().contains("editing"));
    EXPECT_FALSE(page.value("mesh").toObject().contains("changes"));
    EXPECT_EQ(desktop.refusal("inspect", {{"radius", 5}}, id), "Supply a local center with the region radius.");
    EXPECT_EQ(desktop.refusal("subdivide", {}, id, {{"preview_view", "front"}}),
              "Use preview_view for a mesh operation with dry_run enabled.");
    const QJsonObject trial = desktop.mesh("subdivide", {}, id, {{"dry_run", true}});
    EXPECT_EQ(trial.value("mesh")["triangle_count"].toInt(), 48);
    EXPECT_EQ(desktop.document.revision(), revision);
    EXPECT_EQ(ruvo::decodePolygonMeshData(desktop.entity(id).geometryData).triangles.size(), 12u);
}

namespace {

QImage previewImage(const QJsonValue& base64)
{
    return QImage::fromData(QByteArray::fromBase64(base64.toString().toLatin1()), "PNG");
}

// Pixels that are not the preview's background.
int objectPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) != 0x2B2B2B;
    return count;
}

} // namespace

TEST(MeshTool, DryRunPreviewsShowTheMeshBeforeAndAfterWithOneCamera)
{
    MeshDesktop desktop;
    const QJsonObject created = desktop.mesh("ellipsoid", {{"radii", QJsonArray{50, 40, 30}}}, {},
                                             {{"dry_run", true}, {"preview_view", "top"}});
    EXPECT_EQ(created.value("preview")["image_order"].toArray(), QJsonArray{"after"});
    ASSERT_EQ(created.value("images_png").toArray().size(), 1);
    EXPECT_FALSE(created.contains("object_id"));
    EXPECT_EQ(desktop.objects().size(), 0u);

    const QString id = desktop.mesh("create", cubeParameters()).value("object_id").toString();
    const std::size_t revision = desktop.document.revision();
    const QByteArray saved = desktop.entity(id).geometryData;
    // Pushing one corner far out: the frame holds both states, so the cube
    // before is smaller in its image than the stretched one after.
    const QJsonObject moved = desktop.mesh(
        "set_vertices", {{"updates", QJsonArray{QJsonObject{{"index", 0}, {"position", QJsonArray{-200, -200, -10}}}}}}, id,
        {{"dry_run", true}, {"preview_view", "top"}});
    const QJsonObject preview = moved.value("preview").toObject();
    EXPECT_EQ(preview.value("view"), QJsonValue("top"));
    EXPECT_EQ(preview.value("image_order").toArray(), (QJsonArray{"before", "after"})) << text(moved);
    EXPECT_TRUE(preview.contains("camera"));
    const QJsonArray images = moved.value("images_png").toArray();
    ASSERT_EQ(images.size(), 2);
    const QImage before = previewImage(images[0]);
    const QImage after = previewImage(images[1]);
    ASSERT_EQ(before.size(), QSize(480, 360));
    ASSERT_EQ(after.size(), QSize(480, 360));
    EXPECT_GT(objectPixels(after), 2 * objectPixels(before));
    EXPECT_GT(objectPixels(before), 0);
    EXPECT_EQ(desktop.document.revision(), revision);
    EXPECT_EQ(desktop.entity(id).geometryData, saved);
}

TEST(MeshTool, ProceduralBodiesStandAtTheirHeightWhereTheAgentPutsThem)
{
    MeshDesktop desktop;
    const QJsonObject reply = desktop.mesh("human_base", {{"height", 1700}, {"stance", "outstretched"},
                                                          {"at", QJsonArray{1000, 0, 0}}});
    const QString id = reply.value("object_id").toString();
    ASSERT_FALSE(id.isEmpty()) << text(reply);
    const ruvo::PolygonMesh body = ruvo::decodePolygonMeshData(desktop.entity(id).geometryData);
    double low = 1e9, high = -1e9, left = 1e9, right = -1e9;
    for (const ruvo::Vec3& p : body.vertices) {
        low = std::min(low, p.z);
        high = std::max(high, p.z);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
    }
    EXPECT_NEAR(low, 0.0, 1e-6);
    EXPECT_NEAR(high, 1700.0, 1e-6);
    EXPECT_GT(right - left, 0.9 * 1700.0); // arms spread
    EXPECT_EQ(desktop.entity(id).position, (ruvo::Vec3{1000, 0, 0}));
    EXPECT_EQ(desktop.document.undoIndex(), 1u);
}

TEST(MeshTool, ImageFormsLieWhereTheirFrameSaysAndRefuseBadRequests)
{
    MeshDesktop desktop;
    // A parallel frame in the XZ plane, 600 mm over 1920 px: 0.3125 mm a pixel.
    const QJsonObject frame{{"image_size", QJsonArray{1920, 1080}}, {"width_mm", 600},
                            {"origin_mm", QJsonArray{0, 0, 0}}, {"right_axis", QJsonArray{1, 0, 0}},
                            {"up_axis", QJsonArray{0, 0, 1}}, {"eye_distance_mm", 0}};
    const auto with = [&](QJsonObject extra) {
        QJsonObject parameters = frame;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            parameters.insert(it.key(), it.value());
        return parameters;
    };
    const QJsonArray sections{QJsonObject{{"left", QJsonArray{660, 400}}, {"right", QJsonArray{1260, 400}}},
                              QJsonObject{{"left", QJsonArray{660, 700}}, {"right", QJsonArray{1260, 700}}}};
    const QJsonObject made = desktop.mesh("image_form", with({{"sections", sections}}), {}, {{"name", "Panel"}});
    const QString id = made.value("object_id").toString();
    ASSERT_FALSE(id.isEmpty()) << text(made);
    const ruvo::PolygonMesh part = ruvo::decodePolygonMeshData(desktop.entity(id).geometryData);
    ruvo::Bounds box{part.vertices.front(), part.vertices.front()};
    for (const ruvo::Vec3& p : part.vertices)
        box.unite({p, p});
    EXPECT_NEAR(box.min.x, -93.75, 0.5);
    EXPECT_NEAR(box.max.x, 93.75, 0.5);
    EXPECT_NEAR(box.max.z, 43.75, 0.5);
    EXPECT_NEAR(box.min.z, -50.0, 0.5);
    // Some depth across the frame's plane, well below the part's width.
    EXPECT_GT(box.max.y - box.min.y, 1.0);
    EXPECT_LT(box.max.y - box.min.y, 150.0);
    EXPECT_EQ(desktop.document.undoIndex(), 1u);

    // The photo's colours become the part's texture.
    QTemporaryDir folder;
    const QString photo = folder.filePath("photo.png");
    QImage red(1920, 1080, QImage::Format_RGB32);
    red.fill(qRgb(200, 30, 20));
    ASSERT_TRUE(red.save(photo));
    QJsonObject coloured = with({{"sections", sections}, {"path", photo}, {"photo_colour", true}});
    coloured.remove("image_size");
    const QString colouredId = desktop.mesh("image_form", coloured).value("object_id").toString();
    ASSERT_FALSE(colouredId.isEmpty());
    const ruvo::Entity& textured = desktop.entity(colouredId);
    EXPECT_FALSE(textured.renderMaterial.isEmpty());
    EXPECT_FALSE(ruvo::decodePolygonMeshData(textured.geometryData).uvs.empty());
    EXPECT_FALSE(desktop.document.data().renderTextures.isEmpty());

    struct Case {
        QJsonObject parameters;
        std::string message;
    };
    QJsonObject both = with({{"sections", sections}, {"path", photo}});
    QJsonObject neither = with({{"sections", sections}});
    neither.remove("image_size");
    QJsonObject oneAxis = with({{"sections", sections}});
    oneAxis.remove("up_axis");
    const Case cases[] = {
        {with({{"sections", sections}, {"image_size", QJsonArray{1920.5, 1080}}}), "Invalid image dimensions."},
        {with({{"sections", sections}, {"image_size", QJsonArray{0, 1080}}}), "Invalid image dimensions."},
        {both, "Provide the local image path or its oriented pixel dimensions."},
        {neither, "Provide the local image path or its oriented pixel dimensions."},
        {oneAxis, "Specify both image axes together."},
        {with({{"sections", QJsonArray{sections[0]}}}), "Draw 2–256 cross sections."},
        {frame, "Draw 2–256 cross sections."},
        {with({{"sections", sections}, {"relief", QJsonObject{}}}), "Provide an array of up to 64 relief areas."},
        {with({{"sections", sections}, {"tip_depth_mm", 5}}), "Supply tip_px with tip_depth_mm."},
        {with({{"sections", sections}, {"photo_colour", true}}), "Load the reference image before transferring its colour."},
        {with({{"sections", sections}, {"profile", "wavy"}}), "Unknown choice for profile"},
        {with({{"sections", sections}, {"ridges", 2.5}}), "Use a whole number for topology indices, degrees of curves and regions."},
        {with({{"sections", QJsonArray{sections[0], QJsonObject{{"left", QJsonArray{1, 2}}, {"right", QJsonArray{3, 4}},
                                                               {"bend", 1}}}}}),
         "Unexpected surface parameter: bend"},
        {with({{"sections", QJsonArray{sections[0], QJsonObject{{"left", QJsonArray{1}}, {"right", QJsonArray{3, 4}}}}}}),
         "Provide an image-pixel pair [x,y]."},
    };
    for (const Case& c : cases) {
        QJsonObject parameters = c.parameters;
        if (parameters.contains("path"))
            parameters.insert("path", photo);
        EXPECT_EQ(desktop.refusal("image_form", parameters), c.message) << text(parameters);
    }
    QJsonObject relative = neither;
    relative.insert("path", "photo.png");
    EXPECT_EQ(desktop.refusal("image_form", relative), "Choose a local PNG, JPEG or WebP image.");
    EXPECT_EQ(desktop.document.undoIndex(), 2u);
}

TEST(MeshTool, LoftsCagesFromLoopsOrCadProfiles)
{
    ruvo::Entity low(ruvo::EntityKind::Circle);
    low.radius = 100.0;
    low.height = 0.0;
    ruvo::Entity high = low;
    high.id = ruvo::Entity(ruvo::EntityKind::Circle).id;
    high.position = {0, 0, 300};
    MeshDesktop desktop;
    desktop.document.reset([&] {
        ruvo::ProjectData project;
        project.objects = {low, high};
        return project;
    }());
    QJsonArray loops;
    for (double z : {0.0, 80.0}) {
        QJsonArray loop;
        for (int k = 0; k < 8; ++k)
            loop.append(QJsonArray{50 * std::cos(k * M_PI / 4), 50 * std::sin(k * M_PI / 4), z});
        loops.append(loop);
    }
    const QJsonObject fromLoops = desktop.mesh("loft_cage", {{"profile_loops", loops}});
    EXPECT_EQ(fromLoops.value("mesh")["operation_details"]["profile_source"].toString(), "coordinates") << text(fromLoops);
    const QString loft = fromLoops.value("object_id").toString();
    EXPECT_EQ(desktop.entity(loft).name, "SubD profile loft");
    EXPECT_TRUE(desktop.entity(loft).meshEditing.contains("subd"));

    const QJsonObject fromCad = desktop.mesh("loft_cage", {{"profile_ids", QJsonArray{low.id, high.id}}});
    EXPECT_EQ(fromCad.value("mesh")["operation_details"]["profile_source"].toString(), "cad") << text(fromCad);
    EXPECT_NEAR(fromCad.value("mesh")["size_mm"][2].toDouble(), 300.0, 1.0);
    EXPECT_EQ(desktop.refusal("loft_cage", {{"profile_ids", QJsonArray{low.id, high.id}}, {"at", QJsonArray{0, 0, 0}}}),
              "The loft follows the world placement of its CAD profiles.");
    EXPECT_EQ(desktop.refusal("loft_cage", {{"profile_ids", QJsonArray{low.id, loft}}}),
              "Select closed CAD profiles rather than meshes, guides or groups.");
    EXPECT_EQ(desktop.refusal("loft_cage", {{"profile_loops", loops}, {"auto_order", true}}),
              "Supply sampling and automatic ordering only with profile_ids.");
}

TEST(MeshTool, AProtectedRegionIsResolvedOnceAndKeptByLaterEdits)
{
    MeshDesktop desktop;
    const QString id = desktop.mesh("ellipsoid", {{"radii", QJsonArray{50, 50, 50}}, {"segments", 8}, {"rings", 4}})
                           .value("object_id").toString();
    const ruvo::PolygonMesh mesh = ruvo::decodePolygonMeshData(desktop.entity(id).geometryData);
    const QJsonObject resolved = desktop.mesh("resolve_region", {{"region", QJsonObject{{"triangles", QJsonArray{0, 1}}}}}, id)
                                     .value("mesh")["operation_details"].toObject();
    const QJsonObject guard{{"region_id", resolved.value("region_id")}, {"topology_id", ruvo::meshTopologyId(mesh)},
                            {"triangles", QJsonArray{0, 1}}};
    ASSERT_FALSE(resolved.value("region_id").toString().isEmpty()) << text(resolved);
    // A deform far from the region passes and reports the verified guard.
    const QJsonObject kept = desktop.mesh("deform", {{"center", QJsonArray{0, 0, -50}}, {"radius", 20},
                                                     {"delta", QJsonArray{0, 0, -5}}, {"protect_region", guard}},
                                          id);
    EXPECT_EQ(kept.value("mesh")["operation_details"]["protected_region"]["status"].toString(), "verified") << text(kept);
    EXPECT_EQ(kept.value("mesh")["operation_details"]["protected_region"]["triangle_count"].toInt(), 2);
    const struct {
        QString operation;
        QJsonObject parameters;
        std::string message;
    } cases[] = {
        {"subdivide", {{"protect_region", guard}},
         "The operation rewrites topology. The protected region cannot be verified on the new mesh."},
        {"subdivide", {{"protect_region", QJsonObject{}}},
         "protect_region requires a nonempty region and a mesh edit or SubD control query."},
        {"subdivide", {{"protect_region", QJsonObject{{"region_id", "x"}}}},
         "Resolve the protected region first and include its region_id and topology_id."},
        {"inspect", {{"protect_region", guard}},
         "protect_region requires a nonempty region and a mesh edit or SubD control query."},
        {"subdivide", {{"region", QJsonObject{{"triangles", QJsonArray{0}}}}},
         "A region is available with resolve_region, face_set, sculpt_mask, relax_surface, deform, sculpt or sculpt_path."},
        {"set_texture", {{"path", "/nonexistent.png"}, {"protect_vertices", QJsonObject{{"indices", QJsonArray{0}}}}},
         "Provide the absolute path of a local texture image."},
    };
    for (const auto& c : cases) {
        const QByteArray before = desktop.entity(id).geometryData;
        EXPECT_EQ(desktop.refusal(c.operation, c.parameters, id), c.message) << c.operation.toStdString();
        EXPECT_EQ(desktop.entity(id).geometryData, before);
    }
}
