#pragma once

#include <QByteArray>

#include <functional>

namespace ruvo {

// GLSL 150 sources of the presentation display. Switches are #define lines
// right after the version line.
QByteArray presentationVertexSource(bool hdrEnvironment);
QByteArray presentationFragmentSource(bool hdrEnvironment, bool rayTracing, bool probePreview);
QByteArray presentationDepthVertexSource();
QByteArray presentationDepthFragmentSource();
QByteArray fullscreenVertexSource();
QByteArray photographicFragmentSource();
QByteArray hdrBackgroundFragmentSource();
QByteArray volumetricMarchFragmentSource();
QByteArray volumetricUpsampleFragmentSource();

// Every source above passes through this filter when set (name, source) ->
// source; tests use it to make one program fail.
std::function<QByteArray(const char*, const QByteArray&)>& presentationSourceFilter();

} // namespace ruvo
