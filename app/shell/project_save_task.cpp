/*
 * Runs a project save on the CAD worker pool while the GUI thread sits in a nested event loop
 * behind a modal dialog. A timer polls the job's future, and once it is ready the dialog is hidden
 * and the outcome goes to the caller.
 */
#include "app/shell/project_save_task.h"

#include "model/document/cad_task.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "model/records/scoped_timer.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <climits>
#include <future>
#include <memory>

namespace ruvo {

ProjectSaveProgress::ProjectSaveProgress(QWidget* parent)
    : QProgressDialog(parent)
{
    setLabelText(QString::fromUtf8("儲存及驗證工程… / Saving and verifying project…"));
    setCancelButtonText(QString());
    setCancelButton(nullptr);
    // An equal minimum and maximum make Qt show a busy bar instead of a percentage.
    setRange(0, 0);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setAutoClose(false);
    setAutoReset(false);
    // The task shows and hides the dialog itself; the timer must never do it.
    setMinimumDuration(INT_MAX);
}

ProjectSaveProgress::~ProjectSaveProgress() = default;

void ProjectSaveProgress::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void saveProjectTask(QWidget* parent, const QString& path, ProjectData project)
{
    ProjectSaveProgress dialog(parent);
    dialog.show();

    // The job owns its path and project, so it reads nothing of the caller's. A packaged_task
    // cannot be copied, hence the shared pointer that the pool's lambda holds.
    auto task = std::make_shared<std::packaged_task<void()>>(
        [path = QString(path), project = std::move(project)] {
            countCadWorkerJob();
            ScopedTimer timer("project_save");
            saveProjectFile(path, project, true);
        });
    std::future<void> future = task->get_future();
    cadWorkerPool()->start([task] { (*task)(); });

    const auto ready = [&future] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ready())
            loop.quit();
    });
    poll.start();
    // A job that has already finished skips the loop; otherwise the timer notices the end at its
    // next 10 ms tick.
    if (!ready())
        loop.exec(QEventLoop::AllEvents);
    poll.stop();
    dialog.hide();
    // The packaged_task stored any exception from the worker, and get() rethrows it on this
    // thread.
    future.get();
}

} // namespace ruvo
