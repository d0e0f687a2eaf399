#pragma once

#include <QJsonObject>

namespace ruvo {

struct Entity;
struct PolygonMesh;
struct SubdCreases;

// Applies SubD at a level from 0 to 3: the mesh becomes the Catmull-Clark
// surface of its cage (level 0: the cage again) and the entity's editing
// state holds the "subd" record. The caller encodes the mesh into the entity;
// `encoded` receives the blob of the mesh when one was made on the way (else
// it is emptied), for storeMeshInEntity. Refusals after the cage was
// restored leave the copies half-changed: work on copies.
QJsonObject makeSubdCage(QJsonObject& reply, PolygonMesh& mesh, Entity& entity, int level,
                         SubdCreases* creasesOut = nullptr, QByteArray* encoded = nullptr);

} // namespace ruvo
