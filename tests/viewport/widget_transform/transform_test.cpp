// Gumball drags, live and exact transforms, the local-edit batch, corner
// restore and edge end points, through the real widget and real input events.
#include "tests/support/error_text.h"
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/solid_fillet.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/local_edit_batch.h"
#include "viewport/tools/tool_kind.h"
#include "viewport/widget/gizmo_hits.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

using ruvo::Vec3;
using varno_test::errorOf;

// Exercises moving, turning, scaling and corner or end-point edits, mostly by sending mouse and
// key events to the real viewport. The fixture finds pixels where a press grabs a chosen gumball
// handle and measures results as world bounds, volumes and undo steps. A typical test sets objects
// and view, selects, picks a tool, presses or clicks, then drags or types, and compares the
// document with a copy taken before. Handle pixels depend on the current view and selection, so
// they are looked up after both are set. The LocalEditBatch tests call the batch code directly,
// without the widget.
class TransformTest : public wt::ViewportInput<wt::CountedViewportTest> {
protected:
    // Moves the pointer to the point with no button down before pressing, so whatever the viewport
    // tracks under the cursor is current when the button goes down.
    void press(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, modifiers);
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    void drag(QPointF at) { mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF at) { mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    // Places the object through its parents before building the shape, so results are in world
    // coordinates. An unknown id gives a null shape.
    TopoDS_Shape worldShape(const QString& id)
    {
        const ruvo::Entity* e = ruvo::findEntity(objects(), id);
        return e ? ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects(), *e)) : TopoDS_Shape();
    }
    ruvo::Bounds bounds(const QString& id) { return ruvo::shapeBounds(worldShape(id)); }
    double counter(const char* name) { return ruvo::PerformanceLog::instance().countersSnapshot().value(name); }
    // A widget point where a press grabs the gumball handle of this kind along `direction`.
    std::optional<QPointF> handlePoint(ruvo::GizmoHandleKind kind, const Vec3& direction)
    {
        // The drawn points belong to a given view and selection, so the gizmo is rebuilt before
        // they are read.
        viewport->updateGizmo();
        for (const ruvo::GizmoHandle& handle : viewport->transformState->gizmo.handles) {
            // Matches the handle by its direction vector, within 1e-6, and not by axis number.
            if (handle.kind != kind || ruvo::length(handle.direction - direction) > 1e-6)
                continue;
            QList<QPointF> candidates = handle.screenPoints;
            // The drawn points of a square are its corners, where a neighbouring handle may be
            // nearer, so its centre is the one candidate.
            if (kind == ruvo::GizmoHandleKind::planeSquare) {
                QPointF centre;
                for (const QPointF& p : handle.screenPoints)
                    centre += p / double(handle.screenPoints.size());
                candidates = {centre};
            } else {
                // For the other kinds the midpoints between neighbouring points are tried as well,
                // which gives a long arrow a place to press away from its ends.
                for (qsizetype i = 0; i + 1 < handle.screenPoints.size(); ++i)
                    candidates.append((handle.screenPoints[i] + handle.screenPoints[i + 1]) / 2.0);
            }
            for (const QPointF& p : candidates) {
                // Asks the same hit test for the nearest handle, because another handle may cover
                // the candidate on screen. A point is returned only if the wanted handle wins
                // there.
                const auto hit = ruvo::nearestGizmoHandle(viewport->transformState->gizmo, p);
                if (hit && hit->kind == kind && ruvo::length(hit->direction - direction) <= 1e-6)
                    return p;
            }
        }
        // Every drawn point was covered or no such handle exists; callers assert on the result
        // before they press.
        return std::nullopt;
    }
    // A press point of the first handle of this kind on model axis `axis`.
    std::optional<QPointF> handleOnAxis(ruvo::GizmoHandleKind kind, int axis)
    {
        viewport->updateGizmo();
        for (const ruvo::GizmoHandle& handle : viewport->transformState->gizmo.handles) {
            if (handle.kind != kind || handle.axis != axis)
                continue;
            QList<QPointF> candidates = handle.screenPoints;
            QPointF centre;
            for (const QPointF& p : handle.screenPoints)
                centre += p / double(handle.screenPoints.size());
            // The centre is tried first and the drawn points after it.
            candidates.prepend(centre);
            for (const QPointF& p : candidates) {
                const auto hit = ruvo::nearestGizmoHandle(viewport->transformState->gizmo, p);
                // Two handles can share a kind and an axis, such as grips on opposite sides of a
                // box, so the hit must also be at this handle's position.
                if (hit && hit->kind == kind && hit->axis == axis && ruvo::length(hit->position - handle.position) < 1e-9)
                    return p;
            }
        }
        return std::nullopt;
    }
    // A press point of the handle of this kind on model axis `axis` (at
    // `position` when given), with the world point of the handle there.
    std::optional<std::pair<QPointF, Vec3>> handleGrab(ruvo::GizmoHandleKind kind, int axis,
                                                       std::optional<Vec3> position = std::nullopt)
    {
        viewport->updateGizmo();
        const ruvo::SelectionGizmo& gizmo = viewport->transformState->gizmo;
        for (const ruvo::GizmoHandle& handle : gizmo.handles) {
            // The optional position picks one grip among several of the same kind and axis;
            // without it the first that can be pressed is taken.
            if (handle.kind != kind || handle.axis != axis
                || (position && ruvo::length(handle.position - *position) > 1e-6))
                continue;
            std::vector<std::pair<QPointF, Vec3>> candidates;
            const QList<QPointF>& points = handle.screenPoints;
            if (kind == ruvo::GizmoHandleKind::axisArrow) {
                // The arrow is drawn from 35 % of the way between pivot and tip up to the tip. The
                // middle of the drawn line therefore stands for the world point 67.5 % of the way
                // out, halfway between tail and tip.
                const Vec3 tail = gizmo.pivot + (handle.position - gizmo.pivot) * 0.35;
                candidates = {{points[1], handle.position},
                              {(points[0] + points[1]) / 2.0, (tail + handle.position) * 0.5}};
            } else if (kind == ruvo::GizmoHandleKind::planeSquare) {
                QPointF centre;
                for (const QPointF& p : points)
                    centre += p / double(points.size());
                candidates = {{centre, handle.position}};
            } else if (kind == ruvo::GizmoHandleKind::axisRing) {
                // n reaches from the pivot to the handle's position, and m is the same length a
                // quarter turn further round the ring's axis. Together they give the world point
                // at any angle of the ring.
                const Vec3 n = handle.position - gizmo.pivot;
                const Vec3 m = ruvo::cross(handle.direction, n);
                for (qsizetype i = 0; i < points.size(); ++i) {
                    // The ring's last point repeats its first, so the full turn is divided by one
                    // less than the count. Five points would lie at 0, 90, 180, 270 and 360
                    // degrees.
                    const double a = 2 * M_PI * double(i) / double(points.size() - 1);
                    candidates.push_back({points[i], gizmo.pivot + n * std::cos(a) + m * std::sin(a)});
                }
            } else {
                candidates = {{points.front(), handle.position}};
            }
            for (const auto& [point, world] : candidates) {
                // The press lands on a whole pixel.
                const QPointF at(point.toPoint());
                // The hit test is made at the rounded pixel and not at the exact candidate, since
                // rounding can move the press onto a neighbouring handle.
                const auto hit = ruvo::nearestGizmoHandle(gizmo, at);
                if (hit && hit->kind == kind && hit->axis == axis
                    && ruvo::length(hit->position - handle.position) < 1e-9)
                    return std::pair{at, world};
            }
        }
        return std::nullopt;
    }
    // Finds a face by the centre of its bounding box, because an edit that rebuilds the solid may
    // number the faces differently. Indices start at 1, as in Open CASCADE's shape maps, and 0
    // means that no face matched.
    static int faceAt(const TopoDS_Shape& shape, const Vec3& centre)
    {
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(shape, TopAbs_FACE, faces);
        for (int i = 1; i <= faces.Extent(); ++i) {
            const ruvo::Bounds b = ruvo::shapeBounds(faces(i));
            if (ruvo::length((b.min + b.max) * 0.5 - centre) < 1e-6)
                return i;
        }
        return 0;
    }

};

// Wraps a shape as a document object under an id chosen by the test, so the test can find it again
// by that id after an edit.
ruvo::Entity brep(const QString& id, const TopoDS_Shape& shape)
{
    ruvo::Entity e = ruvo::makeBrepEntity(shape, id, QString(), {});
    e.id = id;
    return e;
}

TopoDS_Shape boxShape(double x, double y, double z, double w, double d, double h)
{
    return BRepPrimAPI_MakeBox(gp_Pnt(x, y, z), w, d, h).Shape();
}

// Checks both corners component by component, so it fixes position as well as size.
void expectBounds(const ruvo::Bounds& b, const Vec3& min, const Vec3& max, const char* what)
{
    for (const auto& [got, want] : {std::pair{b.min, min}, std::pair{b.max, max}}) {
        EXPECT_NEAR(got.x, want.x, 1e-6) << what;
        EXPECT_NEAR(got.y, want.y, 1e-6) << what;
        EXPECT_NEAR(got.z, want.z, 1e-6) << what;
    }
}

