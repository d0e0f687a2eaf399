#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace ruvo {

// The two chunks of a GLB file that matter: its scene data and its binary buffer.
struct GlbContainer {
    QJsonObject json;
    QByteArray jsonText;  // the JSON chunk's bytes as parsed
    QByteArray bin;
};

// Reads the container of a GLB file (at most 512 MiB). Every length and
// position the file states is checked against the bytes the file really has
// before anything is reserved or read. Throws std::runtime_error.
GlbContainer readGlbContainer(const QString& path);
// The same with a JSON reader of the caller's, which gives the chunk's
// object or none when the chunk is not one.
GlbContainer readGlbContainer(const QString& path,
                              const std::function<std::optional<QJsonObject>(const QByteArray&)>& readJson);

} // namespace ruvo
