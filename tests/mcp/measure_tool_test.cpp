// varno_measure through the desktop's dispatcher: each action against what
// the model's own dimensions say, the refusals of bad input, and the
// background task with its cache of the measured scene.
#include "mcp/tools/observation_cache_holder.h"
#include "mcp/tools/tool_dispatcher.h"
#include "model/document/cad_task.h"
#include "model/document/cad_task_dialog.h"
#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "tests/ai/observation/scene_fixtures.h"
#include "tests/mcp/held_cad_worker.h"
#include "tests/support/error_text.h"
#include "viewport/widget/viewport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>
#include <QTimer>

#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <future>

using namespace ruvo;
using observation_test::boxMesh;
using observation_test::boxSolid;
using observation_test::brepEntity;
using observation_test::meshEntity;
using varno_test::errorOf;
using mcp_test::WhileHeld;

namespace {

const char* const kOutOfRange = "AI 回覆的尺寸或位置超出範圍。 / AI returned a size or position out of range.";

const char* const kOtherAction =
    "Use collision for exact solids, mesh_overlap for volume overlap, mesh_deviation for surface distances, "
    "ray_profile for mesh crossings or section_profile for mesh sections.";

QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// Two exact boxes overlapping by 50 x 200 x 300 mm, a wall of 20 mm as a
// mesh and the same wall moved 3 mm, a post 80 mm square, and two mesh cubes
// of 100 mm overlapping by half.
struct Model {
    Document document;
    Viewport viewport{document};
    QString boxA, boxB, wall, movedWall, post, cube, movedCube;

    Model()
    {
        document.add(boxSolid("A", {0, 0, 0}, 100, 200, 300));
        document.add(boxSolid("B", {50, 0, 0}, 100, 200, 300));
        document.add(meshEntity(boxMesh({0, 0, 0}, {20, 1000, 2000}), "Wall", {1000, 0, 0}));
        document.add(meshEntity(boxMesh({0, 0, 0}, {20, 1000, 2000}), "Moved wall", {1003, 0, 0}));
        document.add(meshEntity(boxMesh({-40, -40, 0}, {40, 40, 500}), "Post", {3000, 0, 0}));
        document.add(meshEntity(boxMesh({0, 0, 0}, {100, 100, 100}), "Cube", {5000, 0, 0}));
        document.add(meshEntity(boxMesh({0, 0, 0}, {100, 100, 100}), "Moved cube", {5050, 0, 0}));
        const auto& objects = document.data().objects;
        boxA = objects[0].id;
        boxB = objects[1].id;
        wall = objects[2].id;
        movedWall = objects[3].id;
        post = objects[4].id;
        cube = objects[5].id;
        movedCube = objects[6].id;
    }

    QJsonObject measure(QJsonObject arguments)
    {
        return varnoMcpAction(document, viewport, "varno_measure", arguments, [] {},
                              [](const QString&, const QJsonObject&) { return QJsonObject{}; });
    }

    std::string refusal(const QJsonObject& arguments)
    {
        return errorOf([&] { measure(arguments); });
    }

    QJsonArray ids(std::initializer_list<QString> list) const
    {
        QJsonArray out;
        for (const QString& id : list)
            out.append(id);
        return out;
    }
};

QJsonObject ray(const Vec3& origin, const Vec3& direction)
{
    return {{"origin_mm", QJsonArray{origin.x, origin.y, origin.z}},
            {"direction", QJsonArray{direction.x, direction.y, direction.z}}};
}

} // namespace

// Curved spline faces report the area the surface has, not a fixed rule's.
TEST(McpMeasureTool, ReportsTheAreaOfSplineFacesAsTheyAre)
{
    Model model;
    const double r = 500.0;
    const TopoDS_Shape sphere = BRepBuilderAPI_NurbsConvert(BRepPrimAPI_MakeSphere(r).Shape()).Shape();
    model.document.add(brepEntity(sphere, "NURBS sphere", {8000, 0, 0}));
    const QString id = model.document.data().objects.back().id;
    const QJsonObject report = model.measure({{"object_ids", model.ids({id})}});
    const QJsonObject entry = report.value("objects").toArray().at(0).toObject();
    EXPECT_NEAR(entry.value("surface_area_mm2").toDouble() / (4 * M_PI * r * r), 1.0, 1e-6);
}

