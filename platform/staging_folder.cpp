/*
 * Makes a uniquely named folder inside a parent, holds it locked for the lifetime of the object,
 * and removes it with its contents at the end. Construction first clears out folders that earlier
 * holders left behind. On failure path_ and fd_ are not set and error_ holds the reason.
 */
#include "platform/staging_folder.h"

#include "platform/staged_leftovers.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace ruvo {

namespace {

// These two serve both as the pattern for finding leftovers and as the mkdtemp template, so new
// folders are always recognised later.
const QString prefix = QStringLiteral(".varno-output-");
const QString randomPart = QStringLiteral("XXXXXX");

} // namespace

StagingFolder::StagingFolder(const QString& parent)
{
    removeUnheldLeftovers(parent, prefix, randomPart, StagedKind::Folder);
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Built anew on each attempt, because mkdtemp overwrites the six X in place.
        QByteArray name = QFile::encodeName(parent + QLatin1Char('/') + prefix + randomPart);
        if (!::mkdtemp(name.data())) {
            error_ = qt_error_string(errno);
            return;
        }
        const QString made = QFile::decodeName(name);
        const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            error_ = qt_error_string(errno);
            ::rmdir(name.constData());
            return;
        }
        if (holdStagedEntry(fd, made)) {
            path_ = made;
            fd_ = fd;
            return;
        }
        // Taken for a leftover before it was locked: make another.
        ::close(fd);
    }
    error_ = qt_error_string(EAGAIN);
}

StagingFolder::~StagingFolder()
{
    if (fd_ < 0)
        return;
    std::error_code ignored;
    // Removed before the descriptor is closed, so the lock still keeps others from clearing the
    // same folder meanwhile.
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path_).toStdString()), ignored);
    ::close(fd_);
}

} // namespace ruvo
