#pragma once

#include <QByteArray>

namespace ruvo {

// The panorama file bytes of an environment choice: 1 the daylight panorama
// that ships with the program, anything else the project's own bytes as given.
// Throws std::runtime_error when the shipped panorama cannot be read.
QByteArray hdrEnvironmentBytes(int choice, const QByteArray& projectPanorama);

} // namespace ruvo
