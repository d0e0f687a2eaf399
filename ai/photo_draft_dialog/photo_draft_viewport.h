#pragma once

#include "viewport/widget/viewport.h"

namespace ruvo {

// The photo draft's preview: left clicks neither pick nor draw, keys go to
// the dialog; the middle button orbits and the wheel zooms as usual.
class PhotoDraftViewport : public Viewport {
public:
    // No gumball and no geometry snapping in the preview.
    explicit PhotoDraftViewport(Document& document);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace ruvo
