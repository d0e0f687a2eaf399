#pragma once

#include <QImage>
#include <QMatrix4x4>
#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace ruvo {

// Model position in millimetres and a 32-bit ARGB colour (QColor::rgba()).
struct AngleVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    quint32 color = 0xff000000u;
};

// What one preview frame draws: triangles first (three vertices each, the
// colour of the first one), then outline segments (two vertices each).
struct AngleDisplayMesh {
    std::vector<AngleVertex> vertices;
    std::size_t triangleVertexCount = 0;
};

// Draws one frame in software: depth-tested flat triangles, one blended
// layer of translucent triangles and anti-aliased dark outlines that stay
// visible on the faces they bound. Returns a null image for an empty size or
// a set cancel flag, which is checked often enough to abandon a frame fast.
QImage renderAngleFrame(const std::shared_ptr<const AngleDisplayMesh>& mesh, const QMatrix4x4& matrix, int width,
                        int height, double ratio, const std::shared_ptr<std::atomic<bool>>& cancel);

} // namespace ruvo
