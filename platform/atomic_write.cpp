#include "platform/atomic_write.h"

#include "platform/no_replace_rename.h"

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

AtomicFile::AtomicFile(const QString& path, const QString& stagedSuffix)
    : path_(path)
    , suffix_(stagedSuffix)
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
    target_ = resolvedTarget(path_);
    for (int attempt = 0;; ++attempt) {
        staged_ = target_ + randomized(suffix_);
        // The creation mask applies to 0666 as it does for any new file.
        fd_ = ::open(QFile::encodeName(staged_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            break;
        if (errno != EEXIST || attempt == 16) {
            staged_.clear();
            return fail();
        }
    }
    struct stat existing {};
    if (::stat(QFile::encodeName(target_).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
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
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString& errorText)
{
    AtomicFile file(path);
    const bool written = file.open() && file.write(bytes) && file.commit();
    if (!written)
        errorText = file.errorString();
    return written;
}

} // namespace ruvo
