#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace ruvo {

// Saves the bytes at path so that the target changes in one step and only to
// bytes read back from the disk identical: they go to a new file beside the
// target, are read back and compared, and only then replace the target. Any
// failure leaves an existing target as it was and no staged file behind.
// Throws "DXF save failed: <reason>" or "DXF disk read-back mismatch".
// beforeReadBack sees the staged file's path (tests change it there).
void saveVerifiedDxf(const QString& path, const QByteArray& bytes,
                     const std::function<void(const QString& staged)>& beforeReadBack = {});

} // namespace ruvo