TEST_F(TransformTest, GumballDragsAlongAnAxisOrInAPlaneByTypedValues)
{
    setObjects({wt::box("b", 0, 0, 0, 200, 100, 50)});
    lookTop({100, 50, 0}, 2000);
    struct Case {
        ruvo::GizmoHandleKind kind;
        Vec3 direction;
        const char* typed;
        Vec3 shift;
    };
    // The shifts add up over the cases: the box starts from (0, 0, 0) and stands at (250, 0, 0),
    // then (250, -40, 0), then (280, -60, 0).
    const Case cases[] = {{ruvo::GizmoHandleKind::axisArrow, {1, 0, 0}, "250", {250, 0, 0}},
                          {ruvo::GizmoHandleKind::axisArrow, {0, 1, 0}, "-40", {0, -40, 0}},
                          {ruvo::GizmoHandleKind::planeSquare, {1, 0, 0}, "30,-20,0", {30, -20, 0}}};
    Vec3 offset;
    for (const Case& c : cases) {
        const std::vector<ruvo::Entity> before = objects();
        const std::size_t steps = document->undoIndex();
        viewport->setTool(0);
        viewport->selectObjects({QStringLiteral("b")});
        const std::optional<QPointF> at = handlePoint(c.kind, c.direction);
        ASSERT_TRUE(at) << c.typed;
        press(*at);
        ASSERT_TRUE(viewport->transformState->activeGizmoHandle) << c.typed << ": " << lastMessage.toStdString();
        EXPECT_EQ(viewport->toolState->toolStage, 3);
        // Moves well beyond the few pixels that count as no drag, so a real drag is running when
        // the value is typed.
        drag(*at + QPointF(25, 15));
        // The typed value commits while the button is still down. The later release must neither
        // add the dragged distance nor make a second undo step.
        type(QString::fromLatin1(c.typed));
        release(*at + QPointF(25, 15));
        offset += c.shift;
        expectBounds(bounds(QStringLiteral("b")), offset, offset + Vec3{200, 100, 50}, c.typed);
        EXPECT_EQ(document->steps().back().label, QStringLiteral("Move"));
        expectOneUndoStep(before, steps, c.typed);
        EXPECT_FALSE(viewport->transformState->activeGizmoHandle);
    }
}

TEST_F(TransformTest, GumballRingAndScaleHandlesByTypedValues)
{
    lookTop({100, 50, 0}, 2000);
    struct Case {
        int tool;
        ruvo::GizmoHandleKind kind;
        int axis;
        const char* typed;
        const char* label;
        Vec3 size;
    };
    // The expected sizes follow from 200 × 100 × 50. The ring swaps X and Y, an axis handle
    // doubles X alone, and the uniform handle halves all three. The plane grip numbered 0 leaves X
    // and doubles the other two, 100 to 200 and 50 to 100.
    const Case cases[] = {{0, ruvo::GizmoHandleKind::axisRing, 2, "90", "Rotate", {100, 200, 50}},
                          {0, ruvo::GizmoHandleKind::axisScale, 0, "2", "Scale", {400, 100, 50}},
                          {0, ruvo::GizmoHandleKind::uniformScale, 0, "0.5", "Scale", {100, 50, 25}},
                          {11, ruvo::GizmoHandleKind::axisScale, 0, "2", "Scale", {400, 100, 50}},
                          {11, ruvo::GizmoHandleKind::planeScale, 0, "2", "Scale", {200, 200, 100}},
                          {11, ruvo::GizmoHandleKind::uniformScale, 0, "0.5", "Scale", {100, 50, 25}}};
    for (const Case& c : cases) {
        setObjects({wt::box("b", 0, 0, 0, 200, 100, 50)});
        // From the top the edge grips of the box hide behind face and corner grips.
        if (c.kind == ruvo::GizmoHandleKind::planeScale) {
            viewport->setDefaultViewAngle();
            // Grabbing the framebuffer renders a frame with the new view before any handle is
            // looked up in it.
            viewport->grabFramebuffer();
        }
        viewport->setTool(c.tool);
        viewport->selectObjects({QStringLiteral("b")});
        std::optional<QPointF> at = handleOnAxis(c.kind, c.axis);
        // The uniform handle may carry another axis number than 0, so axes 1 and 2 are tried when
        // the first search finds nothing.
        if (!at && c.kind == ruvo::GizmoHandleKind::uniformScale)
            for (int axis : {1, 2})
                if (!at)
                    at = handleOnAxis(c.kind, axis);
        ASSERT_TRUE(at) << c.typed << " " << int(c.kind);
        press(*at);
        ASSERT_TRUE(viewport->transformState->activeGizmoHandle) << int(c.kind) << ": " << lastMessage.toStdString();
        drag(*at + QPointF(20, 20));
        type(QString::fromLatin1(c.typed));
        release(*at + QPointF(20, 20));
        const ruvo::Bounds b = bounds(QStringLiteral("b"));
        EXPECT_NEAR(b.max.x - b.min.x, c.size.x, 1e-6) << int(c.kind);
        EXPECT_NEAR(b.max.y - b.min.y, c.size.y, 1e-6) << int(c.kind);
        EXPECT_NEAR(b.max.z - b.min.z, c.size.z, 1e-6) << int(c.kind);
        EXPECT_EQ(document->steps().back().label, QString::fromLatin1(c.label));
        // The box is set anew for each case, so one step is the full count and shows that the
        // release added none.
        EXPECT_EQ(document->undoIndex(), 1u);
    }
}

