#pragma once

#include <QByteArray>
#include <QString>

namespace ruvo {

// The PNG file of a built-in texture ("oak", "water-calm-normal", ...): a
// repeating 8-bit RGB picture of the named surface, 1024 or 384 pixels square
// (the water images are tangent-space normal maps). Drawn once per process
// on first use; empty for a name that is not built in.
QByteArray builtinTexturePng(const QString& name);

} // namespace ruvo
