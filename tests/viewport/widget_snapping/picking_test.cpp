// Picking in a shown viewport: a 200 mm box and straight curves seen from the
// front in a parallel view, so every expected face, edge and point is known.
#include "tests/viewport/widget/widget_test_support.h"
#include "viewport/widget/viewport_section_state.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/face_frame.h"
#include "geometry/exact/subshape_lookup.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Pnt.hxx>

#include <cmath>

using namespace ruvo;

namespace {

Entity curve(const QString& id, const Vec3& a, const Vec3& b, bool infinite = false)
{
    const TopoDS_Shape edge = BRepBuilderAPI_MakeEdge(gp_Pnt(a.x, a.y, a.z), gp_Pnt(b.x, b.y, b.z)).Edge();
    Entity e = makeBrepEntity(edge, id, QString(), {});
    e.id = id;
    if (infinite) {
        e.guide = true;
        e.infiniteGuide = true;
    }
    return e;
}

class PickingTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        if (HasFatalFailure())
            return;
        lookFront({0, 0, 0}, 600);
        const Vec3 d = viewport->viewDirection();
        toward = d.y > 0 ? 1.0 : -1.0; // +1: the eye looks along +Y
        front = -100.0 * toward;
        const QPointF a = viewport->projectToScreen({0, 0, 0});
        const QPointF b = viewport->projectToScreen({0, 0, 1});
        pixelsPerMm = std::hypot(a.x() - b.x(), a.y() - b.y());
    }

    // The object and the sub-shape the pick names.
    TopoDS_Shape pickedShape(const ViewportPick& hit, TopAbs_ShapeEnum type)
    {
        return subShape(viewport->displayedShape(hit.id), type, hit.index);
    }

    const DisplayObject& displayed(const QString& id)
    {
        for (const DisplayObject& o : viewport->sceneRenderer.objects)
            if (o.id == id)
                return o;
        throw std::runtime_error("not displayed");
    }

    QPointF screen(const Vec3& p) { return viewport->projectToScreen(p); }

    double toward = 1.0;
    double front = -100.0;
    double pixelsPerMm = 1.0;
};

} // namespace

TEST_F(PickingTest, FaceOrEdgeNearAnEdgeAndCurvesWithoutFaces)
{
    setObjects({wt::box("a", -100, -100, -100, 200, 200, 200), curve("c", {-300, 0, 200}, {300, 0, 200})});
    const QPointF nearEdge = screen({30, front, -100}) + QPointF(0, -3); // 3 px up into the front face

    const ViewportPick face = viewport->pick(nearEdge, false, false);
    EXPECT_EQ(face.id, "a");
    ASSERT_EQ(face.kind, 1);
    const FaceFrame frame = planarFaceFrame(TopoDS::Face(pickedShape(face, TopAbs_FACE)), face.point);
    EXPECT_NEAR(frame.normal.y, -toward, 1e-9); // the face turned to the eye
    EXPECT_NEAR(face.point.y, front, 1e-6);

    const ViewportPick edge = viewport->pick(nearEdge, true, false);
    EXPECT_EQ(edge.id, "a");
    ASSERT_EQ(edge.kind, 2);
    TopoDS_Vertex v1, v2;
    TopExp::Vertices(TopoDS::Edge(pickedShape(edge, TopAbs_EDGE)), v1, v2);
    for (const TopoDS_Vertex& v : {v1, v2}) {
        EXPECT_NEAR(BRep_Tool::Pnt(v).Y(), front, 1e-9);
        EXPECT_NEAR(BRep_Tool::Pnt(v).Z(), -100.0, 1e-9);
    }
    EXPECT_NEAR(edge.point.y, front, 1e-9);
    EXPECT_NEAR(edge.point.z, -100.0, 1e-9);
    EXPECT_NEAR(edge.point.x, 30.0, 1.0 / pixelsPerMm);
    EXPECT_GT(edge.distance, 0.0);
    EXPECT_LT(edge.distance, face.distance + 1e-6);

    // Empty space within 8 px of a curve gives its edge even without preferring edges.
    const ViewportPick line = viewport->pick(screen({250, 0, 200}) + QPointF(0, 4), false, false);
    EXPECT_EQ(line.id, "c");
    EXPECT_EQ(line.kind, 2);
    EXPECT_EQ(line.index, 1);
    EXPECT_NEAR(line.point.z, 200.0, 1e-9);
    EXPECT_TRUE(viewport->pick(screen({250, 0, 200}) + QPointF(0, 9), false, false).id.isEmpty());
    EXPECT_TRUE(viewport->displayedShape("nothing").IsNull());
}

TEST_F(PickingTest, WithinHalfAPixelTheEdgeNearerTheEyeWins)
{
    struct Case {
        double pixelsApart;
        const char* winner;
    } cases[] = {{0.3, "near"}, {0.6, "far"}};
    for (const Case& c : cases) {
        // "far" lies 3 px from the cursor, "near" (200 mm closer to the eye) 3 + apart px.
        const double z = -250.0;
        const double nearZ = z + c.pixelsApart / pixelsPerMm;
        setObjects({curve("far", {150, 200 * toward, z}, {300, 200 * toward, z}),
                    curve("near", {150, -200 * toward, nearZ}, {300, -200 * toward, nearZ})});
        const QPointF cursor = screen({220, 0, z}) + QPointF(0, 3);
        EXPECT_EQ(viewport->pick(cursor, true, false).id, c.winner) << c.pixelsApart;
    }
}

