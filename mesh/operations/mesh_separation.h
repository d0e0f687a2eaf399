#pragma once

#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <gp_Trsf.hxx>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace ruvo {

struct CadTaskProgress;

// What separating the component under a picked triangle hands to the background.
struct MeshSeparationJob {
    Entity entity;
    QJsonObject arguments; // "face", "topology_id"
    gp_Trsf placement;
    QString name;          // of the detached part; empty keeps the default
    bool deepDiagnostics = false;
    std::shared_ptr<CadTaskProgress> progress;
};

struct MeshSeparationResult {
    Entity remaining;
    Entity detached;
    QJsonObject report;
    QJsonObject preview;
    QJsonArray previewImages;
};

// The two parts of a mesh, split at the edge-connected component of a triangle.
struct MeshSeparation {
    Entity remaining;
    Entity detached;
    PolygonMesh remainingMesh;
    PolygonMesh detachedMesh;
    bool quadLayoutInvalidated = false;
};

// What each part is rebuilt from.
struct MeshPartSource {
    const PolygonMesh& mesh;
    QByteArray mask;
    std::function<bool()> cancelled;
    QJsonObject selection;
};

MeshSeparationResult runMeshSeparation(const MeshSeparationJob& job);

MeshSeparation splitMeshComponent(const Entity& source, const PolygonMesh& mesh, int face,
                                  const std::function<bool()>& cancelled);

// Rebuilds one part from the source triangles it keeps, in source order.
void buildMeshPart(const MeshPartSource& source, Entity& part, PolygonMesh& partMesh,
                   const std::vector<std::size_t>& triangles);

} // namespace ruvo
