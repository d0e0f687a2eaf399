#include "platform/new_file_permissions.h"

#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

namespace ruvo {

namespace {

// The creation mask without changing it: the kernel tells it per process, so
// no other thread can create a file under a mask changed for the look-up.
mode_t creationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QRegularExpression line(QStringLiteral("^Umask:\\s*([0-7]+)$"), QRegularExpression::MultilineOption);
        const auto match = line.match(QString::fromLatin1(status.readAll()));
        bool ok = false;
        const uint mask = match.captured(1).toUInt(&ok, 8);
        if (match.hasMatch() && ok)
            return mode_t(mask);
    }
    return 022;
}

} // namespace

QFileDevice::Permissions newFilePermissions()
{
    const mode_t mode = 0666 & ~creationMask();
    QFileDevice::Permissions permissions;
    if (mode & S_IRUSR)
        permissions |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR)
        permissions |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IRGRP)
        permissions |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP)
        permissions |= QFileDevice::WriteGroup;
    if (mode & S_IROTH)
        permissions |= QFileDevice::ReadOther;
    if (mode & S_IWOTH)
        permissions |= QFileDevice::WriteOther;
    return permissions;
}

} // namespace ruvo
