#pragma once

#include "mesh/editing/guide_path.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <span>
#include <utility>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// Runs one direct edit of a mesh by name with its JSON arguments: brush
// stamps, triangle extrusion, UV projection and corner edits, and the rig
// operations. Every argument is checked before the mesh is touched, except
// for the few refusals the operations themselves make afterwards: callers
// work on a copy and drop it on any error. The entity (may be null) gets
// the face paint of extruded walls; edit weights feed the sculpt brush.
void runMeshEditOperation(PolygonMesh& mesh, const QString& operation, const QJsonObject& arguments, Entity* entity,
                          std::span<const double> editWeights);

// The "bone" argument: a whole bone index of the mesh's rig.
int readBoneIndex(const PolygonMesh& mesh, const QJsonObject& arguments);

// The guide of a sculpt along a path: 2 to 128 points, start face, radius, height.
GuidePath readTargetPoints(const QJsonObject& arguments);

// An image-pixel pair [x, y] of two JSON numbers.
std::pair<double, double> readImagePixel(const QJsonValue& value);

// The "projection" choice of a UV unwrap, 0 (box) to 5 (sphere).
int readUvProjection(const QJsonObject& arguments);

} // namespace ruvo
