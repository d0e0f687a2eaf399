#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace ruvo {

// What a symbolic link at the target stands for: a file the user chose is
// written through it (the file it names is replaced and the link stays); a
// side file written beside another replaces the link itself.
enum class LinkAtTarget { WriteThrough, Replace };

// A file written beside its target and put in the target's place in one step,
// so the name holds the earlier file or all of the new bytes at every instant.
// Writes go straight to the system, with no buffer whose last part could be
// lost unseen; commit syncs the data before the rename. A failure, or the end
// of the object before a commit, removes the temporary file. errorString() is
// the system's own reason ("No space left on device", "File too large").
// A temporary file of the same target that a killed writer left, and no
// writer holds, is removed when the next one opens.
class AtomicFile {
public:
    // The temporary file is named by the target's name and stagedSuffix, each
    // X of it replaced by a random letter or digit; the name is cut on whole
    // characters where that is needed to fit the file system's longest name.
    explicit AtomicFile(const QString& path, const QString& stagedSuffix = defaultStagedSuffix(),
        LinkAtTarget links = LinkAtTarget::WriteThrough);
    static QString defaultStagedSuffix() { return QStringLiteral(".XXXXXXXX.part"); }
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file with the permissions of the file it replaces,
    // or those a new file gets.
    bool open();
    // All the bytes or false.
    bool write(const char* data, qint64 length);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    bool setPermissions(QFileDevice::Permissions permissions);
    // With replace false the commit fails when anything exists at the target.
    bool commit(bool replace = true);
    // Drops what was written; the target stays as it was.
    void cancel();

    const QString& path() const { return path_; }
    // The temporary file while open, to be read back before the commit.
    const QString& stagedPath() const { return staged_; }
    const QString& errorString() const { return error_; }

private:
    bool fail();
    QString path_;
    QString suffix_;
    LinkAtTarget links_;
    QString target_;
    QString staged_;
    QString error_;
    int fd_ = -1;
    // Holds the staged file's lock from its creation to its rename or removal.
    int held_ = -1;
};

// Writes all the bytes to path through an AtomicFile; false with the reason.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString& errorText,
    LinkAtTarget links = LinkAtTarget::WriteThrough);

// Whether a file can be written at path now (its folder takes a new file and
// the name is one the file system holds), by making and removing a temporary
// file beside it; false with the system's reason.
bool canWriteFile(const QString& path, QString& errorText);

} // namespace ruvo
