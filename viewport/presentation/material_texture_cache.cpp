/*
 * Picks the upload size and cache key of material maps, estimates their GPU cost and evicts old
 * textures; the size is part of the key, so a changed size asks for a new entry while the old one
 * ages out.
 */
#include "viewport/presentation/material_texture_cache.h"

namespace ruvo {

int materialTextureMaxSide(const varno::render::Settings& settings, bool colourMap, bool exporting)
{
    const int budget = settings.gpuBudgetMiB;
    const int large = budget >= 512 ? 4096 : 2048;
    const int small = budget >= 256 ? 2048 : 1024;
    // Below 512 MiB the large size is 2048, so between 256 and 511 MiB both sizes are equal and
    // the quality makes no difference.
    if (colourMap && ((exporting && settings.outputQuality == 1) || settings.previewQuality == 3))
        return large;
    return small;
}

QString materialTextureKey(const QString& reference, bool colourMap, int maxSide)
{
    return reference + (colourMap ? QStringLiteral(":srgb:") : QStringLiteral(":data:")) + QString::number(maxSide);
}

quint64 materialTextureBudget(const varno::render::Settings& settings)
{
    return static_cast<quint64>(settings.gpuBudgetMiB) * 524'288ull;
}

quint64 materialTextureBytes(int width, int height)
{
    return static_cast<quint64>(width) * static_cast<quint64>(height) * 16ull / 3ull;
}

int evictMaterialTextureEntries(QHash<QString, MaterialTextureEntry>& cache, quint64& total, quint64 budget,
    const QSet<QString>& protectedKeys, const std::function<void(const MaterialTextureEntry&)>& drop)
{
    int dropped = 0;
    while (total > budget) {
        auto oldest = cache.end();
        for (auto entry = cache.begin(); entry != cache.end(); ++entry)
            if (!protectedKeys.contains(entry.key()) && (oldest == cache.end() || entry->lastUse < oldest->lastUse))
                oldest = entry;
        // With only protected entries left the loop ends and total stays above the budget.
        if (oldest == cache.end())
            break;
        // The callback must run before the erase, which ends the entry's life.
        if (drop)
            drop(*oldest);
        total -= oldest->bytes;
        cache.erase(oldest);
        ++dropped;
    }
    return dropped;
}

} // namespace ruvo
