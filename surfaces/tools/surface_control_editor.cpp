/*
 * Shows a draggable control net over the view and turns each finished drag into one document edit.
 * `toggleSurfaceControls` checks the selection, builds the model through `cadTask` and creates the
 * editor, which then receives the view's input through an event filter. Mouse moves only record a
 * target. `enqueue` evaluates one target at a time on the worker pool, and the timer-driven `poll`
 * collects the result, previews it and commits it once the button is up. The drag state is shared
 * with the running job, while the editor's other members stay on the GUI side.
 */
#include "surfaces/tools/surface_control_editor.h"

#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "surfaces/operations/nurbs_pole_moves.h"
#include "surfaces/tools/workbench_viewport.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>

#include <Standard_Failure.hxx>

#include <chrono>
#include <cmath>
#include <set>
#include <stdexcept>

namespace ruvo {
namespace {

QString failureText(const Standard_Failure& failure)
{
    const char* message = failure.GetMessageString();
    return message && *message ? QString::fromUtf8(message) : QStringLiteral("Geometry operation failed");
}

Vec3 transformed(const Vec3& p, const gp_Trsf& t)
{
    const gp_Pnt q = gp_Pnt(p.x, p.y, p.z).Transformed(t);
    return {q.X(), q.Y(), q.Z()};
}

// Whole pixels, halves away from zero.
QPointF wholePixels(const QPointF& p)
{
    return {std::round(p.x()), std::round(p.y())};
}

// Finds the editor by object name. `closeEditor` clears that name, so an editor that is only
// waiting for deletion is not found again.
SurfaceControlEditor* openEditor(Viewport& viewport)
{
    for (QWidget* child : viewport.findChildren<QWidget*>(QStringLiteral("surfaceControlEditor"), Qt::FindDirectChildrenOnly))
        if (auto* editor = dynamic_cast<SurfaceControlEditor*>(child))
            return editor;
    return nullptr;
}

// Walks up the parent chain, starting with the object itself. The depth limit ends the walk with
// false if parent links form a loop, and an id that cannot be found also gives false.
bool insideComponent(const std::vector<Entity>& entities, const QString& id)
{
    QString current = id;
    for (std::size_t depth = 0; !current.isEmpty() && depth <= entities.size(); ++depth) {
        const Entity* entity = findEntity(entities, current);
        if (!entity)
            return false;
        if (!entity->componentId.isEmpty() || !entity->memberId.isEmpty())
            return true;
        current = entity->parentId;
    }
    return false;
}

} // namespace

Entity SurfaceControlModel::moveControl(const Entity& edited, int index, const Vec3& target,
                                        SurfaceControlEvaluation& drag, std::vector<std::pair<int, Vec3>>* moved) const
{
    if (const auto* grid = std::get_if<NurbsFaceGrid>(&source)) {
        // Undoes the row-by-row numbering from `buildSurfaceControlModel`, with poles counted from
        // 1. With 4 columns, index 6 gives 6 / 4 + 1 = 2 and 6 % 4 + 1 = 3, which is pole (2, 3).
        const int columns = grid->surface->NbVPoles();
        return moveNurbsPoles(*grid, edited, {NurbsPoleUpdate{index / columns + 1, index % columns + 1, target}});
    }
    const SubdControlEdit& edit = std::get<SubdControlEdit>(source);
    const auto control = static_cast<std::uint32_t>(index);
    if (drag.softRadius <= 0.0) {
        // Evaluates the cage with a unit x at the dragged vertex and zero elsewhere, so each
        // result's x tells how strongly that point follows the control. It depends on the control
        // but not on the target, so later jobs of the same drag reuse it.
        if (drag.response.empty()) {
            std::vector<Vec3> unit(edit.cage.vertices.size());
            unit.at(control) = {1.0, 0.0, 0.0};
            drag.response = edit.evaluate(std::move(unit));
        }
        return moveSubdControls(edit, edited, {{control, target}}, &drag.response);
    }
    // The soft drag works the same way, with each vertex's falloff weight in x instead of a single
    // 1. Weights and response are computed together on the first job of the drag and kept for the
    // rest.
    if (drag.weights.empty()) {
        const double r = drag.softRadius;
        drag.weights = softControlWeights(edit, control, {r, r, r});
        std::vector<Vec3> weighted(edit.cage.vertices.size());
        for (const SoftControlWeight& w : drag.weights)
            weighted[w.index] = {w.weight, 0.0, 0.0};
        drag.response = edit.evaluate(std::move(weighted));
    }
    // Measured from the control's position in the model, not from the last preview, so successive
    // targets of one drag do not add up.
    const Vec3 delta = target - controls[static_cast<std::size_t>(index)].position;
    const std::vector<SubdControlMove> moves = edit.softMovedControls(drag.weights, delta);
    // The dragged control is left out because the editor tracks it separately through
    // `evaluatedPosition`.
    if (moved)
        for (const SubdControlMove& move : moves)
            if (move.index != control)
                moved->emplace_back(static_cast<int>(move.index), move.position);
    return moveSubdControls(edit, edited, moves, &drag.response, delta);
}

// For a mesh the controls are the cage vertices, all movable. For anything else they are the poles
// of one NURBS face, brought into the entity's frame by the surface location, and each pole is
// tested for whether it may move.
std::shared_ptr<SurfaceControlModel> buildSurfaceControlModel(const Entity& entity, int faceIndex)
{
    auto model = std::make_shared<SurfaceControlModel>();
    if (entity.kind == EntityKind::Mesh) {
        SubdControlEdit edit = beginSubdControlEdit(entity);
        for (const Vec3& p : edit.cage.vertices)
            model->controls.push_back({p, true});
        // Each cage edge once, in order of first appearance.
        std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
        for (const SubdFace& face : edit.faces) {
            for (int k = 0; k < face.count; ++k) {
                const std::uint32_t a = face.corner[static_cast<std::size_t>(k)];
                const std::uint32_t b = face.corner[static_cast<std::size_t>((k + 1) % face.count)];
                // The key puts the smaller index first, so an edge met as (5, 2) in one face and
                // (2, 5) in the next is stored once.
                if (seen.insert({std::min(a, b), std::max(a, b)}).second)
                    model->links.emplace_back(static_cast<int>(a), static_cast<int>(b));
            }
        }
        model->source = std::move(edit);
        return model;
    }
    NurbsFaceGrid grid = findNurbsFaceGrid(entity, faceIndex);
    const int rows = grid.surface->NbUPoles();
    const int columns = grid.surface->NbVPoles();
    const gp_Trsf placement = grid.surfaceLocation.Transformation();
    for (int i = 1; i <= rows; ++i) {
        for (int j = 1; j <= columns; ++j) {
            // Row by row from zero: with 4 columns, pole (2, 3) becomes 1 * 4 + 2 = 6.
            // `moveControl` reverses this formula, so the two must change together. The links
            // below go back one row (6 - 4 = 2) and one column (5).
            const int index = (i - 1) * columns + (j - 1);
            const gp_Pnt pole = grid.surface->Pole(i, j).Transformed(placement);
            model->controls.push_back({Vec3{pole.X(), pole.Y(), pole.Z()}, isNurbsPoleMovable(grid, i, j)});
            if (i > 1)
                model->links.emplace_back(index - columns, index);
            if (j > 1)
                model->links.emplace_back(index - 1, index);
        }
    }
    model->source = std::move(grid);
    return model;
}

SurfaceControlEditor::SurfaceControlEditor(const SurfaceCommandHost& commandHost, const Entity& edited, int face,
                                           bool inEnglish, std::shared_ptr<SurfaceControlModel> built, double radius)
    : QWidget(commandHost.viewport), host(commandHost), viewport(commandHost.viewport), entity(edited),
      faceIndex(face), softRadius(radius), english(inEnglish), model(std::move(built))
{
    setObjectName(QStringLiteral("surfaceControlEditor"));
    // Project, context and revision are recorded here so that `stillValid` can notice when the
    // editor no longer matches what it was opened on.
    projectId = host.document->data().projectId;
    editContext = viewport->selection.editContext;
    revision = host.document->revision();
    world = worldTransform(host.document->data().objects, entity.id);
    controls = model->controls;
    links = model->links;

    setGeometry(QRect(QPoint(0, 0), viewport->size()));
    // The overlay takes no mouse input itself. Events go to the view beneath, where the event
    // filter installed below sees them first.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Held for the editor's whole life and given back in `closeEditor`.
    gumball.take(*viewport);
    viewport->setProperty("surfaceControlOwner", entity.id);
    viewport->installEventFilter(this);
    timer.setInterval(16);
    connect(&timer, &QTimer::timeout, this, [this] { poll(); });
    timer.start();
    // Handles are projected at paint time, so the overlay has to repaint after each frame of the
    // view to stay on the surface while the camera moves.
    connect(viewport.data(), &QOpenGLWidget::frameSwapped, this, [this] { update(); });
    viewport->setFocus(Qt::OtherFocusReason);
    show();
    raise();
    showStatus(softRadius > 0.0
                   ? (english ? QStringLiteral("Drag a handle. Connected controls inside the radius follow with falloff. Esc cancels or exits.")
                              : QStringLiteral("拖動一個控制點，半徑內相連嘅控制點會逐漸跟隨。Esc 取消或退出。"))
                   : (english ? QStringLiteral("Drag a blue control point. Middle mouse orbits, Esc cancels the drag or exits.")
                              : QStringLiteral("拖動藍色控制點。中鍵環視，Esc 取消拖動或退出。")));
}

SurfaceControlEditor::~SurfaceControlEditor()
{
    // An evaluation still in flight finishes on its own copy; its result is dropped.
    timer.stop();
}

void SurfaceControlEditor::showStatus(const QString& text)
{
    if (host.showStatusMessage)
        host.showStatusMessage(text, 7500);
}

// An edit made elsewhere changes the document revision and so makes the editor invalid.
// `commitDrag` reads the revision again after its own edit for this reason. A change of project,
// selection, edit context or tool, or entering walk mode, also ends it.
bool SurfaceControlEditor::stillValid() const
{
    return viewport && host.document->data().projectId == projectId && host.document->revision() == revision
        && viewport->selectedId() == entity.id && viewport->selection.editContext == editContext
        && viewport->toolState->tool == 0 && !viewport->walkState->walkMode;
}

// Followers of a soft drag come first, then the dragged control's last evaluated position, then
// the stored one. The handles thus match the surface currently previewed and may trail the cursor
// while a job is running.
Vec3 SurfaceControlEditor::controlPosition(int index) const
{
    Vec3 local = controls[static_cast<std::size_t>(index)].position;
    if (const auto it = movedControls.find(index); it != movedControls.end())
        local = it->second;
    else if (drag && evaluatedValid && index == drag->control)
        local = evaluatedPosition;
    return transformed(local, world);
}

// Picks the control closest to the point within 10 pixels. When two lie within 1e-5 pixels of the
// same distance, as when one hides another, the one further against the view direction wins.
std::optional<int> SurfaceControlEditor::hitTest(const QPointF& point) const
{
    const Vec3 view = viewport->viewDirection();
    std::optional<int> best;
    double bestDistance = 10.0;
    double bestDepth = 0.0;
    for (int i = 0; i < static_cast<int>(controls.size()); ++i) {
        const Vec3 position = controlPosition(i);
        const QPointF screen = viewport->projectToScreen(position);
        const double distance = std::hypot(screen.x() - point.x(), screen.y() - point.y());
        if (distance > 10.0)
            continue;
        const double depth = -dot(position, view);
        if (!best || distance < bestDistance - 1e-5 || (std::abs(distance - bestDistance) <= 1e-5 && depth > bestDepth)) {
            best = i;
            bestDistance = distance;
            bestDepth = depth;
        }
    }
    return best;
}

bool SurfaceControlEditor::dragTo(const QPointF& cursor)
{
    const std::optional<Vec3> onPlane = viewport->pointOnScreenPlane(cursor, grabbedPosition);
    if (!onPlane)
        return false;
    // Keeps the offset between the grab point and the control, so the handle does not jump at the
    // start. In one coordinate, an anchor at 10.2, a control at 10 and a cursor now at 13.2 give a
    // target of 13.
    const Vec3 target = (*onPlane - dragAnchor) + grabbedPosition;
    pendingTarget = transformed(target, world.Inverted());
    pending = true;
    enqueue();
    return true;
}

// At most one job runs at a time. While it does, newer targets overwrite `pendingTarget`, so
// intermediate cursor positions are skipped and the latest is evaluated next. The job holds its
// own reference to the drag state, which therefore outlives a cancelled drag or a deleted editor.
void SurfaceControlEditor::enqueue()
{
    if (evaluating || !pending || !drag)
        return;
    pending = false;
    const std::shared_ptr<Evaluation> evaluation = drag;
    const Vec3 target = pendingTarget;
    auto job = std::make_shared<std::packaged_task<Candidate()>>([evaluation, target] {
        countCadWorkerJob();
        // The model is empty on the first job after a commit, and rebuilding it here keeps that
        // work off the GUI thread. Writing to the shared state needs no lock because no second job
        // runs beside this one.
        if (!evaluation->model)
            evaluation->model = buildSurfaceControlModel(evaluation->entity, evaluation->faceIndex);
        Candidate candidate;
        candidate.entity = evaluation->model->moveControl(evaluation->entity, evaluation->control, target, *evaluation,
                                                          &candidate.moved);
        // The display object is prepared from a copy that carries the world placement. The entity
        // to be committed keeps its own transform.
        Entity placed = candidate.entity;
        setLocalTransform(placed, evaluation->world);
        candidate.display = prepareDisplayObject(placed, nullptr);
        candidate.reached = target;
        return candidate;
    });
    // A future from a `packaged_task` does not wait in its destructor, so deleting the editor
    // during an evaluation does not block the GUI.
    inFlight = job->get_future();
    evaluating = true;
    cadWorkerPool()->start([job] { (*job)(); });
}

// Runs on each timer tick and is where finished jobs come back to the GUI thread. It first checks
// that the editor is still valid, then collects the result, and finally starts the next waiting
// target.
void SurfaceControlEditor::poll()
{
    if (closing)
        return;
    // A drag whose preview flag has gone from the view was ended from outside, so the editor
    // closes too.
    if (!stillValid() || (drag && !viewport->property("meshEditingPreview").toBool())) {
        closeEditor();
        return;
    }
    // A zero wait only asks whether the result is there, so the GUI never blocks on a running
    // evaluation.
    if (!evaluating || inFlight.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    evaluating = false;
    std::future<Candidate> finished = std::move(inFlight);
    QString failure;
    std::optional<Candidate> candidate;
    // `get` rethrows whatever the job threw, which is how a failed evaluation reaches the status
    // text.
    try {
        candidate = finished.get();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (const Standard_Failure& kernel) {
        failure = failureText(kernel);
    }
    if (!drag)
        return; // cancelled meanwhile
    if (candidate) {
        const QString id = candidate->display.id;
        cacheDisplayObject(*viewport, std::move(candidate->display));
        if (!viewport->applyMeshEditingPreview(candidate->entity)) {
            cancelDrag();
            return;
        }
        evaluatedPosition = candidate->reached;
        evaluatedValid = true;
        movedControls.clear();
        for (const auto& [index, position] : candidate->moved)
            movedControls[index] = position;
        update();
        // If a target is still pending, this result is not the release position. It is only
        // previewed, `enqueue` below starts the last target, and the commit follows that result.
        if (released && !pending) {
            try {
                commitDrag(*candidate);
            } catch (const std::exception& error) {
                showStatus(QString::fromUtf8(error.what()));
                cancelDrag();
            } catch (const Standard_Failure& kernel) {
                showStatus(failureText(kernel));
                cancelDrag();
            }
            return;
        }
    } else {
        // A failure in mid-drag leaves the last good preview in place and lets the user go on.
        // After the release, with nothing left to try, the drag is dropped.
        showStatus(failure);
        if (released && !pending) {
            cancelDrag();
            return;
        }
    }
    enqueue();
}

void SurfaceControlEditor::commitDrag(const Candidate& candidate)
{
    const QString label = softRadius > 0.0
        ? (english ? QStringLiteral("Soft move SubD controls") : QStringLiteral("柔移 SubD 控制點"))
        : (english ? QStringLiteral("Move surface control point") : QStringLiteral("移動曲面控制點"));
    const Entity edited = candidate.entity;
    host.document->edit(entity.id, [&edited](Entity& stored) { stored = edited; }, label);
    entity = *host.document->find(entity.id);
    // Without the new revision, `stillValid` would take the editor's own edit for a foreign one
    // and close it on the next tick.
    revision = host.document->revision();
    // The previewed positions are copied into `controls` before `cancelDrag` clears them.
    // Otherwise the handles would jump back to where the drag began.
    if (drag)
        controls[static_cast<std::size_t>(drag->control)].position = evaluatedPosition;
    for (const auto& [index, position] : movedControls)
        controls[static_cast<std::size_t>(index)].position = position;
    // It describes the entity before the edit. The next drag starts without a model and its first
    // job builds one from the new entity.
    model.reset();
    cancelDrag();
    if (host.refresh)
        host.refresh();
    else if (viewport)
        viewport->syncDocument();
}

// Resets the drag after a cancel and also after a commit. `evaluating` stays set while a job is
// running, and `poll` later discards that result because `drag` is empty. `pressed` is kept as
// well, so the button release that follows is still consumed here and not passed to the view.
void SurfaceControlEditor::cancelDrag()
{
    const bool hadDrag = drag != nullptr;
    drag.reset();
    pending = false;
    evaluatedValid = false;
    movedControls.clear();
    released = false;
    if (hadDrag && viewport)
        viewport->endMeshEditingPreview();
    update();
}

void SurfaceControlEditor::closeEditor()
{
    if (closing)
        return;
    // Set before anything else, so the timer, the event filter or a second call does nothing while
    // the editor is being taken down.
    closing = true;
    timer.stop();
    cancelDrag();
    if (viewport) {
        viewport->setProperty("surfaceControlOwner", QVariant());
        viewport->removeEventFilter(this);
        // Closed by another tool, the gumball stays off.
        gumball.release(viewport->toolState->tool == 0);
        viewport->update();
    }
    setObjectName(QString());
    hide();
    // Deletion waits for the event loop because this may have been called from the editor's own
    // `eventFilter` or `poll`, which still have to return.
    deleteLater();
}

// Returning true keeps an event from the view and false lets it through. Only left-button work on
// a handle or during a drag and the Escape key are taken, so orbiting and clicks beside the net
// still reach the view.
bool SurfaceControlEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (closing || !viewport || watched != viewport.data())
        return false;
    if (!stillValid()) {
        closeEditor();
        return false;
    }
    switch (event->type()) {
    case QEvent::Resize:
        setGeometry(QRect(QPoint(0, 0), viewport->size()));
        return false;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // A drag is still here on a new press when its release is waiting for the last evaluation.
        // The press is swallowed so that it cannot start a second drag over the first.
        if (drag) {
            pressed = true;
            return true;
        }
        const std::optional<int> hit = hitTest(mouse->position());
        if (!hit)
            return false;
        activeControl = hit;
        pressed = true;
        update();
        // The job of a cancelled drag may still be running. The handle is highlighted, but no new
        // drag starts until `poll` has collected that result.
        if (evaluating)
            return true;
        if (!controls[static_cast<std::size_t>(*hit)].movable) {
            showStatus(english ? QStringLiteral("This boundary is shared with an adjoining face. Pick an interior pole.")
                               : QStringLiteral("呢個控制點同旁邊曲面共用邊界。請揀內部控制點。"));
            return true;
        }
        pressPoint = mouse->position();
        grabbedPosition = controlPosition(*hit);
        const std::optional<Vec3> anchor = viewport->pointOnScreenPlane(pressPoint, grabbedPosition);
        if (!anchor)
            return true;
        dragAnchor = *anchor;
        // The preview must begin before `drag` is set. If it throws, no drag exists, and
        // `cancelDrag` will not try to end a preview that never started.
        try {
            viewport->beginMeshEditingPreview();
        } catch (const std::exception& error) {
            showStatus(QString::fromUtf8(error.what()));
            return true;
        }
        auto evaluation = std::make_shared<Evaluation>();
        evaluation->model = model;
        evaluation->entity = entity;
        evaluation->world = world;
        evaluation->control = *hit;
        evaluation->faceIndex = faceIndex;
        evaluation->softRadius = softRadius;
        drag = evaluation;
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!drag || released || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPointF delta = mouse->position() - pressPoint;
        // The first pixel of motion is ignored as jitter. Once something has been evaluated the
        // limit no longer applies, so moving 5 pixels out and back to 0.5 still brings the surface
        // back with the cursor.
        if (std::hypot(delta.x(), delta.y()) > 1.0 || evaluating || evaluatedValid)
            dragTo(mouse->position());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !pressed)
            return false;
        pressed = false;
        if (!drag || released)
            return true;
        const QPointF delta = mouse->position() - pressPoint;
        if (std::hypot(delta.x(), delta.y()) > 1.0) {
            // The release does not commit by itself. It queues the final position, and `poll`
            // commits when that result arrives.
            released = true;
            if (!dragTo(mouse->position()))
                cancelDrag();
        } else {
            cancelDrag(); // a click without motion changes nothing
        }
        return true;
    }
    case QEvent::ShortcutOverride:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Accepting the override makes Qt deliver Escape as an ordinary key press, handled
            // below, instead of triggering a shortcut bound to it.
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        // The first Escape drops the drag and keeps the editor open, and with no drag it closes
        // the editor.
        if (drag)
            cancelDrag();
        else
            closeEditor();
        return true;
    default:
        return false;
    }
}

