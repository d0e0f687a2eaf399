// An agent rounds an exact object with varno_surface through the official MCP
// SDK client against the shown window: the result's dear face is boxed once
// for the reply, the size fields and the view, the view shows the shape the
// worker made without reading its text back, and no progress dialog is built
// for a call that ends at once.
#include "tests/mcp/window/window_support.h"
#include "tests/viewport/shown_mesh.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Bnd_Box.hxx>
#include <TopoDS.hxx>

using varno_test::shownObject;

namespace {

using SurfaceViewTest = mcp_test::AgentWindowTest;

bool contains(const Bnd_Box& outer, const Bnd_Box& inner)
{
    double a[6], b[6];
    outer.Get(a[0], a[1], a[2], a[3], a[4], a[5]);
    inner.Get(b[0], b[1], b[2], b[3], b[4], b[5]);
    return a[0] <= b[0] && a[1] <= b[1] && a[2] <= b[2] && a[3] >= b[3] && a[4] >= b[4] && a[5] >= b[5];
}

} // namespace

TEST_F(SurfaceViewTest, ARoundMeetingAnEarlierOneIsBoxedOnceAndShownFromTheWorkersShape)
{
    // A cabinet with one vertical edge rounded; the edge along its top where
    // the round ends is rounded next with half the radius, which leaves a
    // torus face.
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(600, 560, 720).Shape();
    BRepFilletAPI_MakeFillet earlier(box);
    earlier.Add(20, TopoDS::Edge(ruvo::subShape(box, TopAbs_EDGE, 1)));
    ruvo::Entity cabinet = ruvo::makeBrepEntity(earlier.Shape(), "Cabinet", QString(), {});
    cabinet.position = {1500, -400, 0};
    int meeting = 0;
    const TopoDS_Shape own = ruvo::entityShape(cabinet);
    for (int i = 1; i <= ruvo::subShapeCount(own, TopAbs_EDGE) && meeting == 0; ++i)
        if (BRepAdaptor_Curve(TopoDS::Edge(ruvo::subShape(own, TopAbs_EDGE, i))).GetType() == GeomAbs_Circle)
            meeting = i;
    ASSERT_GT(meeting, 0);
    ruvo::MainWindow& main = shownWith({cabinet});
    main.viewport->fitAll();
    startAgent();

    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    log.setEnabled(true);
    log.clear();
    const QJsonObject reply =
        call("varno_surface", current({{"operation", "fillet"},
                                       {"targets", QJsonArray{QJsonObject{{"object_id", cabinet.id}, {"edge", meeting}}}},
                                       {"parameters", QJsonObject{{"radius", 10}}}}));
    const QMap<QString, double> counted = log.countersSnapshot();
    const std::uint64_t reads = log.timingsSnapshot().value("brep_read").count;
    log.setEnabled(false);
    ASSERT_TRUE(reply.contains("result")) << QJsonDocument(reply).toJson().toStdString();
    const QJsonObject geometry = reply.value("result").toObject().value("geometry").toObject();
    EXPECT_EQ(geometry.value("faces"), QJsonValue(10));

    // Only the torus face is dear to box, and it was boxed once.
    EXPECT_EQ(counted.value("exact_face_boxes"), 1.0);
    // The worker read the cabinet's text; nobody read the result's.
    EXPECT_EQ(reads, 1u);

    // What the reply, the size fields and the view hold is the box of the
    // stored result made afresh.
    const ruvo::Entity* stored = main.document.find(cabinet.id);
    ASSERT_TRUE(stored);
    const TopoDS_Shape world = ruvo::entityWorldShape(ruvo::worldPlacedEntity(main.document.data().objects, *stored));
    Bnd_Box fresh;
    BRepBndLib::AddOptimal(world, fresh, Standard_False, Standard_False);
    double x0, y0, z0, x1, y1, z1;
    fresh.Get(x0, y0, z0, x1, y1, z1);
    const QJsonArray low = geometry.value("min_mm").toArray();
    const QJsonArray high = geometry.value("max_mm").toArray();
    EXPECT_NEAR(low.at(0).toDouble(), x0, 1e-9);
    EXPECT_NEAR(low.at(1).toDouble(), y0, 1e-9);
    EXPECT_NEAR(high.at(2).toDouble(), z1, 1e-9);
    EXPECT_NEAR(stored->width, x1 - x0, 1e-9);
    EXPECT_NEAR(stored->depth, y1 - y0, 1e-9);
    const ruvo::DisplayObject* shown = shownObject(*main.viewport, cabinet.id);
    ASSERT_TRUE(shown && shown->topology);
    EXPECT_EQ(shown->entity.geometryData, stored->geometryData);
    EXPECT_NEAR(shown->topology->bounds.min.x, x0, 1e-9);
    EXPECT_NEAR(shown->topology->bounds.max.y, y1, 1e-9);
    EXPECT_NEAR(shown->topology->bounds.max.z, z1, 1e-9);
    // Each face's box in the view's picking tree holds the face with its tolerance.
    ASSERT_EQ(shown->topology->faces.Extent(), 10);
    int leaves = 0;
    for (const ruvo::FaceTreeNode& node : shown->topology->faceTree) {
        if (node.face == 0)
            continue;
        ++leaves;
        Bnd_Box face;
        BRepBndLib::AddOptimal(ruvo::subShape(world, TopAbs_FACE, node.face), face, Standard_False, Standard_True);
        EXPECT_TRUE(contains(node.box, face)) << "face " << node.face;
    }
    EXPECT_EQ(leaves, 10);
}