// A press on a gumball handle grabs it in Select, Move, Rotate and Scale:
// arrows and squares move, rings turn, the knobs and Scale's box grips scale
// (a grip about the opposite point of the box) and the pivot dot picks the
// pivot. Select alone lets a square or a ring over another object select
// that object; a press beside the gizmo is the tool's own click.
TEST_F(TransformTest, APressOnAGumballHandleGrabsItInSelectMoveRotateAndScale)
{
    // Where the button goes down. The three grips belong to Scale's box, and beside is a point
    // that no handle answers to.
    enum class Press { arrow, square, ring, knob, faceGrip, edgeGrip, cornerGrip, pivot, beside };
    // What the press must lead to. The first seven values change the box by dragging, setPivot and
    // floorSelected leave the document as it is, and toolClick goes on according to the tool.
    enum class Built { alongX, inPlane, turned, stretchedX, fromFace, fromEdge, fromCorner, setPivot, floorSelected,
                       toolClick };
    struct Row {
        ruvo::Tool tool;
        Press press;
        bool overFloor; // an unselected slab lies under the gizmo
        Built built;
    };
    using T = ruvo::Tool;
    const Row rows[] = {
        {T::Select, Press::arrow, false, Built::alongX},     {T::Select, Press::square, false, Built::inPlane},
        {T::Select, Press::ring, false, Built::turned},      {T::Select, Press::knob, false, Built::stretchedX},
        {T::Select, Press::pivot, false, Built::setPivot},   {T::Select, Press::beside, false, Built::toolClick},
        {T::Move, Press::arrow, false, Built::alongX},       {T::Move, Press::square, false, Built::inPlane},
        {T::Move, Press::ring, false, Built::turned},        {T::Move, Press::knob, false, Built::stretchedX},
        {T::Move, Press::pivot, false, Built::setPivot},     {T::Move, Press::beside, false, Built::toolClick},
        {T::Rotate, Press::arrow, false, Built::alongX},     {T::Rotate, Press::square, false, Built::inPlane},
        {T::Rotate, Press::ring, false, Built::turned},      {T::Rotate, Press::knob, false, Built::stretchedX},
        {T::Rotate, Press::pivot, false, Built::setPivot},   {T::Rotate, Press::beside, false, Built::toolClick},
        // Scale's gizmo is the box: its grips and the pivot dot.
        {T::Scale, Press::faceGrip, false, Built::fromFace}, {T::Scale, Press::edgeGrip, false, Built::fromEdge},
        {T::Scale, Press::cornerGrip, false, Built::fromCorner}, {T::Scale, Press::pivot, false, Built::setPivot},
        {T::Scale, Press::beside, false, Built::toolClick},
        {T::Select, Press::square, true, Built::floorSelected}, {T::Select, Press::ring, true, Built::floorSelected},
        {T::Select, Press::arrow, true, Built::alongX},      {T::Move, Press::square, true, Built::inPlane},
        {T::Rotate, Press::ring, true, Built::turned},
    };
    const QString b = QStringLiteral("b");
    const QString floor = QStringLiteral("floor");
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "tool " << int(row.tool) << ", press " << int(row.press)
                                        << (row.overFloor ? ", over the floor" : ""));
        // The box under test stands on z = 0. The optional slab fills z -40 to -20 and reaches far
        // beyond it, so every press near the gizmo then has another object behind it.
        std::vector<ruvo::Entity> scene{wt::box(b, 0, 0, 0, 200, 100, 50)};
        if (row.overFloor)
            scene.push_back(wt::box(floor, -2000, -2000, -40, 4000, 4000, 20));
        setObjects(scene);
        lookTop({100, 50, 25}, 4000);
        viewport->setDefaultViewAngle();
        viewport->grabFramebuffer();
        // With snapping on, a drag end could be pulled to a corner or an edge, and the distances
        // checked below would no longer follow the cursor.
        viewport->setSnappingEnabled(false);
        viewport->setTool(int(row.tool));
        viewport->selectObjects({b});
        const std::vector<ruvo::Entity> before = objects();
        viewport->updateGizmo();
        // Taken before the press, while the gizmo still shows the untouched box; the ring and knob
        // targets are measured from it.
        const Vec3 pivot = viewport->transformState->gizmo.pivot;

        // Where to press, and the world point of the handle under that press.
        std::optional<std::pair<QPointF, Vec3>> grab;
        switch (row.press) {
        case Press::arrow: grab = handleGrab(ruvo::GizmoHandleKind::axisArrow, 0); break;
        case Press::square: grab = handleGrab(ruvo::GizmoHandleKind::planeSquare, 2); break;
        case Press::ring: grab = handleGrab(ruvo::GizmoHandleKind::axisRing, 2); break;
        case Press::knob: grab = handleGrab(ruvo::GizmoHandleKind::axisScale, 0); break;
        // The three grips are told apart by position: the middle of the +X face, the middle of the
        // vertical edge at (200, 100), and the top corner above that edge.
        case Press::faceGrip: grab = handleGrab(ruvo::GizmoHandleKind::axisScale, 0, Vec3{200, 50, 25}); break;
        case Press::edgeGrip: grab = handleGrab(ruvo::GizmoHandleKind::planeScale, 2, Vec3{200, 100, 25}); break;
        case Press::cornerGrip: grab = handleGrab(ruvo::GizmoHandleKind::uniformScale, 0, Vec3{200, 100, 50}); break;
        case Press::pivot: grab = handleGrab(ruvo::GizmoHandleKind::pivot, 0); break;
        case Press::beside: {
            const QPointF at = screen({-500, -400, 0});
            // The point must really be clear of the gizmo, or the row would test a handle and not
            // the tool's own click.
            ASSERT_FALSE(ruvo::nearestGizmoHandle(viewport->transformState->gizmo, at));
            grab = std::pair{at, Vec3{-500, -400, 0}};
            break;
        }
        }
        ASSERT_TRUE(grab);
        const QPointF at = grab->first;
        const Vec3 world = grab->second;
        // Where the drag lets go: 150 mm along X, (100, 60) mm in the XY plane,
        // 25 degrees about Z, or 1.5 times as far from the fixed point.
        QPointF to = at;
        // Turns a world displacement into a pixel displacement and adds it to the pressed pixel.
        // The rounding of the press thus carries over to the release and does not shorten or
        // lengthen the drag.
        const auto shifted = [&](const Vec3& from, const Vec3& destination) {
            return at + (screen(destination) - screen(from));
        };
        const double turn = 25.0 * M_PI / 180.0;
        const Vec3 r = world - pivot;
        switch (row.built) {
        case Built::alongX: to = shifted(world, world + Vec3{150, 0, 0}); break;
        case Built::inPlane: to = shifted(world, world + Vec3{100, 60, 0}); break;
        case Built::turned:
            to = shifted(world, pivot + Vec3{r.x * std::cos(turn) - r.y * std::sin(turn),
                                             r.x * std::sin(turn) + r.y * std::cos(turn), r.z});
            break;
        case Built::stretchedX: to = shifted(world, pivot + r * 1.5); break;
        // Each grip is pushed to 1.5 times its distance from the opposite face, edge or corner.
        // The face grip goes from x 200 to 300, the edge grip to (300, 150) and the corner grip to
        // (300, 150, 75).
        case Built::fromFace: to = shifted(world, Vec3{0, 50, 25} + (world - Vec3{0, 50, 25}) * 1.5); break;
        case Built::fromEdge: to = shifted(world, Vec3{0, 0, 25} + (world - Vec3{0, 0, 25}) * 1.5); break;
        case Built::fromCorner: to = shifted(world, world * 1.5); break;
        // The remaining rows are plain clicks, so the release stays at the press.
        default: break;
        }

        press(at);
        // A click sends no move between press and release, so it cannot be mistaken for a short
        // drag.
        if (to != at)
            drag(to);
        release(to);

        const ruvo::Bounds got = bounds(b);
        const Vec3 size = got.max - got.min;
        const Vec3 centre = (got.max + got.min) * 0.5;
        const char* label = "Scale";
        switch (row.built) {
        case Built::alongX:
            label = "Move";
            // The distance has a wide tolerance because a pixel covers some millimetres in this
            // view. What the handle must leave alone is still checked to 1e-6, using the measured
            // minimum as the reference.
            EXPECT_NEAR(got.min.x, 150, 20);
            expectBounds(got, {got.min.x, 0, 0}, {got.min.x + 200, 100, 50}, "moved along X only");
            break;
        case Built::inPlane:
            label = "Move";
            EXPECT_NEAR(got.min.x, 100, 15);
            EXPECT_NEAR(got.min.y, 60, 15);
            expectBounds(got, {got.min.x, got.min.y, 0}, {got.min.x + 200, got.min.y + 100, 50}, "moved in XY");
            break;
        case Built::turned:
            label = "Rotate";
            // At 25 degrees the depth is 200 · sin 25° + 100 · cos 25°, about 175, so the limits
            // leave room for pixel rounding but not for a missing or a doubled turn.
            EXPECT_GT(size.y, 150) << "turned about 25 degrees";
            EXPECT_LT(size.y, 200);
            EXPECT_NEAR(size.z, 50, 1e-6);
            EXPECT_NEAR(centre.x, 100, 1e-6) << "about the gizmo's centre";
            EXPECT_NEAR(centre.y, 50, 1e-6);
            break;
        case Built::stretchedX:
            // Stretching about the centre moves both ends: the box runs from about -50 to 250 and
            // its middle stays at 100.
            EXPECT_NEAR(size.x, 300, 20);
            EXPECT_NEAR(centre.x, 100, 1e-6) << "about the gizmo's centre";
            expectBounds(got, {got.min.x, 0, 0}, {got.max.x, 100, 50}, "stretched along X only");
            break;
        case Built::fromFace:
            EXPECT_NEAR(size.x, 300, 20);
            expectBounds(got, {0, 0, 0}, {got.max.x, 100, 50}, "the opposite face stays");
            break;
        case Built::fromEdge:
            EXPECT_NEAR(size.x, 300, 20);
            // The box is 200 by 100, so one common factor keeps the depth at exactly half the
            // width, whatever width the drag reached.
            EXPECT_NEAR(size.y, size.x / 2, 1e-6) << "the same factor in X and Y";
            expectBounds(got, {0, 0, 0}, {got.max.x, got.max.y, 50}, "the opposite edge stays, Z keeps");
            break;
        case Built::fromCorner:
            EXPECT_NEAR(size.x, 300, 20);
            EXPECT_NEAR(size.y, size.x / 2, 1e-6);
            // The height of 50 is a quarter of the width of 200 and stays so under a single
            // factor.
            EXPECT_NEAR(size.z, size.x / 4, 1e-6);
            expectBounds(got, {0, 0, 0}, got.max, "the opposite corner stays");
            break;
        case Built::setPivot:
        case Built::floorSelected:
            // Both outcomes are settled without a transform: no handle remains held, the objects
            // are unchanged and the undo index is still 0. The row ends here, past the step count
            // and label checks.
            EXPECT_FALSE(viewport->transformState->activeGizmoHandle);
            EXPECT_TRUE(objects() == before);
            EXPECT_EQ(document->undoIndex(), 0u);
            if (row.built == Built::setPivot) {
                EXPECT_EQ(viewport->toolState->tool, int(ruvo::Tool::SetPivot));
            } else {
                // The press went through the handle to the slab behind it, and the slab replaces
                // the box in the selection.
                EXPECT_EQ(viewport->selection.selectedIds(), QStringList{floor});
            }
            continue;
        case Built::toolClick:
            EXPECT_FALSE(viewport->transformState->activeGizmoHandle);
            if (row.tool == ruvo::Tool::Select) {
                EXPECT_TRUE(viewport->selection.items.empty()) << "a click on nothing clears the selection";
                EXPECT_EQ(document->undoIndex(), 0u);
                continue;
            }
            // For the other tools the click beside the gizmo is their first point, which the typed
            // value then builds on.
            ASSERT_TRUE(viewport->previewState->firstPoint) << lastMessage.toStdString();
            // Move's offset, Rotate's angle after its starting direction, Scale's factor.
            if (row.tool == ruvo::Tool::Rotate)
                click(screen({-200, -400, 0}));
            type(row.tool == ruvo::Tool::Move ? QStringLiteral("100,0,0")
                                               : row.tool == ruvo::Tool::Rotate ? QStringLiteral("90")
                                                                                : QStringLiteral("1.5"));
            const ruvo::Bounds typed = bounds(b);
            if (row.tool == ruvo::Tool::Move) {
                label = "Move";
                expectBounds(typed, {100, 0, 0}, {300, 100, 50}, "moved by the typed offset");
            } else if (row.tool == ruvo::Tool::Rotate) {
                label = "Rotate";
                const Vec3 turned = typed.max - typed.min;
                EXPECT_NEAR(turned.x, 100, 1e-6);
                EXPECT_NEAR(turned.y, 200, 1e-6);
            } else {
                // Scaling by 1.5 about (100, 50, 25) gives half sizes of 150, 75 and 37.5, hence x
                // -50 to 250, y -25 to 125 and z -12.5 to 62.5.
                expectBounds(typed, {-50, -25, -12.5}, {250, 125, 62.5}, "all three ways about the centre");
            }
            break;
        }
        EXPECT_EQ(document->undoIndex(), 1u) << lastMessage.toStdString();
        // back() on an empty list is undefined, so the label is read only when a step exists; the
        // check above has already reported a missing one.
        if (!document->steps().empty())
            EXPECT_EQ(document->steps().back().label, QString::fromLatin1(label));
    }
}

TEST_F(TransformTest, LockedOrSubElementOperandsTakeTheExactPath)
{
    ruvo::Entity locked = wt::box("b", 0, 0, 0, 200, 100, 50);
    locked.locked = true;
    setObjects({locked});
    lookTop({100, 50, 0}, 2000);
    const std::vector<ruvo::Entity> before = objects();
    viewport->selectObjects({QStringLiteral("b")});
    viewport->setTool(int(ruvo::Tool::Move));
    const QPointF from = screen({-700, -600, 0});
    // The first click still opens the transaction for a locked object; the refusal comes with the
    // first movement.
    click(from);
    ASSERT_TRUE(viewport->transaction.active) << lastMessage.toStdString();
    hover(screen({-500, -600, 0}));
    // No display matrix is set up and the preview is marked invalid, so the locked object is not
    // even shown as moving.
    EXPECT_FALSE(viewport->transformState->transformPreview.active);
    EXPECT_FALSE(viewport->transaction.previewValid);
    EXPECT_EQ(lastMessage, QStringLiteral("Selection contains locked geometry"));
    EXPECT_TRUE(objects() == before);
}

