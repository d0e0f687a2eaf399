#pragma once

// Disk failures a test can provoke for root as well: a file-size limit on the
// process and a tiny disk of its own.

#include "platform/file_size_signal.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <sys/mount.h>
#include <sys/resource.h>

namespace varno_test {

// Limits the size of files this process writes, for the guard's lifetime. The
// program's own signal handling (set at its start) makes a write past the
// limit fail with "File too large" instead of ending the process.
struct FileSizeLimit {
    rlimit saved{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        ruvo::ignoreFileSizeSignal();
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

// A tmpfs of the given size mounted on a folder the test made; mounted() is
// false where the system refuses the mount (not root, no namespace rights).
class TinyDisk {
public:
    explicit TinyDisk(const QString& size)
    {
        if (!folder_.isValid())
            return;
        const QByteArray options = "size=" + size.toLatin1();
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder_.path()).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~TinyDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString filePath(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    QString path() const { return folder_.path(); }
    // Fills the disk with a file of its own until only about `left` bytes remain.
    bool fillUpTo(qint64 left) const
    {
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(1024, 'f');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        return QFile::resize(filler.fileName(), std::max<qint64>(0, filler.size() - left));
    }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
};

// A folder that refuses every new file, root's as well: a small disk of its
// own that `fill` puts its files on before it is made read-only.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::function<void(const QString& folder)>& fill = {})
    {
        if (!disk_.mounted())
            return;
        if (fill)
            fill(disk_.path());
        readOnly_ = ::mount("tmpfs", QFile::encodeName(disk_.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                        "size=1m")
            == 0;
    }

    bool mounted() const { return readOnly_; }
    QString filePath(const QString& name) const { return disk_.filePath(name); }
    QString path() const { return disk_.path(); }

private:
    TinyDisk disk_{QStringLiteral("1m")};
    bool readOnly_ = false;
};

} // namespace varno_test