TEST(McpMeasureTool, ReportsAnExactBoxAndAMeshFromTheirDimensions)
{
    Model model;
    const QJsonObject report = model.measure({{"object_ids", model.ids({model.boxA, model.wall})}});
    const QJsonArray objects = report.value("objects").toArray();
    ASSERT_EQ(objects.size(), 2);
    const QJsonObject box = objects[0].toObject();
    EXPECT_NEAR(box.value("surface_area_mm2").toDouble(), 2 * (100 * 200 + 100 * 300 + 200 * 300), 1e-6);
    EXPECT_NEAR(box.value("volume_mm3").toDouble(), 100.0 * 200 * 300, 1e-3);
    EXPECT_EQ(box.value("size_mm"), (QJsonArray{100, 200, 300}));
    EXPECT_EQ(box.value("solid_count"), QJsonValue(1));
    const QJsonObject wall = objects[1].toObject();
    EXPECT_EQ(wall.value("triangle_count"), QJsonValue(12));
    EXPECT_EQ(wall.value("min_mm"), (QJsonArray{1000, 0, 0}));
    EXPECT_FALSE(wall.contains("quality"));
    // The summary starts the reply; the model is unchanged.
    EXPECT_EQ(report.value("revision"), QJsonValue(QString::number(model.document.revision())));

    // With diagnostics the mesh gets its closed volume, computed in the background.
    const QJsonObject deep = model.measure({{"object_ids", model.ids({model.wall})}, {"mesh_diagnostics", "basic"}});
    EXPECT_NEAR(deep.value("objects")[0].toObject().value("volume_mm3").toDouble(), 20.0 * 1000 * 2000, 1e-3);
}

TEST(McpMeasureTool, PagesFacesAndEdgesWithTheirCurvatureAndContinuity)
{
    Model model;
    model.document.add(brepEntity(BRepPrimAPI_MakeSphere(250.0).Shape(), "Ball", {0, 0, 2000}));
    const TopoDS_Shape cube = BRepPrimAPI_MakeBox(400, 400, 400).Shape();
    BRepFilletAPI_MakeFillet fillet(cube);
    for (TopExp_Explorer edges(cube, TopAbs_EDGE); edges.More(); edges.Next())
        fillet.Add(20.0, TopoDS::Edge(edges.Current()));
    model.document.add(brepEntity(fillet.Shape(), "Rounded", {0, 0, 3000}));
    const QString ball = model.document.data().objects[7].id;
    const QString rounded = model.document.data().objects[8].id;

    // The sphere bends by 1/R everywhere.
    const QJsonObject sphere = model.measure({{"object_ids", model.ids({ball})}, {"faces", true}, {"cad_face_curvature", true}})
                                   .value("objects")[0]
                                   .toObject();
    const QJsonArray range =
        sphere.value("faces")[0].toObject().value("curvature").toObject().value("absolute_principal_range_per_mm").toArray();
    ASSERT_EQ(range.size(), 2) << QJsonDocument(sphere).toJson().toStdString();
    EXPECT_NEAR(range[0].toDouble(), 1.0 / 250, 1e-9);
    EXPECT_NEAR(range[1].toDouble(), 1.0 / 250, 1e-9);

    // A square box edge keeps position but not tangent (G0); a rounded one keeps both (G1).
    const QJsonObject square = model.measure({{"object_ids", model.ids({model.boxA})}, {"edges", true},
                                              {"cad_edge_continuity", true}, {"faces", true}, {"face_offset", 4}})
                                   .value("objects")[0]
                                   .toObject();
    EXPECT_EQ(square.value("face_count"), QJsonValue(6));
    ASSERT_EQ(square.value("faces").toArray().size(), 2);
    EXPECT_EQ(square.value("faces")[0].toObject().value("face"), QJsonValue(5));
    EXPECT_EQ(square.value("edge_count"), QJsonValue(12));
    for (const QJsonValue& edge : square.value("edges").toArray()) {
        const QJsonObject continuity = edge.toObject().value("continuity").toObject();
        EXPECT_EQ(continuity.value("status"), QJsonValue("sampled_normal_change"));
        EXPECT_NEAR(continuity.value("max_normal_angle_deg").toDouble(), 90.0, 1e-6);
    }
    const QJsonObject round =
        model.measure({{"object_ids", model.ids({rounded})}, {"edges", true}, {"cad_edge_continuity", true}})
            .value("objects")[0]
            .toObject();
    int tangent = 0;
    for (const QJsonValue& edge : round.value("edges").toArray())
        tangent += edge.toObject().value("continuity").toObject().value("status") == QJsonValue("sampled_tangent");
    EXPECT_GT(tangent, 0) << QJsonDocument(round).toJson().toStdString();
    for (const QJsonValue& edge : round.value("edges").toArray()) {
        if (edge.toObject().value("degenerate").toBool())
            continue; // the collapsed edges of the rounded corners
        const QString status = edge.toObject().value("continuity").toObject().value("status").toString();
        EXPECT_TRUE(status == "sampled_tangent" || status == "periodic_seam" || status == "insufficient_regular_samples")
            << status.toStdString();
    }
}

