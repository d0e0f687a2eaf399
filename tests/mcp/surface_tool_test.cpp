// The varno_surface tool on a desktop in this process: its guards, its
// refusals, cancelling, and the NURBS previews.
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "model/document/cad_task.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "mcp/tools/surface_request.h"
#include "tests/mcp/desktop_fixture.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <Geom2d_Curve.hxx>
#include <TopExp_Explorer.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProgressDialog>
#include <QThreadPool>
#include <QTimer>

#include <future>
#include <numbers>
#include <stdexcept>

namespace {

using mcp_test::Desktop;

// Returns a null string when the call throws nothing, so comparing the result with an expected
// message also fails if the call succeeds.
QString errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// A block whose faces are B-spline patches, the first raised to bicubic.
ruvo::Entity nurbsBlock(const std::vector<ruvo::Entity>& objects)
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 600, 400, 100).Shape();
    // The second argument asks for a copy of the geometry, so the conversion shares nothing with
    // the box.
    const TopoDS_Shape block = BRepBuilderAPI_NurbsConvert(box, true).Shape();
    TopTools_IndexedMapOfShape faces;
    // The map numbers faces from 1, so faces(1) is the first one. Tests address the same face as
    // target face 1.
    TopExp::MapShapes(block, TopAbs_FACE, faces);
    // Raises the degree in place through the shared handle, without changing the shape. A single
    // span of degree 3 has 4 poles each way, 16 in all, and the preview test counts on that. It is
    // also why a target degree of 3 is refused as not higher.
    Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(TopoDS::Face(faces(1))))->IncreaseDegree(3, 3);
    return ruvo::makeBrepEntity(block, "Block", QString(), objects);
}

// Tests pick these objects by position: 0 is the box, 1 the tool, 2 the group and 3 the NURBS
// block. The box spans 0 to 100 and the tool 50 to 150 on each axis, so they overlap in a cube of
// side 50. New objects belong at the end.
std::vector<ruvo::Entity> workshop()
{
    std::vector<ruvo::Entity> objects{mcp_test::box("Box", {0, 0, 0}, 100), mcp_test::box("Tool", {50, 50, 50}, 100),
                                      mcp_test::group("Parts")};
    objects.push_back(nurbsBlock(objects));
    return objects;
}

// Total length of the distinct edges, each followed as 100,000 chords.
double polylineLength(const TopoDS_Shape& shape)
{
    // An edge shared by two faces enters the map once, where a plain walk over the shape would
    // meet it once per face and count its length twice.
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    double total = 0.0;
    for (int i = 1; i <= edges.Extent(); ++i) {
        const BRepAdaptor_Curve curve(TopoDS::Edge(edges(i)));
        const double first = curve.FirstParameter();
        const double last = curve.LastParameter();
        gp_Pnt from = curve.Value(first);
        // Chords are slightly shorter than the curve. For a full circle in 100,000 steps the
        // relative error is about 1.6e-10, far below the 1e-6 the tests allow.
        for (int k = 1; k <= 100000; ++k) {
            // The parameter is worked out from the ends each time instead of being summed up, so
            // rounding errors do not accumulate.
            const gp_Pnt to = curve.Value(first + (last - first) * k / 100000.0);
            total += from.Distance(to);
            from = to;
        }
    }
    return total;
}

// Without a key the target names the whole object and index is ignored. With "face" or "edge" the
// index counts from 1.
QJsonObject target(const QString& id, const char* key = nullptr, int index = 0)
{
    QJsonObject t{{"object_id", id}};
    if (key)
        t.insert(key, index);
    return t;
}

} // namespace

