// varno_walk: an agent drives the client walkthrough of the 3D view. It never
// edits the model; the walk state and settings live in the view.
#include "app/shell/main_window.h"

#include "mcp/tools/tool_arguments.h"
#include "mcp/tools/tool_replies.h"
#include "mcp/tools/viewport_activity.h"
#include "model/records/reply_numbers.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <cmath>
#include <optional>

namespace ruvo {

namespace {

// (forward, right, up) of a one-millimetre step.
std::optional<Vec3> stepDirection(const QString& direction)
{
    if (direction == "forward") return Vec3{1.0, 0.0, 0.0};
    if (direction == "backward") return Vec3{-1.0, 0.0, 0.0};
    if (direction == "left") return Vec3{0.0, -1.0, 0.0};
    if (direction == "right") return Vec3{0.0, 1.0, 0.0};
    if (direction == "up") return Vec3{0.0, 0.0, 1.0};
    if (direction == "down") return Vec3{0.0, 0.0, -1.0};
    // An unknown or missing word gives no direction, which mcpWalk turns into a refusal rather
    // than a step of zero length.
    return std::nullopt;
}

} // namespace

// Runs one walk operation and then falls through to a common reply read from the view, so the
// agent gets the settings as they stand afterwards and not as it asked for them. Operations other
// than inspect must match the current revision. Each branch checks its arguments before it touches
// the view, because the later lines rely on those checks having held.
QJsonObject MainWindow::mcpWalk(const QJsonObject& arguments)
{
    const QString operation = arguments.value("operation").toString();
    if (operation != "inspect")
        requireTrue(mcpRevisionMatches(document, arguments), "The open project or revision changed. Read varno_scene again.");
    // Walk mode can be on while the 3D view is hidden, so moving and looking also require the view
    // to be visible.
    const bool walkingHere = viewport->walkState->walkMode && viewport->isVisible();
    std::optional<Vec3> moved;
    if (operation == "start") {
        // Unlike opening a project, starting a walk does not wait for queued jobs; it refuses
        // while there are some.
        const ViewportActivity activity = viewportActivity(*viewport);
        requireTrue(!activity.preview && !activity.drawing && !activity.temporaryTool && !activity.queuedJobs,
                    "Finish the active drawing or drag in varno before starting walkthrough.");
        showWalkControls();
        // The outcome of showWalkControls is read from the walk state: if the mode is still off,
        // no standing position was found.
        requireTrue(viewport->walkState->walkMode,
                    "No standing position near this view. Move the view centre to a clear floor or disable collision.");
    } else if (operation == "stop") {
        viewport->setWalkMode(false);
    } else if (operation == "move") {
        requireTrue(walkingHere, "Start varno_walk in the 3D viewport before moving.");
        const std::optional<Vec3> direction = stepDirection(arguments.value("direction").toString());
        const double distance = requiredNumber(arguments, "distance_mm", 0.1, 3000.0);
        const Vec3 before = viewport->orbitEye();
        requireTrue(direction.has_value(), "Choose forward, backward, left, right, up or down.");
        // Up and down are the entries with a nonzero z, and they are refused while collision is
        // on. The exact comparison works because the table holds exact 0.0 and 1.0 values.
        requireTrue(direction->z == 0.0 || !viewport->walkState->walkCollision, "Use free walkthrough for vertical movement.");
        // For example, left with distance_mm 500 gives (0, -500, 0): nothing forward, 500 mm to
        // the left, nothing up.
        const Vec3 step = *direction * distance;
        viewport->walkCollisionStep(step.x, step.y, step.z);
        // The eye is measured before and after, so moved_mm reports the distance really covered,
        // which may be shorter than requested if the step was blocked. It uses the axes of eye_mm,
        // not forward, right and up.
        moved = viewport->orbitEye() - before;
    } else if (operation == "look") {
        requireTrue(walkingHere, "Start varno_walk in the 3D viewport before looking around.");
        requireTrue(arguments.contains("turn_deg") || arguments.contains("tilt_deg"), "Specify turn_deg or tilt_deg.");
        // An angle that is left out counts as 0, so a turn alone leaves the tilt unchanged.
        const double turn = arguments.contains("turn_deg") ? requiredNumber(arguments, "turn_deg", -180.0, 180.0) : 0.0;
        const double tilt = arguments.contains("tilt_deg") ? requiredNumber(arguments, "tilt_deg", -170.0, 170.0) : 0.0;
        viewport->walkLook(turn, tilt);
    } else if (operation == "configure") {
        const bool hasStep = arguments.contains("max_step_mm");
        const bool hasView = arguments.contains("field_of_view_deg");
        requireTrue(arguments.contains("collision") || hasStep || hasView,
                    "Specify a collision, maximum step height or field of view setting.");
        // All three settings are read and checked before the first setter runs, so a bad field of
        // view does not leave a new step height behind.
        const bool collision = optionalBool(arguments, "collision", viewport->walkState->walkCollision);
        const double step = hasStep ? requiredNumber(arguments, "max_step_mm", 50.0, 450.0) : 0.0;
        const double fieldOfView = hasView ? requiredNumber(arguments, "field_of_view_deg", 15.0, 120.0) : 0.0;
        // A step of 180 passes and 180.5 is refused. When the setting is absent, the placeholder
        // 0.0 is neither tested nor applied.
        requireTrue(!hasStep || std::trunc(step) == step, "Specify the maximum step height in whole millimetres.");
        if (hasStep)
            viewport->setWalkStepHeight(step);
        if (arguments.contains("collision"))
            viewport->setWalkCollision(collision);
        if (hasView)
            viewport->setWalkFieldOfView(fieldOfView);
    } else {
        // Inspect has no work of its own and goes on to the reply; other names stop here.
        requireTrue(operation == "inspect", "Choose a varno_walk operation from its schema.");
    }

    QJsonObject reply = mcpProjectSummary(document);
    reply.insert("active", viewport->walkState->walkMode);
    reply.insert("collision", viewport->walkState->walkCollision);
    reply.insert("max_step_mm", viewport->walkState->walkStepHeight);
    reply.insert("field_of_view_deg", viewport->walkState->walkFieldOfView);
    reply.insert("eye_height_mm", viewport->walkState->walkHeight);
    reply.insert("eye_mm", toJsonArray(viewport->orbitEye()));
    reply.insert("yaw_deg", static_cast<double>(viewport->cameraState->cameraYaw));
    reply.insert("pitch_deg", static_cast<double>(viewport->cameraState->cameraPitch));
    if (moved)
        reply.insert("moved_mm", toJsonArray(*moved));
    return reply;
}

} // namespace ruvo
