#pragma once

namespace ruvo {

// From the call on, spin boxes, drop-down lists and sliders anywhere in the
// application take the wheel only while they have the keyboard focus (given by
// a click or Tab); until then the wheel goes on to what holds them, so a
// scrolling form scrolls instead of changing the value it passes over. Holds
// for widgets made later too; calling it again does nothing.
void leaveWheelToFocusedControls();

} // namespace ruvo