TEST(SurfaceTool, RefusesBadCallsWithTheirMessagesAndChangesNothing)
{
    Desktop desktop(workshop());
    const QString box = desktop.id(0);
    const QString tool = desktop.id(1);
    const QString parts = desktop.id(2);
    const auto surface = [&](QJsonObject arguments) { return desktop.call("varno_surface", desktop.current(arguments)); };
    // Target and operation are valid here, so a refusal can only come from the parameters under
    // test.
    const auto fillet = [&](const QJsonObject& parameters) {
        return QJsonObject{{"operation", "fillet"}, {"targets", QJsonArray{target(box, "edge", 1)}}, {"parameters", parameters}};
    };
    QJsonArray many;
    // 65 is one more than the limit. The higher edge numbers do not exist on a box, but the count
    // is refused before any of them is looked up.
    for (int i = 0; i < 65; ++i)
        many.append(target(box, "edge", i + 1));
    // Each row holds one faulty call and the exact message it must give. Rows about targets can
    // leave out the radius because the targets are checked first, while the row with edge 99 needs
    // a valid radius to get as far as looking up the edge. The radius is refused both as text and
    // as a number out of range, with different messages.
    const std::pair<QJsonObject, const char*> cases[] = {
        {{{"operation", ""}}, "Specify a curve or surface operation."},
        {fillet({{"radius", 5}, {"chamfer", true}}), "Unexpected surface parameter: chamfer"},
        {fillet({{"radius", "5"}}), "Missing or invalid number: radius"},
        {fillet({{"radius", 2e9}}), "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {fillet({{"radius", 0}}), "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {{{"operation", "fillet"}, {"targets", QJsonArray{QJsonObject{{"object_id", box}, {"edge", 1.5}}}}},
         "Use a whole number for topology indices, degrees of curves and regions."},
        {{{"operation", "fillet"}, {"targets", QJsonArray{QJsonObject{{"object_id", box}, {"face", 1}, {"edge", 1}}}}},
         "Each target may name only one face or edge."},
        {{{"operation", "fillet"}, {"targets", QJsonArray{QJsonObject{{"object_id", box}, {"side", 1}}}}},
         "Unexpected surface parameter: side"},
        {{{"operation", "fillet"}, {"targets", QJsonArray{target(parts)}}},
         "Select a CAD wire, face or exact solid. Use varno_mesh for polygon mesh editing."},
        {{{"operation", "fillet"}, {"targets", QJsonArray{target(box, "edge", 1), target(box, "edge", 1)}}},
         "The same surface target was supplied twice."},
        {{{"operation", "fillet"}, {"targets", many}}, "Supply at most 64 ordered surface targets."},
        {{{"operation", "fillet"}, {"targets", QJsonArray{target(box, "edge", 99)}}, {"parameters", QJsonObject{{"radius", 5}}}},
         "圓角邊參照已改變，請重新選取。"},
        {{{"operation", "subtract_solids"}, {"targets", QJsonArray{target(box)}}},
         "Use two whole CAD solids ordered as target, then tool."},
        {{{"operation", "unite_solids"}, {"targets", QJsonArray{target(box)}}}, "Supply at least two complete solids."},
        {{{"operation", "circle"}, {"targets", QJsonArray{target(box)}}},
         "This geometry is created from coordinates and takes no targets."},
        {{{"operation", "warp"}}, "Unknown curve or surface operation."},
        {{{"operation", "inspect"}, {"targets", QJsonArray{target(box)}}, {"hide_inputs", true}},
         "Inspection does not hide its inputs."},
        {{{"operation", "split"}, {"targets", QJsonArray{target(box)}},
          {"parameters", QJsonObject{{"cut_plane", QJsonObject{{"origin", QJsonArray{0, 0, 0}}, {"normal", QJsonArray{0, 0, 0}}}}}}},
         "The cutting plane normal needs a direction."},
        {{{"operation", "split"}, {"targets", QJsonArray{target(box)}},
          {"parameters", QJsonObject{{"cut_plane", QJsonArray{0, 0, 1}}}}},
         "The cutting plane parameters must be an object."},
        {{{"operation", "line"}, {"parameters", QJsonObject{{"start", QJsonArray{0, 0, 0}}, {"end", QJsonArray{0, 0, 0}}}}},
         "A line needs two distinct points."},
        {{{"operation", "sphere"}, {"targets", QJsonArray{target(box)}},
          {"parameters", QJsonObject{{"at", QJsonArray{0, 0, 0}}, {"radius", 5}}}},
         "A face-aligned hemisphere requires one host face; a free sphere needs no target."},
        {{{"operation", "nurbs_controls"}, {"targets", QJsonArray{target(parts)}}}, "Select an existing NURBS object."},
        {{{"operation", "nurbs_controls"}, {"targets", QJsonArray{}}}, "Select one existing NURBS face."},
        {{{"operation", "refine_nurbs"}, {"targets", QJsonArray{target(desktop.id(3), "face", 1)}},
          {"parameters", QJsonObject{{"parametric_axis", "w"}, {"knot_fraction", 0.5}}}},
         "Choose parametric_axis u or v."},
        {{{"operation", "refine_nurbs"}, {"targets", QJsonArray{target(desktop.id(3), "face", 1)}},
          {"parameters", QJsonObject{{"parametric_axis", "u"}, {"knot_fraction", 0.5}, {"target_degree", 4}}}},
         "Supply exactly one of knot_fraction or target_degree."},
        {{{"operation", "refine_nurbs"}, {"targets", QJsonArray{target(desktop.id(3), "face", 1)}},
          {"parameters", QJsonObject{{"parametric_axis", "u"}, {"target_degree", 3}}}},
         "Choose a higher degree within the NURBS kernel's supported range."},
        {{{"operation", "move_nurbs_controls"}, {"targets", QJsonArray{target(desktop.id(3), "face", 1)}},
          {"parameters", QJsonObject{{"control_updates", QJsonArray{}}}}},
         "Supply 1 to 128 NURBS pole updates."},
        {{{"operation", "move_nurbs_controls"}, {"targets", QJsonArray{target(desktop.id(3), "face", 1)}},
          {"parameters", QJsonObject{{"control_updates", QJsonArray{QJsonObject{{"u", 2}, {"v", 2}, {"position", QJsonArray{0, 0, 0}}},
                                                                 QJsonObject{{"u", 2}, {"v", 2}, {"position", QJsonArray{0, 0, 0}}}}}}}},
         "Each pole can be moved once per operation."},
        {{{"operation", "nurbs_controls"}, {"targets", QJsonArray{target(desktop.id(3), "face", 1)}}, {"preview_view", "iso"}},
         "Use preview_view with a dry-run control edit."},
    };
    const std::size_t revision = desktop.document.revision();
    for (const auto& c : cases) {
        const QJsonObject& arguments = c.first;
        // The arguments are printed on failure because the rows have no names of their own.
        EXPECT_EQ(errorOf([&] { surface(arguments); }).toStdString(), c.second)
            << QJsonDocument(arguments).toJson().toStdString();
    }
    EXPECT_EQ(errorOf([&] {
                  desktop.call("varno_surface", QJsonObject{{"operation", "fillet"}, {"project_id", desktop.document.data().projectId},
                                                            {"revision", static_cast<double>(desktop.document.revision())}});
              }).toStdString(),
              "The open project or revision changed. Read varno_scene again.");
    // One check after the whole table is enough: any row that had changed the document would have
    // moved the revision or left an undo step.
    EXPECT_EQ(desktop.document.revision(), revision);
    EXPECT_FALSE(desktop.document.canUndo());
    (void)tool;
}

TEST(SurfaceTool, ACommittedEditIsOneNamedUndoStepAndAnInspectionNeedsNoRevision)
{
    Desktop desktop(workshop());
    const QString box = desktop.id(0);
    // The order of the targets matters: the first solid is cut and the second does the cutting.
    const QJsonObject reply = desktop.call(
        "varno_surface", desktop.current({{"operation", "subtract_solids"},
                                          {"targets", QJsonArray{target(box), target(desktop.id(1))}}}));
    // The result takes the place of the first target and keeps its id, so references to that
    // object stay valid.
    EXPECT_EQ(reply.value("object_id"), QJsonValue(box));
    EXPECT_EQ(reply.value("geometry").toObject().value("valid"), QJsonValue(true));
    // The overlap is a cube of side 50, so 1,000,000 - 125,000 = 875,000 cubic millimetres remain.
    EXPECT_NEAR(reply.value("geometry").toObject().value("volume_mm3").toDouble(), 1e6 - 50.0 * 50 * 50, 1e-3);
    // Stops the test if there is no step, since back() on an empty list is undefined.
    ASSERT_EQ(desktop.document.steps().size(), 1u);
    EXPECT_EQ(desktop.document.steps().back().label, "MCP · subtract_solids");
    EXPECT_EQ(desktop.refreshes, 1);

    // Sent without desktop.current, unlike the edit above.
    const QJsonObject inspected =
        desktop.call("varno_surface", {{"operation", "inspect"}, {"targets", QJsonArray{target(box)}}});
    EXPECT_FALSE(inspected.contains("dry_run"));
    // The cut takes a corner off the box, so it is still a single solid.
    EXPECT_EQ(inspected.value("geometry").toObject().value("solids"), QJsonValue(1));
    EXPECT_EQ(desktop.document.steps().size(), 1u);
}

TEST(SurfaceTool, ACancelledComputationCommitsNothing)
{
    Desktop desktop(workshop());
    const std::size_t revision = desktop.document.revision();
    // Hold the single CAD worker so that the call waits long enough for its
    // progress dialog; cancel the dialog once it shows, then let the work run.
    std::promise<void> release;
    // A shared future because the lambda below is stored as a std::function, which needs a
    // copyable capture; a plain future can only be moved.
    std::shared_future<void> gate = release.get_future().share();
    // Has to be queued before the tool call, so that the call's own work waits behind it.
    ruvo::cadWorkerPool()->start([gate] { gate.wait(); });
    // Guards the promise, which may be set only once: the timer keeps firing, and a second
    // set_value would throw.
    bool released = false;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        // The tool call below has not returned when this runs; the timer fires from the event loop
        // that turns while the call waits.
        for (QWidget* each : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(each);
            if (dialog && dialog->isVisible() && !released) {
                // Cancelled before the worker is let go. The other way round, the computation
                // could finish before the cancellation is noticed.
                dialog->cancel();
                released = true;
                release.set_value();
            }
        }
    });
    // Polls every 20 milliseconds, since the moment the dialog appears is not known beforehand.
    cancel.start(20);
    const QString message = errorOf([&] {
        desktop.call("varno_surface", desktop.current({{"operation", "fillet"},
                                                      {"targets", QJsonArray{target(desktop.id(0), "edge", 1)}},
                                                      {"parameters", QJsonObject{{"radius", 7}}}}));
    });
    // If the call came back without showing a dialog, the worker is still held at the gate and
    // would block later work in the pool.
    if (!released)
        release.set_value();
    // The call ends in an error rather than an empty reply, so the caller can tell a cancelled
    // edit from a finished one.
    EXPECT_EQ(message.toStdString(), "Operation cancelled; exact result was not committed");
    EXPECT_EQ(desktop.document.revision(), revision);
    EXPECT_FALSE(desktop.document.canUndo());
}