TEST_F(TransformTest, GumballPressesThatDoNotMoveAndThePivotHandle)
{
    setObjects({wt::box("b", 0, 0, 0, 200, 100, 50)});
    lookTop({100, 50, 0}, 2000);
    const std::vector<ruvo::Entity> before = objects();
    viewport->setTool(0);
    viewport->selectObjects({QStringLiteral("b")});
    std::optional<QPointF> at = handlePoint(ruvo::GizmoHandleKind::axisArrow, {1, 0, 0});
    ASSERT_TRUE(at);
    // A release within 3 pixels of the press changes nothing.
    press(*at);
    ASSERT_TRUE(viewport->transformState->activeGizmoHandle);
    // One pixel each way is about 1.4 pixels in all, inside the limit. The release then ends the
    // drag without a commit.
    drag(*at + QPointF(1, 1));
    release(*at + QPointF(1, 1));
    EXPECT_FALSE(viewport->transformState->activeGizmoHandle);
    EXPECT_FALSE(viewport->transaction.active);
    EXPECT_TRUE(objects() == before);
    EXPECT_EQ(document->undoIndex(), 0u);

    // Alt at the press copies: the source stays.
    at = handlePoint(ruvo::GizmoHandleKind::axisArrow, {1, 0, 0});
    ASSERT_TRUE(at);
    // Alt is read at the press: copy mode is already on before the pointer moves.
    press(*at, Qt::AltModifier);
    ASSERT_TRUE(viewport->transformState->activeGizmoHandle);
    EXPECT_TRUE(viewport->transformState->copyMode);
    drag(*at + QPointF(30, 0));
    // The typed 300 replaces the 30 pixels dragged, so the copy fills x 300 to 500 beside the
    // unmoved source.
    type(QStringLiteral("300"));
    release(*at + QPointF(30, 0));
    ASSERT_EQ(objects().size(), 2u) ;
    expectBounds(bounds(QStringLiteral("b")), {0, 0, 0}, {200, 100, 50}, "source");
    expectBounds(bounds(objects().back().id), {300, 0, 0}, {500, 100, 50}, "copy");
    EXPECT_EQ(objects().back().name, QStringLiteral("b copy"));
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Copy and move"));
    expectOneUndoStep(before, 0, "gumball copy");

    // The pivot handle never drags: it picks the pivot.
    viewport->selectObjects({QStringLiteral("b")});
    viewport->updateGizmo();
    for (const ruvo::GizmoHandle& handle : viewport->transformState->gizmo.handles) {
        // A handle without drawn points has no place to press, so it is passed over before front()
        // is called.
        if (handle.kind != ruvo::GizmoHandleKind::pivot || handle.screenPoints.isEmpty())
            continue;
        const QPointF p = handle.screenPoints.front();
        const auto hit = ruvo::nearestGizmoHandle(viewport->transformState->gizmo, p);
        // Another handle may lie over the dot; the press is made only where the pivot itself is
        // hit.
        if (!hit || hit->kind != ruvo::GizmoHandleKind::pivot)
            continue;
        press(p);
        release(p);
        EXPECT_EQ(viewport->toolState->tool, int(ruvo::Tool::SetPivot));
        EXPECT_FALSE(viewport->transformState->activeGizmoHandle);
        break;
    }
}

TEST_F(TransformTest, GumballPressPixelIsRoundedHalfAwayFromZero)
{
    setObjects({wt::box("b", 0, 0, 0, 200, 100, 50)});
    viewport->selectObjects({QStringLiteral("b")});
    viewport->updateGizmo();
    ASSERT_FALSE(viewport->transformState->gizmo.handles.empty());
    // The handle is copied out of the list, so it stays valid whatever starting and resetting the
    // drag do to the gizmo.
    const ruvo::GizmoHandle handle = viewport->transformState->gizmo.handles.front();
    // Halves go away from zero on either side: 10.5 becomes 11 and -0.5 becomes -1, while 3.4 goes
    // down to 3.
    for (const auto& [at, pixel] : {std::pair{QPointF(10.5, 20.5), QPoint(11, 21)},
                                    std::pair{QPointF(-0.5, 3.4), QPoint(-1, 3)}}) {
        viewport->startGumballDrag(handle, at, false);
        EXPECT_EQ(viewport->inputState->pressPosition, pixel);
        // The exact press point is kept beside the rounded pixel, so the fraction is not lost.
        EXPECT_EQ(viewport->transformState->gumballPressPoint, at);
        // Ends the drag just started, so the second pair begins from an idle tool.
        viewport->resetToolState();
    }
}

TEST_F(TransformTest, LivePreviewsDrawThroughAMatrixAndCommitExactly)
{
    setObjects({wt::box("b", 0, 0, 0, 200, 100, 50)});
    lookTop({100, 50, 0}, 2000);
    const std::vector<ruvo::Entity> before = objects();
    viewport->selectObjects({QStringLiteral("b")});
    viewport->setTool(int(ruvo::Tool::Move));
    const QPointF from = screen({-700, -600, 0});
    const QPointF to = screen({-500, -550, 0});
    // If a handle lay under the first click, the click would grab it and the Move tool would get
    // no starting point.
    ASSERT_FALSE(ruvo::nearestGizmoHandle(viewport->transformState->gizmo, from));
    click(from);
    ASSERT_TRUE(viewport->transaction.active) << lastMessage.toStdString();
    hover(to);
    ASSERT_TRUE(viewport->transformState->transformPreview.active);
    // The frame shown comes from a matrix alone; the exact geometry is still to be computed.
    EXPECT_TRUE(viewport->previewState->exactPreviewPending);
    EXPECT_GE(counter("rigid_preview_frames"), 1.0);
    // A pure translation keeps the preview rigid, which the frame counter above also records.
    EXPECT_EQ(viewport->transformState->transformPreview.transform.Form(), gp_Translation);
    // The scene shows the objects where they were; the matrix moves them.
    EXPECT_TRUE(viewport->sceneObjects() == before);
    // The shift shown during the hover is kept, so the committed box can be compared with it to
    // 1e-6. A click that worked out a different shift would fail here.
    const Vec3 shift = viewport->transformState->translation;
    EXPECT_GT(ruvo::length(shift), 50.0);
    click(to);
    EXPECT_FALSE(viewport->transaction.active);
    expectBounds(bounds(QStringLiteral("b")), shift, shift + Vec3{200, 100, 50}, "live move");
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Move"));
    expectOneUndoStep(before, 0, "live move");

    // Scale: the preview entities stay, the display scales; the commit scales exactly.
    const std::vector<ruvo::Entity> moved = objects();
    const ruvo::Bounds start = bounds(QStringLiteral("b"));
    const Vec3 centre = (start.min + start.max) * 0.5;
    viewport->selectObjects({QStringLiteral("b")});
    viewport->setTool(int(ruvo::Tool::Scale));
    // The first click stands 300 from the centre and the second 600, so the factor comes out near
    // 2. Only more than 1.5 is required, and the sizes are then checked against the factor
    // actually shown.
    click(screen(centre + Vec3{0, 300, -25}));
    ASSERT_TRUE(viewport->transaction.active);
    hover(screen(centre + Vec3{0, 600, -25}));
    ASSERT_TRUE(viewport->transformState->transformPreview.active);
    // The scale preview carries a general matrix, which reports the form gp_Other, unlike the
    // translation used for the move.
    EXPECT_EQ(viewport->transformState->transformPreview.transform.Form(), gp_Other);
    EXPECT_GE(counter("affine_scale_preview_frames"), 1.0);
    // The preview entities still equal the moved objects, so the scaling exists in the display
    // until the click commits it.
    EXPECT_TRUE(viewport->transaction.previewEntities == moved);
    const double factor = viewport->previewState->dragDistance;
    EXPECT_GT(factor, 1.5);
    click(screen(centre + Vec3{0, 600, -25}));
    const ruvo::Bounds scaled = bounds(QStringLiteral("b"));
    EXPECT_NEAR(scaled.max.x - scaled.min.x, 200 * factor, 1e-6);
    EXPECT_NEAR(scaled.max.z - scaled.min.z, 50 * factor, 1e-6);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Scale"));
    // The move above was step 1, so the scale must add exactly one step after it.
    expectOneUndoStep(moved, 1, "live scale");
}

TEST_F(TransformTest, ARefusedValueDuringALiveMoveShowsTheObjectWhereItIs)
{
    setObjects({wt::box("b", 0, 0, 0, 200, 100, 50)});
    lookTop({100, 50, 0}, 2000);
    viewport->selectObjects({QStringLiteral("b")});
    viewport->setTool(int(ruvo::Tool::Move));
    click(screen({-700, -600, 0}));
    ASSERT_TRUE(viewport->transaction.active) << lastMessage.toStdString();
    hover(screen({-100, 0, 0})); // the preview draws the box 600 mm along X and Y
    ASSERT_TRUE(viewport->transformState->transformPreview.active);
    // The two probes are the middle of the box's top face, at its real place and at the place
    // where the preview draws it, 600 further along X and Y.
    const QPointF home = screen({100, 50, 50});
    const QPointF away = screen({700, 650, 50});
    // Sampled at a spot covered by neither the box nor its preview, so it stands for the empty
    // view in the comparisons below.
    const QColor background = pixel(frame(), screen({100, 350, 0}));
    // While the preview is live the original place must look empty and the shifted place filled.
    // Without this the opposite result after the refusal would prove nothing.
    ASSERT_TRUE(wt::colourNear(pixel(frame(), home), background));
    ASSERT_FALSE(wt::near(pixel(frame(), away), background));

    // Four numbers fit no form of offset, so the step fails and leaves its message.
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyNumbers(QStringLiteral("1,2,3,4")); }));
    ASSERT_FALSE(lastMessage.isEmpty());
    // The refusal is stored as the tool's message in the view as well as reported through
    // lastMessage.
    EXPECT_EQ(viewport->toolState->toolMessage, lastMessage);
    // The message stands over the scene as it is: the box is back in its place.
    EXPECT_FALSE(viewport->transformState->transformPreview.active);
    EXPECT_FALSE(wt::near(pixel(frame(), home), background));
    EXPECT_TRUE(wt::colourNear(pixel(frame(), away), background));
}

TEST_F(TransformTest, CtrlTogglesCopyModeOfARunningMove)
{
    setObjects({wt::box("b", 0, 0, 0, 200, 100, 50)});
    lookTop({100, 50, 0}, 2000);
    viewport->selectObjects({QStringLiteral("b")});
    viewport->setTool(int(ruvo::Tool::Move));
    const QPointF from = screen({-700, -600, 0});
    const QPointF to = screen({-500, -600, 0});
    click(from);
    ASSERT_TRUE(viewport->transaction.active);
    hover(to);
    ASSERT_TRUE(viewport->transformState->transformPreview.active);
    EXPECT_FALSE(viewport->transformState->transformPreview.copy);
    // A press followed by a release makes one toggle. The release carries no Control modifier, as
    // the key is then already up.
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent ctrl(type, Qt::Key_Control, type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::sendEvent(viewport.get(), &ctrl);
    }
    EXPECT_TRUE(viewport->transformState->copyMode);
    // The running preview takes on the new mode at once, without waiting for another mouse move.
    EXPECT_TRUE(viewport->transformState->transformPreview.copy);
    EXPECT_EQ(viewport->previewState->previewLabel, QStringLiteral("Copy and move"));
    click(to);
    // The final click commits what the preview promised: a second object, with the source where it
    // was.
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Copy and move"));
    expectBounds(bounds(QStringLiteral("b")), {0, 0, 0}, {200, 100, 50}, "source");
}