TEST(McpMeasureTool, ListsTheKindsOfFacesAndEdgesInTheWorld)
{
    Model model;
    model.document.add(brepEntity(BRepPrimAPI_MakeCylinder(25.0, 100.0).Shape(), "Rod", {0, 0, 500}));
    model.document.add(brepEntity(BRepPrimAPI_MakeSphere(50.0).Shape(), "Ball", {0, 0, 900}));
    const QString rod = model.document.data().objects[7].id;
    const QString ball = model.document.data().objects[8].id;
    const QJsonArray objects = model.measure({{"object_ids", model.ids({model.boxA, rod, ball})},
                                              {"faces", true},
                                              {"edges", true},
                                              {"cad_edge_continuity", true}})
                                   .value("objects")
                                   .toArray();
    const QJsonObject box = objects[0].toObject();
    ASSERT_EQ(box.value("faces").toArray().size(), 6);
    for (const QJsonValue& face : box.value("faces").toArray())
        EXPECT_EQ(face.toObject().value("surface_type"), QJsonValue("plane"));
    for (const QJsonValue& edge : box.value("edges").toArray())
        EXPECT_TRUE(edge.toObject().value("straight").toBool());

    const QJsonObject cylinder = objects[1].toObject();
    int sides = 0;
    for (const QJsonValue& face : cylinder.value("faces").toArray()) {
        if (face.toObject().value("surface_type") != QJsonValue("cylinder"))
            continue;
        ++sides;
        const QJsonObject axis = face.toObject().value("cylinder").toObject();
        EXPECT_DOUBLE_EQ(axis.value("radius_mm").toDouble(), 25.0);
        EXPECT_EQ(axis.value("axis_direction"), (QJsonArray{0, 0, 1}));
        EXPECT_EQ(axis.value("axis_origin_mm")[0], QJsonValue(0));
        EXPECT_EQ(axis.value("axis_origin_mm")[1], QJsonValue(0));
    }
    EXPECT_EQ(sides, 1);
    int circles = 0;
    for (const QJsonValue& edge : cylinder.value("edges").toArray()) {
        const QJsonObject circle = edge.toObject().value("circle").toObject();
        if (circle.isEmpty())
            continue;
        ++circles;
        EXPECT_DOUBLE_EQ(circle.value("radius_mm").toDouble(), 25.0);
        EXPECT_DOUBLE_EQ(circle.value("sweep_deg").toDouble(), 360.0);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(edge.toObject().value("start_mm")[k].toDouble(), edge.toObject().value("end_mm")[k].toDouble(), 1e-9);
        const double z = circle.value("center_mm")[2].toDouble();
        EXPECT_TRUE(z == 500.0 || z == 600.0) << z;
    }
    EXPECT_EQ(circles, 2);

    // The sphere's poles are degenerate edges, listed bare even with continuity asked for.
    const QJsonObject sphere = objects[2].toObject();
    EXPECT_EQ(sphere.value("faces")[0].toObject().value("surface_type"), QJsonValue("sphere"));
    int poles = 0;
    for (const QJsonValue& edge : sphere.value("edges").toArray())
        if (edge.toObject().value("degenerate").toBool()) {
            ++poles;
            EXPECT_EQ(edge.toObject().size(), 2);
        }
    EXPECT_EQ(poles, 2);
}

