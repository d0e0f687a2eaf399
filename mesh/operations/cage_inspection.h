#pragma once

#include "model/records/polygon_mesh.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ruvo {

struct Entity;

// "inspect_cage": a page of the SubD control cage's triangles with its
// counts and topology id, and, for a picked evaluated triangle, cage
// triangles or quads named by their control vertices, the patch of whole
// control faces they make: its triangles, ordered boundary, interior,
// bounds, centre and outward direction. Works on its own copies.
QJsonObject inspectSubdCage(PolygonMesh mesh, Entity entity, std::uint64_t triangleOffset,
                            std::optional<std::int32_t> pickedTriangle, const std::vector<std::int32_t>& cageTriangles,
                            const QString& expectedTopologyId, const std::vector<std::array<std::uint32_t, 4>>& quads);

} // namespace ruvo
