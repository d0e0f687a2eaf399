// The walk settings the walk controls change while walking: eye height, speed,
// floor, collision and step height.
#include "viewport/widget/viewport.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace ruvo {

void Viewport::setWalkParameters(double eyeHeight, double speed, double floorHeight)
{
    if (!std::isfinite(eyeHeight) || !std::isfinite(speed) || !std::isfinite(floorHeight))
        return;
    const double oldHeight = walkHeight;
    const double oldFloor = walkFloorZ;
    walkHeight = std::clamp(eyeHeight, 100.0, 10000.0);
    walkSpeed = std::clamp(speed, 50.0, 10000.0);
    walkFloorZ = std::clamp(floorHeight, -10000000.0, 10000000.0);
    QSettings settings;
    settings.setValue(QStringLiteral("camera/walkHeight"), walkHeight);
    settings.setValue(QStringLiteral("camera/walkSpeed"), walkSpeed);
    if (!walkMode || (walkHeight == oldHeight && walkFloorZ == oldFloor))
        return;

    const Vec3 eye = orbitEye();
    const double feet = walkFloorZ != oldFloor ? walkFloorZ : eye.z - oldHeight;
    if (walkCollision) {
        if (!findWalkStandingPlace({eye.x, eye.y, feet})) {
            setWalkMode(false);
            if (messageCallback)
                messageCallback(QStringLiteral("附近沒有足夠高度或空間。請移到空地再進入漫遊。"));
            return;
        }
        walkNeedsSettle = false;
    } else {
        cameraTarget[2] += static_cast<float>(feet + walkHeight - eye.z);
    }
    cameraChanged();
}

void Viewport::setWalkCollision(bool on)
{
    if (on == walkCollision)
        return;
    walkCollision = on;
    QSettings().setValue(QStringLiteral("camera/walkCollision"), on);
    clearWalkKeys();
    if (!on) {
        walkScene.reset();
        walkNeedsSettle = false;
    } else if (walkMode) {
        const Vec3 eye = orbitEye();
        if (!findWalkStandingPlace({eye.x, eye.y, eye.z - walkHeight})
            && !findWalkStandingPlace({eye.x, eye.y, walkFloorZ})) {
            setWalkMode(false);
            if (messageCallback)
                messageCallback(QStringLiteral("附近沒有可站立位置。請移到空地再進入漫遊。"));
            return;
        }
        walkNeedsSettle = false;
    }
    cameraChanged();
    if (walkStateCallback)
        walkStateCallback();
}

void Viewport::setWalkStepHeight(double height)
{
    if (!std::isfinite(height))
        return;
    walkStepHeight = std::clamp(height, 50.0, 450.0);
    QSettings().setValue(QStringLiteral("camera/walkStepHeight"), walkStepHeight);
    if (walkStateCallback)
        walkStateCallback();
}

} // namespace ruvo