TEST(McpMeasureTool, MeasuresOverlapContactAndDistancesAgainstKnownTruth)
{
    Model model;
    const QJsonObject collision = model.measure(
        {{"action", "collision"}, {"object_ids", model.ids({model.boxA, model.boxB})}}).value("collision").toObject();
    const QJsonArray pairs = collision.value("pairs").toArray();
    ASSERT_EQ(pairs.size(), 1) << QJsonDocument(collision).toJson().toStdString();
    EXPECT_EQ(pairs[0].toObject().value("relation"), QJsonValue("overlap"));
    EXPECT_NEAR(pairs[0].toObject().value("overlap_mm3").toDouble(), 50.0 * 200 * 300, 1e-3);
    EXPECT_EQ(collision.value("object_ids"), model.ids({model.boxA, model.boxB}));

    // Sampled at 1 mm, the cubes share half their volume to within a layer of cells.
    const QJsonObject overlap = model.measure({{"action", "mesh_overlap"},
                                               {"object_ids", model.ids({model.movedCube, model.cube})},
                                               {"cell_mm", 1}})
                                    .value("mesh_overlap")
                                    .toObject();
    EXPECT_NEAR(overlap.value("overlap_mm3").toDouble(), 50.0 * 100 * 100, 3 * 100 * 100)
        << QJsonDocument(overlap).toJson().toStdString();
    EXPECT_EQ(overlap.value("object_ids"), model.ids({model.movedCube, model.cube}));

    const QJsonObject deviation = model.measure({{"action", "mesh_deviation"},
                                                 {"object_ids", model.ids({model.wall, model.movedWall})}})
                                      .value("mesh_deviation")
                                      .toObject();
    EXPECT_EQ(deviation.value("object_ids"), model.ids({model.wall, model.movedWall}));
    const QJsonObject forward = deviation.value("first_to_second").toObject();
    EXPECT_NEAR(forward.value("max_mm").toDouble(), 3.0, 1e-6) << QJsonDocument(deviation).toJson().toStdString();
}

