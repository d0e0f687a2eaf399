#pragma once

#include <QCursor>
#include <QString>

namespace ruvo {

// The mouse cursor of a tool kind: its glyph below and to the right of the
// hot-spot marker, at `size` logical pixels (24..128) and the screen's ratio
// (1..4). The 128 most recently used cursors are kept.
QCursor toolCursor(int kind, int size, double devicePixelRatio, int variant);

// The cache key "%1/%2/%3/%4" of the clamped values, e.g. "9/40/1.250/1".
QString toolCursorKey(int kind, int size, double devicePixelRatio, int variant);

// How many cursors were painted so far (misses of the cache).
int toolCursorPaintCount();

} // namespace ruvo
