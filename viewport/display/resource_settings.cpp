/*
 * Turns stored performance settings into byte budgets, reports the figures in force as JSON, and
 * applies or clears the caches behind a view's two renderers. The exact-validation setting is read
 * afresh at each call, but reaches its cache only through applyResourceSettings. Wherever the pick
 * scene is emptied its revision goes to -1 as well, so the empty scene cannot pass for one that is
 * up to date.
 */
#include "viewport/display/resource_settings.h"

#include "geometry/exact/exact_validation.h"
#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "platform/system_memory.h"
#include "viewport/display/geometry_pool.h"

#include <QSettings>
#include <QThread>

#include <algorithm>

namespace ruvo {

std::uint64_t exactValidationCacheBudgetBytes()
{
    const qlonglong v = QSettings().value(QStringLiteral("performance/exactValidationCacheMiB"), 0).toLongLong();
    // A missing or non-numeric setting reads as 0 and gets the 64 MiB default; a set value is held
    // to 64..16384, so 10 gives 64 MiB.
    if (v <= 0)
        return 64u * 1'048'576u;
    return static_cast<std::uint64_t>(std::clamp<qlonglong>(v, 64, 16384)) * 1'048'576u;
}

QJsonObject resourceSettingsReport()
{
    constexpr double mib = 1'048'576.0;
    QJsonObject report;
    report[QStringLiteral("logical_processors")] = QThread::idealThreadCount();
    report[QStringLiteral("geometry_workers")] = geometryThreadCount();
    report[QStringLiteral("geometry_queue_window")] = geometryQueueWindow();
    report[QStringLiteral("hidden_cache_budget_mib")] = static_cast<double>(hiddenCacheBudgetBytes()) / mib;
    report[QStringLiteral("exact_validation_cache_budget_mib")] =
        static_cast<double>(exactValidationCacheBudgetBytes()) / mib;
    report[QStringLiteral("system_ram_mib")] = static_cast<double>(totalPhysicalMemoryBytes()) / mib;
    report[QStringLiteral("worker_idle_seconds")] = workerIdleSeconds();
    // As the settings stand now, like the figures above.
    refreshUndoStepLimit();
    report[QStringLiteral("undo_steps")] = undoStepLimit();
    return report;
}

void ViewportRenderers::applyResourceSettings()
{
    setExactValidationCacheBudget(exactValidationCacheBudgetBytes());
    // Raised to 0 first, since casting a negative budget to unsigned would make it a huge one.
    modelScene.trimHiddenCache(static_cast<std::uint64_t>(std::max<std::int64_t>(0, hiddenCacheBudgetBytes())));
    pickScene = PreviewRenderer();
    pickSceneRevision = -1;
    PerformanceLog::instance().hardware[QStringLiteral("resource_settings")] = resourceSettingsReport();
}

void ViewportRenderers::clearDisplayCache()
{
    // The swap gives the vector's memory back as well; clear() would keep its capacity.
    std::vector<DisplayObject>().swap(modelScene.hiddenCache);
    pickScene = PreviewRenderer();
    pickSceneRevision = -1;
}

} // namespace ruvo