TEST_F(TransformTest, TypedTransformRefusalsLeaveTheDocument)
{
    setObjects({wt::box("b", 0, 0, 0, 200, 100, 50)});
    lookTop({100, 50, 0}, 2000);
    const std::vector<ruvo::Entity> before = objects();
    viewport->selectObjects({QStringLiteral("b")});
    // Zero would flatten the box and a negative factor would mirror it; both get the same refusal.
    for (const char* typed : {"0", "-2"}) {
        viewport->setTool(int(ruvo::Tool::Scale));
        EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyNumbers(QString::fromLatin1(typed)); }));
        EXPECT_EQ(lastMessage, QStringLiteral("Scale factor must be positive")) << typed;
        // Clears the tool's state after the refusal, so the second value starts afresh.
        viewport->resetToolState();
    }
    // Scale by 2,1,1 stretches only along X about the centre.
    viewport->setTool(int(ruvo::Tool::Scale));
    type(QStringLiteral("2,1,1"));
    // The centre is at x = 100 and the half width grows from 100 to 200, so X runs from -100 to
    // 300 while Y and Z keep their range.
    expectBounds(bounds(QStringLiteral("b")), {-100, 0, 0}, {300, 100, 50}, "2,1,1");
    document->undo();
    // The undo is made on the document itself, so the viewport is told to take over the restored
    // objects.
    viewport->syncDocument();
    EXPECT_TRUE(objects() == before);
    // Free Rotate refuses a typed angle before its second click.
    viewport->selectObjects({QStringLiteral("b")});
    viewport->setTool(int(ruvo::Tool::Rotate));
    // This click sets the centre and opens the transaction, but the direction to count the angle
    // from is still missing.
    click(screen({600, 400, 0}));
    ASSERT_TRUE(viewport->transaction.active);
    hover(screen({700, 450, 0}));
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyNumbers(QStringLiteral("45")); }));
    EXPECT_EQ(lastMessage, QStringLiteral("Choose rotation centre and starting direction"));
    EXPECT_TRUE(objects() == before);
}

// Until its starting direction is picked Rotate has nothing to turn: moving the
// cursor shows no refusal, in the view or the status area, and turns nothing.
// The second and third clicks then turn the box as they always did.
TEST_F(TransformTest, RotateBeforeItsStartingDirectionOnlyRepaints)
{
    setObjects({wt::box("b", 0, 0, 0, 200, 100, 50)});
    lookTop({100, 50, 0}, 2000);
    // Without snapping the angle follows the cursor alone, so the 90 degrees below depend on
    // nothing else in the scene.
    viewport->snapState->snapSettings.active = false;
    const std::vector<ruvo::Entity> before = objects();
    viewport->selectObjects({QStringLiteral("b")});
    viewport->setTool(int(ruvo::Tool::Rotate));
    const Vec3 centre{-700, -600, 0}; // clear of the gumball's handles
    click(screen(centre));
    ASSERT_TRUE(viewport->transaction.active) << lastMessage.toStdString();
    // Keeps the message left by the first click; any refusal during the hovers would replace it.
    const QString prompt = lastMessage;
    for (const Vec3& towards : {Vec3{300, 0, 0}, Vec3{0, 300, 0}, Vec3{-200, -150, 0}}) {
        hover(screen(centre + towards));
        EXPECT_EQ(lastMessage, prompt);
        EXPECT_TRUE(viewport->toolState->toolMessage.isEmpty()) << viewport->toolState->toolMessage.toStdString();
        EXPECT_FALSE(viewport->transformState->transformPreview.active);
    }
    EXPECT_TRUE(objects() == before);

    // The second click lies along +X from the centre and makes that the zero direction.
    click(screen(centre + Vec3{400, 0, 0}));
    ASSERT_TRUE(viewport->previewState->secondPoint);
    hover(screen(centre + Vec3{0, 400, 0}));
    // The cursor is now straight above the centre, a quarter turn from the starting direction.
    EXPECT_NEAR(viewport->previewState->dragDistance, 90.0, 0.5); // clicks land on whole pixels
    click(screen(centre + Vec3{0, 400, 0}));
    ASSERT_EQ(document->undoIndex(), 1u) << lastMessage.toStdString();
    // A quarter turn about the first click: (x, y) - centre becomes (-y, x).
    const ruvo::Bounds b = bounds(QStringLiteral("b"));
    // Seen from the centre the box covers x 700 to 900 and y 600 to 700. After the turn it covers
    // x -700 to -600 and y 700 to 900, which in the world puts its low corner at (-1400, 100).
    // Half a degree at the far corner, about 1140 mm away, is about 10 mm, hence the tolerance.
    EXPECT_NEAR(b.min.x, -1400, 10);
    EXPECT_NEAR(b.min.y, 100, 10);
    EXPECT_NEAR(b.max.x - b.min.x, 100, 3);
    EXPECT_NEAR(b.max.y - b.min.y, 200, 3);
}

// Looking level along the work plane, the cursor finds a point only where it
// snaps (and, for Move with free-3D drawing off, on a face). In open space a
// typed angle has no point to turn from and a typed distance none to move
// towards: they change nothing, not even by the turn or the move an earlier
// snapped point showed. Over a snapped corner the same value turns or moves
// the box.
TEST_F(TransformTest, ATypedValueWithoutAPointUnderTheCursorTurnsOrMovesNothing)
{
    const struct {
        ruvo::Tool tool;
        bool free3d; // on, Move would drag on a plane facing the view
        std::vector<Vec3> clicks; // on the other box's corners, clear of the gumball's handles
        const char* typed;
        std::function<void(const ruvo::Bounds&)> check;
    } cases[] = {
        {ruvo::Tool::Rotate, true, {{600, 0, 0}, {700, 0, 0}}, "45",
         [](const ruvo::Bounds& b) {
             // A box turned by 45 degrees spans 200 · cos 45° + 100 · sin 45° both ways, about
             // 212.1.
             const double side = (200.0 + 100.0) / std::sqrt(2.0);
             EXPECT_NEAR(b.max.x - b.min.x, side, 1e-6);
             EXPECT_NEAR(b.max.y - b.min.y, side, 1e-6);
         }},
        {ruvo::Tool::Move, false, {{600, 0, 0}}, "500",
         [](const ruvo::Bounds& b) {
             // Towards the corner (700, 0, 100) from the first at (600, 0, 0).
             const double along = 500 / std::sqrt(2.0);
             // The direction between the two corners is the diagonal of the XZ plane, so the 500
             // splits into about 353.6 along X and the same along Z, with nothing along Y.
             EXPECT_NEAR(b.min.x, along, 1e-6);
             EXPECT_NEAR(b.min.y, 0, 1e-6);
             EXPECT_NEAR(b.min.z, along, 1e-6);
         }},
    };
    for (const auto& c : cases) {
        viewport->setFree3dDrawing(c.free3d);
        for (const bool overCorner : {true, false}) {
            SCOPED_TRACE(std::string(c.typed) + (overCorner ? " over a corner" : " in open space"));
            // The second box only supplies corners to snap to; it is not selected and so is not
            // transformed.
            setObjects({wt::box("b", 0, 0, 0, 200, 100, 50), wt::box("ref", 600, 0, 0, 100, 100, 100)});
            look(1, {300, 0, 200}, 1500);
            const std::vector<ruvo::Entity> before = objects();
            viewport->selectObjects({QStringLiteral("b")});
            viewport->setTool(int(c.tool));
            for (const Vec3& at : c.clicks)
                click(screen(at));
            ASSERT_TRUE(viewport->previewState->firstPoint) << lastMessage.toStdString();
            // Rotate takes two clicks and has a second point, Move takes one and has none. A click
            // that missed its corner would show up here.
            ASSERT_EQ(viewport->previewState->secondPoint.has_value(), c.clicks.size() == 2)
                << lastMessage.toStdString();
            // Both runs first hover a snapped corner and get a valid preview. In the open-space
            // run this leaves an earlier turn or move that the typed value could wrongly pick up.
            hover(screen({700, 0, 100}));
            ASSERT_TRUE(viewport->transaction.previewValid) << lastMessage.toStdString();
            if (!overCorner)
                hover(screen({300, 0, 500}));
            // The step reports success in both runs. Over open space the entry is not refused with
            // an error, it simply commits nothing.
            ASSERT_TRUE(viewport->runToolStep([&] { viewport->applyNumbers(QString::fromLatin1(c.typed)); }))
                << lastMessage.toStdString();
            if (overCorner) {
                ASSERT_EQ(document->undoIndex(), 1u);
                c.check(bounds(QStringLiteral("b")));
            } else {
                expectNothingCommitted(before, 0);
            }
            // Ends whatever the tool still has in progress, since the open-space run has committed
            // nothing, before the next scene is set.
            key(Qt::Key_Escape);
            key(Qt::Key_Escape);
        }
    }
}

// Looking straight down in perspective, the view ray through the middle of the
// view runs along Z: dragging the Z scale handle there has no distance along
// its axis, and says so instead of scaling by whatever the numbers give.
TEST_F(TransformTest, TheZScaleHandleDraggedWhereTheViewLooksAlongItAsksToOrbit)
{
    // The box stands off to the side, so in perspective its Z handle is seen at a slant and can be
    // grabbed, although the middle of the view looks straight along Z.
    setObjects({wt::box("b", 500, 300, 0, 200, 200, 200)});
    const QPointF middle = lookDownInPerspective({0, 0, 0}, 3000);
    // Confirms that the ray through the middle is vertical to within rounding; the refusal depends
    // on exactly this.
    ASSERT_GT(std::abs(viewport->pickRay(middle).direction.z), 1.0 - 1e-7);

    viewport->setTool(int(ruvo::Tool::Select));
    viewport->selectObjects({QStringLiteral("b")});
    const std::optional<QPointF> at = handleOnAxis(ruvo::GizmoHandleKind::axisScale, 2);
    ASSERT_TRUE(at);
    press(*at);
    ASSERT_TRUE(viewport->transformState->activeGizmoHandle) << lastMessage.toStdString();
    // Moves the held handle to where the ray is parallel to its axis and the distance along the
    // axis cannot be determined.
    drag(middle);
    EXPECT_EQ(lastMessage, QStringLiteral("Orbit the view to see this axis"));
    EXPECT_EQ(viewport->toolState->toolMessage, QStringLiteral("Orbit the view to see this axis"));
    release(middle);
    // The release after the refusal commits nothing, and the box keeps its original size.
    EXPECT_EQ(document->undoIndex(), 0u);
    expectBounds(bounds(QStringLiteral("b")), {500, 300, 0}, {700, 500, 200}, "unscaled");
}

