#pragma once

#include "model/records/vec3.h"

#include <QJsonObject>
#include <QString>

#include <vector>

namespace ruvo {

struct PolygonMesh;

// A region argument as read: a sphere in local millimetres, a seed triangle
// (-1 for none), a stored face set's name and explicit triangles (in the
// given order, repeats allowed). What is absent does not narrow the region.
struct MeshRegionArgument {
    Vec3 centre;
    double radius = 0.0;
    bool hasSphere = false;
    int seedTriangle = -1;
    QString faceSet;
    std::vector<int> triangles;
};

// Checks and parses a region argument against the mesh it is meant for.
MeshRegionArgument readMeshRegion(const QJsonObject& argument, const PolygonMesh& mesh);

// One bit per triangle: the argument's face set, explicit triangles and
// sphere intersected, then flooded from the seed across manifold edges.
std::vector<bool> resolveFaceSetRegion(const PolygonMesh& mesh, const QJsonObject& selection,
                                       const MeshRegionArgument& argument);

// Description of a resolved region with its fingerprint "region_id" and one
// page of at most 128 triangle indices from `offset`.
QJsonObject meshRegionJson(const PolygonMesh& mesh, const std::vector<bool>& region, int offset);

// Reads and resolves a region argument against the current selection; an
// argument carrying "region_id" must still name the same triangles.
std::vector<bool> resolveMeshRegion(const QJsonObject& argument, const PolygonMesh& mesh,
                                    const QJsonObject& selection);

// Packs one bit per item, least significant bit first.
QByteArray packBits(const std::vector<bool>& bits);

} // namespace ruvo