TEST_F(PickingTest, HiddenEdgesGuidesAndVisibility)
{
    setObjects({wt::box("a", -100, -100, -100, 200, 200, 200), curve("behind", {-50, 300 * toward, 0}, {50, 300 * toward, 0}),
                curve("guide", {-50, 250 * toward, 50}, {50, 250 * toward, 50}, true)});
    const QPointF nearHidden = screen({0, 0, 0}) + QPointF(0, -3);
    EXPECT_EQ(viewport->pick(nearHidden, true, false).kind, 1); // shaded: the face hides the curve
    viewport->setDisplayMode(3);
    const ViewportPick xray = viewport->pick(nearHidden, true, false);
    EXPECT_EQ(xray.id, "behind");
    EXPECT_EQ(xray.kind, 2);
    viewport->setDisplayMode(0);

    // An infinite guide within 8 px comes before the nearer face, but only when guides are taken.
    const QPointF nearGuide = screen({0, 0, 50}) + QPointF(0, 5);
    const ViewportPick guide = viewport->pick(nearGuide, false, true);
    EXPECT_EQ(guide.id, "guide");
    EXPECT_EQ(guide.kind, 2);
    EXPECT_EQ(guide.index, 1);
    EXPECT_NEAR(guide.point.z, 50.0, 1e-6);
    EXPECT_EQ(viewport->pick(nearGuide, false, false).id, "a");

    const DisplayObject& box = displayed("a");
    EXPECT_TRUE(viewport->isPointVisible({0, front, 0}, box));   // on the face itself
    EXPECT_FALSE(viewport->isPointVisible({0, -front, 0}, box)); // the back face, behind the front one
    EXPECT_FALSE(viewport->isPointVisible({5000, front, 0}, box)); // off the screen
    viewport->setDisplayMode(3);
    EXPECT_TRUE(viewport->isPointVisible({0, -front, 0}, box));
    viewport->setDisplayMode(0);
    EXPECT_FALSE(viewport->pickSurfaceHit(screen({0, 0, 0}))); // an exact face, not a mesh
    EXPECT_EQ(viewport->pickObject(screen({0, 0, 0})).kind, 1);
}

TEST_F(PickingTest, PlanesFromPickRays)
{
    const Vec3 d = viewport->viewDirection();
    EXPECT_NEAR(std::abs(d.y), 1.0, 1e-6);
    const QPointF p = screen({40, 0, 30});
    EXPECT_FALSE(viewport->screenLinePlane(p, p));
    const auto plane = viewport->screenLinePlane(p, p + QPointF(10, 0));
    ASSERT_TRUE(plane);
    EXPECT_NEAR(std::abs(plane->normal.z), 1.0, 1e-5); // a horizontal screen line spans a horizontal plane
    EXPECT_NEAR(length(plane->normal), 1.0, 1e-5);

    const Vec3 anchor{40, 77, 30};
    const auto onPlane = viewport->pointOnScreenPlane(screen(anchor) + QPointF(8, 0), anchor);
    ASSERT_TRUE(onPlane);
    EXPECT_NEAR(onPlane->y, 77.0, 1e-3);
    EXPECT_NEAR(onPlane->x, 40.0 + 8.0 / pixelsPerMm, 1e-2);
}

TEST_F(PickingTest, TheSectionCutHidesAndStopsOccludingWhatItRemoves)
{
    setObjects({wt::box("a", -100, -100, -100, 200, 200, 200), wt::box("behind", -300, toward > 0 ? 400 : -450, -300, 600, 50, 600)});
    SectionSettings cut;
    cut.enabled = true;
    cut.axis = 2;
    cut.offset = 100; // the box's own z 100: world z 0
    cut.targetId = "a";
    viewport->setSection(cut);
    viewport->rebuildSectionFrame();
    ASSERT_TRUE(viewport->isSectioned("a"));
    const bool upperKept = viewport->keptBySection({0, front, 50}, "a");
    ASSERT_NE(upperKept, viewport->keptBySection({0, front, -50}, "a"));
    const double removedZ = upperKept ? -50 : 50;
    const double keptZ = -removedZ;

    // Through the removed half the ray reaches the box behind; the kept half still answers.
    EXPECT_EQ(viewport->pick(screen({0, 0, removedZ}), false, false).id, "behind");
    const ViewportPick kept = viewport->pick(screen({0, 0, keptZ}), false, false);
    EXPECT_EQ(kept.id, "a");
    EXPECT_NEAR(kept.point.y, front, 1e-6);
    // An edge on the removed side is never hit; the removed faces hide nothing behind them.
    const ViewportPick edge = viewport->pick(screen({0, front, removedZ > 0 ? 100.0 : -100.0}) + QPointF(0, 3), true, false);
    EXPECT_NE(edge.id, "a");
    const DisplayObject& behind = displayed("behind");
    EXPECT_TRUE(viewport->isPointVisible({0, 400 * toward, removedZ}, behind));
    EXPECT_FALSE(viewport->isPointVisible({0, 400 * toward, keptZ}, behind));
}
