#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace ruvo {

// Which file a name leads to and when it last changed, as the system tells
// it: two stamps are equal only for the same file left as it was.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path, through links; none when nothing is there.
std::optional<FileStamp> fileStamp(const QString& path);

} // namespace ruvo
