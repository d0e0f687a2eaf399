#include "mcp/bridge/bridge_protocol.h"

#include "platform/local_peer.h"

#include <QCryptographicHash>
#include <QStandardPaths>

namespace ruvo {

namespace {

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace

QString mcpServerName()
{
    const QByteArray hash = QCryptographicHash::hash(dataFolder().toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("varno-mcp-") + QString::fromLatin1(hash.left(24));
}

QString mcpSocketPath()
{
    return privateSocketFolder(dataFolder()) + QLatin1Char('/') + mcpServerName();
}

} // namespace ruvo
