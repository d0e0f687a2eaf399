// An agent models exact geometry with varno_surface through the official MCP
// SDK client, against the real program; each result is checked by the kernel
// against the value geometry gives for it.
#include "geometry/exact/entity_shape.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"
#include "tests/mcp/program/agent_session.h"
#include "tests/support/face_joins.h"
#include "tests/support/spline_shapes.h"
#include "tests/support/shape_measures.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <numbers>

using mcp_test::AgentSession;

namespace {

using varno_test::volume;
using varno_test::area;

constexpr double pi = std::numbers::pi;

TopoDS_Face rectangle(double x0, double y0, double x1, double y1, double z)
{
    BRepBuilderAPI_MakePolygon outline(gp_Pnt(x0, y0, z), gp_Pnt(x1, y0, z), gp_Pnt(x1, y1, z), gp_Pnt(x0, y1, z), true);
    return BRepBuilderAPI_MakeFace(outline.Wire(), true).Face();
}

// A closed block whose faces are all B-spline patches; its first face is
// raised to bicubic, a 4 x 4 grid whose boundary poles its neighbours hold.
TopoDS_Shape nurbsBlock()
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(-1000, -1000, 0), 600, 400, 100).Shape();
    const TopoDS_Shape block = BRepBuilderAPI_NurbsConvert(box, true).Shape();
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(block, TopAbs_FACE, faces);
    Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(TopoDS::Face(faces(1))))->IncreaseDegree(3, 3);
    return block;
}

ruvo::ProjectData workshop()
{
    ruvo::ProjectData project;
    ruvo::Entity parts(ruvo::EntityKind::Group);
    parts.name = "Parts";
    project.objects.push_back(parts);
    const auto add = [&](const TopoDS_Shape& shape, const char* name) {
        project.objects.push_back(ruvo::makeBrepEntity(shape, name, QString(), project.objects));
    };
    add(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(100, 75, -150), gp_Dir(0, 0, 1)), 40, 500).Shape(), "Drill");
    add(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5000, 5000, 0), gp_Dir(0, 0, 1)), 10, 10).Shape(), "Far drill");
    add(rectangle(1000, 0, 1100, 300, 0), "Ring profile");
    add(rectangle(2000, 0, 2200, 200, 0), "Lower square");
    add(rectangle(2000, 0, 2200, 200, 500), "Upper square");
    add(rectangle(3000, 0, 3300, 200, 0), "Panel");
    add(nurbsBlock(), "Nurbs block");
    return project;
}

const ruvo::Entity* named(const ruvo::ProjectData& project, const QString& name)
{
    for (const ruvo::Entity& each : project.objects)
        if (each.name == name && each.kind != ruvo::EntityKind::Group)
            return &each;
    return nullptr;
}

TopoDS_Shape worldShape(const ruvo::ProjectData& project, const QString& name)
{
    const ruvo::Entity* entity = named(project, name);
    EXPECT_TRUE(entity) << name.toStdString();
    return entity ? ruvo::entityWorldShape(ruvo::worldPlacedEntity(project.objects, *entity)) : TopoDS_Shape();
}

void expectRelative(double value, double truth, const char* what)
{
    EXPECT_NEAR(value, truth, 1e-6 * std::abs(truth)) << what;
}

bool valid(const TopoDS_Shape& shape)
{
    return !shape.IsNull() && BRepCheck_Analyzer(shape).IsValid();
}

Handle(Geom_BSplineSurface) firstFaceSurface(const TopoDS_Shape& shape, double bounds[4])
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    const TopoDS_Face face = TopoDS::Face(faces(1));
    BRepTools::UVBounds(face, bounds[0], bounds[1], bounds[2], bounds[3]);
    return Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(face));
}

// The largest distance between two surfaces over 1,000 parameters of the face.
double largestDeviation(const Handle(Geom_BSplineSurface)& a, const Handle(Geom_BSplineSurface)& b, const double uv[4])
{
    double largest = 0.0;
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 25; ++j) {
            const double u = uv[0] + (uv[1] - uv[0]) * i / 39.0;
            const double v = uv[2] + (uv[3] - uv[2]) * j / 24.0;
            largest = std::max(largest, a->Value(u, v).Distance(b->Value(u, v)));
        }
    }
    return largest;
}

