/*
 * Supplies the program path and the argument list for installing the Codex agent through WinGet;
 * nothing is started here.
 */
#include "ai/photo_draft/codex_setup.h"

#include <QDir>

namespace ruvo {

QString wingetPath()
{
    const QString folder = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    // A relative folder would depend on the current working directory, so it counts as not given.
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return {};
    return QDir(folder).filePath(QStringLiteral("Microsoft/WindowsApps/winget.exe"));
}

QStringList wingetInstallCodexArguments()
{
    return {QStringLiteral("install"), QStringLiteral("--id"), QStringLiteral("OpenAI.Codex"), QStringLiteral("--exact"),
            QStringLiteral("--source"), QStringLiteral("winget"), QStringLiteral("--scope"), QStringLiteral("user"),
            QStringLiteral("--disable-interactivity")};
}

} // namespace ruvo
