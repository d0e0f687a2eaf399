/*
 * Keeps the table of snap kinds and the user's snapping switches, pixel ranges and priorities, and
 * moves them to and from the settings store. The table feeds both maps, and loading only looks up
 * keys the maps already hold, so the defaults must be in place before a load. The grid kind stands
 * apart: it has a priority like the others, but its switch is a separate bool. Changes reach the
 * store only on an explicit save.
 */
#include "viewport/snapping/snap_settings.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

const QString gridSnap = QStringLiteral("Grid Snap");

// Converted as the store converts (text that is no number reads as 0), then
// clamped; a stored "nan" would slip through the clamp, so it reads as 0 too.
double storedNumber(const QSettings& store, const QString& key, double fallback, double low, double high)
{
    // The fallback serves only a missing key. Text such as "abc" becomes 0 and then the lower
    // limit, so a stored sensitivity of "abc" loads as 3, not 16.
    const double value = store.value(key, fallback).toDouble();
    return std::clamp(std::isnan(value) ? 0.0 : value, low, high);
}

} // namespace

const std::vector<SnapKind>& snapKinds()
{
    // The names double as settings keys, so renaming one orphans the value users have stored under
    // it.
    static const std::vector<SnapKind> table{{QStringLiteral("Endpoint"), 3},
        {QStringLiteral("Midpoint"), 3}, {QStringLiteral("Intersection"), 4}, {QStringLiteral("On Edge"), 0},
        {QStringLiteral("On Face"), -2}, {QStringLiteral("Center"), 3}, {QStringLiteral("Quadrant"), 4},
        {QStringLiteral("Perpendicular"), 2}, {QStringLiteral("Parallel"), 0}, {QStringLiteral("Tangent"), 2},
        {QStringLiteral("Axis Inference"), -1}, {gridSnap, 1, false}, {QStringLiteral("Guide Point"), 3},
        {QStringLiteral("Guide Line"), 1}, {QStringLiteral("Auto Alignment"), 2}};
    return table;
}

const QMap<QString, int>& defaultSnapPriorities()
{
    // Built once, on the first call; the map sorts by name, so the table's order is not kept here.
    static const QMap<QString, int> priorities = [] {
        QMap<QString, int> map;
        for (const SnapKind& kind : snapKinds())
            map.insert(kind.name, kind.priority);
        return map;
    }();
    return priorities;
}

void snapKinds(SnapSettings& settings)
{
    settings.restoreDefaults();
}

SnapSettings::SnapSettings()
{
    // The order matters: load() walks the maps that this call fills.
    restoreDefaults();
    load();
}

void SnapSettings::restoreDefaults()
{
    active = true;
    grid = false;
    sensitivity = 16.0;
    markerSize = 10.0;
    axisSensitivity = 10.0;
    releaseFactor = 1.3;
    // Cleared first so that a key the table does not list cannot survive a reset.
    kinds.clear();
    for (const SnapKind& kind : snapKinds())
        if (kind.listed)
            kinds.insert(kind.name, true);
    priorities = defaultSnapPriorities();
}

void SnapSettings::load()
{
    QSettings store;
    store.beginGroup(QStringLiteral("snapping"));
    // A missing switch keeps the member's current value, whereas a missing number below takes its
    // literal default.
    active = store.value(QStringLiteral("enabled"), active).toBool();
    grid = store.value(QStringLiteral("grid"), grid).toBool();
    sensitivity = storedNumber(store, QStringLiteral("sensitivity"), 16.0, 3.0, 96.0);
    markerSize = storedNumber(store, QStringLiteral("markerSize"), 10.0, 4.0, 128.0);
    axisSensitivity = storedNumber(store, QStringLiteral("axisSensitivity"), 10.0, 3.0, 64.0);
    releaseFactor = storedNumber(store, QStringLiteral("releaseFactor"), 1.3, 1.0, 2.5);
    for (auto it = kinds.begin(); it != kinds.end(); ++it)
        it.value() = store.value(it.key(), it.value()).toBool();
    // A stored 25 becomes 10, and text that is no number becomes 0.
    for (auto it = priorities.begin(); it != priorities.end(); ++it)
        it.value() = std::clamp(store.value(QStringLiteral("priority/") + it.key(), it.value()).toInt(), -10, 10);
}

void SnapSettings::save() const
{
    QSettings store;
    store.beginGroup(QStringLiteral("snapping"));
    store.setValue(QStringLiteral("enabled"), active);
    store.setValue(QStringLiteral("grid"), grid);
    store.setValue(QStringLiteral("sensitivity"), sensitivity);
    store.setValue(QStringLiteral("markerSize"), markerSize);
    store.setValue(QStringLiteral("axisSensitivity"), axisSensitivity);
    store.setValue(QStringLiteral("releaseFactor"), releaseFactor);
    // Kind switches sit directly in the group and priorities under "priority/", so the two entries
    // for "Endpoint" do not collide.
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        store.setValue(it.key(), it.value());
    for (auto it = priorities.cbegin(); it != priorities.cend(); ++it)
        store.setValue(QStringLiteral("priority/") + it.key(), it.value());
    store.endGroup();
    // Writes pending changes out now instead of leaving it to Qt's own timing.
    store.sync();
}

bool SnapSettings::enabled(const QString& kind) const
{
    if (!active)
        return false;
    // Must come before the map lookup: this kind has no entry there and would read as off.
    if (kind == gridSnap)
        return grid;
    return kinds.value(kind, false);
}

} // namespace ruvo