QString errorOf(const QJsonObject& findings, const char* step)
{
    return findings.value(step).toObject().value("error").toString();
}

} // namespace

TEST_F(AgentSession, AnAgentModelsExactSolidsAndNurbsWithTheSurfaceTool)
{
    const QString path = home.path() + "/workshop.ruvo";
    ruvo::saveProjectFile(path, workshop(), false);
    ASSERT_TRUE(startDesktop(path)) << desktop.readAllStandardError().toStdString();

    const Run run = node({"surface_session.mjs", mcp_test::varnoProgram, path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject findings = QJsonDocument::fromJson(run.out).object();
    const auto dump = [&](const char* step) {
        return QJsonDocument(findings.value(step).toObject()).toJson().toStdString();
    };

    ASSERT_TRUE(findings.value("drawn").toObject().contains("result")) << dump("drawn");
    // Every edit answers, is one undo step, and its undo gives the saved bytes back.
    for (const char* step : {"fillet", "subtract", "revolve", "loft", "split", "moved", "knot", "degree"}) {
        const QJsonObject edit = findings.value(step).toObject();
        EXPECT_TRUE(edit.value("reply").toObject().contains("result")) << step << dump(step);
        EXPECT_TRUE(edit.value("undone").toObject().contains("result")) << step << dump(step);
        EXPECT_TRUE(edit.value("restored").toBool()) << step;
    }

    const ruvo::ProjectData base = ruvo::loadProjectFile(path + ".base");
    const TopoDS_Shape box = worldShape(base, "Box");
    ASSERT_TRUE(valid(box));
    Bnd_Box bounds;
    BRepBndLib::Add(box, bounds);
    double x0, y0, z0, x1, y1, z1;
    bounds.Get(x0, y0, z0, x1, y1, z1);
    const double boxVolume = volume(box);
    expectRelative(boxVolume, 400.0 * 300 * 200, "drawn box");
    const double height = std::round(z1 - z0);

    {
        // A rolling-ball fillet of radius r along an edge of length L removes (1 - pi/4) r² L.
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(box, TopAbs_EDGE, edges);
        BRepAdaptor_Curve edge(TopoDS::Edge(edges(1)));
        const double length = GCPnts_AbscissaPoint::Length(edge);
        const TopoDS_Shape filleted = worldShape(ruvo::loadProjectFile(path + ".fillet"), "Box");
        EXPECT_TRUE(valid(filleted));
        expectRelative(volume(filleted), boxVolume - (1.0 - pi / 4.0) * 400.0 * length, "fillet volume");
    }
    {
        const TopoDS_Shape drilled = worldShape(ruvo::loadProjectFile(path + ".subtract"), "Box");
        EXPECT_TRUE(valid(drilled));
        expectRelative(volume(drilled), boxVolume - pi * 40 * 40 * height, "box minus cylinder volume");
        expectRelative(area(drilled), area(box) - 2 * pi * 40 * 40 + 2 * pi * 40 * height, "box minus cylinder area");
    }
    {
        // Pappus: a 100 x 300 rectangle whose centroid is 150 mm from the axis.
        const TopoDS_Shape ring = worldShape(ruvo::loadProjectFile(path + ".revolve"), "Surface · revolve");
        EXPECT_TRUE(valid(ring));
        expectRelative(volume(ring), 2 * pi * 150 * (100.0 * 300), "revolve volume");
        expectRelative(area(ring), 2 * pi * 150 * 800.0, "revolve area");
    }
    {
        const TopoDS_Shape lofted = worldShape(ruvo::loadProjectFile(path + ".loft"), "Surface · loft");
        EXPECT_TRUE(valid(lofted));
        expectRelative(volume(lofted), 200.0 * 200 * 500, "loft volume");
        expectRelative(area(lofted), 2 * 200.0 * 200 + 4 * 200.0 * 500, "loft area");
    }
    {
        const ruvo::ProjectData split = ruvo::loadProjectFile(path + ".split");
        ASSERT_TRUE(named(split, "Panel"));
        EXPECT_FALSE(named(split, "Panel")->visible);
        const TopoDS_Shape left = worldShape(split, "Surface · split · 1");
        const TopoDS_Shape right = worldShape(split, "Surface · split · 2");
        EXPECT_TRUE(valid(left));
        EXPECT_TRUE(valid(right));
        const double a = area(left);
        const double b = area(right);
        expectRelative(std::min(a, b), 100.0 * 200, "smaller piece");
        expectRelative(std::max(a, b), 200.0 * 200, "larger piece");
    }

    // The grid: only the four interior poles of the held patch may move.
    const QJsonObject nurbs = findings.value("poles").toObject().value("result").toObject().value("nurbs").toObject();
    ASSERT_EQ(nurbs.value("u_count"), QJsonValue(4)) << dump("poles");
    ASSERT_EQ(nurbs.value("v_count"), QJsonValue(4));
    const QJsonArray poles = nurbs.value("control_points").toArray();
    ASSERT_EQ(poles.size(), 16);
    for (const QJsonValue& each : poles) {
        const QJsonObject pole = each.toObject();
        const int u = pole.value("u").toInt();
        const int v = pole.value("v").toInt();
        EXPECT_EQ(pole.value("movable").toBool(), u > 1 && u < 4 && v > 1 && v < 4) << u << "," << v;
    }

    double uv[4];
    const Handle(Geom_BSplineSurface) original = firstFaceSurface(worldShape(base, "Nurbs block"), uv);
    {
        const TopoDS_Shape moved = worldShape(ruvo::loadProjectFile(path + ".moved"), "Nurbs block");
        EXPECT_TRUE(valid(moved));
        double movedUv[4];
        const Handle(Geom_BSplineSurface) after = firstFaceSurface(moved, movedUv);
        for (int i = 1; i <= 4; ++i) {
            for (int j = 1; j <= 4; ++j) {
                const gp_Vec shift(original->Pole(i, j), after->Pole(i, j));
                if (i == 2 && j == 2)
                    EXPECT_NEAR(shift.Magnitude(), std::sqrt(9.0 + 4 + 49), 1e-9);
                else
                    EXPECT_LT(shift.Magnitude(), 1e-9) << i << "," << j;
            }
        }
    }
    for (const char* step : {"knot", "degree"}) {
        const TopoDS_Shape refined = worldShape(ruvo::loadProjectFile(path + "." + step), "Nurbs block");
        EXPECT_TRUE(valid(refined)) << step;
        double refinedUv[4];
        const Handle(Geom_BSplineSurface) after = firstFaceSurface(refined, refinedUv);
        EXPECT_LT(largestDeviation(original, after, uv), 1e-9) << step;
        expectRelative(volume(refined), 600.0 * 400 * 100, step);
    }
    const QJsonObject knot = findings.value("knot").toObject().value("reply").toObject().value("result").toObject();
    EXPECT_EQ(knot.value("nurbs").toObject().value("u_count"), QJsonValue(5)) << dump("knot");
    const QJsonObject degree = findings.value("degree").toObject().value("reply").toObject().value("result").toObject();
    EXPECT_EQ(degree.value("nurbs").toObject().value("v_degree"), QJsonValue(5)) << dump("degree");

    // Dry runs and refusals change nothing.
    EXPECT_TRUE(findings.value("quietRevisionKept").toBool());
    EXPECT_TRUE(findings.value("quietBytesKept").toBool());
    const QJsonObject filletDry = findings.value("filletDry").toObject().value("result").toObject();
    EXPECT_EQ(filletDry.value("dry_run"), QJsonValue(true)) << dump("filletDry");
    EXPECT_EQ(filletDry.value("geometry").toObject().value("valid"), QJsonValue(true));
    EXPECT_FALSE(filletDry.contains("object_id"));
    const QJsonObject moveDry = findings.value("moveDry").toObject().value("result").toObject();
    EXPECT_EQ(moveDry.value("preview").toObject().value("image_order"), (QJsonArray{"before", "after"})) << dump("moveDry");
    const QJsonArray images = findings.value("moveDry").toObject().value("images").toArray();
    ASSERT_EQ(images.size(), 2);
    for (const QJsonValue& image : images) {
        EXPECT_EQ(image.toObject().value("mimeType"), QJsonValue("image/png"));
        const QByteArray png = QByteArray::fromBase64(image.toObject().value("data").toString().toLatin1());
        EXPECT_EQ(QImage::fromData(png, "PNG").size(), QSize(480, 360));
    }
    EXPECT_NE(images.at(0), images.at(1));

    // The rounded box's face 3 meets faces 1 and 6 tangentially, recorded as G1;
    // after its pole (2, 2) is pulled aside the faces meet at an angle, and the
    // edges are recorded as C0.
    const QJsonObject rounded = findings.value("rounded").toObject();
    for (const char* step : {"fillet", "nurbs", "refined", "moved"})
        ASSERT_TRUE(rounded.value(step).toObject().contains("result")) << step << QJsonDocument(rounded).toJson().toStdString();
    const TopoDS_Shape refined = worldShape(ruvo::loadProjectFile(path + ".refined"), "Rounded patches");
    const TopoDS_Shape bent = worldShape(ruvo::loadProjectFile(path + ".bent"), "Rounded patches");
    EXPECT_TRUE(valid(bent));
    for (const int neighbour : {1, 6}) {
        const std::optional<varno_test::FaceJoin> before = varno_test::faceJoin(refined, 3, neighbour);
        ASSERT_TRUE(before) << neighbour;
        EXPECT_EQ(before->recorded, GeomAbs_G1) << neighbour;
        EXPECT_LT(before->degrees, 1e-6) << neighbour;
        const std::optional<varno_test::FaceJoin> after = varno_test::faceJoin(bent, 3, neighbour);
        ASSERT_TRUE(after) << neighbour;
        EXPECT_NEAR(after->degrees, 5.77, 0.01) << neighbour;
        EXPECT_EQ(after->recorded, GeomAbs_C0) << neighbour;
    }

    const std::pair<const char*, const char*> refusals[] = {
        {"fixedPole", "This pole is fixed to protect a trim or adjoining face. Select a movable interior pole."},
        {"unknownKey", "Unexpected surface parameter: bevel"},
        {"wrongType", "Missing or invalid number: radius"},
        {"tooLarge", "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {"farPlane", "AI 回覆的尺寸或位置超出範圍。 / AI returned a size or position out of range."},
        {"missing", "Select a CAD wire, face or exact solid. Use varno_mesh for polygon mesh editing."},
        {"wrongKind", "Select an existing NURBS object."},
        {"noGrid", "The selected face has no NURBS control grid."},
        {"stale", "The open project or revision changed. Read varno_scene again."},
        // The server refuses a revision sent as a number before the desktop sees it.
        {"numberRevision", "Unknown tool argument or invalid argument type."},
        {"noVolume", "The tool removes no volume from the target."},
        {"unknownOperation", "Unknown curve or surface operation."},
    };
    for (const auto& [step, message] : refusals)
        EXPECT_EQ(errorOf(findings, step).toStdString(), message) << step;
}

namespace {

// The single reply of one SDK call, or its error.
QJsonObject lastLine(const QByteArray& out)
{
    return QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
}

} // namespace

TEST_F(AgentSession, AnAgentReadsSplineAreasAsQuadratureOfTheirOwnGivesThem)
{
    const TopoDS_Face loft = varno_test::splineLoftFace();
    const double area = varno_test::wholePatchArea(loft);
    ASSERT_GT(area, 0.0);
    ruvo::ProjectData project;
    ruvo::Entity entity = ruvo::makeBrepEntity(loft, "Loft", QString(), project.objects);
    entity.position = {500, -300, 200};
    project.objects.push_back(entity);
    const QString path = home.path() + "/loft.ruvo";
    ruvo::saveProjectFile(path, project, false);
    ASSERT_TRUE(startDesktop(path)) << desktop.readAllStandardError().toStdString();

    const QJsonObject target{{"object_id", entity.id}};
    const Run measured = node({"sdk_call.mjs", mcp_test::varnoProgram, "varno_measure",
                               QJsonDocument(QJsonObject{{"object_ids", QJsonArray{entity.id}}}).toJson()});
    ASSERT_EQ(measured.exitCode, 0) << measured.err.toStdString();
    const QJsonObject listing = lastLine(measured.out).value("result").toObject();
    expectRelative(listing.value("objects").toArray().first().toObject().value("surface_area_mm2").toDouble(), area,
                   "varno_measure");
    const Run inspected =
        node({"sdk_call.mjs", mcp_test::varnoProgram, "varno_surface",
              QJsonDocument(QJsonObject{{"operation", "inspect"}, {"targets", QJsonArray{target}}}).toJson()});
    ASSERT_EQ(inspected.exitCode, 0) << inspected.err.toStdString();
    const QJsonObject geometry = lastLine(inspected.out).value("result").toObject().value("geometry").toObject();
    EXPECT_EQ(geometry.value("nurbs_faces"), QJsonValue(1)) << inspected.out.toStdString();
    expectRelative(geometry.value("area_mm2").toDouble(), area, "varno_surface inspect");
}

TEST_F(AgentSession, AnAgentFindsEveryPoleOfARodsSeamedSideHeld)
{
    ruvo::ProjectData project;
    const TopoDS_Shape periodic = varno_test::nurbsRod(true);
    const TopoDS_Shape closed = varno_test::nurbsRod(false);
    project.objects.push_back(ruvo::makeBrepEntity(periodic, "Periodic rod", QString(), project.objects));
    project.objects.push_back(ruvo::makeBrepEntity(closed, "Seamed rod", QString(), project.objects));
    const QString path = home.path() + "/rods.ruvo";
    ruvo::saveProjectFile(path, project, false);
    ASSERT_TRUE(startDesktop(path)) << desktop.readAllStandardError().toStdString();

    const Run scene = node({"sdk_call.mjs", mcp_test::varnoProgram, "varno_scene", "{}"});
    ASSERT_EQ(scene.exitCode, 0) << scene.err.toStdString();
    const QJsonObject open = lastLine(scene.out).value("result").toObject();
    for (const ruvo::Entity& rod : project.objects) {
        SCOPED_TRACE(rod.name.toStdString());
        const QJsonObject arguments{{"operation", "nurbs_controls"},
                                    {"project_id", open.value("project_id")},
                                    {"revision", open.value("revision")},
                                    {"targets", QJsonArray{QJsonObject{{"object_id", rod.id}, {"face", 1}}}}};
        const Run run = node({"sdk_call.mjs", mcp_test::varnoProgram, "varno_surface", QJsonDocument(arguments).toJson()});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonObject nurbs = lastLine(run.out).value("result").toObject().value("nurbs").toObject();
        const QJsonArray poles = nurbs.value("control_points").toArray();
        EXPECT_GT(poles.size(), 100) << run.out.toStdString();
        int movable = 0;
        for (const QJsonValue& pole : poles)
            movable += pole.toObject().value("movable").toBool() ? 1 : 0;
        EXPECT_EQ(movable, 0);
    }
}

namespace {

// The agent's session on a 100 mm box at the origin that it edits first with
// varno_edit, then finds the top face of as varno_measure lists it.
class EditedBoxAgent : public mcp_test::DrivenAgent {
protected:
    void edited(QJsonObject edit)
    {
        ruvo::ProjectData project;
        project.objects.push_back(ruvo::makeBrepEntity(BRepPrimAPI_MakeBox(100, 100, 100).Shape(), "Box", QString(), {}));
        boxId = project.objects.front().id;
        const QString path = home.path() + "/box.ruvo";
        ruvo::saveProjectFile(path, project, false);
        ASSERT_TRUE(startDesktop(path)) << desktop.readAllStandardError().toStdString();
        startAgent();
        edit.insert("object_ids", QJsonArray{boxId});
        edit.insert("project_id", projectId);
        edit.insert("revision", revision);
        const QJsonObject reply = call("varno_edit", edit);
        ASSERT_TRUE(reply.contains("result")) << mcp_test::text(reply);
        const QJsonObject measured = call("varno_measure", {{"object_ids", QJsonArray{boxId}}, {"faces", true}});
        for (const QJsonValue& face : measured.value("result").toObject().value("objects").toArray().first()
                                          .toObject().value("faces").toArray()) {
            const QJsonObject item = face.toObject();
            if (item.value("min_mm").toArray().at(2).toDouble() > 99.9 && item.value("max_mm").toArray().at(2).toDouble() < 100.1)
                top = item.value("face").toInt();
        }
        ASSERT_GT(top, 0) << mcp_test::text(measured);
    }

    // A half sphere of radius 20 centred at `at` on the top face, in `form`.
    QJsonObject halfSphere(const char* form, const QJsonArray& at)
    {
        return call("varno_surface",
                    {{"operation", "sphere"},
                     {"targets", QJsonArray{QJsonObject{{"object_id", boxId}, {"face", top}}}},
                     {"parameters", QJsonObject{{"at", at}, {"radius", 20}, {"form", form}}},
                     {"project_id", projectId},
                     {"revision", revision}});
    }

    // Each form's half sphere at `at` stands on the top face or cuts into it,
    // the box `volume` before; each is undone before the next.
    void expectHalfSpheres(const QJsonArray& at, double boxVolume);

    QString boxId;
    int top = 0;
};

class MirroredBoxAgent : public EditedBoxAgent {
protected:
    void SetUp() override
    {
        EditedBoxAgent::SetUp();
        edited({{"operation", "mirror"}, {"axis", "x"}});
    }
};

// Stretched to x 0..200 along x: an uneven scale.
class ScaledBoxAgent : public EditedBoxAgent {
protected:
    void SetUp() override
    {
        EditedBoxAgent::SetUp();
        edited({{"operation", "scale"}, {"scale_factors", QJsonArray{2, 1, 1}}, {"pivot_mm", QJsonArray{0, 0, 0}}});
    }
};

// The z range of the faces of a shape on spherical surfaces.
std::pair<double, double> sphericalZ(const TopoDS_Shape& shape)
{
    Bnd_Box bounds;
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
        if (BRepAdaptor_Surface(TopoDS::Face(it.Current())).GetType() == GeomAbs_Sphere)
            BRepBndLib::AddOptimal(it.Current(), bounds, Standard_False, Standard_False);
    if (bounds.IsVoid())
        return {0.0, 0.0};
    double x0, y0, z0, x1, y1, z1;
    bounds.Get(x0, y0, z0, x1, y1, z1);
    return {z0, z1};
}

} // namespace

void EditedBoxAgent::expectHalfSpheres(const QJsonArray& at, double boxVolume)
{
    const struct {
        const char* form;
        double low, high; // z of the half sphere
        double boxVolume;
    } cases[] = {{"along_face", 100, 120, boxVolume}, {"into_face", 80, 100, boxVolume - 2.0 / 3.0 * pi * 8000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const QJsonObject reply = halfSphere(c.form, at);
        ASSERT_TRUE(reply.contains("result")) << mcp_test::text(reply);
        const ruvo::ProjectData project = saved();
        const TopoDS_Shape box = worldShape(project, "Box");
        expectRelative(volume(box), c.boxVolume, "box volume");
        const QString made = reply.value("result").toObject().value("object_id").toString();
        TopoDS_Shape sphere = box;
        for (const ruvo::Entity& each : project.objects)
            if (each.id == made && made != boxId)
                sphere = ruvo::entityWorldShape(ruvo::worldPlacedEntity(project.objects, each));
        const auto [low, high] = sphericalZ(sphere);
        EXPECT_NEAR(low, c.low, 1e-3);
        EXPECT_NEAR(high, c.high, 1e-3);
        ASSERT_TRUE(undo().contains("result"));
    }
}

TEST_F(MirroredBoxAgent, AHalfSphereOnTheTopFaceStandsOnItOrCutsIntoIt)
{
    expectHalfSpheres({50, 50, 100}, 1e6);
}

TEST_F(ScaledBoxAgent, TheStretchedBoxKeepsPlanesAndAHalfSphereStandsOnItsTopOrCutsIntoIt)
{
    // What the scale saved: the same box, twice as long, of planes and lines.
    const TopoDS_Shape box = worldShape(saved(), "Box");
    EXPECT_TRUE(valid(box));
    expectRelative(volume(box), 2e6, "stretched box volume");
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(box, TopAbs_FACE, faces);
    ASSERT_EQ(faces.Extent(), 6);
    for (int i = 1; i <= faces.Extent(); ++i)
        EXPECT_EQ(BRepAdaptor_Surface(TopoDS::Face(faces(i))).GetType(), GeomAbs_Plane) << i;
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(box, TopAbs_EDGE, edges);
    ASSERT_EQ(edges.Extent(), 12);
    for (int i = 1; i <= edges.Extent(); ++i)
        EXPECT_EQ(BRepAdaptor_Curve(TopoDS::Edge(edges(i))).GetType(), GeomAbs_Line) << i;
    // On the stretched part of the top face, beyond where the box was.
    expectHalfSpheres({150, 50, 100}, 2e6);
}