TEST(SurfaceTool, ADryRunPreviewShowsTheMovedPoleFromOneCamera)
{
    Desktop desktop(workshop());
    const QString block = desktop.id(3);
    const QJsonObject listed = desktop.call(
        "varno_surface", desktop.current({{"operation", "nurbs_controls"}, {"targets", QJsonArray{target(block, "face", 1)}}}));
    const QJsonArray poles = listed.value("nurbs").toObject().value("control_points").toArray();
    // Two cubic directions with 4 poles each. The test stops on another count because the index
    // below relies on this layout.
    ASSERT_EQ(poles.size(), 16);
    // The list starts at 0 while u and v start at 1. With 4 poles per row, u 2 and v 2 give (2 -
    // 1) * 4 + (2 - 1) = 5, whichever of the two runs faster.
    QJsonArray position = poles.at(5).toObject().value("position").toArray();
    // Only x changes; y and z stay as they were listed, so the pole moves by exactly 60.
    position[0] = position[0].toDouble() - 60.0;
    const QJsonObject reply = desktop.call(
        "varno_surface",
        desktop.current({{"operation", "move_nurbs_controls"},
                         {"targets", QJsonArray{target(block, "face", 1)}},
                         {"parameters", QJsonObject{{"control_updates", QJsonArray{QJsonObject{
                                                                        {"u", 2}, {"v", 2}, {"position", position}}}}}},
                         {"dry_run", true},
                         {"preview_view", "left"}}));
    const QJsonArray images = reply.value("images_png").toArray();
    // The first image shows the surface before the edit and the second after it.
    ASSERT_EQ(images.size(), 2);
    // Images arrive as base64 text of a PNG file. Text that cannot be decoded gives a null image,
    // which the size check below would catch.
    const QImage before = QImage::fromData(QByteArray::fromBase64(images.at(0).toString().toLatin1()), "PNG");
    const QImage after = QImage::fromData(QByteArray::fromBase64(images.at(1).toString().toLatin1()), "PNG");
    EXPECT_EQ(before.size(), QSize(480, 360));
    // Comparing pixels shows that the preview draws the moved pole, although the document itself
    // keeps the old shape.
    EXPECT_NE(before, after);
    EXPECT_EQ(reply.value("preview").toObject().value("view"), QJsonValue("left"));
    EXPECT_FALSE(desktop.document.canUndo());
}

