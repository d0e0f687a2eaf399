#pragma once

#include <QJsonObject>

#include <vector>

namespace ruvo {

struct PolygonMesh;

// One weight in [0, 1] per vertex: 1 inside the region (one bit per
// triangle; empty means the whole mesh), times 1 - mask / 255 when the
// selection's sculpt mask holds one byte per vertex. A mask of another
// length or invalid base64 is ignored.
std::vector<double> vertexEditWeights(const PolygonMesh& mesh, const QJsonObject& selection,
                                      const std::vector<bool>& region);

} // namespace ruvo
