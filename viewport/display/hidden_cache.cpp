/*
 * Works out a byte budget for hidden geometry from settings and physical memory, and cuts the
 * renderer's hidden cache down to a given budget. The size is chosen in MiB and turned into bytes
 * last. Trimming measures the cached objects and keeps the newest that fit.
 */
#include "platform/system_memory.h"
#include "viewport/display/performance_count.h"
#include "viewport/display/preview_renderer.h"

#include <QSettings>

#include <algorithm>

namespace ruvo {

std::int64_t automaticHiddenCacheMiB(std::uint64_t totalBytes)
{
    if (totalBytes == 0)
        return 256;
    if (totalBytes <= (std::uint64_t{1} << 30))
        return 64;
    // Dividing by 16 MiB gives a sixteenth of memory in MiB: 8 GiB yields 512, and the 2048 cap is
    // reached at 32 GiB.
    const std::uint64_t mib = totalBytes / 16'777'216u;
    return static_cast<std::int64_t>(std::min<std::uint64_t>(mib, 2048));
}

std::int64_t hiddenCacheMiB(bool retain, std::int64_t settingMiB, std::uint64_t totalBytes)
{
    if (!retain)
        return 0;
    if (settingMiB > 0)
        return std::clamp<std::int64_t>(settingMiB, 64, 65536);
    return automaticHiddenCacheMiB(totalBytes);
}

std::int64_t hiddenCacheBudgetBytes()
{
    QSettings settings;
    return hiddenCacheMiB(settings.value(QStringLiteral("performance/retainHiddenGeometry"), true).toBool(),
                          settings.value(QStringLiteral("performance/hiddenCacheMiB"), 0).toLongLong(),
                          totalPhysicalMemoryBytes())
        * 1'048'576;
}

std::uint64_t PreviewRenderer::memoryBytes() const
{
    std::uint64_t total = 0;
    for (const DisplayObject& object : hiddenCache)
        total += object.memoryBytes();
    return total;
}

void PreviewRenderer::trimHiddenCache(std::uint64_t budget)
{
    if (hiddenCache.empty())
        return;
    if (memoryBytes() <= budget)
        return;
    std::stable_sort(hiddenCache.begin(), hiddenCache.end(), [](const DisplayObject& a, const DisplayObject& b) {
        return static_cast<std::uint64_t>(a.generation) > static_cast<std::uint64_t>(b.generation);
    });
    std::uint64_t used = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < hiddenCache.size(); ++i) {
        const std::uint64_t size = hiddenCache[i].memoryBytes();
        // `used` never exceeds `budget`, so the subtraction cannot wrap. An object too large is
        // skipped, not the end of the scan: with budget 100 and sizes 60, 50, 30, the first and
        // third stay.
        if (size <= budget - used) {
            used += size;
            if (kept != i)
                hiddenCache[kept] = std::move(hiddenCache[i]);
            ++kept;
        } else {
            addPerformanceCount("hidden_mesh_cache_evictions");
        }
    }
    hiddenCache.erase(hiddenCache.begin() + static_cast<std::ptrdiff_t>(kept), hiddenCache.end());
    // Erasing keeps the vector's capacity; the swap gives it back.
    if (kept == 0)
        std::vector<DisplayObject>().swap(hiddenCache);
}

} // namespace ruvo
