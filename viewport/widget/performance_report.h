#pragma once

#include <QJsonObject>
#include <QString>

namespace ruvo {

class PerformanceLog;

// The performance report of the log as a JSON object (timings with lower
// empirical quantiles, counters, memory, resource runtime).
QJsonObject performanceReport(const PerformanceLog& log);

// Writes the report as indented JSON, whole or not at all. Throws a
// std::runtime_error naming the path and the reason when it cannot.
void savePerformanceReport(const PerformanceLog& log, const QString& path);

// The mean of a timing of the report's "timings" object: its window mean when
// present, else its overall mean, 0 when the name is absent.
double timingMean(const QJsonObject& timings, const char* name);

// Counters of the geometry worker pool, read without a lock.
QJsonObject geometryPoolStatus();

// The eight lines of the performance overlay built from a report, the GL
// context facts and the CPU share since the last refresh (one core = 100).
QString performanceOverlayText(const QJsonObject& report, const QJsonObject& graphicsInfo, double cpuPercent);

// CPU share of the process between two samples: seconds of CPU time over
// milliseconds of wall time; 0 before the first sample.
double cpuPercentBetween(double cpuSeconds, double previousCpuSeconds, double nowMs, double previousMs);

} // namespace ruvo
