#include "platform/atomic_write.h"

#include "platform/file_name_fit.h"
#include "platform/no_replace_rename.h"
#include "platform/staged_leftovers.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvo {

namespace {

// The file a link names, so that the link itself stays a link.
QString resolvedTarget(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

QString randomized(QString pattern)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (QChar& c : pattern)
        if (c == QLatin1Char('X'))
            c = QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return pattern;
}

// The folder's entry for the renamed file reaches the disk too; a folder that
// cannot be synced changes nothing about the file already in place.
void syncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

AtomicFile::AtomicFile(const QString& path, const QString& stagedSuffix, LinkAtTarget links)
    : path_(path)
    , suffix_(stagedSuffix)
    , links_(links)
{
}

AtomicFile::~AtomicFile()
{
    cancel();
}

bool AtomicFile::fail()
{
    error_ = qt_error_string(errno);
    cancel();
    return false;
}

bool AtomicFile::open()
{
    cancel();
    target_ = links_ == LinkAtTarget::WriteThrough ? resolvedTarget(path_) : path_;
    const QFileInfo target(target_);
    const QString folder = target_.left(target_.size() - target.fileName().size());
    // Any name the file system takes can be staged beside it.
    const qsizetype room = fileNameByteLimit(target.absolutePath()) - QFile::encodeName(suffix_).size();
    const QString stem = fitToBytes(target.fileName(), room);
    // What a writer of this file left when it was killed goes first.
    removeUnheldLeftovers(folder, stem, suffix_, StagedKind::File);
    for (int attempt = 0;; ++attempt) {
        staged_ = folder + stem + randomized(suffix_);
        // The creation mask applies to 0666 as it does for any new file.
        fd_ = ::open(QFile::encodeName(staged_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            if (holdStagedEntry(fd_, staged_)) {
                // The lock stays on a second descriptor until the rename, so
                // the file is never taken for a leftover while it is wanted.
                held_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
                if (held_ < 0)
                    return fail();
                break;
            }
            // Taken for a leftover before it was locked: another name.
            ::close(fd_);
            fd_ = -1;
            staged_.clear();
            if (attempt == 16) {
                errno = EAGAIN;
                return fail();
            }
            continue;
        }
        if (errno != EEXIST || attempt == 16) {
            staged_.clear();
            return fail();
        }
    }
    // A link to be replaced passes nothing of the file it names to its successor.
    struct stat existing {};
    const QByteArray encoded = QFile::encodeName(target_);
    const int found = links_ == LinkAtTarget::WriteThrough ? ::stat(encoded.constData(), &existing)
                                                           : ::lstat(encoded.constData(), &existing);
    if (found == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd_, existing.st_mode & 07777);
    return true;
}

bool AtomicFile::write(const char* data, qint64 length)
{
    if (fd_ < 0)
        return false;
    // A write that stops short (a full disk, a file-size limit) sets no error;
    // the next one says why.
    while (length > 0) {
        const ssize_t count = ::write(fd_, data, size_t(length));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        data += count;
        length -= count;
    }
    return true;
}

bool AtomicFile::setPermissions(QFileDevice::Permissions permissions)
{
    if (fd_ < 0)
        return false;
    const unsigned bits = unsigned(permissions.toInt());
    const mode_t mode = ((bits >> 12) & 7) << 6 | ((bits >> 4) & 7) << 3 | (bits & 7);
    return ::fchmod(fd_, mode) == 0 || fail();
}

bool AtomicFile::commit(bool replace)
{
    if (fd_ < 0)
        return false;
    // Space a filesystem allocates late is refused here, not after the rename.
    if (::fdatasync(fd_) != 0)
        return fail();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return fail();
    if (replace) {
        if (::rename(QFile::encodeName(staged_).constData(), QFile::encodeName(target_).constData()) != 0)
            return fail();
    } else if (!renameNoReplace(staged_, target_, error_)) {
        cancel();
        return false;
    }
    staged_.clear();
    ::close(held_);
    held_ = -1;
    syncFolderOf(target_);
    return true;
}

void AtomicFile::cancel()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!staged_.isEmpty()) {
        ::unlink(QFile::encodeName(staged_).constData());
        staged_.clear();
    }
    // Let go only once the file is gone, so no other writer removes a namesake.
    if (held_ >= 0) {
        ::close(held_);
        held_ = -1;
    }
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString& errorText, LinkAtTarget links)
{
    AtomicFile file(path, AtomicFile::defaultStagedSuffix(), links);
    const bool written = file.open() && file.write(bytes) && file.commit();
    if (!written)
        errorText = file.errorString();
    return written;
}

bool canWriteFile(const QString& path, QString& errorText)
{
    const QFileInfo info(resolvedTarget(path));
    int refusal = 0;
    if (QFile::encodeName(info.fileName()).size() > fileNameByteLimit(info.absolutePath()))
        refusal = ENAMETOOLONG;
    else if (info.isDir())
        refusal = EISDIR;
    if (refusal != 0) {
        errorText = qt_error_string(refusal);
        return false;
    }
    AtomicFile probe(path);
    if (!probe.open()) {
        errorText = probe.errorString();
        return false;
    }
    return true;
}

} // namespace ruvo
