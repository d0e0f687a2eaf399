/*
 * Builds names for files beside a given one that fit the file system's limit, counted in encoded
 * bytes rather than characters. A plain name plus suffix is kept where it fits; otherwise the stem
 * is cut to what the digest, extension and suffix leave of the limit.
 */
#include "platform/file_name_fit.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace ruvo {

namespace {

qsizetype encodedSize(const QString& text)
{
    return QFile::encodeName(text).size();
}

} // namespace

int fileNameByteLimit(const QString& folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    // pathconf gives -1 on failure or when there is no limit.
    return limit > 0 && limit < 65536 ? int(limit) : 255;
}

QString fitToBytes(const QString& text, qsizetype bytes)
{
    qsizetype end = 0;
    qsizetype used = 0;
    while (end < text.size()) {
        // A surrogate pair is measured and taken as one, so the cut cannot fall inside it.
        const qsizetype width = text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const qsizetype encoded = encodedSize(text.mid(end, width));
        if (used + encoded > bytes)
            break;
        end += width;
        used += encoded;
    }
    return text.left(end);
}

QString siblingPath(const QString& path, const QString& suffix)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int limit = fileNameByteLimit(info.absolutePath());
    if (encodedSize(name + suffix) <= limit)
        return path + suffix;
    const QString folder = path.left(path.size() - name.size());
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(name), QCryptographicHash::Sha256).toHex().left(8));
    // A short extension stays, so the sibling still says what it holds.
    const QString extension = info.suffix();
    const bool keepExtension = !extension.isEmpty() && encodedSize(extension) <= 16;
    const QString stem = keepExtension ? name.left(name.size() - extension.size() - 1) : name;
    const QString tail = QLatin1Char('~') + digest + (keepExtension ? QLatin1Char('.') + extension : QString()) + suffix;
    // With a limit of 255, extension "ruvo" and suffix ".bak", the tail takes 1 + 8 + 5 + 4 = 18
    // bytes and the stem gets 237.
    return folder + fitToBytes(stem, limit - encodedSize(tail)) + tail;
}

} // namespace ruvo