TEST(SurfaceTool, GeometryFromCoordinatesMeasuresAsGeometrySays)
{
    Desktop desktop(workshop());
    const auto point = [](double x, double y, double z) { return QJsonArray{x, y, z}; };
    struct Case {
        const char* operation;
        QJsonObject parameters;
        double length; // total edge length, 0 when not checked
        // Unlike the length, area and volume are compared in each row, so a 0 states that a curve
        // really has neither.
        double area;
        double volume;
        bool onPrevious = false; // the target is the object the row before made
    };
    const double pi = std::numbers::pi;
    // The interpolated arch through three points, measured along the built curve.
    const double arch = 464.678376;
    // The expected values come from plain geometry. The line is a 3-4-5 triangle, so 300 and 400
    // give 500. The 90 degree arc is a quarter of a circle of radius 10, and the arc through three
    // points is half of it. The turned profile is a cylinder of radius 20 and length 700: its side
    // plus two end discs of area 400 pi. An ellipse has no simple formula for its circumference,
    // so its length is left unchecked.
    const Case cases[] = {
        {"line", {{"start", point(0, 0, 0)}, {"end", point(300, 400, 0)}}, 500, 0, 0},
        {"circle", {{"at", point(10, 20, 30)}, {"radius", 50}, {"normal", point(1, 0, 0)}}, 2 * pi * 50, pi * 2500, 0},
        {"circle", {{"at", point(0, 0, 0)}, {"radius", 50}, {"filled", false}}, 2 * pi * 50, 0, 0},
        {"ellipse", {{"at", point(0, 0, 0)}, {"radius_u", 80}, {"radius_v", 30}}, 0, pi * 80 * 30, 0},
        {"arc", {{"at", point(0, 0, 0)}, {"start", point(10, 0, 0)}, {"degrees", 90}}, 2 * pi * 10 / 4, 0, 0},
        {"arc", {{"start", point(-10, 0, 0)}, {"mid", point(0, 10, 0)}, {"end", point(10, 0, 0)}}, pi * 10, 0, 0},
        {"curve", {{"points", QJsonArray{point(0, 0, 0), point(100, 0, 0)}}}, 100, 0, 0},
        {"curve", {{"points", QJsonArray{point(0, 8000, 0), point(100, 8200, 0), point(200, 8000, 0)}}}, arch, 0, 0},
        {"divide", {{"count", 3}}, arch, 0, 0, true},
        {"turn_profile",
         {{"at", point(0, 0, 0)},
          {"stations", QJsonArray{QJsonObject{{"axial", 0}, {"diameter", 40}}, QJsonObject{{"axial", 700}, {"diameter", 40}}}}},
         0, 2 * pi * 20 * 700 + 2 * pi * 400, pi * 400 * 700},
    };
    // Each row overwrites this and only the divide row reads it, so that row must directly follow
    // the arch it divides.
    QString previous;
    for (const Case& c : cases) {
        QJsonObject arguments{{"operation", c.operation}, {"parameters", c.parameters}};
        if (c.onPrevious)
            arguments.insert("targets", QJsonArray{target(previous)});
        const QJsonObject reply = desktop.call("varno_surface", desktop.current(arguments));
        previous = reply.value("object_id").toString();
        // Looked up again after each edit, using the id from the reply.
        const ruvo::Entity& made = desktop.entity(previous);
        const TopoDS_Shape shape = ruvo::entityWorldShape(made);
        GProp_GProps areas, volumes;
        BRepGProp::SurfaceProperties(shape, areas);
        BRepGProp::VolumeProperties(shape, volumes);
        const QJsonObject reported = reply.value("geometry").toObject();
        // Lengths are checked twice: once by walking the built curve in small chords, and once as
        // the tool reports them. A mistake shared by the shape and its report would therefore
        // still show.
        if (c.length > 0) {
            EXPECT_NEAR(polylineLength(shape), c.length, 1e-6 * c.length) << c.operation;
            EXPECT_NEAR(reported.value("length_mm").toDouble(), c.length, 1e-6 * c.length) << c.operation;
        }
        // The tolerance grows with the expected value. The added 1e-9 keeps it above zero in rows
        // that expect no area or volume.
        EXPECT_NEAR(areas.Mass(), c.area, 1e-6 * c.area + 1e-9) << c.operation;
        EXPECT_NEAR(reported.value("area_mm2").toDouble(), c.area, 1e-6 * c.area + 1e-9) << c.operation;
        EXPECT_NEAR(volumes.Mass(), c.volume, 1e-6 * c.volume + 1e-9) << c.operation;
        EXPECT_NEAR(reported.value("volume_mm3").toDouble(), c.volume, 1e-6 * c.volume + 1e-9) << c.operation;
        // The name of the operation ends up in the undo list exactly as the caller sent it.
        EXPECT_EQ(desktop.document.steps().back().label, QStringLiteral("MCP · ") + c.operation);
    }
    // The divided arch is three pieces of one curve.
    EXPECT_EQ(ruvo::subShapeCount(ruvo::entityWorldShape(desktop.entity(previous)), TopAbs_EDGE), 3);
    // A curve stays an editable curve, and curve_edit replaces its definition.
    const QString curve = desktop.objects().back().id;
    const QString curveId = desktop.call("varno_surface", desktop.current({{"operation", "curve"},
                                                                          {"parameters", QJsonObject{{"points", QJsonArray{point(0, 0, 0), point(0, 50, 0), point(40, 90, 0)}}}}}))
                                .value("object_id")
                                .toString();
    // Stops here if the object has lost its curve definition, because the definition is
    // dereferenced below.
    ASSERT_TRUE(desktop.entity(curveId).curve);
    // The same object goes from three points to two, so the new list replaces the old one and is
    // not merged into it.
    desktop.call("varno_surface", desktop.current({{"operation", "curve_edit"},
                                                   {"targets", QJsonArray{target(curveId)}},
                                                   {"parameters", QJsonObject{{"points", QJsonArray{point(0, 0, 0), point(0, 0, 70)}}}}}));
    GProp_GProps edited;
    BRepGProp::LinearProperties(ruvo::entityWorldShape(desktop.entity(curveId)), edited);
    // For a curve, linear properties give its length: the new definition is a straight line from
    // the origin to z 70.
    EXPECT_NEAR(edited.Mass(), 70, 1e-9);
    // The stored definition must follow too. Checking the shape alone would miss a stale list of
    // points.
    EXPECT_EQ(desktop.entity(curveId).curve->points.size(), 2u);
    (void)curve;

    // Each row breaks one rule and is otherwise complete. Modes are case sensitive, so "nurbs" is
    // accepted and "NURBS" is not. The circle with an x_axis along z gives no normal, so the
    // refusal also shows that z is the default. The single-point list is filled with << because
    // braces around one array can be taken as a copy of that array instead of a list holding it.
    const std::pair<QJsonObject, const char*> refusals[] = {
        {{{"operation", "curve"}, {"parameters", QJsonObject{{"points", QJsonArray() << point(0, 0, 0)}}}}, "Provide 2 to 200 curve points."},
        {{{"operation", "curve"},
          {"parameters", QJsonObject{{"points", QJsonArray{point(0, 0, 0), point(1, 0, 0)}}, {"weights", QJsonArray{1, 1}}}}},
         "Weights require a Bezier or B-spline curve."},
        {{{"operation", "curve"},
          {"parameters", QJsonObject{{"points", QJsonArray{point(0, 0, 0), point(1, 0, 0)}}, {"mode", "bezier"}, {"degree", 2}}}},
         "Degree and knots require a B-spline curve."},
        {{{"operation", "curve"},
          {"parameters", QJsonObject{{"points", QJsonArray{point(0, 0, 0), point(1, 0, 0)}}, {"mode", "nurbs"}, {"weights", QJsonArray{1, "a"}}}}},
         "Invalid curve value."},
        {{{"operation", "curve"}, {"parameters", QJsonObject{{"points", QJsonArray{point(0, 0, 0), point(1, 0, 0)}}, {"mode", "NURBS"}}}},
         "Unknown choice for mode"},
        {{{"operation", "arc"}, {"parameters", QJsonObject{{"at", point(0, 0, 0)}, {"start", point(10, 0, 0.01)}, {"degrees", 90}}}},
         "The arc start must be in the circle plane."},
        {{{"operation", "arc"}, {"parameters", QJsonObject{{"at", point(0, 0, 0)}, {"start", point(10, 0, 0)}, {"degrees", 0}}}},
         "Use a nonzero arc angle."},
        {{{"operation", "circle"}, {"parameters", QJsonObject{{"at", point(0, 0, 0)}, {"radius", 5}, {"normal", point(0, 0, 0)}}}},
         "The normal needs a direction."},
        {{{"operation", "circle"},
          {"parameters", QJsonObject{{"at", point(0, 0, 0)}, {"radius", 5}, {"x_axis", point(0, 0, 2)}}}},
         "The X axis cannot be parallel to the normal."},
        {{{"operation", "turn_profile"},
          {"parameters", QJsonObject{{"at", point(0, 0, 0)}, {"axis", "x"}, {"axis_end", point(1, 0, 0)}}}},
         "Use either a world axis or an axis_end point."},
        {{{"operation", "turn_profile"},
          {"parameters", QJsonObject{{"at", point(0, 0, 0)},
                                     {"stations", QJsonArray{QJsonObject{{"axial", 0}, {"diameter", 4}, {"segment", "smooth"}},
                                                             QJsonObject{{"axial", 9}, {"diameter", 4}}}}}}},
         "The first station sets the start and must use line."},
        {{{"operation", "turn_profile"},
          {"parameters", QJsonObject{{"at", point(0, 0, 0)},
                                     {"stations", QJsonArray{QJsonObject{{"axial", 0}, {"diameter", 4}},
                                                             QJsonObject{{"axial", 9}, {"diameter", 4}, {"segment", "arc_out"}}}}}}},
         "Specify a radius for an arc station only."},
        {{{"operation", "curve_edit"}, {"targets", QJsonArray{target(desktop.id(0))}},
          {"parameters", QJsonObject{{"points", QJsonArray{point(0, 0, 0), point(1, 0, 0)}}}}},
         "Select an editable curve object rather than an edge or a face."},
    };
    // Taken after the successful edits above, so it covers the refusals alone.
    const std::size_t revision = desktop.document.revision();
    for (const auto& refusal : refusals) {
        const QJsonObject& arguments = refusal.first;
        EXPECT_EQ(errorOf([&] { desktop.call("varno_surface", desktop.current(arguments)); }).toStdString(), refusal.second)
            << QJsonDocument(arguments).toJson().toStdString();
    }
    EXPECT_EQ(desktop.document.revision(), revision);
}

