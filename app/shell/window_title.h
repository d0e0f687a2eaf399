#pragma once

class QString;
class QWindow;

namespace ruvo {

// The platform appends the application's display name to every window title;
// this gives `window` the `title` as it is, for titles that name the program
// themselves.
void showTitleAsIs(QWindow& window, const QString& title);

} // namespace ruvo
