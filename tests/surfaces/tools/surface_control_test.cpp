// The control-point editor and the NURBS refinement command on a real
// viewport: drags through real mouse events, refusals, one undo step each.

#include "tests/support/wait_until.h"
#include "surfaces/tools/nurbs_refinement_command.h"
#include "surfaces/tools/surface_control_editor.h"

#include "geometry/exact/entity_shape.h"
#include "mesh/subd/subd_control_edit.h"
#include "model/document/document.h"
#include "surfaces/operations/nurbs_face_grid.h"
#include "tests/surfaces/surface_fixtures.h"
#include "tests/mesh/subd_test_support.h"
#include "tests/viewport/viewport_test_support.h"
#include "tests/viewport/widget/widget_test_support.h"

#include <QPointer>

#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepBuilderAPI_Sewing.hxx>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>

namespace {

using varno_test::waitUntil;

// The 7 × 7 pole patch as a free-standing object named after its id.
ruvo::Entity sheet(const QString& id)
{
    // The id is replaced by a fixed one so that tests can select the object and look it up in the
    // document by name.
    ruvo::Entity entity = ruvo::makeBrepEntity(surfaces_test::standingPatch(), id, QString(), {});
    entity.id = id;
    return entity;
}

// A SubD plate standing in the XZ plane: n x n cage quads of 50 mm.
ruvo::Entity subdPlate(int n, int level)
{
    // The grid is made in the XY plane; moving y into z stands it upright, facing the front view.
    // With n = 4 it has 5 x 5 = 25 cage vertices.
    ruvo::PolygonMesh mesh = vt::squareGrid(n, 50.0);
    for (ruvo::Vec3& p : mesh.vertices)
        p = {p.x, 0.0, p.y};
    return subd_test::withSubd(subd_test::meshEntity(mesh, QStringLiteral("Plate")), level);
}

ruvo::NurbsFaceGrid gridOf(const ruvo::Entity& entity, int face = 0)
{
    return ruvo::findNurbsFaceGrid(entity, face);
}

// Fixture that plays the part of the main window: it fills a command host with the test's viewport
// and document and keeps the latest status text, so a test can start commands as the application
// would and read what the user is told.
class ControlTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the host takes raw pointers from the viewport
        // and the document.
        wt::ViewportTest::SetUp();
        host.window = viewport.get();
        host.viewport = viewport.get();
        host.document = document.get();
        host.showStatusMessage = [this](const QString& text, int) { status = text; };
    }

    // Finds the open editor by object name among the viewport's direct children, and gives null
    // when there is none. Tests that close an editor run the event loop before they expect null.
    ruvo::SurfaceControlEditor* editor()
    {
        return dynamic_cast<ruvo::SurfaceControlEditor*>(
            viewport->findChild<QWidget*>(QStringLiteral("surfaceControlEditor"), Qt::FindDirectChildrenOnly));
    }

    // Delivers the event synchronously. As usual in Qt, `button` is the one that caused the event
    // and `buttons` those still held: a move passes NoButton with LeftButton held, a release
    // passes LeftButton with none held.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport.get(), &event);
    }

    // Gives the message of the exception thrown by the command, or an empty string if it ran
    // through. Comparing with a message therefore also proves that the command did throw.
    std::string refusal(const std::function<void()>& command)
    {
        try {
            command();
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }

    ruvo::SurfaceCommandHost host;
    QString status;
};

