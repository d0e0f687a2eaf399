#pragma once

#include "model/records/entity.h"
#include "model/records/render_material.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace ruvo {

// What one GLB file brings into a project.
struct GlbMeshImport {
    // Groups and meshes in creation order; with more than one, the first is
    // the root group named after the file.
    std::vector<Entity> entities;
    QMap<QString, RenderMaterial> materials; // by content id
    QMap<QString, QByteArray> textures;      // image bytes by their SHA-256 hex
    QStringList warnings;                    // simplifications, each once
    std::int64_t triangles = 0;
};

// Reads a self-contained glTF 2.0 binary file of static triangle meshes.
// `cancelled` (may be null or empty) is asked at every node, primitive and
// 4,096 triangles. Throws std::runtime_error with an English message; there is
// no partial result.
GlbMeshImport readGlbFile(const QString& path, const std::function<bool()>* cancelled);

} // namespace ruvo
