/*
 * Exercises cadTask, which runs a callable on a worker thread, hands back its result or its
 * exception, and puts up a progress dialog once the job has run for 400 ms. The fixture swaps the
 * dialog factory for one that makes fakes, and each fake writes what the runner does to it into
 * the fixture's record. The jobs sleep to fall on one side of the 400 ms or the other, and the
 * tests then read the record and the logged counters. The last test uses the real Qt dialog,
 * driven by a timer that fires while cadTask waits.
 */
#include "model/document/cad_task.h"

#include "model/document/cad_task_dialog.h"
#include "scene_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <thread>

namespace ruvo {
namespace {

using scene_test::errorOf;
using namespace std::chrono_literals;

// What the runner did to its dialog, as seen through the seam.
struct DialogRecord {
    // Minus one means no dialog was built; zero would not do, since that is the maximum of a busy
    // dialog without a count.
    int maximum = -1;
    QStringList labels;
    std::vector<int> values;
    qint64 shownAtMs = -1;
    bool closed = false;
    bool cancelButtonRemoved = false;
    // Set by a test before the task starts; the fake then reports a cancel from the moment it is
    // shown.
    bool cancelWhenShown = false;
    QElapsedTimer clock;
};

// The runner owns the dialog through the returned unique_ptr, so the fake keeps its findings in a
// record that outlives it.
class FakeDialog final : public CadTaskDialog {
public:
    explicit FakeDialog(DialogRecord& record) : record(record) {}
    void show() override { record.shownAtMs = record.clock.elapsed(); }
    void close() override { record.closed = true; }
    bool wasCanceled() const override { return record.cancelWhenShown && record.shownAtMs >= 0; }
    void setLabelText(const QString& text) override { record.labels.append(text); }
    void setValue(int value) override { record.values.push_back(value); }
    void removeCancelButton() override { record.cancelButtonRemoved = true; }

private:
    DialogRecord& record;
};

// The earlier factory is put back on destruction; otherwise later tests, such as the one with the
// real dialog, would call into a dead fixture.
struct CadTaskTest : ::testing::Test {
    CadTaskTest()
    {
        record.clock.start();
        previous = setCadTaskDialogFactory([this](QWidget*, const QString& label, int maximum) {
            record.maximum = maximum;
            // The label given at construction goes in the same list as later setLabelText calls,
            // so it is the first entry.
            record.labels.append(label);
            return std::make_unique<FakeDialog>(record);
        });
    }
    ~CadTaskTest() override { setCadTaskDialogFactory(previous); }