void SurfaceControlEditor::paintEvent(QPaintEvent*)
{
    if (!viewport)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Each control is projected once, and links and handles share the rounded points so that lines
    // end exactly at the handle centres.
    std::vector<QPointF> points;
    points.reserve(controls.size());
    for (int i = 0; i < static_cast<int>(controls.size()); ++i)
        points.push_back(wholePixels(viewport->projectToScreen(controlPosition(i))));
    const QRectF area = rect();
    QColor linkColour(100, 207, 240);
    linkColour.setAlpha(145);
    painter.setPen(QPen(linkColour, 1.0));
    for (const auto& [a, b] : links) {
        const QPointF& p = points[static_cast<std::size_t>(a)];
        const QPointF& q = points[static_cast<std::size_t>(b)];
        // A link is drawn when at least one of its ends lies inside the view.
        if (area.contains(p) || area.contains(q))
            painter.drawLine(p, q);
    }
    painter.setPen(QPen(QColor(QStringLiteral("#173044")), 1.0));
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        if (!area.contains(points[static_cast<std::size_t>(i)]))
            continue;
        const bool active = activeControl && *activeControl == i;
        painter.setBrush(QColor(active ? QStringLiteral("#ffcb66")
                                       : controls[static_cast<std::size_t>(i)].movable ? QStringLiteral("#7be5ff")
                                                                                        : QStringLiteral("#8293a1")));
        painter.drawEllipse(points[static_cast<std::size_t>(i)], 4.0, 4.0);
    }
}