TEST(McpMeasureTool, ProfilesAWallAndAPostAndKeepsTheirScene)
{
    Model model;
    const QJsonObject rays{{"action", "ray_profile"},
                           {"object_ids", model.ids({model.wall})},
                           {"rays", QJsonArray{ray({900, 500, 1000}, {2, 0, 0})}}};
    const QJsonObject first = model.measure(rays).value("ray_profile").toObject();
    const QJsonArray hits = first.value("rays")[0].toObject().value("hits").toArray();
    ASSERT_EQ(hits.size(), 2);
    EXPECT_NEAR(hits[1].toObject().value("distance_mm").toDouble() - hits[0].toObject().value("distance_mm").toDouble(),
                20.0, 1e-9);
    EXPECT_EQ(hits[0].toObject().value("facing"), QJsonValue("front"));
    EXPECT_FALSE(first.value("geometry_cache_hit").toBool());
    const auto scene = observationCache(model.viewport)->scene;

    // The same probe again reuses the scene; a commit makes the next one build afresh.
    EXPECT_TRUE(model.measure(rays).value("ray_profile").toObject().value("geometry_cache_hit").toBool());
    EXPECT_EQ(observationCache(model.viewport)->scene, scene);
    model.document.edit(model.boxA, [](Entity& e) { e.name = "A2"; }, "Rename");
    EXPECT_FALSE(model.measure(rays).value("ray_profile").toObject().value("geometry_cache_hit").toBool());
    EXPECT_NE(observationCache(model.viewport)->scene, scene);

    // A horizontal section of the 80 mm post at 250 mm spans its width.
    const QJsonObject section =
        model
            .measure({{"action", "section_profile"},
                      {"object_ids", model.ids({model.post})},
                      {"sections", QJsonArray{QJsonObject{{"origin_mm", QJsonArray{3000, 0, 250}},
                                                          {"normal", QJsonArray{0, 0, 3}},
                                                          {"u_axis", QJsonArray{1, 0, 1}}}}}})
            .value("section_profile")
            .toObject();
    const QJsonObject cut = section.value("sections")[0].toObject();
    EXPECT_EQ(cut.value("u_axis"), (QJsonArray{1, 0, 0}));
    const QJsonObject extrema = cut.value("objects")[0].toObject().value("extrema").toObject();
    EXPECT_NEAR(extrema.value("min_u").toObject().value("value_mm").toDouble(), -40.0, 1e-9);
    EXPECT_NEAR(extrema.value("max_u").toObject().value("value_mm").toDouble(), 40.0, 1e-9);
    EXPECT_NEAR(extrema.value("max_v").toObject().value("position_mm")[2].toDouble(), 250.0, 1e-9);
}

