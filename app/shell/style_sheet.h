#pragma once

#include <QString>

namespace ruvo {

// The application-wide sheet of the dark appearance over the Fusion style; the
// light appearance is Fusion with no sheet at all.
QString darkStyleSheet();

// Sets the application's sheet for the dark or the light appearance. Set on the
// application, not a window, so dialogs opened later follow it too.
void applyApplicationStyleSheet(bool dark);

} // namespace ruvo
