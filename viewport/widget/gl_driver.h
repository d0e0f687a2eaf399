#pragma once

#include <QOpenGLShaderProgram>
#include <QString>

namespace ruvo {

// Up to 16 pending OpenGL errors of the current context as "0x%1" codes
// joined by ", "; empty when there is none. Reading clears them.
QString drainGlErrors();

// Replaces a program object by a fresh one, for a new GL context.
void renewShaderProgram(QOpenGLShaderProgram& program);

// Classification of the driver identity the probe records.
bool softwareRendererSuspected(const QString& renderer, const QString& vendor);
QString graphicsAcceleration(const QString& renderer, const QString& vendor);

} // namespace ruvo