TEST(McpMeasureTool, RefusesBadInputBeforeMeasuring)
{
    Model model;
    QJsonArray tooMany;
    for (int i = 0; i < 25; ++i)
        tooMany.append(model.boxA);
    QJsonArray rays129;
    for (int i = 0; i < 129; ++i)
        rays129.append(ray({0, 0, 0}, {1, 0, 0}));
    const QJsonArray wall = model.ids({model.wall});
    const QJsonArray boxes = model.ids({model.boxA, model.boxB});
    const auto rayCall = [&](const QJsonObject& oneRay) {
        return QJsonObject{{"action", "ray_profile"}, {"object_ids", wall}, {"rays", QJsonArray{oneRay}}};
    };
    const auto planeCall = [&](const QJsonObject& plane) {
        return QJsonObject{{"action", "section_profile"}, {"object_ids", wall}, {"sections", QJsonArray{plane}}};
    };
    const QJsonObject plane{{"origin_mm", QJsonArray{0, 0, 0}}, {"normal", QJsonArray{0, 0, 1}}, {"u_axis", QJsonArray{1, 0, 0}}};
    const auto withCrop = [&](const QJsonValue& crop) {
        QJsonObject p = plane;
        p.insert("crop_uv_mm", crop);
        return planeCall(p);
    };
    QJsonObject zeroNormal = plane;
    zeroNormal.insert("normal", QJsonArray{0, 0, 0});
    QJsonObject parallelU = plane;
    parallelU.insert("u_axis", QJsonArray{0, 0, 5});
    QJsonObject shortRay = ray({0, 0, 0}, {1, 0, 0});
    shortRay.insert("min_distance_mm", 5);
    shortRay.insert("max_distance_mm", 5);
    QJsonObject facing = ray({0, 0, 0}, {1, 0, 0});
    facing.insert("facing", "Front");
    QJsonObject huge = ray({0, 0, 0}, {1, 0, 0});
    huge.insert("origin_mm", QJsonArray{1e300, 0, 0});

    const struct {
        QJsonObject arguments;
        std::string message;
    } cases[] = {
        {{{"action", "volume"}}, kOtherAction},
        {{{"cell_mm", 1}}, kOtherAction},
        {{}, "Select or supply between one and 24 object IDs."},
        {{{"object_ids", tooMany}}, "Select or supply between one and 24 object IDs."},
        {{{"object_ids", QJsonArray{"nothing"}}}, "An object no longer exists. Read varno_scene again."},
        {{{"object_ids", wall}, {"face_offset", 2.5}}, "Use a whole number for topology indices, degrees of curves and regions."},
        {{{"object_ids", wall}, {"mesh_diagnostics", "Deep"}}, "Use basic or deep mesh_diagnostics."},
        {{{"object_ids", wall}, {"cad_edge_continuity", true}}, "Enable edges to measure CAD edge continuity."},
        {{{"action", "collision"}, {"object_ids", model.ids({model.boxA})}},
         "Supply two or more object IDs or one group ID to check internally."},
        {{{"action", "collision"}, {"object_ids", boxes}, {"cell_mm", 1}}, "Unexpected surface parameter: cell_mm"},
        {{{"action", "mesh_overlap"}, {"object_ids", boxes}, {"cell_mm", 1}},
         "Supply two closed meshes or one closed mesh and one CAD solid."},
        {{{"action", "mesh_overlap"}, {"object_ids", model.ids({model.wall, model.boxA})}},
         "Missing or invalid number: cell_mm"},
        {{{"action", "mesh_deviation"}, {"object_ids", model.ids({model.wall, model.boxA})}},
         "Supply two polygon meshes in the intended comparison positions."},
        {{{"action", "mesh_deviation"}, {"object_ids", model.ids({model.wall, model.movedWall})}, {"center_mm", QJsonArray{0, 0, 0}}},
         "Supply center_mm and radius_mm together."},
        {{{"action", "mesh_deviation"}, {"object_ids", model.ids({model.wall, model.movedWall})}, {"deviation_samples", 2048.5}},
         "Use a whole number for topology indices, degrees of curves and regions."},
        {{{"action", "ray_profile"}, {"object_ids", model.ids({model.boxA})}, {"rays", QJsonArray{ray({0, 0, 0}, {1, 0, 0})}}},
         "Choose visible polygon mesh IDs for the mesh measurement."},
        {{{"action", "ray_profile"}, {"object_ids", wall}}, "Supply 1–128 world-space rays."},
        {{{"action", "ray_profile"}, {"object_ids", wall}, {"rays", rays129}}, "Supply 1–128 world-space rays."},
        {{{"action", "section_profile"}, {"object_ids", wall}, {"sections", QJsonArray{}}, {"max_hits", 2}},
         "Unexpected surface parameter: max_hits"},
        {rayCall(ray({0, 0, 0}, {0, 0, 0})), "Give the ray a nonzero world direction."},
        {rayCall(ray({0, 0, 0}, {std::nan(""), 0, 0})), kOutOfRange},
        {rayCall(huge), kOutOfRange},
        {rayCall(shortRay), "Set min_distance_mm below max_distance_mm."},
        {rayCall(facing), "Ray facing must be any, front or back."},
        {planeCall(zeroNormal), "Give the plane a nonzero normal and a nonparallel U axis."},
        {planeCall(parallelU), "Give the plane a nonzero normal and a nonparallel U axis."},
        {withCrop(QJsonArray{0, 0, 1}), "Supply four crop dimensions [min_u,min_v,max_u,max_v]."},
        {withCrop(QJsonArray{0, 0, 1e8, 1}), "Use finite crop coordinates within ±10,000,000 mm."},
        {withCrop(QJsonArray{0, 0, 0, 1}), "The crop must have positive area in both plane directions."},
    };
    const std::size_t revision = model.document.revision();
    for (const auto& each : cases) {
        EXPECT_EQ(model.refusal(each.arguments), each.message) << QJsonDocument(each.arguments).toJson().toStdString();
    }
    EXPECT_EQ(model.document.revision(), revision);
    EXPECT_FALSE(observationCache(model.viewport));
}


