/*
 * Turns tool glyphs into mouse cursors and keeps them in a bounded cache. Size and ratio are
 * clamped before the key is built, so out-of-range requests share the entry of the nearest limit.
 */
#include "app/icons/tool_cursors.h"

#include "app/icons/icon_kit.h"

#include <QCache>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

int cursorPaints = 0;

QCache<QString, QCursor>& cursorCache()
{
    static QCache<QString, QCursor> cache(128); // every cursor costs 1
    return cache;
}

double clampRatio(double ratio)
{
    return std::clamp(std::isfinite(ratio) ? ratio : 1.0, 1.0, 4.0);
}

} // namespace

QString toolCursorKey(int kind, int size, double devicePixelRatio, int variant)
{
    return QStringLiteral("%1/%2/%3/%4")
        .arg(kind)
        .arg(std::clamp(size, 24, 128))
        .arg(clampRatio(devicePixelRatio), 0, 'f', 3)
        .arg(variant);
}

QCursor toolCursor(int kind, int size, double devicePixelRatio, int variant)
{
    size = std::clamp(size, 24, 128);
    const double ratio = clampRatio(devicePixelRatio);
    const QString key = toolCursorKey(kind, size, ratio, variant);
    auto& cache = cursorCache();
    if (const QCursor* hit = cache.object(key)) // object() marks it most recently used
        return *hit;
    const QPixmap pixmap = toolGlyphPixmap(kind, size, ratio, variant, false);
    // The marker is at 8 of 48 grid units; adding 0.5 rounds to nearest, so size 40 gives 6.67 and
    // then 7.
    const int hot = static_cast<int>(size * 8.0 / 48.0 + 0.5);
    auto* cursor = new QCursor(pixmap, hot, hot);
    // Copied before the insert, which hands ownership of the pointer to the cache.
    const QCursor result = *cursor;
    cache.insert(key, cursor, 1);
    ++cursorPaints;
    return result;
}

int toolCursorPaintCount()
{
    return cursorPaints;
}

} // namespace ruvo
