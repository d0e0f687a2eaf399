#pragma once

#include <QByteArray>
#include <QString>

namespace ruvo {

// Largest manifest that is read into memory.
inline constexpr qint64 kPayloadManifestLimit = 4 * 1024 * 1024;

// Hashes the file as a stream and compares its lowercase hex SHA-256 with
// `expectedDigest` byte for byte; false when the file cannot be opened or read.
bool fileSha256Matches(const QString& path, const QByteArray& expectedDigest);

// Checks `directory` against its "SHA256.json" and returns the number of
// files verified. Throws std::runtime_error with the message for the first
// failure.
int verifyPayload(const QString& directory);

// The program's entry: `builtInDigest` is the digest "--verify-only" accepts.
int runPayloadVerifier(int argc, char** argv, const QByteArray& builtInDigest);

} // namespace ruvo
