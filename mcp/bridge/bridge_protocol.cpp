/*
 * Derives the address at which the desktop and the agent's process meet, and words the problems
 * that a check of that address can find. Both sides must compute the same path independently, so
 * the name depends only on the user's home data folder.
 */
#include "mcp/bridge/bridge_protocol.h"

#include "platform/local_peer.h"

#include <QCryptographicHash>

#include <cstring>

namespace ruvo {

QString mcpServerName()
{
    // Not the data folder the process uses: XDG_DATA_HOME may move that for the
    // desktop while the agent's `varno --mcp` runs without it.
    const QByteArray hash = QCryptographicHash::hash(homeDataFolder().toUtf8(), QCryptographicHash::Sha256).toHex();
    // 24 of the 64 hex digits keep the name short, as the whole socket path has to stay within
    // socketPathLimit().
    return QStringLiteral("varno-mcp-") + QString::fromLatin1(hash.left(24));
}

QString mcpSocketPath()
{
    return userSocketFolder() + QLatin1Char('/') + mcpServerName();
}

QString socketProblemText(const SocketPathCheck& check, const QString& socketPath, bool english)
{
    const auto text = [english](const char* chinese, const char* inEnglish) {
        return english ? QString::fromUtf8(inEnglish) : QString::fromUtf8(chinese);
    };
    switch (check.problem) {
    case SocketPathProblem::None:
        return {};
    case SocketPathProblem::FolderMissing:
    case SocketPathProblem::CannotCreateFolder:
        // Both values go into one arg() call, which substitutes them in a single pass; a folder
        // name containing %2 is therefore left as it is.
        return text("未能使用 varno 本機連線資料夾 %1：%2", "Cannot use the folder %1 for varno's local socket: %2")
            .arg(check.folder, QString::fromLocal8Bit(std::strerror(check.error)));
    case SocketPathProblem::NotAFolder:
        return text("%1 唔係資料夾，varno 無法喺度建立本機連線。", "%1 is not a folder, so varno cannot make its local socket there.")
            .arg(check.folder);
    case SocketPathProblem::FolderNotOwned:
        return text("varno 本機連線資料夾 %1 屬於另一個用戶。", "The folder %1 for varno's local socket belongs to another user.")
            .arg(check.folder);
    case SocketPathProblem::FolderWrongMode:
        // The mode is printed in octal with at least three digits after a leading zero: 493
        // becomes 0755 and 7 becomes 0007.
        return text("varno 本機連線資料夾 %1 嘅權限係 %2，必須係 0700（只限你本人）。",
                    "The folder %1 for varno's local socket has mode %2; it must be 0700 (yours alone).")
            .arg(check.folder, QStringLiteral("0%1").arg(check.mode, 3, 8, QLatin1Char('0')));
    case SocketPathProblem::PathTooLong:
        return text("varno 本機連線路徑 %1 超過系統上限 %2 字節。",
                    "The path %1 of varno's local socket is longer than the system's limit of %2 bytes.")
            .arg(socketPath)
            .arg(socketPathLimit());
    }
    // Reached only by a value that no case names. Without a default label, compilers can warn when
    // a new enumerator has no text.
    return {};
}

} // namespace ruvo