TEST_F(ControlTest, DraggingOnePoleChangesTheSurfaceOnlyThereAsOneUndoStep)
{
    setObjects({sheet(QStringLiteral("Sheet"))});
    const ruvo::Entity before = document->data().objects.front();
    lookFront({150, 0, 150}, 600);
    viewport->selectObject(QStringLiteral("Sheet"));
    ruvo::toggleSurfaceControls(host, true, 0.0);
    ruvo::SurfaceControlEditor* open = editor();
    ASSERT_NE(open, nullptr);
    // 7 x 7 poles, stored row by row from 0. The pole at (100, 0, 100) has index 2 * 7 + 2 = 16,
    // which is Pole(3, 3) in the kernel's counting from 1.
    ASSERT_EQ(open->controls.size(), 49u);
    for (const auto& control : open->controls)
        EXPECT_TRUE(control.movable); // a free-standing face moves every pole
    EXPECT_EQ(status, QStringLiteral("Drag a blue control point. Middle mouse orbits, Esc cancels the drag or exits."));

    // A click without motion changes nothing.
    const QPointF grab = viewport->projectToScreen({100, 0, 100});
    const std::size_t steps = document->steps().size();
    mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, grab, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(open->activeControl, std::optional<int>(2 * 7 + 2));
    EXPECT_EQ(open->drag, nullptr);

    // Escape during a drag puts the stored geometry back and keeps the editor.
    mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    // The drag object appears with the motion and not with the press, which is why the click above
    // left `drag` null.
    mouse(QEvent::MouseMove, grab + QPointF(0, -20), Qt::NoButton, Qt::LeftButton);
    ASSERT_NE(open->drag, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(viewport.get(), &escape);
    EXPECT_EQ(open->drag, nullptr);
    EXPECT_FALSE(viewport->property("meshEditingPreview").toBool());
    // The button is still down after Escape, so its release arrives late and must not commit the
    // cancelled drag.
    mouse(QEvent::MouseButtonRelease, grab + QPointF(0, -20), Qt::LeftButton, Qt::NoButton);
    // The surface is evaluated outside the event handlers. Waiting for that to end before counting
    // steps makes sure a late result would be noticed.
    ASSERT_TRUE(waitUntil([&] { return !open->evaluating; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor(), open);
    EXPECT_EQ(document->steps().size(), steps);

    mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    // Six moves of 5 pixels, as a real drag would send. They must end up as one undo step and not
    // as six.
    for (int dx = 5; dx <= 30; dx += 5)
        mouse(QEvent::MouseMove, grab + QPointF(dx, 0), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, grab + QPointF(30, 0), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(waitUntil([&] { return document->steps().size() == steps + 1; }));
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Move surface control point"));

    const ruvo::NurbsFaceGrid old = gridOf(before);
    const ruvo::NurbsFaceGrid now = gridOf(*document->find(QStringLiteral("Sheet")));
    ASSERT_EQ(now.surface->NbUPoles(), 7);
    const double scale = 600.0 / viewport->height(); // mm per pixel of the parallel front view
    for (int i = 1; i <= 7; ++i) {
        for (int j = 1; j <= 7; ++j) {
            const gp_Pnt a = old.surface->Pole(i, j);
            const gp_Pnt b = now.surface->Pole(i, j);
            if (i == 3 && j == 3) {
                // 30 pixels to the right become 30 * scale along X. Half a pixel of slack covers
                // rounding of the mouse position; Y must not change, since it runs along the front
                // view.
                EXPECT_NEAR(b.X(), 100.0 + 30.0 * scale, 0.5 * scale + 1e-6);
                EXPECT_NEAR(b.Y(), 0.0, 1e-6);
                EXPECT_NEAR(b.Z(), 100.0, 0.5 * scale + 1e-6);
            } else {
                EXPECT_LT(a.Distance(b), 1e-9) << i << "," << j;
            }
        }
    }
    // Far from the pole's support the surface has not moved; under it, it has.
    EXPECT_LT(old.surface->Value(4.0, 4.0).Distance(now.surface->Value(4.0, 4.0)), 1e-9);
    EXPECT_GT(old.surface->Value(1.0, 1.0).Distance(now.surface->Value(1.0, 1.0)), 1.0);
    // The editor keeps running on the committed geometry.
    ASSERT_EQ(editor(), open);
    EXPECT_NEAR(open->controls[16].position.x, now.surface->Pole(3, 3).X(), 1e-9);

    // Compares the whole entity with the copy taken at the start, so undo has to restore
    // everything about the object and not just its poles.
    document->undo();
    EXPECT_EQ(document->data().objects.front(), before);
}

TEST_F(ControlTest, SharedBoundaryPolesStayFixedAndRefusalsChangeNothing)
{
    // Two patches side by side, 300 apart, are sewn so that they share one edge. That shared edge
    // is what ties the boundary poles down in this test.
    BRepBuilderAPI_Sewing sewing;
    sewing.Add(surfaces_test::standingPatch(0.0));
    sewing.Add(surfaces_test::standingPatch(300.0));
    sewing.Perform();
    ruvo::Entity pair = ruvo::makeBrepEntity(sewing.SewedShape(), QStringLiteral("Pair"), QString(), {});
    pair.id = QStringLiteral("Pair");
    ruvo::Entity locked = sheet(QStringLiteral("Locked"));
    locked.locked = true;
    locked.position = {0, 0, 1000};
    ruvo::Entity converted = ruvo::makeBrepEntity(
        BRepBuilderAPI_NurbsConvert(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 3000), 100, 100, 100).Shape()).Shape(),
        QStringLiteral("Converted"), QString(), {});
    converted.id = QStringLiteral("Converted");
    setObjects({pair, locked, wt::box(QStringLiteral("Box"), 0, 0, 2000), converted});
    lookFront({300, 0, 150}, 800);
    const auto objects = document->data().objects;

    struct Row {
        std::vector<ruvo::SelectionItem> selection;
        double radius;
        const char* message;
    };
    // The first item in each row is the selection. `Pair` with 0, 0 names the object without a
    // face and is refused, while `Pair` with 1, 1 picks a face: it fails here because of the soft
    // radius and opens the editor further down with radius 0.
    const Row rows[] = {
        {{}, 0.0, "Finish the current tool and select one NURBS face or SubD object."},
        {{{QStringLiteral("Locked"), 0, 0}}, 0.0, "Select an unlocked object outside a shared component."},
        {{{QStringLiteral("Pair"), 1, 1}}, 5.0, "Select an editable SubD object for soft controls."},
        {{{QStringLiteral("Box"), 0, 0}}, 0.0, "Select an existing NURBS face."},
        {{{QStringLiteral("Pair"), 0, 0}}, 0.0, "Select one NURBS face on the object."},
        // A flat patch of a solid has only boundary poles.
        {{{QStringLiteral("Converted"), 1, 1}}, 0.0,
         "The shared boundaries fix these poles. Refine the NURBS control grid near the area to edit."},
    };
    // A refusal has to come with its exact message and leave no half-opened editor behind.
    for (const Row& row : rows) {
        viewport->setSelection(row.selection);
        EXPECT_EQ(refusal([&] { ruvo::toggleSurfaceControls(host, true, row.radius); }), row.message);
        EXPECT_EQ(editor(), nullptr);
    }

    // With the face selected and no radius the editor opens, but the whole rim of the patch is
    // fixed, not just the side that touches the neighbour: 5 x 5 = 25 of the 49 poles can move.
    viewport->setSelection({{QStringLiteral("Pair"), 1, 1}});
    ruvo::toggleSurfaceControls(host, true, 0.0);
    ruvo::SurfaceControlEditor* open = editor();
    ASSERT_NE(open, nullptr);
    // An untrimmed clamped patch beside another face: only its interior poles move.
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(open->controls[static_cast<std::size_t>(i * 7 + j)].movable, i > 0 && i < 6 && j > 0 && j < 6);
    // Control 0 is a corner pole and therefore fixed. Dragging it must explain why in the status
    // line and start no drag.
    const QPointF corner = viewport->projectToScreen(open->controlPosition(0));
    mouse(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, corner + QPointF(20, 0), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, corner + QPointF(20, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(status, QStringLiteral("This boundary is shared with an adjoining face. Pick an interior pole."));
    EXPECT_EQ(open->drag, nullptr);

    // Escape closes the idle editor; toggling reopens and closes it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(viewport.get(), &escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor(), nullptr);
    ruvo::toggleSurfaceControls(host, true, 0.0);
    ASSERT_NE(editor(), nullptr);
    ruvo::toggleSurfaceControls(host, true, 0.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor(), nullptr);
    // Covers the refusals, the attempted drag and the opening and closing so far: none of them may
    // have touched the document.
    EXPECT_EQ(document->data().objects, objects);

    // An edit made elsewhere closes the editor at its next tick.
    ruvo::toggleSurfaceControls(host, true, 0.0);
    ASSERT_NE(editor(), nullptr);
    document->add(wt::box(QStringLiteral("Added"), 0, 0, 5000));
    EXPECT_TRUE(waitUntil([&] { return editor() == nullptr; }, 5000));
}

TEST_F(ControlTest, DraggingASubdCageVertexReevaluatesTheSurfaceAsOneUndoStep)
{
    // A plain mesh and an edited SubD surface have no editable cage.
    ruvo::Entity plain = subd_test::meshEntity(subd_test::cube(100.0), QStringLiteral("Plain"));
    ruvo::Entity sculpted = subd_test::withSubd(subd_test::meshEntity(subd_test::cube(100.0), QStringLiteral("Sculpted")), 1);
    // Shifts one vertex of the evaluated mesh and leaves the SubD record as it was. The stored
    // surface then no longer follows from its cage, and editing the cage would discard the change,
    // so the command refuses.
    ruvo::PolygonMesh bumped = ruvo::decodePolygonMeshData(sculpted.geometryData);
    bumped.vertices[0].z -= 1.0;
    sculpted.geometryData = ruvo::encodePolygonMeshData(bumped);
    const ruvo::Entity cube = subd_test::withSubd(subd_test::meshEntity(subd_test::cube(100.0), QStringLiteral("Cube")), 2);
    plain.position = sculpted.position = {0, 0, 2000};
    setObjects({cube, plain, sculpted});
    lookFront({0, 0, 0}, 600);
    for (const auto& [id, message] :
         {std::pair{QStringLiteral("Plain"), "Apply SubD before editing its control points."},
          std::pair{QStringLiteral("Sculpted"), "The evaluated SubD mesh was edited. Undo that edit to restore its control cage."}}) {
        viewport->selectObject(id);
        EXPECT_EQ(refusal([&] { ruvo::toggleSurfaceControls(host, true, 0.0); }), message);
        EXPECT_EQ(editor(), nullptr);
    }

    viewport->selectObject(QStringLiteral("Cube"));
    ruvo::toggleSurfaceControls(host, true, 0.0);
    ruvo::SurfaceControlEditor* open = editor();
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(open->controls.size(), 8u);
    EXPECT_EQ(open->links.size(), 12u); // the cube's edges, no quad diagonals
    for (const auto& control : open->controls)
        EXPECT_TRUE(control.movable);

    // Front and back corners meet on the screen: the one nearer the viewer is taken.
    const ruvo::Vec3 view = viewport->viewDirection();
    // Vertices 0 and 2 project to the same screen point. The dot product with the view direction
    // grows with the distance from the viewer, so the larger negated value marks the nearer of the
    // two.
    const int nearer = -ruvo::dot(open->controlPosition(0), view) > -ruvo::dot(open->controlPosition(2), view) ? 0 : 2;
    const QPointF grab = viewport->projectToScreen(open->controlPosition(0));
    const std::size_t steps = document->steps().size();
    mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    for (int dx = 5; dx <= 30; dx += 5)
        mouse(QEvent::MouseMove, grab + QPointF(-dx, 0), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, grab + QPointF(-30, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(open->activeControl, std::optional<int>(nearer));
    ASSERT_TRUE(waitUntil([&] { return document->steps().size() == steps + 1; }));
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Move surface control point"));

    // Only the grabbed cage vertex moved, and the record replays to the stored surface.
    const ruvo::Entity committed = *document->find(QStringLiteral("Cube"));
    // Reads the cage from the untouched entity and from the committed one, so the comparison goes
    // through the stored record and does not trust what the editor displays.
    const ruvo::SubdControlEdit before = ruvo::beginSubdControlEdit(cube);
    const ruvo::SubdControlEdit after = ruvo::beginSubdControlEdit(committed);
    const double scale = 600.0 / viewport->height();
    for (std::size_t i = 0; i < 8; ++i) {
        const ruvo::Vec3 shift = after.cage.vertices[i] - before.cage.vertices[i];
        if (static_cast<int>(i) == nearer) {
            EXPECT_NEAR(shift.x, -30.0 * scale, 0.5 * scale + 1e-6);
            EXPECT_NEAR(shift.y, 0.0, 1e-6);
            EXPECT_NEAR(shift.z, 0.0, 0.5 * scale + 1e-6);
        } else {
            // Exact equality on purpose: the other seven vertices must be carried over unchanged,
            // without rounding drift.
            EXPECT_EQ(shift, ruvo::Vec3{}) << i;
        }
    }
    const std::vector<ruvo::Vec3> replayed = after.evaluate(after.cage.vertices);
    for (std::size_t i = 0; i < replayed.size(); ++i)
        EXPECT_LT(ruvo::length(replayed[i] - after.evaluated.vertices[i]), 1e-9);
    EXPECT_NEAR(open->controls[static_cast<std::size_t>(nearer)].position.x, after.cage.vertices[nearer].x, 1e-9);

    document->undo();
    EXPECT_EQ(*document->find(QStringLiteral("Cube")), cube);
}

TEST_F(ControlTest, SoftDragMovesNeighboursByTheirWeights)
{
    // A plate of 4 x 4 quads with 25 cage vertices, 50 apart. The sheet is placed 2000 higher, out
    // of the way of the drag.
    const ruvo::Entity plate = subdPlate(4, 1);
    ruvo::Entity sheetEntity = sheet(QStringLiteral("Sheet"));
    sheetEntity.position = {0, 0, 2000};
    setObjects({plate, sheetEntity});
    lookFront({100, 0, 100}, 600);
    viewport->selectObject(QStringLiteral("Sheet"));
    EXPECT_EQ(refusal([&] { ruvo::toggleSurfaceControls(host, true, 120.0); }),
              "Select an editable SubD object for soft controls.");

    // A positive radius closes a plain editor and reopens it in soft mode.
    viewport->selectObject(QStringLiteral("Plate"));
    ruvo::toggleSurfaceControls(host, true, 0.0);
    // Held by a guard: a new editor may take the freed one's address.
    const QPointer<ruvo::SurfaceControlEditor> plainEditor = editor();
    ASSERT_NE(plainEditor, nullptr);
    EXPECT_EQ(plainEditor->softRadius, 0.0);
    ruvo::toggleSurfaceControls(host, true, 120.0);
    ruvo::SurfaceControlEditor* open = editor();
    ASSERT_NE(open, nullptr);
    // Either the first editor has already been destroyed, which empties the guard, or it still
    // awaits deletion and must be a different object from the new one.
    EXPECT_TRUE(plainEditor.isNull() || plainEditor.data() != open);
    EXPECT_EQ(open->softRadius, 120.0);
    EXPECT_EQ(status, QStringLiteral("Drag a handle. Connected controls inside the radius follow with falloff. Esc cancels or exits."));
    const int centre = 12; // (100, 0, 100)
    const QPointF grab = viewport->projectToScreen(open->controlPosition(centre));
    const std::size_t steps = document->steps().size();
    mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    // Screen y grows downwards, so the negative offsets lift the handle and the cage vertex gains
    // height in z.
    for (int dy = 4; dy <= 24; dy += 4)
        mouse(QEvent::MouseMove, grab + QPointF(0, -dy), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, grab + QPointF(0, -24), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(waitUntil([&] { return document->steps().size() == steps + 1; }));
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Soft move SubD controls"));

    const ruvo::SubdControlEdit before = ruvo::beginSubdControlEdit(plate);
    const ruvo::SubdControlEdit after = ruvo::beginSubdControlEdit(*document->find(QStringLiteral("Plate")));
    // The shift of the grabbed vertex serves as the unit for its followers. The loop below also
    // covers that vertex itself, which passes only if its own weight is 1.
    const ruvo::Vec3 delta = after.cage.vertices[centre] - before.cage.vertices[centre];
    EXPECT_GT(delta.z, 10.0); // dragged up the screen
    std::map<std::uint32_t, double> weights;
    for (const ruvo::SoftControlWeight& w : ruvo::softControlWeights(before, centre, {120, 120, 120}))
        weights[w.index] = w.weight;
    // The radius of 120 is a straight distance. The vertex two steps along and one step up lies at
    // about 111.8 and takes part, although the way along the cage edges is 150.
    EXPECT_EQ(weights.size(), 21u); // all but the four corners of the plate, 141 mm away
    for (std::uint32_t i = 0; i < 25; ++i) {
        const auto it = weights.find(i);
        // A vertex without a weight is expected exactly where it was; the others move by their
        // weight times the shift of the centre, so a weight of 0.5 would give half of it.
        const ruvo::Vec3 expected = before.cage.vertices[i] + (it == weights.end() ? 0.0 : it->second) * delta;
        EXPECT_LT(ruvo::length(after.cage.vertices[i] - expected), 1e-9) << i;
    }
    // The editor shows the followers where the surface put them.
    EXPECT_LT(ruvo::length(open->controls[13].position - after.cage.vertices[13]), 1e-9);
    const std::vector<ruvo::Vec3> replayed = after.evaluate(after.cage.vertices);
    for (std::size_t i = 0; i < replayed.size(); ++i)
        EXPECT_LT(ruvo::length(replayed[i] - after.evaluated.vertices[i]), 1e-9);

    document->undo();
    EXPECT_EQ(*document->find(QStringLiteral("Plate")), plate);
}

TEST_F(ControlTest, RefinementAddsOneRowWithoutChangingTheSurface)
{
    setObjects({sheet(QStringLiteral("Sheet"))});
    const ruvo::Entity before = document->data().objects.front();
    QString askedTitle;
    std::optional<double> answer = 50.0;
    // The lambda refers to `answer` and `askedTitle` by reference, so changing `answer` later
    // changes the next reply, and an empty one stands for a cancelled dialog. It must not stay
    // installed once these locals are gone.
    ruvo::setNurbsRowPrompt([&](QWidget*, const QString& title, const QString&) {
        askedTitle = title;
        return answer;
    });

    // Nothing is selected yet, so the command must refuse even though the prompt would return a
    // valid position.
    EXPECT_EQ(refusal([&] { ruvo::insertSelectedNurbsKnot(host, true, ruvo::NurbsAxis::U); }),
              "Finish the current tool and select one NURBS face.");

    viewport->selectObject(QStringLiteral("Sheet"));
    ruvo::toggleSurfaceControls(host, true, 0.0);
    ASSERT_NE(editor(), nullptr);
    answer.reset(); // cancelled: nothing happens, the editor stays
    ruvo::insertSelectedNurbsKnot(host, true, ruvo::NurbsAxis::V);
    EXPECT_EQ(askedTitle, QStringLiteral("Add V control row"));
    EXPECT_EQ(document->data().objects.front(), before);
    EXPECT_NE(editor(), nullptr);

    answer = 50.0;
    const std::size_t steps = document->steps().size();
    ruvo::insertSelectedNurbsKnot(host, true, ruvo::NurbsAxis::U);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor(), nullptr); // refinement closes the editor
    ASSERT_EQ(document->steps().size(), steps + 1);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Refine NURBS control grid"));
    const ruvo::NurbsFaceGrid old = gridOf(before);
    const ruvo::NurbsFaceGrid now = gridOf(*document->find(QStringLiteral("Sheet")));
    // Inserting a knot in U adds one row of poles in that direction and leaves V as it was.
    EXPECT_EQ(now.surface->NbUPoles(), 8);
    EXPECT_EQ(now.surface->NbVPoles(), 7);
    // Knot insertion rewrites the poles without moving the surface, so equal parameters must give
    // equal points. The samples include both ends and values on either side of the middle, where
    // the row went in.
    for (double u : {0.0, 0.7, 2.0, 3.3, 4.0})
        for (double v : {0.0, 1.5, 4.0})
            EXPECT_LT(old.surface->Value(u, v).Distance(now.surface->Value(u, v)), 1e-9);

    // The middle knot of a cubic takes one more insertion before it is full;
    // then the service's refusal passes through unchanged.
    ruvo::insertSelectedNurbsKnot(host, true, ruvo::NurbsAxis::U);
    // Counted after the second insertion, which raised the middle knot to multiplicity 3, the
    // degree of a cubic. The third attempt must leave this number as it is.
    const std::size_t full = document->steps().size();
    EXPECT_EQ(refusal([&] { ruvo::insertSelectedNurbsKnot(host, true, ruvo::NurbsAxis::U); }),
              "This knot is already at its maximum multiplicity.");
    EXPECT_EQ(document->steps().size(), full);

    // Replaces the refined object by the original with its lock set, so the lock is the reason for
    // the refusal and not the full knot from before.
    ruvo::Entity locked = before;
    locked.locked = true;
    setObjects({locked});
    viewport->selectObject(QStringLiteral("Sheet"));
    EXPECT_EQ(refusal([&] { ruvo::insertSelectedNurbsKnot(host, true, ruvo::NurbsAxis::U); }),
              "Select an unlocked NURBS face outside a shared component.");
    ruvo::setNurbsRowPrompt({});
}

} // namespace
