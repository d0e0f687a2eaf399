#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace varno_test {

// Runs the event loop until `condition` holds; false when `milliseconds` pass first.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace varno_test