void closeSurfaceControlEditor(Viewport& viewport)
{
    if (SurfaceControlEditor* editor = openEditor(viewport))
        editor->closeEditor();
}

// With an editor open, a radius of zero or less just closes it, while a positive one closes it and
// goes on to open a soft editor. The checks below therefore apply only when an editor is about to
// be opened.
void toggleSurfaceControls(const SurfaceCommandHost& host, bool english, double softRadius)
{
    Viewport& viewport = *host.viewport;
    Document& document = *host.document;
    if (SurfaceControlEditor* open = openEditor(viewport)) {
        open->closeEditor();
        if (softRadius <= 0.0)
            return;
    }
    viewport.waitForDrawingJobs();
    const bool busy = viewport.previewState->firstPoint.has_value()
        || (viewport.transaction.active && viewport.transaction.previewValid) || viewport.walkState->walkMode;
    if (busy || viewport.selection.items.size() != 1)
        throw std::runtime_error("Finish the current tool and select one NURBS face or SubD object.");
    const SelectionItem item = viewport.selection.items.front();
    const std::vector<Entity>& objects = document.data().objects;
    const Entity* stored = document.find(item.objectId);
    if (!stored || isEffectivelyLocked(objects, item.objectId) || insideComponent(objects, item.objectId))
        throw std::runtime_error("Select an unlocked object outside a shared component.");
    const int faceIndex = item.kind == 1 ? item.index : 0;
    if (softRadius > 0.0 && stored->kind != EntityKind::Mesh)
        throw std::runtime_error("Select an editable SubD object for soft controls.");

    const QString context = viewport.selection.editContext;
    const QString projectId = document.data().projectId;
    const std::size_t revision = document.revision();
    // The task works on this copy, and the editor later starts from the same one, so model and
    // entity belong together.
    const Entity entity = *stored;
    const std::shared_ptr<SurfaceControlModel> model =
        cadTask(host.window, QStringLiteral("曲面控制點 / Surface controls"),
                [entity, faceIndex] { return buildSurfaceControlModel(entity, faceIndex); });
    // Compared with the values taken before the task, because a model built from an earlier state
    // would not fit the current document.
    if (document.revision() != revision || document.data().projectId != projectId
        || viewport.selection.editContext != context || viewport.selectedId() != entity.id)
        throw std::runtime_error("The selected geometry changed. Select it again.");
    bool anyMovable = false;
    for (const auto& control : model->controls)
        anyMovable = anyMovable || control.movable;
    if (!anyMovable)
        throw std::runtime_error(
            "The shared boundaries fix these poles. Refine the NURBS control grid near the area to edit.");
    // The view becomes the parent and owns the editor, which otherwise deletes itself through
    // `closeEditor`.
    new SurfaceControlEditor(host, entity, faceIndex, english, model, softRadius);
}

} // namespace ruvo