TEST(McpMeasureTool, ACancelledProfileWaitsBehindItsDialogAndLeavesNothing)
{
    Model model;
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    WhileHeld held;
    held.cancel = true; // the user cancels as soon as it shows
    const std::string error = held.run([&] {
        model.measure({{"action", "ray_profile"},
                       {"object_ids", model.ids({model.wall})},
                       {"rays", QJsonArray{ray({900, 500, 1000}, {1, 0, 0})}}});
    });
    QStringList labels = held.labels;
    EXPECT_EQ(labels, QStringList{"Mesh ray profiles / 網格射線量度"});
    EXPECT_TRUE(error == "Operation cancelled; exact result was not committed" || error == "Observation cancelled.")
        << error;
    EXPECT_TRUE(timerRan) << "the window's events were not served while measuring";
    EXPECT_FALSE(observationCache(model.viewport));

    // The labels of the other background measurements, each kept waiting
    // until its dialog shows.
    labels.clear();
    for (const QJsonObject& arguments :
         {QJsonObject{{"action", "collision"}, {"object_ids", model.ids({model.boxA, model.boxB})}},
          QJsonObject{{"action", "mesh_overlap"}, {"object_ids", model.ids({model.wall, model.boxA})}, {"cell_mm", 50}},
          QJsonObject{{"action", "mesh_deviation"}, {"object_ids", model.ids({model.wall, model.movedWall})}},
          QJsonObject{{"object_ids", model.ids({model.boxA})}, {"faces", true}, {"cad_face_curvature", true}}}) {
        WhileHeld other;
        EXPECT_EQ(other.run([&] { model.measure(arguments); }), "");
        labels += other.labels;
    }
    EXPECT_EQ(labels, (QStringList{"檢查實體碰撞 / Checking solid interference", "量度網格交疊 / Measure mesh overlap",
                                   "Mesh deviation / 網格偏差", "Model measurements / 模型量度"}));
    // A plain listing runs on the GUI thread without a background task.
    PerformanceLog::instance().setEnabled(true);
    const double jobs = PerformanceLog::instance().countersSnapshot().value("cad_worker_jobs");
    model.measure({{"object_ids", model.ids({model.boxA})}, {"cad_edge_continuity", false}});
    EXPECT_EQ(PerformanceLog::instance().countersSnapshot().value("cad_worker_jobs"), jobs);
    PerformanceLog::instance().setEnabled(false);
}

TEST(McpMeasureTool, AResultFromAChangedProjectOrContextIsNeverReported)
{
    Model model;
    const QJsonObject rays{{"action", "ray_profile"},
                           {"object_ids", model.ids({model.wall})},
                           {"rays", QJsonArray{ray({900, 500, 1000}, {1, 0, 0})}}};
    int renames = 0;
    const std::function<void()> edit = [&] {
        model.document.edit(model.boxA, [&](Entity& e) { e.name = QStringLiteral("A%1").arg(++renames); }, "Rename");
    };
    const std::function<void()> enterGroup = [&] { model.viewport.selection.editContext = model.boxA; };
    const struct {
        const std::function<void()>& meanwhile;
        QString tool;
        QJsonObject arguments;
        std::string message;
    } cases[] = {
        {edit, "varno_measure", {{"action", "collision"}, {"object_ids", model.ids({model.boxA, model.boxB})}},
         "The open project changed during measurement. Measure again."},
        {edit, "varno_measure", {{"object_ids", model.ids({model.wall})}, {"mesh_diagnostics", "deep"}},
         "The open project changed during measurement. Measure again."},
        {edit, "varno_measure", rays, "The open project or context changed during measurement."},
        {enterGroup, "varno_measure", rays, "The open project or context changed during measurement."},
        {edit, "varno_view", {{"object_ids", model.ids({model.wall})}},
         "The open project changed during observation. Capture again."},
    };
    for (const auto& each : cases) {
        model.viewport.selection.editContext.clear();
        WhileHeld held;
        held.meanwhile = each.meanwhile;
        EXPECT_EQ(held.run([&] {
            varnoMcpAction(model.document, model.viewport, each.tool, each.arguments, [] {},
                           [](const QString&, const QJsonObject&) { return QJsonObject{}; });
        }),
                  each.message)
            << QJsonDocument(each.arguments).toJson().toStdString();
        EXPECT_FALSE(observationCache(model.viewport)) << "a scene from a changed project was kept";
    }
}
