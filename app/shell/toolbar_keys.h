#pragma once

class QToolBar;
class QWidget;

namespace ruvo {

// After Enter or Escape in one of the bar's boxes (a spin box, or a list shut
// or open), the keyboard goes back to `view`: the keys typed next reach the
// view and its measurements box, not the box. Call once the bar is filled.
void returnKeysToView(QToolBar& bar, QWidget& view);

} // namespace ruvo
