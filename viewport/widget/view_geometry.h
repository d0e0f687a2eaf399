#pragma once

#include "model/records/camera_pose.h"
#include "model/records/pdf_underlay.h"
#include "model/records/vec3.h"

#include <QMatrix4x4>
#include <QSize>

#include <gp_GTrsf.hxx>
#include <gp_Trsf.hxx>

namespace ruvo {

// Orbit camera matrices shared by the view, offscreen renders and the path tracer.
QMatrix4x4 viewProjection(const CameraPose& pose, int width, int height);
float nearPlaneDistance(float distance);
// The inverse of a view-projection that images are drawn and traced from; false
// when there is none or it or the matrix leaves the float range, as for an
// orthographic view a hair wide.
bool invertView(const QMatrix4x4& viewProjection, QMatrix4x4& inverse);
inline constexpr char kCameraNotInvertible[] = "Camera matrix cannot be inverted for DXR";
Vec3 orbitEyeOf(const CameraPose& pose);

// The image size of an offscreen pose render for a widget of `widget` size.
QSize offscreenImageSize(const QSize& widget);

// A gp_Trsf or gp_GTrsf as a 4 x 4 matrix (scale folded in unless the form is gp_Other).
QMatrix4x4 trsfMatrix(const gp_Trsf& t);
QMatrix4x4 gtrsfMatrix(const gp_GTrsf& t);

// The world point of an underlay's image at (u, v), 0..1 across and up the page.
Vec3 underlayPoint(const PdfUnderlay& underlay, double u, double v);

} // namespace ruvo