    DialogRecord record;
    CadTaskDialogFactory previous;
    scene_test::LogSession log;
};

TEST_F(CadTaskTest, ShortTaskShowsNoDialog)
{
    const int result = cadTask(nullptr, "Short", [] {
        std::this_thread::sleep_for(50ms);
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(record.shownAtMs, -1);
    // Nor does it build one: the dialog is made when it is to be shown.
    EXPECT_TRUE(record.labels.isEmpty());
    EXPECT_EQ(record.maximum, -1);
    EXPECT_EQ(log.counter("cad_progress_dialogs_shown"), 0);
    EXPECT_EQ(log.counter("cad_worker_jobs"), 1);
}

TEST_F(CadTaskTest, LongTaskShowsTheDialogAfter400ms)
{
    const QString result = cadTask(nullptr, "Long", [] {
        std::this_thread::sleep_for(900ms);
        return QStringLiteral("done");
    });
    EXPECT_EQ(result, "done");
    // The clock started in the fixture's constructor, slightly before the task, so this is a lower
    // bound and not an exact time.
    EXPECT_GE(record.shownAtMs, 400);
    EXPECT_EQ(record.labels, QStringList{"Long"});
    EXPECT_EQ(record.maximum, 0);
    EXPECT_TRUE(record.closed);
    EXPECT_EQ(log.counter("cad_progress_dialogs_shown"), 1);
    EXPECT_EQ(PerformanceLog::instance().timingsSnapshot().value("background_cad").count, 1u);
}

TEST_F(CadTaskTest, ProgressCountAppearsInTheLabel)
{
    auto progress = std::make_shared<CadTaskProgress>();
    // Both counts are fixed before the job starts, so the label and the bar value can be checked
    // without a race.
    progress->total = 5;
    progress->current = 3;
    // The count shows in the dialog, which is up after 400 ms.
    cadTask(nullptr, "Projecting", [] { std::this_thread::sleep_for(600ms); }, progress);
    EXPECT_EQ(record.maximum, 5);
    EXPECT_TRUE(record.labels.contains("Projecting · 3 / 5"));
    ASSERT_FALSE(record.values.empty());
    EXPECT_EQ(record.values.back(), 3);

    // Assigning in place keeps the factory's link to the record, but it also resets the clock,
    // which must be started again.
    record = {};
    record.clock.start();
    // With the total left at its default the dialog is a busy one: maximum 0 and no count in the
    // label.
    auto busy = std::make_shared<CadTaskProgress>();
    cadTask(nullptr, "Busy", [] { std::this_thread::sleep_for(500ms); }, busy);
    EXPECT_EQ(record.maximum, 0);
    EXPECT_EQ(record.labels, QStringList{"Busy"});
}

TEST_F(CadTaskTest, CancelWaitsForTheComputationThenRefusesTheResult)
{
    record.cancelWhenShown = true;
    auto progress = std::make_shared<CadTaskProgress>();
    std::atomic<bool> finished{false};
    std::atomic<bool> sawCancel{false};
    const std::string message = errorOf([&] {
        cadTask(nullptr, "Cut", [&] {
            // The loop gives up after 100 x 10 ms, one second, so a cancel that never arrives ends
            // in a failed check and not in a hang.
            for (int i = 0; i < 100 && !progress->cancelled; ++i)
                std::this_thread::sleep_for(10ms);
            sawCancel = progress->cancelled.load();
            // The job goes on after it has seen the flag, so finished can be relied on only if
            // cadTask waited for the job to return.
            std::this_thread::sleep_for(100ms);
            finished = true;
            return 1;
        }, progress);
    });
    EXPECT_EQ(message, "Operation cancelled; exact result was not committed");
    EXPECT_TRUE(finished);
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(record.cancelButtonRemoved);
    EXPECT_EQ(record.labels.back(), "取消中…等候目前精確運算完成後捨棄結果");
}

TEST_F(CadTaskTest, ComputationErrorWinsOverCancel)
{
    // The fake cancels at about 400 ms and the job throws at 600 ms, so both outcomes exist and
    // the job's own message must come through.
    record.cancelWhenShown = true;
    EXPECT_EQ(errorOf([] {
                  cadTask(nullptr, "Fail", []() -> int {
                      std::this_thread::sleep_for(600ms);
                      throw std::runtime_error("CAD projection was cancelled.");
                  });
              }),
              "CAD projection was cancelled.");
    EXPECT_TRUE(record.cancelButtonRemoved);
}

TEST_F(CadTaskTest, JobsShareTheOneNeverExpiringWorker)
{
    // A single thread runs the jobs one after another, and a timeout of -1 keeps an idle
    // QThreadPool thread alive.
    EXPECT_EQ(cadWorkerPool()->maxThreadCount(), 1);
    EXPECT_EQ(cadWorkerPool()->expiryTimeout(), -1);
    EXPECT_EQ(cadWorkerPool(), cadWorkerPool());
    // Warm the worker so the thread counter of this test starts from zero.
    cadTask(nullptr, "Warm", [] {});
    PerformanceLog::instance().clear();

    const auto first = cadTask(nullptr, "One", [] { return QThread::currentThread(); });
    const auto second = cadTask(nullptr, "Two", [] { return QThread::currentThread(); });
    EXPECT_EQ(first, second);
    EXPECT_NE(first, QThread::currentThread());
    EXPECT_EQ(log.counter("cad_worker_jobs"), 2);
    EXPECT_EQ(log.counter("cad_worker_threads_created"), 0);
}

// A pool of its own gives a fresh thread, whatever jobs earlier tests ran on the shared worker.
TEST(CadWorkerCount, ThreadIsCountedOnceOnItsFirstJob)
{
    scene_test::LogSession log;
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    pool.start([] { countCadWorkerJob(); });
    pool.start([] { countCadWorkerJob(); });
    pool.waitForDone();
    EXPECT_EQ(log.counter("cad_worker_jobs"), 2);
    EXPECT_EQ(log.counter("cad_worker_threads_created"), 1);
}

// The real progress dialog, offscreen: it appears, is cancelled by a click
// on its button and stays up with the waiting text until the task returns.
TEST(CadTaskDialogWidget, CancelKeepsTheDialogUpUntilTheTaskEnds)
{
    QString labelWhileWaiting;
    bool visibleWhileWaiting = false;
    // cadTask gives no handle to its dialog, so it is looked up among the visible top-level
    // widgets.
    auto findDialog = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
                return dialog;
        // The cast gives both returns one type, which the lambda's deduced return type needs.
        return static_cast<QProgressDialog*>(nullptr);
    };
    // Cancel as soon as the dialog is up, then look at it a little later.
    QElapsedTimer sinceCancel;
    bool inspected = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QProgressDialog* dialog = findDialog();
        // The timer is invalid until started, so it doubles as the flag that the cancel was sent.
        if (!sinceCancel.isValid()) {
            if (dialog) {
                dialog->cancel();
                sinceCancel.start();
            }
        } else if (!inspected && sinceCancel.elapsed() >= 150) {
            // The look comes 150 ms after the cancel, at roughly 600 ms, while the 1500 ms job is
            // still running.
            inspected = true;
            visibleWhileWaiting = dialog != nullptr;
            if (dialog)
                labelWhileWaiting = dialog->labelText();
        }
    });
    watcher.start(20);
    const std::string message = errorOf([] {
        cadTask(nullptr, "Widget", [] {
            std::this_thread::sleep_for(1500ms);
            return 0;
        });
    });
    EXPECT_EQ(message, "Operation cancelled; exact result was not committed");
    // Without this check a watcher that never got its turn would not be told apart from a hidden
    // dialog.
    EXPECT_TRUE(inspected);
    EXPECT_TRUE(visibleWhileWaiting);
    EXPECT_EQ(labelWhileWaiting, "取消中…等候目前精確運算完成後捨棄結果");
    EXPECT_EQ(findDialog(), nullptr);
}

} // namespace
} // namespace ruvo
