/*
 * Finds the cache entry held under a view widget and makes an empty one on first use.
 */
#include "mcp/tools/observation_cache_holder.h"

#include <QObject>
#include <QWidget>

namespace ruvo {

namespace {

class CacheHolder : public QObject {
public:
    explicit CacheHolder(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("mcpObservationCache")); }
    std::shared_ptr<mcp_observation::Cache> cache;
};

} // namespace

std::shared_ptr<mcp_observation::Cache>& observationCache(QWidget& viewport)
{
    // Looking at direct children alone keeps a holder that belongs to a nested widget from being
    // taken.
    auto* holder = dynamic_cast<CacheHolder*>(
        viewport.findChild<QObject*>(QStringLiteral("mcpObservationCache"), Qt::FindDirectChildrenOnly));
    if (!holder)
        holder = new CacheHolder(&viewport);
    return holder->cache;
}

} // namespace ruvo
