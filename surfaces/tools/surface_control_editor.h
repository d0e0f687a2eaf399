#pragma once

#include "mesh/subd/subd_control_edit.h"
#include "model/records/entity.h"
#include "model/records/vec3.h"
#include "surfaces/operations/nurbs_face_grid.h"
#include "surfaces/tools/surface_command_host.h"
#include "surfaces/tools/gumball_switch.h"
#include "viewport/display/display_object.h"

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <gp_Trsf.hxx>

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace ruvo {

class Viewport;

struct SurfaceControlEvaluation;

// The control net of one NURBS face (its poles) or of one SubD object (its
// cage vertices) in the entity's own frame, which controls may move, and the
// lines of the net. Built off the GUI thread.
struct SurfaceControlModel {
    struct Control {
        Vec3 position;
        bool movable = false;
    };
    std::variant<NurbsFaceGrid, SubdControlEdit> source;
    std::vector<Control> controls;
    std::vector<std::pair<int, int>> links;

    // The entity with one control moved to target (entity frame). A SubD
    // drag keeps its response and soft weights in the drag state; moved
    // receives the other controls that followed.
    Entity moveControl(const Entity& entity, int index, const Vec3& target, SurfaceControlEvaluation& drag,
                       std::vector<std::pair<int, Vec3>>* moved = nullptr) const;
};

// One drag, shared with its background jobs.
struct SurfaceControlEvaluation {
    std::shared_ptr<SurfaceControlModel> model;
    Entity entity;
    gp_Trsf world;
    int control = 0;
    int faceIndex = 0;
    double softRadius = 0.0;
    // Evaluated vertex response to the dragged controls (x per unit move),
    // evaluated once per SubD drag; the soft weights beside it.
    std::vector<Vec3> response;
    std::vector<SoftControlWeight> weights;
};

// The model of an entity's face (faceIndex 0: its only NURBS face).
std::shared_ptr<SurfaceControlModel> buildSurfaceControlModel(const Entity& entity, int faceIndex);

// Transparent overlay over the view that draws the control net, lets the user
// drag one pole, evaluates the surface on the CAD worker while dragging and
// commits one undo step per finished drag.
class SurfaceControlEditor : public QWidget {
public:
    using Evaluation = SurfaceControlEvaluation;
    struct Candidate {
        Entity entity;
        DisplayObject display;
        Vec3 reached;
        std::vector<std::pair<int, Vec3>> moved;
    };

    SurfaceControlEditor(const SurfaceCommandHost& host, const Entity& entity, int faceIndex, bool english,
                         std::shared_ptr<SurfaceControlModel> model, double softRadius);
    ~SurfaceControlEditor() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    void closeEditor();
    void cancelDrag();
    bool stillValid() const;
    std::optional<int> hitTest(const QPointF& point) const;
    Vec3 controlPosition(int index) const; // world
    bool dragTo(const QPointF& cursor);
    void showStatus(const QString& text);
    void poll();
    void enqueue();

    SurfaceCommandHost host;
    QPointer<Viewport> viewport;
    Entity entity;
    QString projectId;
    QString editContext;
    std::size_t revision = 0;
    gp_Trsf world;
    int faceIndex = 0;
    double softRadius = 0.0;
    bool english = false;
    GumballHold gumball;
    bool closing = false;
    bool released = false;
    bool pressed = false;
    std::optional<int> activeControl;
    std::vector<SurfaceControlModel::Control> controls;
    std::vector<std::pair<int, int>> links;
    std::shared_ptr<SurfaceControlModel> model;
    std::shared_ptr<Evaluation> drag;
    Vec3 evaluatedPosition;
    bool evaluatedValid = false;
    std::map<int, Vec3> movedControls;
    Vec3 pendingTarget;
    bool pending = false;
    std::future<Candidate> inFlight;
    bool evaluating = false;
    QPointF pressPoint;
    Vec3 grabbedPosition;
    Vec3 dragAnchor;
    QTimer timer;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void commitDrag(const Candidate& candidate);
};

// Opens the control editor on the selected NURBS face or SubD object, or closes the open one
// (a positive soft radius reopens it in soft mode). Refusals are thrown.
void toggleSurfaceControls(const SurfaceCommandHost& host, bool english, double softRadius);

// Closes the editor open over the view, if any.
void closeSurfaceControlEditor(Viewport& viewport);

} // namespace ruvo
