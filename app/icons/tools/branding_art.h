#pragma once

#include <QImage>

namespace ruvo {

// The application icon painted square at `size` pixels, transparent around
// its rounded plate.
QImage paintApplicationIcon(int size);

// The full logo: the icon's mark and the "varno" wordmark, 4096 x 1366 pixels.
QImage paintFullLogo();

} // namespace ruvo
