#pragma once

#include "viewport/widget/viewport.h"

namespace ruvo {

// The walls dialog's 3D view of a document of its own: it can be looked at
// and navigated but not selected in or drawn on.
class WallPreview : public Viewport {
public:
    explicit WallPreview(Document& document);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace ruvo