TEST_F(TransformTest, MovingSubElementsRebuildsTheSolidAsOneUndoStep)
{
    setObjects({brep(QStringLiteral("s"), boxShape(0, 0, 0, 100, 100, 100))});
    lookTop({50, 50, 100}, 1000);
    const std::vector<ruvo::Entity> before = objects();
    // One face: the box stretches and keeps its id.
    const int top = faceAt(worldShape(QStringLiteral("s")), {50, 50, 100});
    ASSERT_GT(top, 0);
    viewport->setSelection({ruvo::SelectionItem{QStringLiteral("s"), 1, top}});
    viewport->setTool(int(ruvo::Tool::Move));
    type(QStringLiteral("0,0,50"));
    ASSERT_EQ(objects().size(), 1u);
    // Raising the top by 50 takes the sides with it: the volume grows from 1,000,000 to 1,500,000
    // and the result is still a closed solid.
    EXPECT_NEAR(ruvo::solidVolume(worldShape(QStringLiteral("s"))), 100.0 * 100.0 * 150.0, 1e-3);
    expectBounds(bounds(QStringLiteral("s")), {0, 0, 0}, {100, 100, 150}, "face move");
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Move"));
    // The moved face is selected again.
    ASSERT_EQ(viewport->selection.items.size(), 1u);
    EXPECT_EQ(viewport->selection.items.front().kind, 1);
    // The index is searched again in the rebuilt shape, because the face may have a new number
    // while the selection must still point at it.
    EXPECT_EQ(viewport->selection.items.front().index, faceAt(worldShape(QStringLiteral("s")), {50, 50, 150}));
    expectOneUndoStep(before, 0, "face move");
    document->undo();
    viewport->syncDocument();

    // A selected face copied in copy mode becomes a new object; the source stays.
    viewport->setSelection({ruvo::SelectionItem{QStringLiteral("s"), 1, top}});
    viewport->setTool(int(ruvo::Tool::Move));
    viewport->transformState->copyMode = true;
    type(QStringLiteral("0,0,300"));
    ASSERT_EQ(objects().size(), 2u);
    // Copying takes nothing from the source, which keeps its full volume of 100³.
    EXPECT_NEAR(ruvo::solidVolume(worldShape(QStringLiteral("s"))), 1e6, 1e-3);
    EXPECT_EQ(objects().back().name, QStringLiteral("Geometry copy"));
    // The copy is the bare face, so its bounds have no height: it lies flat at 100 + 300 = 400.
    expectBounds(bounds(objects().back().id), {0, 0, 400}, {100, 100, 400}, "face copy");
}

TEST_F(TransformTest, FacesWithTheirEdgesMoveAsOneConnectedPart)
{
    BRep_Builder builder;
    TopoDS_Compound pair;
    // One object holds two separate boxes, at x 0 to 100 and 300 to 400, so moving one of them is
    // an edit inside the object and not a move of the object.
    builder.MakeCompound(pair);
    builder.Add(pair, boxShape(0, 0, 0, 100, 100, 100));
    builder.Add(pair, boxShape(300, 0, 0, 100, 100, 100));
    setObjects({brep(QStringLiteral("p"), pair)});
    lookTop({200, 50, 0}, 1500);
    // Every face and edge of the first box.
    auto firstBox = [&](bool copy) {
        const TopoDS_Shape shape = worldShape(QStringLiteral("p"));
        std::vector<ruvo::SelectionItem> items;
        for (const auto& [type, kind] : {std::pair{TopAbs_FACE, 1}, std::pair{TopAbs_EDGE, 2}}) {
            TopTools_IndexedMapOfShape map;
            TopExp::MapShapes(shape, type, map);
            // Faces and edges are numbered separately from 1. A sub-shape belongs to the first box
            // if it ends before x = 150, which lies in the gap between the boxes.
            for (int i = 1; i <= map.Extent(); ++i)
                if (ruvo::shapeBounds(map(i)).max.x < 150)
                    items.push_back(ruvo::SelectionItem{QStringLiteral("p"), kind, i});
        }
        viewport->setSelection(items);
        viewport->setTool(int(ruvo::Tool::Move));
        viewport->transformState->copyMode = copy;
    };
    const std::vector<ruvo::Entity> before = objects();
    firstBox(false);
    type(QStringLiteral("0,0,200"));
    // The whole selection is handled as one connected part, in a single build, and not face by
    // face.
    EXPECT_EQ(counter("connected_partition_builds"), 1.0);
    ASSERT_EQ(objects().size(), 1u);
    // The first box now fills z 200 to 300 and the second stays at 0 to 100, so the bounds reach
    // from 0 to 300. The volume is still that of two cubes.
    expectBounds(bounds(QStringLiteral("p")), {0, 0, 0}, {400, 100, 300}, "moved part");
    EXPECT_NEAR(ruvo::solidVolume(worldShape(QStringLiteral("p"))), 2e6, 1e-3);
    expectOneUndoStep(before, 0, "connected part");
    document->undo();
    viewport->syncDocument();

    firstBox(true);
    type(QStringLiteral("0,300,0"));
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(objects().back().name, QStringLiteral("Connected geometry copy"));
    expectBounds(bounds(objects().back().id), {0, 300, 0}, {100, 400, 100}, "copied part");
    // Unlike the move above, the copy leaves both boxes of the source in place.
    expectBounds(bounds(QStringLiteral("p")), {0, 0, 0}, {400, 100, 100}, "source");
}

TEST_F(TransformTest, MovedEdgesAreSelectedAgainByGeometry)
{
    const TopoDS_Shape line = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0)).Edge();
    // The second object is a bystander: after the edit the selection must find the moved edge and
    // not something belonging to this box.
    setObjects({brep(QStringLiteral("l"), line), brep(QStringLiteral("far"), boxShape(1000, 1000, 0, 10, 10, 10))});
    lookTop({50, 0, 0}, 1000);
    viewport->setSelection({ruvo::SelectionItem{QStringLiteral("l"), 2, 1}});
    viewport->setTool(int(ruvo::Tool::Move));
    type(QStringLiteral("0,50,0"));
    ASSERT_EQ(viewport->selection.items.size(), 1u);
    // The object id is read from the new selection and not assumed, since the edit may have
    // changed which object or index holds the edge.
    const ruvo::SelectionItem item = viewport->selection.items.front();
    EXPECT_EQ(item.kind, 2);
    const ruvo::Bounds b = ruvo::shapeBounds(ruvo::subShape(worldShape(item.objectId), TopAbs_EDGE, item.index));
    // The edge is flat in Y and Z, so its bounds are the line itself and show that both ends moved
    // by 50.
    expectBounds(b, {0, 50, 0}, {100, 50, 0}, "moved edge");
}

TEST_F(TransformTest, LiveSubElementDragIsRecomputedExactlyAtCommit)
{
    setObjects({brep(QStringLiteral("s"), boxShape(0, 0, 0, 100, 100, 100))});
    lookTop({50, 50, 0}, 1000);
    const std::vector<ruvo::Entity> before = objects();
    // The +X face is chosen because the drag below runs along X, so it changes the width of the
    // box directly.
    const int side = faceAt(worldShape(QStringLiteral("s")), {100, 50, 50});
    viewport->setSelection({ruvo::SelectionItem{QStringLiteral("s"), 1, side}});
    viewport->setTool(int(ruvo::Tool::Move));
    click(screen({300, 300, 0}));
    ASSERT_TRUE(viewport->transaction.active) << lastMessage.toStdString();
    hover(screen({340, 300, 0}));
    // A sub-element selection never gets a live matrix.
    EXPECT_FALSE(viewport->transformState->transformPreview.active);
    // Without a matrix the preview still has to be valid: the geometry itself is being edited as
    // the cursor moves.
    EXPECT_TRUE(viewport->transaction.previewValid) << lastMessage.toStdString();
    const Vec3 shift = viewport->transformState->translation;
    click(screen({340, 300, 0}));
    ASSERT_FALSE(viewport->transaction.active) << lastMessage.toStdString();
    const ruvo::Bounds b = bounds(QStringLiteral("s"));
    // The face moves by the shift shown during the hover while the opposite face stays at 0, so
    // the box is stretched and not carried along.
    EXPECT_NEAR(b.max.x, 100 + shift.x, 1e-6);
    EXPECT_NEAR(b.min.x, 0, 1e-6);
    expectOneUndoStep(before, 0, "face drag");
}

// A 600 × 400 × 720 carcass with a grid of front pockets: a payload above the heavy threshold.
TopoDS_Shape cabinetShape(double x)
{
    BRep_Builder builder;
    TopoDS_Compound pockets;
    builder.MakeCompound(pockets);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 10; ++j)
            builder.Add(pockets, boxShape(x + i * 100.0 + 20.0, -1.0, j * 72.0 + 14.4, 60.0, 6.0, 43.2));
    return BRepAlgoAPI_Cut(boxShape(x, 0, 0, 600, 400, 720), pockets).Shape();
}

