#pragma once

#include <QByteArray>
#include <QMatrix4x4>
#include <QOpenGLFunctions_3_2_Core>

#include <array>

class QOpenGLShaderProgram;

namespace ruvo {

class Viewport;
struct ViewportPathState;

// The traced scene's span, once per revision; the scene analysis ends with it.
void updatePathSceneState(Viewport& viewport);
// Shown triangles through their world matrices: min x, y, z, max x, y, z.
std::array<double, 6> tracedSceneBounds(const Viewport& viewport);
// The presentation ground: min x, min y, height, max x, max y, height.
std::array<double, 6> tracedGroundBounds(const Viewport& viewport, const std::array<double, 6>& bounds);

// Ray tracing is on and not suspended for this frame.
bool rayTracingActive(const Viewport& viewport);
// A drawing job or a move preview is under way: the tracers wait.
bool modellingOrLightOperationRunning(const Viewport& viewport);
// Binds the composite textures to their units and sets the bound program's
// uniforms; `frameGuide` is this frame's own guide texture, which an export
// always uses.
void bindDxrComposite(QOpenGLFunctions_3_2_Core& gl, QOpenGLShaderProgram& program, const ViewportPathState& state,
                      const QMatrix4x4& viewProjection, GLuint frameGuide, bool exporting);
// Forgets capture keys, errors, statistics and adaptation when ray tracing switches.
void resetDxrCapture(Viewport& viewport);
// Takes the live path job's newest image into the preview texture (context
// current); a failed upload ends the preview for this view with its reason.
void takeLivePathResult(Viewport& viewport);

} // namespace ruvo