namespace {

// The number of the box face whose centre lies at height z.
int faceAtHeight(const TopoDS_Shape& shape, double z)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
        GProp_GProps props;
        // Computes the centre of the face's area, not of its corners. A flat horizontal face has
        // it at its own height, whereas the sides of a box from 0 to 100 have it at 50.
        BRepGProp::SurfaceProperties(faces(i), props);
        // The first match wins, so once a horizontal face has been split, the result is the part
        // with the lowest number.
        if (std::abs(props.CentreOfMass().Z() - z) < 1e-9)
            return i;
    }
    return 0;
}

// The number must lie between 1 and the number of faces. It follows the same map order as
// faceAtHeight, and the tests apply it to the patch_face numbers of the replies as well.
double faceArea(const TopoDS_Shape& shape, int face)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    GProp_GProps props;
    BRepGProp::SurfaceProperties(faces(face), props);
    return props.Mass();
}

ruvo::Entity line(const char* name, const ruvo::Vec3& from, const ruvo::Vec3& to)
{
    ruvo::Entity entity(ruvo::EntityKind::Line);
    entity.name = name;
    entity.position = from;
    // The end is stored as an offset from the start, not as a point: a line from (10, 10, 100) to
    // (60, 10, 100) stores (50, 0, 0).
    entity.end = to - from;
    return entity;
}

} // namespace

