/*
 * Reads and sets permission bits with stat and chmod, which both follow links and take the path in
 * the file system's encoding.
 */
#include "platform/file_mode.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace ruvo {

std::optional<unsigned> fileModeBits(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // The mask drops the file type that st_mode carries as well.
    return unsigned(info.st_mode & 07777);
}

bool setFileModeBits(const QString& path, unsigned mode, QString& errorText)
{
    if (::chmod(QFile::encodeName(path).constData(), mode_t(mode & 07777)) == 0)
        return true;
    errorText = qt_error_string(errno);
    return false;
}

} // namespace ruvo
