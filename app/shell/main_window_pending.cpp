// Stand-ins for members whose own files (docks, panels, autosave, style) have
// not landed yet, so the window builds and runs without them. Whoever defines
// one of these in its own file removes its stand-in here.
#include "app/shell/main_window.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <stdexcept>

namespace ruvo {

} // namespace ruvo
