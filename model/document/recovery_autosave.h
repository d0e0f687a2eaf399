#pragma once

#include <QString>

#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

class QThreadPool;

namespace ruvo {

struct ProjectData;

// Writes a recovery copy of the open project in the background, one write at a time.
// Once invalidate() has returned, no write requested before it can replace the file.
class RecoveryAutosave {
public:
    struct Gate {
        std::mutex mutex;
        std::uint64_t generation = 0; // raised by every invalidation, never lowered
    };

    struct Result {
        std::uint64_t revision = 0;
        QString message; // empty unless the write failed
        bool written = false;
        double milliseconds = 0.0;
    };

    RecoveryAutosave();
    ~RecoveryAutosave();
    RecoveryAutosave(const RecoveryAutosave&) = delete;
    RecoveryAutosave& operator=(const RecoveryAutosave&) = delete;

    // Queues a write of a copy of the project; false while an earlier result is untaken.
    bool request(const QString& path, const ProjectData& project, std::uint64_t revision);
    // Makes every queued or running write stale.
    void invalidate();
    // The finished task's result, once; empty while none is held or it is still running.
    std::optional<Result> takeResult();

    // The autosave's own single-thread pool (thread expiry 30 s).
    static QThreadPool& threadPool();

private:
    std::shared_ptr<Gate> gate_;
    std::future<Result> pending_;
};

} // namespace ruvo
