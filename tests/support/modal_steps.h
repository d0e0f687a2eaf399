#pragma once

// Answers modal dialogs as they come up: each step waits until the active
// modal widget is the one it names, then acts on it once (typically with
// QTest events on its real widgets). Steps run one at a time, so a step
// whose click starts a nested event loop is not entered again.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <utility>

namespace varno_test {

class ModalSteps {
public:
    using Step = std::function<void(QWidget&)>;

    ModalSteps()
    {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(10);
    }

    // Acts on the modal widget whose object name is `name` (any name when empty).
    ModalSteps& then(const QString& name, Step step)
    {
        steps_.emplace_back(name, std::move(step));
        return *this;
    }

    bool done() const { return steps_.empty(); }
    // The name of the step still waiting, for failure messages.
    QString waitingFor() const { return steps_.empty() ? QString() : steps_.front().first; }

private:
    void tick()
    {
        if (busy_ || steps_.empty())
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (clock_.elapsed() > 120'000) { // rather than hang: close what is open
            steps_.clear();
            if (modal)
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            return;
        }
        if (!modal || !modal->isVisible() || (!steps_.front().first.isEmpty() && modal->objectName() != steps_.front().first))
            return;
        Step step = std::move(steps_.front().second);
        steps_.pop_front();
        busy_ = true;
        step(*modal);
        busy_ = false;
    }

    std::deque<std::pair<QString, Step>> steps_;
    QTimer timer_;
    QElapsedTimer clock_;
    bool busy_ = false;
};

} // namespace varno_test
