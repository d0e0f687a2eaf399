// The 2D overlay pass over the GL frame.
#include "viewport/widget/viewport.h"

#include <QPainter>

namespace ruvo {

void Viewport::drawOverlays(QPainter&)
{
    // The overlay layers are painted here; the pass has no layers yet.
}

} // namespace ruvo
