#pragma once

#include <QColor>
#include <QHash>
#include <QSet>
#include <QString>
#include <qopengl.h>

#include <cstdint>
#include <vector>

namespace ruvo {

// One display object's vertices inside a batch buffer.
struct SceneBatchMember {
    QString id;
    std::int64_t meshSerial = 0;
    std::int64_t editSerial = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// Static meshes of one colour (faces) or all static edges, from one run of
// scene positions, merged into one GL buffer so a frame draws them in a call.
struct SceneBatch {
    bool faces = true;
    QColor colour;            // of the faces; unused for edges
    std::int32_t chunk = 0;   // scene position / sceneBatchChunk
    GLuint buffer = 0;
    std::uint32_t vertexCount = 0;
    std::vector<SceneBatchMember> members; // in scene order
    // Filled by each frame's scan: the scene positions of the objects that belong here.
    std::vector<std::int32_t> positions;
    bool used = false;
};

// Objects per run of scene positions: an edit re-uploads at most its run.
inline constexpr std::int32_t sceneBatchChunk = 1024;

// The modelling display's batches. Objects that a frame draws in another way
// (selected, hovered, moved by a preview, painted, hidden) stay out of the
// draw, not out of the buffer, so highlights never rebuild a batch.
struct SceneBatches {
    bool enabled = true;
    bool active = false; // this frame draws through the batches
    std::vector<SceneBatch> batches;
    // Objects whose mesh changed in place without a new serial.
    QSet<QString> staleIds;
    // Per scene position: the face and edge batch the object is in, or -1.
    std::vector<std::int32_t> faceBatch;
    std::vector<std::int32_t> edgeBatch;
    // Per scene position: drawn by itself this frame (faces, edges).
    std::vector<std::uint8_t> ownFaces;
    std::vector<std::uint8_t> ownEdges;
    std::vector<std::int32_t> cursor; // per batch, the next member to draw
};

// For tests and benchmarks: objects whose faces sit in a batch, and one's slot.
std::size_t batchedObjectCount(const SceneBatches& batches);
const SceneBatchMember* batchedFaces(const SceneBatches& batches, const QString& id);

} // namespace ruvo
