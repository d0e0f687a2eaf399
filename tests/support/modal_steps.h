#pragma once

// Answers modal dialogs as they come up: each step waits until the active
// modal widget is the one it names, then acts on it once (typically with
// QTest events on its real widgets). Steps run one at a time, so a step
// whose click starts a nested event loop is not entered again.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>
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

    using Match = std::function<bool(QWidget&)>;

    // Acts on the modal widget whose object name is `name` (any name when empty).
    ModalSteps& then(const QString& name, Step step)
    {
        return when(name, [name](QWidget& modal) { return name.isEmpty() || modal.objectName() == name; },
            std::move(step));
    }

    // Acts on the first modal widget that `matches`, for dialogs the toolkit
    // names nothing; `what` names the step in failure messages.
    ModalSteps& when(const QString& what, Match matches, Step step)
    {
        steps_.push_back({what, std::move(matches), std::move(step)});
        return *this;
    }

    bool done() const { return steps_.empty(); }
    // The name of the step still waiting, for failure messages.
    QString waitingFor() const { return steps_.empty() ? QString() : steps_.front().what; }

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
        if (!modal || !modal->isVisible() || !steps_.front().matches(*modal))
            return;
        Step step = std::move(steps_.front().step);
        steps_.pop_front();
        busy_ = true;
        step(*modal);
        busy_ = false;
    }

    struct Waiting {
        QString what;
        Match matches;
        Step step;
    };
    std::deque<Waiting> steps_;
    QTimer timer_;
    QElapsedTimer clock_;
    bool busy_ = false;
};

// Rejects a modal window that nothing answers for `patience` ms (progress
// dialogs excepted) and notes it, so that a test whose behaviour broke fails
// on what came up instead of waiting for it forever.
class StrayModals {
public:
    explicit StrayModals(int patience = 15'000)
        : patience_(patience)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(50);
    }

    // "name: text" of each window rejected.
    const QStringList& rejected() const { return rejected_; }

private:
    void tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || qobject_cast<QProgressDialog*>(modal)) {
            seen_ = nullptr;
            return;
        }
        if (modal != seen_) {
            seen_ = modal;
            up_.start();
            return;
        }
        if (up_.elapsed() < patience_)
            return;
        const auto* box = qobject_cast<QMessageBox*>(modal);
        rejected_ << modal->objectName() + QStringLiteral(": ") + (box ? box->text() : modal->windowTitle());
        seen_ = nullptr;
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    }

    int patience_;
    QTimer timer_;
    QPointer<QWidget> seen_;
    QElapsedTimer up_;
    QStringList rejected_;
};

} // namespace varno_test
