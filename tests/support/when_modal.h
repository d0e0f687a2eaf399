#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace varno_test {

// Calls `answer` with the next modal widget once it is up, from the event loop
// that the modal widget runs.
inline void whenModal(std::function<void(QWidget*)> answer)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            answer(modal);
        }
    });
    poll->start(10);
}

} // namespace varno_test
