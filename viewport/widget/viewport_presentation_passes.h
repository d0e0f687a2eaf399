#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace ruvo {

class Viewport;

// What moves the scene's shadows: display revision, section cut, open doors, move preview.
QByteArray presentationSceneSignature(const Viewport& viewport);

// Sets the lighting uniforms of the current presentation program, bound by the caller.
void setPresentationLightingUniforms(Viewport& viewport, float span, bool shadowsOn);

// A refused image reconstruction: the service's status marked "failed" with
// its message, and the message as the render error.
void reportReconstructionFailure(Viewport& viewport, const QJsonObject& status, const QString& message);

// The live quality a measured median frame time recommends: 3 below 5 ms, 2 below 12 ms, else 1.
int recommendedPreviewQuality(double medianMs);

} // namespace ruvo