TEST_F(TransformTest, HeavyOwnersAreEditedInTheBackgroundAndInParallel)
{
    setObjects({brep(QStringLiteral("c0"), cabinetShape(0)), brep(QStringLiteral("c1"), cabinetShape(1000))});
    for (const ruvo::Entity& e : objects())
        ASSERT_GT(e.geometryData.size(), ruvo::kHeavyPayloadBytes);
    lookTop({800, 200, 720}, 3000);
    const double volume = ruvo::solidVolume(worldShape(QStringLiteral("c0")));
    // The top face is searched by its centre in the current shape, as each edit may renumber the
    // faces.
    auto topOf = [&](const QString& id, double x) { return faceAt(worldShape(id), {x + 300, 200, 720}); };

    // Two heavy owners: one batch computes both ahead on the pool.
    viewport->setSelection({ruvo::SelectionItem{QStringLiteral("c0"), 1, topOf(QStringLiteral("c0"), 0)},
                            ruvo::SelectionItem{QStringLiteral("c1"), 1, topOf(QStringLiteral("c1"), 1000)}});
    viewport->setTool(int(ruvo::Tool::Move));
    type(QStringLiteral("0,0,25"));
    // One result was computed ahead for each of the two owners.
    EXPECT_EQ(counter("local_edit_precomputed_results"), 2.0);
    for (const QString& id : {QStringLiteral("c0"), QStringLiteral("c1")}) {
        // Lifting the 600 × 400 top by 25 adds 6,000,000 to the volume; the pockets do not reach
        // the top and play no part.
        EXPECT_NEAR(ruvo::solidVolume(worldShape(id)), volume + 600.0 * 400.0 * 25.0, 1e-2) << id.toStdString();
        EXPECT_NEAR(bounds(id).max.z, 745.0, 1e-6);
    }
    // Two objects were edited by one typed value and together make one undo step.
    EXPECT_EQ(document->undoIndex(), 1u);

    // One heavy owner alone runs as a single background edit, not a batch.
    viewport->setSelection({ruvo::SelectionItem{QStringLiteral("c0"), 1, faceAt(worldShape("c0"), {300, 200, 745})}});
    viewport->setTool(int(ruvo::Tool::Move));
    type(QStringLiteral("0,0,-25"));
    // The counter runs on through the test, so an unchanged 2 means that this edit added no
    // precomputed result.
    EXPECT_EQ(counter("local_edit_precomputed_results"), 2.0);
    EXPECT_NEAR(bounds(QStringLiteral("c0")).max.z, 720.0, 1e-6);
    EXPECT_NEAR(bounds(QStringLiteral("c1")).max.z, 745.0, 1e-6);

    // A change of the document from elsewhere while the edit runs drops its result.
    const std::size_t steps = document->undoIndex();
    viewport->setSelection({ruvo::SelectionItem{QStringLiteral("c0"), 1, faceAt(worldShape("c0"), {300, 200, 720})}});
    viewport->setTool(int(ruvo::Tool::Move));
    // A zero timer fires when the event loop next runs, which happens while the step waits for its
    // background edit. The added object therefore reaches the document after the edit started and
    // before its result is applied.
    QTimer::singleShot(0, [this] { document->add(wt::box("late", 5000, 0, 0)); });
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyNumbers(QStringLiteral("0,0,10")); }));
    EXPECT_EQ(lastMessage, QStringLiteral("Document changed during geometry edit"));
    // The one new step belongs to the added object; the geometry edit contributes none.
    EXPECT_EQ(document->undoIndex(), steps + 1);
    EXPECT_TRUE(ruvo::findEntity(objects(), QStringLiteral("late")));
    EXPECT_NEAR(bounds(QStringLiteral("c0")).max.z, 720.0, 1e-6);
}

// Checks the matrix on single points and then on a face, without viewport or document.
TEST(LocalEditBatch, OwnerTransformScalesAboutThePivotInWorldOrOwnAxes)
{
    ruvo::Entity turned(ruvo::EntityKind::Rectangle);
    turned.id = QStringLiteral("t");
    // Turned a quarter about Z, the object has its own X along world Y, so world and own axes give
    // clearly different results.
    turned.rotation = {0, 0, 90};
    const std::vector<ruvo::Entity> base{turned};
    ruvo::TransformParameters p;
    p.scale = true;
    p.factors = {2, 1, 1};
    p.pivot = {100, 0, 0};
    gp_XYZ point(200, 0, 0);
    ruvo::ownerTransform(QStringLiteral("t"), p, base).Transforms(point);
    // In world axes the distance of 100 from the pivot doubles: 100 + 2 · 100 = 300.
    EXPECT_NEAR(point.X(), 300, 1e-9);
    gp_XYZ pivot(100, 0, 0);
    ruvo::ownerTransform(QStringLiteral("t"), p, base).Transforms(pivot);
    // The pivot must map to itself, or the object would drift while being scaled.
    EXPECT_NEAR(pivot.X(), 100, 1e-9);
    p.localAxes = true;
    // In the object's own axes the factor 2 acts along world Y. The point keeps x = 100 and its y
    // goes from 10 to 20.
    gp_XYZ along(100, 10, 0);
    ruvo::ownerTransform(QStringLiteral("t"), p, base).Transforms(along);
    EXPECT_NEAR(along.X(), 100, 1e-9);
    EXPECT_NEAR(along.Y(), 20, 1e-9);
    EXPECT_EQ(ruvo::ownerTransform(QStringLiteral("t"), p, base).Form(), gp_Other);

    // Stretched along its own X, now world Y, a flat face stays a plane with
    // straight edges, twice as deep.
    const TopoDS_Shape face = ruvo::subShape(boxShape(0, 0, 0, 200, 100, 50), TopAbs_FACE, 6);
    // Makes sure that face 6 is the top of the box, since the checks below need a flat face in the
    // XY plane.
    ASSERT_NEAR(ruvo::shapeBounds(face).min.z, 50, 1e-6);
    const TopoDS_Shape stretched = ruvo::transformOwnerShape(face, ruvo::ownerTransform(QStringLiteral("t"), p, base));
    // Open CASCADE's general, uneven transform turns planes and lines into B-splines, so the
    // surface and curve types are checked as well as the size.
    EXPECT_EQ(BRepAdaptor_Surface(TopoDS::Face(stretched)).GetType(), GeomAbs_Plane);
    for (TopExp_Explorer it(stretched, TopAbs_EDGE); it.More(); it.Next())
        EXPECT_EQ(BRepAdaptor_Curve(TopoDS::Edge(it.Current())).GetType(), GeomAbs_Line);
    const ruvo::Bounds b = ruvo::shapeBounds(stretched);
    // Depth grows from 100 to 200 and the width stays 200, so the stretch went along world Y as
    // the object's turn demands.
    EXPECT_NEAR(b.max.y - b.min.y, 200, 1e-9);
    EXPECT_NEAR(b.max.x - b.min.x, 200, 1e-9);
}

// Builds a job that raises the top face of one object by `rise`. The owner is recorded as it
// stands in `entities`, which lets the batch notice later that the object has changed.
ruvo::LocalEditJob topFaceJob(const std::vector<ruvo::Entity>& entities, const QString& id, double rise,
                              bool precompute)
{
    const ruvo::Entity placed = ruvo::worldPlacedEntity(entities, *ruvo::findEntity(entities, id));
    const TopoDS_Shape shape = ruvo::entityWorldShape(placed);
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    const ruvo::Bounds all = ruvo::shapeBounds(shape);
    int top = 0;
    // The top face is the one whose lowest point is at the shape's highest level. The side faces
    // reach that level too, but they start lower.
    for (int i = 1; i <= faces.Extent(); ++i)
        if (std::abs(ruvo::shapeBounds(faces(i)).min.z - all.max.z) < 1e-9)
            top = i;
    gp_Trsf up;
    up.SetTranslation(gp_Vec(0, 0, rise));
    ruvo::LocalEditJob job;
    job.ownerId = id;
    job.owner = placed;
    job.baseOwner = placed;
    job.subShapes = {{TopAbs_FACE, top}};
    // The job takes a general matrix, so the plain translation is wrapped in one.
    job.transform = gp_GTrsf(up);
    job.precompute = precompute;
    return job;
}

TEST(LocalEditBatch, PrecomputedAndSequentialOwnersAreAppliedInOrder)
{
    ruvo::PerformanceLog::instance().setEnabled(true);
    // The log is one shared instance, and the counts below are absolute, so earlier entries have
    // to go first.
    ruvo::PerformanceLog::instance().clear();
    std::vector<ruvo::Entity> entities;
    for (int i = 0; i < 4; ++i)
        entities.push_back(brep(QStringLiteral("o%1").arg(i), boxShape(i * 200.0, 0, 0, 100, 100, 100)));
    std::vector<ruvo::LocalEditJob> jobs;
    // The first two jobs are marked for computing ahead and the last two run in sequence, with
    // rises of 10, 20, 30 and 40 so that mixed-up results would show.
    for (int i = 0; i < 4; ++i)
        jobs.push_back(topFaceJob(entities, QStringLiteral("o%1").arg(i), 10.0 * (i + 1), i < 2));
    const ruvo::BatchResult result = ruvo::runLocalEditBatch(entities, jobs);
    const auto counters = ruvo::PerformanceLog::instance().countersSnapshot();
    EXPECT_EQ(counters.value(QStringLiteral("local_edit_precomputed_results")), 2.0);
    // The ids come back in job order, whichever way each result was computed.
    EXPECT_EQ(result.changedIds, (QList<QString>{"o0", "o1", "o2", "o3"}));
    EXPECT_EQ(result.displayObjects.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const ruvo::Entity* e = ruvo::findEntity(result.objects, QStringLiteral("o%1").arg(i));
        ASSERT_TRUE(e);
        // A base of 100 × 100 makes the expected volumes 1,100,000, 1,200,000, 1,300,000 and
        // 1,400,000.
        EXPECT_NEAR(ruvo::solidVolume(ruvo::entityWorldShape(ruvo::worldPlacedEntity(result.objects, *e))),
                    100.0 * 100.0 * (100.0 + 10.0 * (i + 1)), 1e-3);
    }

    // A vanished owner and a changed owner are refused with the counters raised.
    std::vector<ruvo::Entity> without(entities.begin() + 1, entities.end());
    EXPECT_EQ(errorOf([&] { ruvo::runLocalEditBatch(without, jobs); }),
              "接合已改變所選物件；請重新選取後再編輯。原模型未變。");
    std::vector<ruvo::Entity> changed = entities;
    // Same id but half the width: the object is there, yet it no longer matches the one the job
    // was made for.
    changed[3] = brep(QStringLiteral("o3"), boxShape(600, 0, 0, 50, 100, 100));
    EXPECT_EQ(errorOf([&] { ruvo::runLocalEditBatch(changed, jobs); }),
              "接合已改變所選點／邊／面；請重新選取後再編輯。原模型未變。");
    const auto after = ruvo::PerformanceLog::instance().countersSnapshot();
    EXPECT_EQ(after.value(QStringLiteral("local_edit_removed_owner_rejected")), 1.0);
    EXPECT_EQ(after.value(QStringLiteral("local_edit_stale_owner_rejected")), 1.0);

    // A failed precomputation is raised when its job is reached; a locked owner refuses.
    std::vector<ruvo::LocalEditJob> broken = jobs;
    // A box has six faces, so index 99 cannot be found. This job is one of the two computed ahead,
    // so the failure arises there and has to travel back to the caller.
    broken[1].subShapes = {{TopAbs_FACE, 99}};
    EXPECT_EQ(errorOf([&] { ruvo::runLocalEditBatch(entities, broken); }), "Subgeometry no longer exists");
    std::vector<ruvo::Entity> locked = entities;
    locked[2].locked = true;
    std::vector<ruvo::LocalEditJob> lockedJobs = jobs;
    // The lock is set on the object and on the job's record of it alike, so the refusal is about
    // the lock and not about a changed owner.
    lockedJobs[2].owner.locked = true;
    EXPECT_EQ(errorOf([&] { ruvo::runLocalEditBatch(locked, lockedJobs); }), "Object is locked");
    // Switches the shared log off again, so later tests do not inherit it.
    ruvo::PerformanceLog::instance().setEnabled(false);
}

