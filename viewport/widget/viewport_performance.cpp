// The performance overlay, its instrumentation switch, and the display
// collections other subsystems read.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_overlay_state.h"

#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"
#include "platform/process_cpu.h"
#include "viewport/widget/performance_report.h"

#include <QPainter>
#include <QSettings>

#include <cstdlib>

namespace ruvo {

// Switches timing collection on or off, paints the cached report text over the view, and answers
// lookups over sceneRenderer.objects. Turning the overlay on clears the log and sets the text time
// to 0, so the next draw rebuilds the text if its clock reads above 500 ms. Later draws reuse that
// text until it is more than 500 ms old. The lookups read the object list at call time;
// displayShape hands out a pointer into it, while the other two return containers of their own.
void Viewport::setPerformanceOverlay(bool on)
{
    PerformanceLog& log = PerformanceLog::instance();
    if (on && !overlayState->performanceOverlay) {
        log.reset();
        overlayState->pendingEventTime = 0.0;
        overlayState->lastFrameTime = 0.0;
        overlayState->performanceTextTime = 0.0;
    }
    overlayState->performanceOverlay = on;
    bool instrument = on;
    if (!instrument) {
        // Recording goes on without the overlay when this variable holds a non-empty value; unset
        // or empty leaves the log off.
        const char* path = std::getenv("RUVO_PERF_LOG");
        instrument = path && *path;
    }
    log.setEnabled(instrument);
    QSettings().setValue(QStringLiteral("performance/overlay"), on);
    update();
}

void Viewport::drawPerformanceOverlay(QPainter& painter)
{
    const double now = steadyMilliseconds();
    // Text built at 1000 is kept at 1500 and rebuilt at 1501.
    if (now - overlayState->performanceTextTime > 500.0) {
        const QJsonObject report = performanceReport(PerformanceLog::instance());
        double cpu = processCpuSeconds();
        // A negative reading counts as 0, and that 0 is also stored as the start of the next
        // interval.
        if (cpu < 0.0)
            cpu = 0.0;
        const double percent
            = cpuPercentBetween(cpu, overlayState->performanceCpuSeconds, now, overlayState->performanceTextTime);
        overlayState->performanceCpuSeconds = cpu;
        overlayState->performanceTextTime = now;
        overlayState->performanceText = performanceOverlayText(report, glState->graphicsInfo, percent);
    }
    painter.save();
    painter.fillRect(QRect(16, 90, 590, 172), QColor(10, 15, 22, 220));
    painter.setPen(QColor(QStringLiteral("#CDE7FA")));
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(QRect(24, 95, 574, 162), Qt::AlignLeft, overlayState->performanceText);
    painter.restore();
}

QHash<QString, TopoDS_Shape> Viewport::displayShapes() const
{
    QHash<QString, TopoDS_Shape> shapes;
    for (const DisplayObject& object : sceneRenderer.objects)
        shapes.insert(object.id, object.shape);
    return shapes;
}

const TopoDS_Shape* Viewport::displayShape(const QString& id) const
{
    const std::int32_t position = sceneRenderer.objectPosition(id);
    // The pointer aims into the objects list, so it must not be kept across a change of that list.
    return position < 0 ? nullptr : &sceneRenderer.objects[static_cast<std::size_t>(position)].shape;
}

QHash<QString, Bounds> Viewport::visibleBoxes() const
{
    QHash<QString, Bounds> boxes;
    for (const DisplayObject& object : sceneRenderer.objects)
        if (object.topology && !object.hidden)
            boxes.insert(object.id, object.topology->bounds);
    return boxes;
}

} // namespace ruvo
