#pragma once

#include <QJsonObject>

#include <gp_Trsf.hxx>

namespace ruvo {

struct Bounds;
struct PolygonMesh;

// What an operation changed, before against after: world bounds, area,
// volume and bend from the two diagnostics reports, count changes and, when
// vertex indices correspond (same topology, or the operation kept every old
// vertex and only appended), the moved vertices and touched triangles in
// world millimetres. `before` is null for a new mesh; `afterWorld` and
// `beforeWorld`, when given, are the meshes' world boxes the caller already has.
QJsonObject meshEditReport(const PolygonMesh* before, const PolygonMesh& after, const gp_Trsf& placement,
                           bool keepsOriginalIndices, const QJsonObject& diagnosticsBefore,
                           const QJsonObject& diagnosticsAfter, const Bounds* afterWorld = nullptr,
                           const Bounds* beforeWorld = nullptr);

} // namespace ruvo
