/*
 * Writes a recovery copy of the project on a background thread, one request at a time for each
 * RecoveryAutosave. request snapshots the project and the current generation, writeRecovery
 * validates, serialises and commits the snapshot, and takeResult collects the outcome and frees
 * the slot for the next request. invalidate raises the generation in the shared Gate, which makes
 * earlier tasks give up. The Gate has a lock but pending_ has none, so request and takeResult
 * belong on one thread.
 */
#include "model/document/recovery_autosave.h"

#include "model/records/performance_log.h"
#include "model/records/project_data.h"
#include "model/document/project_document.h"
#include "model/document/project_validation.h"
#include "platform/atomic_write.h"

#include <QRunnable>
#include <QThreadPool>

#include <Standard_Failure.hxx>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace ruvo {

namespace {

// The answer can be out of date as soon as the lock is released, so it only saves work; the check
// that counts is made under the lock at commit.
bool isStale(RecoveryAutosave::Gate& gate, std::uint64_t generation)
{
    std::lock_guard lock(gate.mutex);
    return gate.generation != generation;
}

double steadyMilliseconds()
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    return double(ns) / 1'000'000.0;
}

RecoveryAutosave::Result writeRecovery(const std::shared_ptr<RecoveryAutosave::Gate>& gate,
    std::uint64_t generation, const QString& path, const ProjectData& snapshot, std::uint64_t revision)
{
    RecoveryAutosave::Result result;
    result.revision = revision;
    const double start = steadyMilliseconds();
    if (isStale(*gate, generation))
        return result;
    try {
        validateProjectData(snapshot);
        if (isStale(*gate, generation))
            return result;
        QByteArray bytes = writeProjectJson(snapshot);
        if (isStale(*gate, generation))
            return result;
        AtomicFile file(path);
        if (!file.open() || !file.write(bytes))
            throw std::runtime_error(file.errorString().toStdString());
        {
            // The commit happens under the gate, so an invalidation either precedes it
            // (and cancels it) or follows it (and the owner removes the file afterwards).
            std::unique_lock lock(gate->mutex);
            // Compared directly because isStale would take the mutex already held here.
            if (gate->generation != generation) {
                file.cancel();
                return result;
            }
            if (!file.commit()) {
                // Unlocked early so that building the message does not hold up invalidate.
                lock.unlock();
                throw std::runtime_error(file.errorString().toStdString());
            }
            result.written = true;
        }
    } catch (const Standard_Failure& failure) {
        result.message = QString::fromUtf8(failure.GetMessageString());
    } catch (const std::exception& error) {
        result.message = QString::fromUtf8(error.what());
    }
    result.milliseconds = steadyMilliseconds() - start;
    PerformanceLog::instance().record(QStringLiteral("autosave_background"), result.milliseconds);
    return result;
}

class TaskRunnable : public QRunnable {
public:
    explicit TaskRunnable(std::shared_ptr<std::packaged_task<RecoveryAutosave::Result()>> task)
        : task_(std::move(task))
    {
        setAutoDelete(true);
    }
    // The task stores its return value, or an exception that writeRecovery let through, in the
    // future that takeResult reads.
    void run() override { (*task_)(); }

private:
    std::shared_ptr<std::packaged_task<RecoveryAutosave::Result()>> task_;
};

} // namespace

RecoveryAutosave::RecoveryAutosave()
    : gate_(std::make_shared<Gate>())
{
}

RecoveryAutosave::~RecoveryAutosave()
{
    // Invalidating first lets an unfinished task stop at its next check. The wait is needed
    // because this future does not wait when destroyed.
    invalidate();
    if (pending_.valid())
        pending_.wait();
}

QThreadPool& RecoveryAutosave::threadPool()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(30'000);
        return true;
    }();
    (void)configured;
    return pool;
}

bool RecoveryAutosave::request(const QString& path, const ProjectData& project, std::uint64_t revision)
{
    // A finished result that has not been collected still blocks new requests.
    if (pending_.valid())
        return false;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(gate_->mutex);
        generation = gate_->generation;
    }
    auto task = std::make_shared<std::packaged_task<Result()>>(
        [gate = gate_, generation, path, snapshot = ProjectData(project), revision]() {
            return writeRecovery(gate, generation, path, snapshot, revision);
        });
    // Taken before the task pointer is moved into the runnable.
    pending_ = task->get_future();
    threadPool().start(new TaskRunnable(std::move(task)), 0);
    return true;
}

void RecoveryAutosave::invalidate()
{
    // Waits for a commit in progress; after that no earlier request can commit.
    std::lock_guard lock(gate_->mutex);
    ++gate_->generation;
}

std::optional<RecoveryAutosave::Result> RecoveryAutosave::takeResult()
{
    if (!pending_.valid())
        return std::nullopt;
    if (pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return std::nullopt;
    // Moving the future out empties pending_, so request works again even if get rethrows.
    std::future<Result> done = std::move(pending_);
    return done.get();
}

} // namespace ruvo
