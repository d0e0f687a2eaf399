/*
 * Stages the bytes in an AtomicFile, compares what the disk gives back with what was meant, and
 * commits only on a match; a failure at any step throws.
 */
#include "drawings/cad_export/verified_save.h"

#include "drawings/cad_export/cad_error.h"
#include "platform/atomic_write.h"

#include <QFile>

namespace ruvo {
namespace {

[[noreturn]] void saveFailed(const QString& reason)
{
    throwRuntimeError(QStringLiteral("DXF save failed: ") + reason);
}

} // namespace

void saveVerifiedDxf(const QString& path, const QByteArray& bytes,
                     const std::function<void(const QString& staged)>& beforeReadBack)
{
    AtomicFile staged(path);
    if (!staged.open() || !staged.write(bytes))
        saveFailed(staged.errorString());

    if (beforeReadBack)
        beforeReadBack(staged.stagedPath());
    QFile disk(staged.stagedPath());
    // The size is compared first, so a file of the wrong length is refused without being read.
    if (!disk.open(QIODevice::ReadOnly) || disk.size() != bytes.size() || disk.readAll() != bytes)
        throwRuntimeError(QStringLiteral("DXF disk read-back mismatch"));
    // Windows does not normally let an open file be renamed or replaced, so the reader is closed
    // before the commit.
    disk.close();

    if (!staged.commit())
        saveFailed(staged.errorString());
}

} // namespace ruvo
