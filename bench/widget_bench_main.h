#pragma once

// The main of a benchmark program with widgets: a Qt application named like
// the desktop program, on `platform` unless the environment names one, with
// its settings in a throwaway folder. `teardown` drops what the benchmarks
// kept (windows, scenes) while the application still exists. Settings use the
// program's own format. A reporter of the program's own replaces the console's.
#include "platform/settings_format.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>

inline int runWidgetBenchmarks(int argc, char** argv, const char* platform, const std::function<void()>& teardown = {},
                               benchmark::BenchmarkReporter* reporter = nullptr)
{
    ruvo::useSettingsFormat();
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", platform, 1);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("varno"));
    QCoreApplication::setApplicationName(QStringLiteral("varno"));
    benchmark::Initialize(&argc, argv);
    if (reporter)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    if (teardown)
        teardown();
    benchmark::Shutdown();
    return 0;
}
