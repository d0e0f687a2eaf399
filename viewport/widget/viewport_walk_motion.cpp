// Moving the walker: the key-driven step tick, one collision step through the
// navigator, and turning the walk camera about the eye.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {

namespace {

// Turns held keys and mouse movement into changes of the orbit camera. A timer tick becomes a
// distance in walkTickBy, which walkCollisionStep turns by the yaw, passes through the navigator
// if collision is on, and adds to the camera target. walkLook instead keeps the eye fixed and
// moves the target around it. Both tell noteWalkMotion, which schedules a redraw for when movement
// stops.
constexpr double radiansPerDegree = std::numbers::pi / 180.0;

// A late tick moves at most this much time's worth.
constexpr double longestTickSeconds = 0.05;

} // namespace

void Viewport::walkTick()
{
    if (!walkState->walkMode || !hasFocus() || !isVisible()) {
        // A key released while the view has no focus is not reported here, so held keys are
        // forgotten instead of walking on.
        clearWalkKeys();
        return;
    }
    // restart returns the milliseconds since the last tick and starts counting anew.
    walkTickBy(static_cast<double>(walkState->walkClock.restart()));
}

void Viewport::walkTickBy(double elapsedMs)
{
    if (!walkState->walkMode)
        return;
    // Either key of a pair counts once, so holding W and Up together is no faster. Opposite keys
    // give 1 - 1 = 0 and cancel out.
    const auto held
        = [this](int a, int b) { return walkState->walkKeys.contains(a) || walkState->walkKeys.contains(b) ? 1 : 0; };
    const int forward = held(Qt::Key_W, Qt::Key_Up) - held(Qt::Key_S, Qt::Key_Down);
    const int right = held(Qt::Key_D, Qt::Key_Right) - held(Qt::Key_A, Qt::Key_Left);
    // With collision on, height comes from the navigator, so the page keys act only without it.
    const int up = walkState->walkCollision
        ? 0
        : held(Qt::Key_PageUp, Qt::Key_PageUp) - held(Qt::Key_PageDown, Qt::Key_PageDown);
    const int squared = forward * forward + right * right + up * up;
    if (squared == 0)
        return;
    // Diagonals move at the walking speed too, not 1.41 times it.
    const double scale = std::clamp(elapsedMs / 1000.0, 0.0, longestTickSeconds) * (walkState->walkRun ? 3.0 : 1.0)
        * walkState->walkSpeed / std::sqrt(static_cast<double>(squared));
    // For W and D after 100 ms the time is cut to 0.05 s and each direction gets 0.05 * speed /
    // 1.414, a total step of 0.05 * speed. Running triples it.
    walkCollisionStep(forward * scale, right * scale, up * scale);
    PerformanceLog::instance().add(QStringLiteral("walk_camera_steps"));
}

void Viewport::walkCollisionStep(double forward, double right, double up)
{
    if (!walkState->walkMode)
        return;
    const double yaw = cameraState->cameraYaw * radiansPerDegree;
    // At yaw 0 forward is +y and right is +x; at yaw 90 forward is -x and right is +y.
    Vec3 delta{-forward * std::sin(yaw) + right * std::cos(yaw), forward * std::cos(yaw) + right * std::sin(yaw), up};
    if (walkState->walkCollision) {
        ScopedTimer timer("walk_collision_step");
        // Door placements must match the current scene before the navigator is built.
        if (walkState->walkDoorsGeneration != sceneRenderer.version)
            prepareWalkDoors();
        if (walkState->walkNeedsSettle) {
            // The camera was set from outside: find ground near the new view first.
            const Vec3 eye = orbitEye();
            // Tries the height under the current eye first, then the walk's floor height at the
            // same spot.
            if (!findWalkStandingPlace({eye.x, eye.y, eye.z - walkState->walkHeight})
                && !findWalkStandingPlace({eye.x, eye.y, walkState->walkFloorZ})) {
                clearWalkKeys();
                if (messageCallback)
                    messageCallback(QStringLiteral("此視角附近沒有可站立位置。請試另一個視角。"));
                return;
            }
            walkState->walkNeedsSettle = false;
            cameraChanged();
        }
        const WalkNavigation navigator = walkNavigation();
        // Read again here, since settling may have moved the camera.
        const Vec3 eye = orbitEye();
        const Vec3 feet{eye.x, eye.y, eye.z - walkState->walkHeight};
        delta = navigator.move(feet, delta) - feet; // includes the rise or fall of steps
    }
    // A walker stopped by a wall causes no camera update and no redraw.
    if (length(delta) < 1e-6)
        return;
    noteWalkMotion();
    // Yaw, pitch and distance stay the same, so shifting the target carries the eye along by the
    // same amount.
    cameraState->cameraTarget = {static_cast<float>(cameraState->cameraTarget[0] + delta.x),
                                 static_cast<float>(cameraState->cameraTarget[1] + delta.y),
                                 static_cast<float>(cameraState->cameraTarget[2] + delta.z)};
    cameraChanged();
}