TEST(SurfaceTool, StrokesOnAHostFaceSplitItAndReportThePatchFace)
{
    std::vector<ruvo::Entity> objects = workshop();
    // A triangle on the box's top, given out of order and partly reversed.
    objects.push_back(line("a", {10, 10, 100}, {60, 10, 100}));
    // The second line starts at the same corner as the first, so one of them has to be followed
    // backwards to close the loop. The three lines come after the four workshop objects and have
    // positions 4, 5 and 6.
    objects.push_back(line("b", {10, 10, 100}, {10, 60, 100}));
    objects.push_back(line("c", {60, 10, 100}, {10, 60, 100}));
    Desktop desktop(objects);
    const QString box = desktop.id(0);
    // The number is looked up by position because the geometry kernel decides how faces are
    // numbered.
    const int top = faceAtHeight(ruvo::entityWorldShape(desktop.entity(box)), 100);
    ASSERT_GT(top, 0);
    const auto point = [](double x, double y, double z) { return QJsonArray{x, y, z}; };

    // Four segments lead back to the start and so close a square. One corner is given at z 105,
    // which is 5 above the face, yet the patch measured below is a flat 20 by 20. The point is
    // therefore brought down onto the face instead of bending the outline.
    const QJsonObject square = desktop.call(
        "varno_surface",
        desktop.current({{"operation", "draw_on_surface"},
                         {"targets", QJsonArray{target(box, "face", top)}},
                         {"parameters", QJsonObject{{"at", point(50, 50, 100)},
                                                    {"start", point(20, 20, 100)},
                                                    {"segments", QJsonArray{QJsonObject{{"type", "line"}, {"end", point(40, 20, 100)}},
                                                                            QJsonObject{{"type", "line"}, {"end", point(40, 40, 105)}},
                                                                            QJsonObject{{"type", "line"}, {"end", point(20, 40, 100)}},
                                                                            QJsonObject{{"type", "line"}, {"end", point(20, 20, 100)}}}}}}}));
    const int patch = square.value("patch_face").toInt();
    // A missing key reads as 0, which is no valid face number, so this also catches a reply
    // without a patch.
    ASSERT_GT(patch, 0) << QJsonDocument(square).toJson().toStdString();
    // The shape is read again because the edit replaced the geometry of the box, and patch counts
    // faces in the new shape.
    const TopoDS_Shape split = ruvo::entityWorldShape(desktop.entity(box));
    EXPECT_NEAR(faceArea(split, patch), 400.0, 1e-6);
    EXPECT_EQ(desktop.document.steps().back().label, "MCP · draw_on_surface");

    // A single segment encloses nothing, so there is no patch to report and the stroke becomes an
    // object of its own. The face is looked up in the split shape, because the earlier number
    // belongs to the box before the split.
    const QJsonObject open = desktop.call(
        "varno_surface",
        desktop.current({{"operation", "draw_on_surface"},
                         {"targets", QJsonArray{target(box, "face", faceAtHeight(split, 100))}},
                         {"parameters", QJsonObject{{"at", point(80, 80, 100)},
                                                    {"segments", QJsonArray{QJsonObject{{"type", "line"}, {"end", point(90, 80, 100)}}}}}}}));
    EXPECT_FALSE(open.contains("patch_face"));
    EXPECT_EQ(desktop.entity(open.value("object_id").toString()).name, "Surface sketch");

    // Two steps back, one for the open stroke and one for the square. After that the box has its
    // undivided top again and the number in top is right once more.
    desktop.document.undo();
    desktop.document.undo();
    // The lines are named in the order they were created, which is not the order around the
    // triangle. The point in "at" lies on the face but outside the triangle, so it does not have
    // to be inside the loop.
    const QJsonObject closed = desktop.call(
        "varno_surface",
        desktop.current({{"operation", "close_surface"},
                         {"targets", QJsonArray{target(box, "face", top), target(desktop.id(4)), target(desktop.id(5)),
                                                target(desktop.id(6))}},
                         {"parameters", QJsonObject{{"at", point(50, 50, 100)}}}}));
    ASSERT_GT(closed.value("patch_face").toInt(), 0) << QJsonDocument(closed).toJson().toStdString();
    // A right triangle with two sides of 50 has an area of 50 * 50 / 2 = 1250.
    EXPECT_NEAR(faceArea(ruvo::entityWorldShape(desktop.entity(box)), closed.value("patch_face").toInt()), 1250.0, 1e-6);

    // The rows about the origin pass an empty list of segments and still get the message about the
    // origin, so that check comes first. Being 0.00002 above the face is already too far, and x
    // 150 is in the plane of the face but beyond its edge at 100. Two of the three triangle sides
    // leave a gap and so form no loop.
    const std::pair<QJsonObject, const char*> refusals[] = {
        {{{"operation", "close_surface"}, {"parameters", QJsonObject{{"at", point(50, 50, 100)}}}},
         "Specify the host face as the first target."},
        {{{"operation", "close_surface"}, {"targets", QJsonArray{target(box)}}, {"parameters", QJsonObject{{"at", point(50, 50, 100)}}}},
         "Specify a numbered host face."},
        {{{"operation", "close_surface"}, {"targets", QJsonArray{target(box, "face", top), target(desktop.id(4))}},
          {"parameters", QJsonObject{{"at", point(50, 50, 100)}}}},
         "Provide the host face and at least two open strokes on it."},
        {{{"operation", "close_surface"}, {"targets", QJsonArray{target(box, "face", top), target(desktop.id(4)), target(desktop.id(5))}},
          {"parameters", QJsonObject{{"at", point(50, 50, 100)}}}},
         "The strokes must form a single closed loop with no ambiguous path."},
        {{{"operation", "draw_on_surface"}, {"targets", QJsonArray{target(box, "face", top)}},
          {"parameters", QJsonObject{{"at", point(50, 50, 100.00002)}, {"segments", QJsonArray{}}}}},
         "The sketch origin (at) must lie on the host face."},
        {{{"operation", "draw_on_surface"}, {"targets", QJsonArray{target(box, "face", top)}},
          {"parameters", QJsonObject{{"at", point(150, 50, 100)}, {"segments", QJsonArray{}}}}},
         "The sketch origin is outside the host face."},
        {{{"operation", "draw_on_surface"}, {"targets", QJsonArray{target(box, "face", top)}},
          {"parameters", QJsonObject{{"at", point(50, 50, 100)}, {"segments", QJsonArray{}}}}},
         "Provide 1 to 64 ordered arc or line segments."},
        {{{"operation", "draw_on_surface"}, {"targets", QJsonArray{target(box, "face", top)}},
          {"parameters", QJsonObject{{"at", point(50, 50, 100)},
                                     {"segments", QJsonArray{QJsonObject{{"type", "Line"}, {"end", point(60, 50, 100)}}}}}}},
         "Each segment must have type line or arc."},
        {{{"operation", "draw_on_surface"}, {"targets", QJsonArray{target(box, "face", top)}},
          {"parameters", QJsonObject{{"at", point(50, 50, 100)}, {"segments", QJsonArray{}},
                                     {"curve", QJsonObject{{"points", QJsonArray{}}}}}}},
         "Use either a curve definition or ordered segments."},
        {{{"operation", "draw_on_surface"}, {"targets", QJsonArray{target(box, "face", top), target(desktop.id(4))}},
          {"parameters", QJsonObject{{"at", point(50, 50, 100)}, {"start", point(50, 50, 100)}}}},
         "start applies to ordered segments; use at with a profile."},
    };
    // Taken after the two undo steps and the closed triangle, so only the refused calls lie
    // between this and the check at the end.
    const std::size_t revision = desktop.document.revision();
    for (const auto& refusal : refusals) {
        const QJsonObject& arguments = refusal.first;
        EXPECT_EQ(errorOf([&] { desktop.call("varno_surface", desktop.current(arguments)); }).toStdString(), refusal.second)
            << QJsonDocument(arguments).toJson().toStdString();
    }
    EXPECT_EQ(desktop.document.revision(), revision);
}

