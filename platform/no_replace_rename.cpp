#include "platform/no_replace_rename.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ruvo {

bool linkNoReplace(const QString& from, const QString& to, QString& errorText)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::link(source.constData(), target.constData()) != 0) {
        errorText = qt_error_string(errno);
        return false;
    }
    // The target holds the file from here on; a source name left over when
    // the unlink fails does not undo that.
    ::unlink(source.constData());
    return true;
}

bool renameNoReplace(const QString& from, const QString& to, QString& errorText)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    const int error = errno;
    // EINVAL: this filesystem has no exclusive rename; ENOSYS: neither has the kernel.
    if (error == EINVAL || error == ENOSYS)
        return linkNoReplace(from, to, errorText);
    errorText = qt_error_string(error);
    return false;
}

} // namespace ruvo
