#pragma once

#include <QIcon>
#include <QPixmap>

namespace ruvo {

// The application icon of every window: the compiled-in ":/branding/icon-N.png"
// images at 16 to 512 pixels, read once per process.
QIcon applicationIcon();

// The wide logo of the About box, ":/branding/full-logo.png", loaded anew.
QPixmap fullLogoPixmap();

} // namespace ruvo