TEST_F(TransformTest, RestoringSharpCornersGivesBackTheBox)
{
    const TopoDS_Shape sharp = boxShape(0, 0, 0, 200, 100, 50);
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(sharp, TopAbs_EDGE, edges);
    std::vector<int> all;
    // Edge indices start at 1, so this collects all twelve edges of the box.
    for (int i = 1; i <= edges.Extent(); ++i)
        all.push_back(i);
    const TopoDS_Shape rounded = ruvo::filletGeometry(sharp, 10.0, all, {});
    // Proves that the fillets took material away; otherwise the restored volume below would be
    // right without any restoring.
    ASSERT_LT(ruvo::solidVolume(rounded), 200.0 * 100.0 * 50.0 - 1.0);
    setObjects({brep(QStringLiteral("f"), rounded)});
    const std::vector<ruvo::Entity> before = objects();
    QString prompt;
    // The prompt text is caught in a local variable, to be compared after the Enter key.
    viewport->toolPromptChanged = [&](const QString& text) { prompt = text; };

    // Refusals: nothing selected, only a vertex.
    EXPECT_EQ(errorOf([&] { viewport->sharpenSelectedCorners(); }), "請先選圓角弧、圓角曲面或整件圓角物件。");
    viewport->setSelection({ruvo::SelectionItem{QStringLiteral("f"), 3, 1}});
    EXPECT_EQ(errorOf([&] { viewport->sharpenSelectedCorners(); }),
              "還原圓角需要選線、面或整件物件，不能只選單點。");
    EXPECT_TRUE(objects() == before);

    // The tool's Enter restores what is selected.
    viewport->setTool(35);
    // Selecting the whole object asks for every rounded edge to be restored at once.
    viewport->selectObjects({QStringLiteral("f")});
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(viewport.get(), &enter);
    const TopoDS_Shape restored = worldShape(QStringLiteral("f"));
    EXPECT_NEAR(ruvo::solidVolume(restored), 200.0 * 100.0 * 50.0, 1e-3);
    // A plain box has six faces, so a leftover strip of fillet or a split face would show here
    // even if the volume matched.
    EXPECT_EQ(ruvo::subShapeCount(restored, TopAbs_FACE), 6);
    expectBounds(ruvo::shapeBounds(restored), {0, 0, 0}, {200, 100, 50}, "restored");
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Restore sharp corners"));
    EXPECT_EQ(prompt, QStringLiteral("已還原角位；圓孔保持不變。可 Undo 還原。"));
    ASSERT_EQ(viewport->selection.items.size(), 1u);
    // After restoring a whole object, that whole object is selected again.
    EXPECT_EQ(viewport->selection.items.front(), (ruvo::SelectionItem{QStringLiteral("f"), 0, 0}));
    expectOneUndoStep(before, 0, "restore corners");

    // One fillet face selected, with a vertex beside it that is ignored: only that fillet goes.
    const TopoDS_Shape oneRound = ruvo::filletGeometry(sharp, 10.0, {1}, {});
    setObjects({brep(QStringLiteral("one"), oneRound)});
    TopTools_IndexedMapOfShape roundFaces;
    TopExp::MapShapes(oneRound, TopAbs_FACE, roundFaces);
    int cylinder = 0;
    for (int i = 1; i <= roundFaces.Extent(); ++i)
        if (BRepAdaptor_Surface(TopoDS::Face(roundFaces(i))).GetType() == GeomAbs_Cylinder)
            cylinder = i;
    ASSERT_GT(cylinder, 0);
    viewport->setSelection({ruvo::SelectionItem{QStringLiteral("one"), 1, cylinder},
                            ruvo::SelectionItem{QStringLiteral("one"), 3, 1}});
    viewport->sharpenSelectedCorners();
    EXPECT_NEAR(ruvo::solidVolume(worldShape(QStringLiteral("one"))), 200.0 * 100.0 * 50.0, 1e-3);
    EXPECT_EQ(ruvo::subShapeCount(worldShape(QStringLiteral("one")), TopAbs_FACE), 6);
    // The selected face is gone after the edit and nothing takes its place in the selection,
    // unlike the whole-object case above.
    EXPECT_TRUE(viewport->selection.items.empty());

    // An object inside a group that was not entered is refused.
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = QStringLiteral("g");
    std::vector<ruvo::Entity> grouped = before;
    // The rounded object from before is placed under the group, so it still has corners that could
    // be restored and the group is the one obstacle.
    grouped.front().parentId = QStringLiteral("g");
    grouped.push_back(group);
    setObjects(grouped);
    // Both ways of reaching the object from outside are tried, the child itself and the group that
    // holds it.
    for (const QString& id : {QStringLiteral("f"), QStringLiteral("g")}) {
        viewport->setSelection({ruvo::SelectionItem{id, 0, 0}});
        EXPECT_EQ(errorOf([&] { viewport->sharpenSelectedCorners(); }),
                  "請先雙擊進入群組，再選要還原的圓角或物件。")
            << id.toStdString();
    }
}

TEST_F(TransformTest, EdgeEndpointEditMovesTheVertexAndSelectsTheNewEdge)
{
    const TopoDS_Shape line = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0)).Edge();
    // The three points make a half circle of radius 50 about (50, 500, 0), a curved edge whose
    // ends alone do not describe it.
    const TopoDS_Shape arc = BRepBuilderAPI_MakeEdge(
        GC_MakeArcOfCircle(gp_Pnt(0, 500, 0), gp_Pnt(50, 550, 0), gp_Pnt(100, 500, 0)).Value()).Edge();
    setObjects({brep(QStringLiteral("l"), line), brep(QStringLiteral("a"), arc)});
    const std::vector<ruvo::Entity> before = objects();

    viewport->setSelection({ruvo::SelectionItem{QStringLiteral("a"), 2, 1}});
    // The end points passed are the arc's own, so the refusal is due to the curve and not to the
    // points.
    EXPECT_EQ(errorOf([&] { viewport->editEdgeEndpoints({0, 500, 0}, {100, 500, 0}); }),
              "Use control-point editing for curved edges");
    // Two edges, and then a whole object, get the same message: the edit needs exactly one item,
    // and that item must be an edge.
    viewport->setSelection({ruvo::SelectionItem{QStringLiteral("l"), 2, 1}, ruvo::SelectionItem{QStringLiteral("a"), 2, 1}});
    EXPECT_EQ(errorOf([&] { viewport->editEdgeEndpoints({0, 0, 0}, {1, 0, 0}); }),
              "Select one sketch edge in Edge selection mode");
    viewport->setSelection({ruvo::SelectionItem{QStringLiteral("l"), 0, 0}});
    EXPECT_EQ(errorOf([&] { viewport->editEdgeEndpoints({0, 0, 0}, {1, 0, 0}); }),
              "Select one sketch edge in Edge selection mode");
    EXPECT_TRUE(objects() == before);

    viewport->setSelection({ruvo::SelectionItem{QStringLiteral("l"), 2, 1}});
    // The first end is given where it already is, so only the second end moves, from (100, 0, 0)
    // to (150, 40, 0).
    viewport->editEdgeEndpoints({0, 0, 0}, {150, 40, 0});
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Edit edge endpoints"));
    ASSERT_EQ(viewport->selection.items.size(), 1u);
    const ruvo::SelectionItem item = viewport->selection.items.front();
    EXPECT_EQ(item.kind, 2);
    // The edge is fetched through the new selection, which shows that the selection leads to the
    // edited edge.
    const TopoDS_Shape edge = ruvo::subShape(worldShape(item.objectId), TopAbs_EDGE, item.index);
    TopoDS_Vertex first;
    TopoDS_Vertex last;
    TopExp::Vertices(TopoDS::Edge(edge), first, last);
    const gp_Pnt a = BRep_Tool::Pnt(first);
    const gp_Pnt b = BRep_Tool::Pnt(last);
    // The rebuilt edge may list its vertices in either order, so the moved end is taken to be the
    // one farther from the origin.
    const gp_Pnt far = a.Distance(gp_Pnt(0, 0, 0)) < b.Distance(gp_Pnt(0, 0, 0)) ? b : a;
    EXPECT_NEAR(far.Distance(gp_Pnt(150, 40, 0)), 0.0, 1e-6);
    expectOneUndoStep(before, 0, "edge endpoints");
}

} // namespace
