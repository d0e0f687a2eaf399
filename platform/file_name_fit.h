#pragma once

#include <QString>

namespace ruvo {

// The longest file name, in encoded bytes, the file system under `folder`
// takes (255 where it does not say).
int fileNameByteLimit(const QString& folder);

// The longest start of `text`, on whole characters, whose encoded name takes
// at most `bytes` bytes.
QString fitToBytes(const QString& text, qsizetype bytes);

// A file beside `path` named by its name and `suffix` (plan.ruvo.bak). A name
// too long for that has its stem cut and a digest of the whole name put in,
// so the sibling fits and two long names never share one.
QString siblingPath(const QString& path, const QString& suffix);

} // namespace ruvo