TEST(SurfaceTool, SpheresUnionsAndLockedTargetsFollowTheirForms)
{
    std::vector<ruvo::Entity> objects = workshop();
    // Has to be set before the desktop is built from the list. Position 3 is the NURBS block, the
    // only locked object in this test.
    objects[3].locked = true;
    Desktop desktop(objects);
    const QString box = desktop.id(0);
    const double pi = std::numbers::pi;
    const auto point = [](double x, double y, double z) { return QJsonArray{x, y, z}; };
    // Places the object in the world through its parents before measuring. The entity is looked up
    // on each call, so the value follows edits and undo.
    const auto volumeOf = [&](const QString& id) {
        GProp_GProps props;
        BRepGProp::VolumeProperties(ruvo::entityWorldShape(ruvo::worldPlacedEntity(desktop.objects(), desktop.entity(id))), props);
        return props.Mass();
    };
    // The radius is always 10, so the volumes below depend on the form alone. An empty target list
    // asks for a free sphere, while the forms that refer to a face need exactly one host.
    const auto sphere = [&](const char* form, QJsonArray targets, const QJsonArray& at) {
        return desktop.call("varno_surface",
                            desktop.current({{"operation", "sphere"},
                                             {"targets", targets},
                                             {"parameters", QJsonObject{{"at", at}, {"radius", 10}, {"form", form}}}}));
    };
    const QString full = sphere("full", {}, point(500, 0, 0)).value("object_id").toString();
    // The full sphere is about 4188.8 cubic millimetres, and the tolerance is one millionth of
    // roughly that size.
    EXPECT_NEAR(volumeOf(full), 4.0 / 3.0 * pi * 1000, 1e-6 * 4000);
    // Centred 5 away from the full sphere, which is less than the radius, so the two overlap and
    // the union further down joins them into one body.
    const QString upper = sphere("upper", {}, point(505, 0, 0)).value("object_id").toString();
    EXPECT_NEAR(volumeOf(upper), 2.0 / 3.0 * pi * 1000, 1e-6 * 2000);

    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(ruvo::entityWorldShape(desktop.entity(box)), TopAbs_FACE, faces);
    int top = 0;
    for (int i = 1; i <= faces.Extent(); ++i) {
        GProp_GProps props;
        BRepGProp::SurfaceProperties(faces(i), props);
        // Only the top of the untouched box has its centre at z 100; the sides have theirs at 50
        // and the bottom at 0.
        if (std::abs(props.CentreOfMass().Z() - 100) < 1e-9)
            top = i;
    }
    ASSERT_GT(top, 0);
    // The half sphere is taken out of the host, so the box keeps its id and loses about 2094.4
    // cubic millimetres.
    const QJsonObject recess = sphere("into_face", {target(box, "face", top)}, point(50, 50, 100));
    EXPECT_EQ(recess.value("object_id"), QJsonValue(box));
    EXPECT_NEAR(volumeOf(box), 1e6 - 2.0 / 3.0 * pi * 1000, 1e-6 * 1e6);
    // The centre is in the plane of the top but outside the box, which ends at x 100. Lying in the
    // plane is not enough.
    EXPECT_EQ(errorOf([&] { sphere("along_face", {target(box, "face", top)}, point(150, 50, 100)); }).toStdString(),
              "Pick the centre on the planar face.");

    // A union replaces the first solid and hides the second in the same step.
    const double before = volumeOf(full);
    const QJsonObject united = desktop.call(
        "varno_surface", desktop.current({{"operation", "unite_solids"}, {"targets", QJsonArray{target(full), target(upper)}}}));
    EXPECT_EQ(united.value("object_id"), QJsonValue(full));
    // Only an increase is checked. The half sphere sticks out of the full one by a part of its
    // volume, so the union is larger than the first solid but smaller than the sum of both.
    EXPECT_GT(volumeOf(full), before);
    EXPECT_FALSE(desktop.entity(upper).visible);
    // A single undo must bring back both the old shape and the hidden solid, which shows that the
    // two changes share one step.
    desktop.document.undo();
    EXPECT_TRUE(desktop.entity(upper).visible);
    EXPECT_NEAR(volumeOf(full), before, 1e-9);

    // Edits of a locked NURBS object are refused before any work; listing and dry runs still answer.
    const QString block = desktop.id(3);
    const QJsonObject move{{"operation", "move_nurbs_controls"},
                           {"targets", QJsonArray{target(block, "face", 1)}},
                           {"parameters", QJsonObject{{"control_updates", QJsonArray{QJsonObject{
                                                                       {"u", 2}, {"v", 2}, {"position", point(0, 200, 40)}}}}}}};
    // The same edit is sent twice, first for real and then as a dry run, so the lock is the only
    // reason for this refusal.
    EXPECT_EQ(errorOf([&] { desktop.call("varno_surface", desktop.current(move)); }).toStdString(),
              "Unlock the object and make linked components independent before editing their controls.");
    // A copy, so adding dry_run leaves the original arguments as they were.
    QJsonObject dry = move;
    dry.insert("dry_run", true);
    EXPECT_EQ(desktop.call("varno_surface", desktop.current(dry)).value("nurbs").toObject().value("updated_controls"),
              QJsonValue(1));
}

namespace {

// What exact-geometry work ran on the GUI thread from the start of a commit
// to the answer: validations of shapes to write and B-rep texts written.
struct GuiWork {
    // Adds the checks carried out and those answered from the cache, so a request counts even when
    // its result was already known.
    double validations = 0.0;
    // The number of texts written, not the time they took.
    std::uint64_t texts = 0;
};

// The counters belong to the whole process and keep growing, so a single reading says nothing;
// only two readings compared with each other do. A counter that has not been used yet reads as 0.
GuiWork exactWork()
{
    const ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    const QMap<QString, double> counters = log.countersSnapshot();
    return {counters.value("exact_write_validation_checks") + counters.value("exact_write_validation_reused"),
            log.timingsSnapshot().value("brep_text_serialization").count};
}

} // namespace

