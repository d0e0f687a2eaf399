#pragma once

class QWidget;

namespace ruvo {

// Spin boxes, drop-down lists and sliders below `panel` take the wheel only
// while they have the keyboard focus (given by a click or Tab); until then the
// wheel scrolls the panel under the pointer instead of changing the value it
// passes over. Call once the panel's controls exist.
void leaveWheelToPanel(QWidget* panel);

} // namespace ruvo
