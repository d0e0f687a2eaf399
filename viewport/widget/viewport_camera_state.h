#pragma once

#include "model/records/vec3.h"

#include <QMatrix4x4>

#include <array>

namespace ruvo {

// The orbit camera, its navigation and the view projection made from it.
struct ViewportCameraState {
    std::array<float, 3> cameraTarget{300.0f, 200.0f, 0.0f};
    float cameraDistance = 1800.0f;
    float cameraYaw = 40.0f;
    float cameraPitch = 35.0f;
    double orbitFieldOfView = 42.0;
    double orbitSpeed = 1.0;
    double zoomSpeed = 1.0;
    double panSpeed = 1.0;
    bool perspective = false;
    QMatrix4x4 viewProjectionMatrix;
    Qt::MouseButtons navigationButtons;
    Vec3 orbitPivot;
    bool orbitPivotValid = false;
    bool invertHorizontal = false;
    bool invertVertical = false;
    bool zoomToCursor = true;
};

} // namespace ruvo