// Turns the view about the eye, where an orbit camera would turn about its target. Changes are in
// degrees and are subtracted from the yaw and pitch.
void Viewport::walkLook(double yawChange, double pitchChange)
{
    if (!walkState->walkMode)
        return;
    if (yawChange != 0.0 || pitchChange != 0.0)
        noteWalkMotion();
    // Must be read before the angles change, because the eye is derived from them.
    const Vec3 eye = orbitEye();
    // Keeps the yaw within -180 to 180: 170 minus -20 is 190, which becomes -170.
    cameraState->cameraYaw = static_cast<float>(std::remainder(cameraState->cameraYaw - yawChange, 360.0));
    // Stops short of straight up or down, where the horizontal part of the view direction would
    // vanish.
    cameraState->cameraPitch = static_cast<float>(std::clamp(cameraState->cameraPitch - pitchChange, -85.0, 85.0));
    const double y = cameraState->cameraYaw * radiansPerDegree;
    const double p = cameraState->cameraPitch * radiansPerDegree;
    // The bracketed vector points from target to eye. At yaw 0 and pitch 0 it is (0, -1, 0), so
    // the target lies cameraDistance ahead in +y, matching the forward direction of a step.
    const Vec3 target
        = eye - Vec3{std::sin(y) * std::cos(p), -std::cos(y) * std::cos(p), std::sin(p)} * cameraState->cameraDistance;
    cameraState->cameraTarget
        = {static_cast<float>(target.x), static_cast<float>(target.y), static_cast<float>(target.z)};
    cameraChanged();
}

void Viewport::walkLookByPixels(int dx, int dy)
{
    // Dragging right turns right, dragging down looks down.
    walkLook(dx * 0.2 * cameraState->orbitSpeed, -dy * 0.2 * cameraState->orbitSpeed);
}

// A scene counts as heavy from 24 lights or 301 objects; lighter ones return without a timer.
void Viewport::noteWalkMotion()
{
    // Only heavy presentation scenes draw cheaper frames while the walker moves.
    if (!displayState->presentationMode
        || (document->data().renderLights.size() <= 23 && sceneRenderer.objects.size() < 301))
        return;
    // The timer is a named child of the widget, made at the first movement and found again
    // afterwards.
    auto* motion = findChild<QTimer*>(QStringLiteral("walkRenderMotion"), Qt::FindDirectChildrenOnly);
    if (!motion) {
        motion = new QTimer(this);
        motion->setObjectName(QStringLiteral("walkRenderMotion"));
        motion->setSingleShot(true);
        connect(motion, &QTimer::timeout, this, [this] {
            if (walkState->walkMode && displayState->presentationMode)
                update();
        });
    }
    // Starting a running timer sets it back, so it fires once, 220 ms after the last movement.
    motion->start(220);
}

} // namespace ruvo
