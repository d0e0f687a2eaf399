#pragma once

#include "ai/observation/view_frame.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ruvo {

// The machine-readable description of the camera behind an observation image:
// axes, intrinsics, view and projection matrices (row-major, column vectors,
// OpenGL clip space), so an agent can map points to pixels and back.
QJsonObject observationCameraJson(const model_observation::ViewFrame& frame);

// [axis, -(axis . eye)]: one row of the view matrix.
QJsonArray viewMatrixRow(const model_observation::ViewFrame& frame, const Vec3& axis);

} // namespace ruvo
