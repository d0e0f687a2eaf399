#include "model/document/cad_task.h"

#include "model/document/cad_task_dialog.h"
#include "model/records/performance_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace ruvo {

QThreadPool* cadWorkerPool()
{
    // Built once, thread-safely, on first use; destroyed at exit, when its
    // destructor waits for a running job.
    static QThreadPool* const pool = [] {
        static QThreadPool instance;
        setUpSingleWorkerPool(instance);
        return &instance;
    }();
    return pool;
}

void setUpSingleWorkerPool(QThreadPool& pool)
{
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(-1);
}

void countCadWorkerJob()
{
    thread_local bool marked = false;
    PerformanceLog& log = PerformanceLog::instance();
    log.add(QStringLiteral("cad_worker_jobs"), 1);
    if (!marked) {
        marked = true;
        log.add(QStringLiteral("cad_worker_threads_created"), 1);
    }
}

namespace detail {

bool waitForCadTask(QWidget* parent, const QString& label, const std::shared_ptr<CadTaskProgress>& progress,
                    std::function<void()> job, const std::function<bool()>& ready)
{
    // Most tasks end within the first 400 ms, unseen: their dialog is built
    // only once it is to be shown.
    std::unique_ptr<CadTaskDialog> dialog;
    bool cancelled = false;
    QElapsedTimer clock;
    clock.start();

    QEventLoop loop;
    // The worker wakes the waiting loop as soon as the job is done, so the hand-off
    // does not wait for the next poll. The waker runs on the GUI thread, as this
    // function does, and does nothing once the wait is over.
    auto waiting = std::make_shared<QEventLoop*>(&loop);
    const auto finished = [waiting, &ready] {
        if (*waiting && ready())
            (*waiting)->quit();
    };
    QObject* const gui = QCoreApplication::instance();
    cadWorkerPool()->start([job = std::move(job), waiting, gui, finished] {
        job();
        if (gui)
            QMetaObject::invokeMethod(gui, finished, Qt::QueuedConnection);
    });

    const auto showProgress = [&] {
        if (!dialog || !progress || progress->total <= 0 || cancelled)
            return;
        const int current = progress->current.load();
        dialog->setValue(current);
        dialog->setLabelText(label + QStringLiteral(" · %1 / %2").arg(current).arg(progress->total));
    };
    QTimer poll;
    poll.setInterval(4);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (dialog && dialog->wasCanceled() && !cancelled) {
            cancelled = true;
            if (progress)
                progress->cancelled.store(true);
            dialog->setLabelText(QStringLiteral("取消中…等候目前精確運算完成後捨棄結果"));
            dialog->removeCancelButton();
        }
        showProgress();
        if (ready() || (!dialog && clock.elapsed() >= 400))
            loop.quit();
    });
    poll.start();

    if (!ready())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!ready()) {
        dialog = createCadTaskDialog(parent, label, progress ? progress->total : 0);
        showProgress();
        dialog->show();
        PerformanceLog::instance().add(QStringLiteral("cad_progress_dialogs_shown"), 1);
        loop.exec();
    }
    poll.stop();
    *waiting = nullptr;
    if (!dialog)
        return false;
    const bool result = cancelled || dialog->wasCanceled();
    dialog->close();
    return result;
}

} // namespace detail
} // namespace ruvo