TEST(SurfaceTool, AResultIsMappedAndWrittenOnTheWorkerAndOnlyStoredOnTheGuiThread)
{
    // A group moved and turned 30 degrees, opened for editing, with a box in it.
    ruvo::Entity run = mcp_test::group("Run");
    run.position = {1000, 500, 0};
    run.rotation = {0, 0, 30};
    // The box position is relative to the group, so in the world it is turned and moved along with
    // it.
    std::vector<ruvo::Entity> objects{run, mcp_test::box("Box", {100, 0, 0}, 100, run.id)};
    Desktop desktop(objects);
    // Makes the group the one being edited, which is what decides the parent of newly created
    // objects.
    desktop.viewport.selection.editContext = run.id;
    // The log is shared by the whole process, so it is switched on for this test only and off
    // again at its end.
    ruvo::PerformanceLog::instance().setEnabled(true);
    GuiWork atCommit;
    // Only its address is used, as the key under which the listener is set and later removed.
    int marker = 0;
    // Takes a reading whenever the document announces a change. The last reading before the answer
    // is the one compared below.
    desktop.document.setListener(&marker, [&] { atCommit = exactWork(); });
    // Takes a second reading after the answer. Equal numbers mean that between the change and the
    // answer no shape was validated and no B-rep text was written. The entity is returned as a
    // copy, so later edits do not affect it.
    const auto onGuiThread = [&](const QJsonObject& arguments) {
        const QJsonObject reply = desktop.call("varno_surface", desktop.current(arguments));
        const GuiWork after = exactWork();
        EXPECT_EQ(after.validations, atCommit.validations) << arguments.value("operation").toString().toStdString();
        EXPECT_EQ(after.texts, atCommit.texts) << arguments.value("operation").toString().toStdString();
        return desktop.entity(reply.value("object_id").toString());
    };
    const auto boundsOf = [](const TopoDS_Shape& shape) { return ruvo::shapeBounds(shape); };

    // A new object goes into the open group and lies where the agent put it in the world.
    const ruvo::Entity circle = onGuiThread({{"operation", "circle"},
                                             {"parameters", QJsonObject{{"at", QJsonArray{1200, 600, 0}}, {"radius", 50}}}});
    EXPECT_EQ(circle.parentId, run.id);
    // The stored circle is in the coordinates of its group, so it has to be placed through the
    // group before it can be compared with the world position in the request.
    const TopoDS_Shape placedCircle = ruvo::entityWorldShape(ruvo::worldPlacedEntity(desktop.objects(), circle));
    const ruvo::Bounds circleBox = boundsOf(placedCircle);
    // The centre at 1200 less the radius of 50 gives 1150. A result left in group coordinates
    // would be off by the group's shift and turn.
    EXPECT_NEAR(circleBox.min.x, 1150, 1e-6);
    EXPECT_NEAR(circleBox.max.y, 650, 1e-6);
    EXPECT_NEAR(faceArea(placedCircle, 1), std::numbers::pi * 2500, 1e-6);

    // A rounded box keeps its place and its own frame: its stored geometry
    // still spans 0 to 100 on every axis, six of its corners are where the
    // box's were in the world, and the world shape lost the round's volume.
    const QString box = desktop.id(1);
    // Taken before the edit, so the corners below are compared with where the box was and not with
    // where the result says it is.
    const gp_Trsf placement = ruvo::worldTransform(desktop.objects(), box);
    // The rounded result is validated once, by the fillet's own check; the
    // report and the text of the stored object find it in the cache. The
    // other validation is the target edge's report.
    ruvo::clearExactValidationCache(true);
    // The counters are not reset, only the cache is, so the test keeps a reading from before the
    // edit and looks at the difference.
    const QMap<QString, double> counted = ruvo::PerformanceLog::instance().countersSnapshot();
    const ruvo::Entity rounded = onGuiThread({{"operation", "fillet"},
                                              {"targets", QJsonArray{target(box, "edge", 1)}},
                                              {"parameters", QJsonObject{{"radius", 10}}}});
    const QMap<QString, double> now = ruvo::PerformanceLog::instance().countersSnapshot();
    EXPECT_EQ(now.value("exact_write_validation_checks") - counted.value("exact_write_validation_checks"), 2.0);
    EXPECT_EQ(now.value("exact_write_validation_reused") - counted.value("exact_write_validation_reused"), 2.0);
    // This is the shape in its own frame, without any placement. A result written in world
    // coordinates would not start at 0.
    const ruvo::Bounds own = boundsOf(ruvo::entityShape(rounded));
    EXPECT_NEAR(own.min.x, 0, 1e-6);
    EXPECT_NEAR(own.max.z, 100, 1e-6);
    const TopoDS_Shape placedBox = ruvo::entityWorldShape(ruvo::worldPlacedEntity(desktop.objects(), rounded));
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(placedBox, TopAbs_VERTEX, vertices);
    int corners = 0;
    // The three bits of the number choose 0 or 100 for x, y and z: corner 5 is binary 101 and
    // stands for (100, 0, 100).
    for (int corner = 0; corner < 8; ++corner) {
        const gp_Pnt at =
            gp_Pnt(corner & 1 ? 100 : 0, corner & 2 ? 100 : 0, corner & 4 ? 100 : 0).Transformed(placement);
        // The map holds each vertex once, so a corner adds at most one as long as no two vertices
        // share a place.
        for (int i = 1; i <= vertices.Extent(); ++i)
            corners += BRep_Tool::Pnt(TopoDS::Vertex(vertices(i))).Distance(at) < 1e-6 ? 1 : 0;
    }
    // Rounding one edge removes the corners at its two ends and leaves the other 8 - 2 = 6 where
    // they were.
    EXPECT_EQ(corners, 6);
    GProp_GProps volume;
    BRepGProp::VolumeProperties(placedBox, volume);
    // A round of radius 10 removes the part of a 10 by 10 square outside a quarter circle, along
    // an edge of 100: (1 - pi / 4) * 100 * 100, or about 2146 cubic millimetres.
    EXPECT_NEAR(volume.Mass(), 1e6 - (1 - std::numbers::pi / 4) * 100 * 100, 1e-3);
    // If the log had recorded nothing, the comparisons above would hold with zeros on both sides.
    // This shows that the work was counted at all.
    EXPECT_GT(atCommit.validations + atCommit.texts, 0.0);
    // The listener refers to local variables that are destroyed before the desktop, so it has to
    // be removed first.
    desktop.document.setListener(&marker, {});
    ruvo::PerformanceLog::instance().setEnabled(false);
}

namespace {

// A 300 x 200 plate with a round hole, on a spline surface.
TopoDS_Shape splinePlate()
{
    // The last argument closes the outline with a fourth side from the last corner back to the
    // first.
    BRepBuilderAPI_MakePolygon outline(gp_Pnt(0, 0, 0), gp_Pnt(300, 0, 0), gp_Pnt(300, 200, 0), gp_Pnt(0, 200, 0), true);
    // The cylinder has radius 40 and runs from z -10 to 10, so it passes right through the flat
    // plate at z 0 and leaves a clean round hole.
    const TopoDS_Shape plate = BRepAlgoAPI_Cut(BRepBuilderAPI_MakeFace(outline.Wire(), true).Face(),
                                               BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(150, 100, -10), gp_Dir(0, 0, 1)), 40, 20).Shape())
                                   .Shape();
    // Turns the flat face into a spline surface, which the report then counts as a NURBS face. Its
    // trims get curves on that surface.
    return BRepBuilderAPI_NurbsConvert(plate, true).Shape();
}

} // namespace

TEST(ExactShapeReport, OnlyGeometryThatFailsTheCheckIsReportedInvalid)
{
    const double pi = std::numbers::pi;
    const TopoDS_Shape plate = splinePlate();
    const QJsonObject valid = ruvo::exactShapeReport(plate);
    EXPECT_EQ(valid.value("valid"), QJsonValue(true));
    EXPECT_EQ(valid.value("faces"), QJsonValue(1));
    EXPECT_EQ(valid.value("nurbs_faces"), QJsonValue(1));
    // An edge is free when only one face uses it. Here these are the four sides of the plate and
    // the circle of the hole.
    EXPECT_EQ(valid.value("free_edges"), QJsonValue(5));
    // The plate is 60,000 and the hole 1600 pi, which leaves about 54,973.5 square millimetres.
    EXPECT_NEAR(valid.value("area_mm2").toDouble(), 300.0 * 200 - pi * 1600, 1e-6);
    // The outline is 2 * (300 + 200) = 1000, and the rim of the hole adds 80 pi, or about 251.3.
    EXPECT_NEAR(valid.value("length_mm").toDouble(), 1000.0 + 2 * pi * 40, 1e-6);

    // A trim without its curve on the face fails the check: counted, not measured.
    const TopoDS_Face face = TopoDS::Face(TopExp_Explorer(plate, TopAbs_FACE).Current());
    // Passing an empty curve removes the edge's curve on this face. The explorer returns parts
    // that share their data with the plate, so this changes the plate itself even though it is
    // declared const.
    BRep_Builder().UpdateEdge(TopoDS::Edge(TopExp_Explorer(face, TopAbs_EDGE).Current()), Handle(Geom2d_Curve)(), face,
                              1e-7);
    const QJsonObject invalid = ruvo::exactShapeReport(plate);
    EXPECT_EQ(invalid.value("valid"), QJsonValue(false));
    // Faces and edges are counted from the structure of the shape, so the damage does not change
    // these numbers.
    EXPECT_EQ(invalid.value("faces"), QJsonValue(1));
    EXPECT_EQ(invalid.value("edges"), QJsonValue(5));
    // The reported area is 0, not a number worked out from a face whose boundary is incomplete. A
    // reader of the report therefore has to look at "valid" before using it.
    EXPECT_EQ(invalid.value("area_mm2"), QJsonValue(0.0));
}
