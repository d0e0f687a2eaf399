// The walk settings the walk controls change while walking: eye height, speed,
// floor, collision and step height.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace ruvo {

// Clamps and stores the values, then moves the walker if height or floor changed during a walk.
// One non-finite argument rejects the whole call, since clamping would let NaN through. Height and
// speed are saved to the settings; the floor is not.
void Viewport::setWalkParameters(double eyeHeight, double speed, double floorHeight)
{
    if (!std::isfinite(eyeHeight) || !std::isfinite(speed) || !std::isfinite(floorHeight))
        return;
    const double oldHeight = walkState->walkHeight;
    const double oldFloor = walkState->walkFloorZ;
    walkState->walkHeight = std::clamp(eyeHeight, 100.0, 10000.0);
    walkState->walkSpeed = std::clamp(speed, 50.0, 10000.0);
    walkState->walkFloorZ = std::clamp(floorHeight, -10000000.0, 10000000.0);
    QSettings settings;
    settings.setValue(QStringLiteral("camera/walkHeight"), walkState->walkHeight);
    settings.setValue(QStringLiteral("camera/walkSpeed"), walkState->walkSpeed);
    if (!walkState->walkMode || (walkState->walkHeight == oldHeight && walkState->walkFloorZ == oldFloor))
        return;

    const Vec3 eye = orbitEye();
    // A changed floor takes the feet to it. Otherwise they stay put, which needs the old height:
    // an eye at 1600 with old height 1600 has its feet at 0, and a new height of 1800 lifts the
    // eye by 200.
    const double feet = walkState->walkFloorZ != oldFloor ? walkState->walkFloorZ : eye.z - oldHeight;
    if (walkState->walkCollision) {
        if (!findWalkStandingPlace({eye.x, eye.y, feet})) {
            setWalkMode(false);
            if (messageCallback)
                messageCallback(QStringLiteral("附近沒有足夠高度或空間。請移到空地再進入漫遊。"));
            return;
        }
        walkState->walkNeedsSettle = false;
    } else {
        cameraState->cameraTarget[2] += static_cast<float>(feet + walkState->walkHeight - eye.z);
    }
    cameraChanged();
}

// Switching collision on during a walk has to find a valid place at once, and walk mode ends if
// there is none.
void Viewport::setWalkCollision(bool on)
{
    if (on == walkState->walkCollision)
        return;
    walkState->walkCollision = on;
    QSettings().setValue(QStringLiteral("camera/walkCollision"), on);
    clearWalkKeys();
    if (!on) {
        // Releases the cached scene and its triangle trees; ensureWalkCollisionScene builds them
        // again when next needed.
        walkState->walkScene.reset();
        walkState->walkNeedsSettle = false;
    } else if (walkState->walkMode) {
        const Vec3 eye = orbitEye();
        // The current feet are tried first, so the walker stays on an upper storey if possible;
        // the set floor height is the fallback.
        if (!findWalkStandingPlace({eye.x, eye.y, eye.z - walkState->walkHeight})
            && !findWalkStandingPlace({eye.x, eye.y, walkState->walkFloorZ})) {
            setWalkMode(false);
            if (messageCallback)
                messageCallback(QStringLiteral("附近沒有可站立位置。請移到空地再進入漫遊。"));
            return;
        }
        walkState->walkNeedsSettle = false;
    }
    cameraChanged();
    if (walkStateCallback)
        walkStateCallback();
}

// Only stores the limit and leaves the camera alone; walkNavigation hands the new value to the
// next navigator it makes.
void Viewport::setWalkStepHeight(double height)
{
    if (!std::isfinite(height))
        return;
    walkState->walkStepHeight = std::clamp(height, 50.0, 450.0);
    QSettings().setValue(QStringLiteral("camera/walkStepHeight"), walkState->walkStepHeight);
    if (walkStateCallback)
        walkStateCallback();
}

} // namespace ruvo
