// links: varno_icons Qt6::Widgets
// Painted icons and cursors: a cached request (what menus, toolbars, the
// palette and every cursor change ask for) beside painting the same icon or
// cursor afresh, which is the floor a cache has to beat. Runs offscreen.
#include "bench/widget_bench_main.h"
#include "app/icons/action_icons.h"
#include "app/icons/icon_kit.h"
#include "app/icons/tool_cursors.h"
#include "app/icons/tool_icons.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

void cachedToolIcon(benchmark::State& state)
{
    ruvo::toolIcon(QString(), QStringLiteral("tool_9"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::toolIcon(QString(), QStringLiteral("tool_9")));
}
BENCHMARK(cachedToolIcon);

void paintToolGlyphFiveSizes(benchmark::State& state)
{
    for (auto _ : state)
        for (int size : {24, 32, 48, 64, 96})
            benchmark::DoNotOptimize(ruvo::toolGlyphPixmap(9, size, 1.0, 0, true));
}
BENCHMARK(paintToolGlyphFiveSizes);

void cachedActionIcon(benchmark::State& state)
{
    ruvo::actionIcon(QStringLiteral("unhideSelected"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::toolIcon(QString(), QStringLiteral("unhideSelected")));
}
BENCHMARK(cachedActionIcon);

void cachedCursor(benchmark::State& state)
{
    ruvo::toolCursor(6, 40, 2.0, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::toolCursor(6, 40, 2.0, 2));
}
BENCHMARK(cachedCursor);

void paintCursor(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::cursorPixmap(6, 40, 2.0, 2));
}
BENCHMARK(paintCursor);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, "offscreen");
}
