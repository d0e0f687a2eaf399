#pragma once

#include <QString>
#include <QStringList>

namespace ruvo {

// WinGet of the current user under LOCALAPPDATA; empty when that folder is
// not named or not absolute. Whether the file exists is not tested.
QString wingetPath();

// The per-user, prompt-free WinGet installation of the Codex agent.
QStringList wingetInstallCodexArguments();

} // namespace ruvo
