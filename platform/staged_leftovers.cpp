/*
 * Tells staged entries still in use from abandoned ones by means of flock. A writer locks its new
 * entry with holdStagedEntry and keeps the descriptor open; removeUnheldLeftovers tries the same
 * lock without waiting and deletes only what it gets. Both sides check after locking that the path
 * still names the locked entry, which settles the race between making an entry and locking it.
 */
#include "platform/staged_leftovers.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace ruvo {

namespace {

// Device and inode together identify an entry. lstat keeps a link that leads to the held entry
// from passing as the entry itself.
bool sameEntry(int fd, const QByteArray& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// With stem ".out-" and pattern "XX", ".out-a7" matches, while ".out-a_" and ".out-a7b" do not.
// The lengths are compared first, which keeps the memcmp and the loop within the name.
bool matches(const char* name, const QByteArray& stem, const QByteArray& pattern)
{
    const std::size_t length = std::strlen(name);
    if (length != std::size_t(stem.size() + pattern.size()) || std::memcmp(name, stem.constData(), stem.size()) != 0)
        return false;
    const char* rest = name + stem.size();
    for (qsizetype i = 0; i < pattern.size(); ++i)
        if (pattern[i] == 'X' ? !isLetterOrDigit(rest[i]) : rest[i] != pattern[i])
            return false;
    return true;
}

int openLeftover(const QByteArray& path, StagedKind kind)
{
    // Never through a link, and never waiting on a pipe that took the name.
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (kind == StagedKind::Folder)
        return ::open(path.constData(), O_RDONLY | O_DIRECTORY | flags);
    const int fd = ::open(path.constData(), O_RDONLY | flags);
    // A staged file takes its target's permissions, which may shut out reading.
    return fd >= 0 || errno != EACCES ? fd : ::open(path.constData(), O_WRONLY | flags);
}

} // namespace

// The lock may have to wait for a remover that got it first and deleted the entry, so success is
// decided by the path afterwards and not by flock alone. The lock lasts only while the descriptor
// stays open.
bool holdStagedEntry(int fd, const QString& path)
{
    // A file system without locks holds nothing, and then nothing on it is
    // ever taken for a leftover either.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    return sameEntry(fd, QFile::encodeName(path));
}

void removeUnheldLeftovers(const QString& folder, const QString& stem, const QString& pattern, StagedKind kind)
{
    const QByteArray where = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QByteArray stemBytes = QFile::encodeName(stem);
    const QByteArray patternBytes = QFile::encodeName(pattern);
    // Names are collected first, so that the folder is not changed while readdir is still walking
    // it.
    std::vector<QByteArray> found;
    if (DIR* dir = ::opendir(where.constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (matches(entry->d_name, stemBytes, patternBytes))
                found.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    for (const QByteArray& name : found) {
        const QByteArray path = where + '/' + name;
        const int fd = openLeftover(path, kind);
        if (fd < 0)
            continue;
        struct stat info {};
        // Opening for reading also succeeds on a folder or a pipe, so the type is taken from the
        // open descriptor, which cannot change under the check.
        const bool rightKind = ::fstat(fd, &info) == 0
            && (kind == StagedKind::Folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode));
        // Removed while locked, so no writer can take it up in between.
        if (rightKind && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameEntry(fd, path)) {
            if (kind == StagedKind::File) {
                ::unlink(path.constData());
            } else {
                // A failure is passed over; what remains under the name can be found again by a
                // later call.
                std::error_code ignored;
                std::filesystem::remove_all(std::filesystem::path(path.toStdString()), ignored);
            }
        }
        ::close(fd);
    }
}

} // namespace ruvo
