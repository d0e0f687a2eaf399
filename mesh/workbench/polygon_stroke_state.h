#pragma once

#include "mesh/editing/polygon_stroke.h"
#include "mesh/workbench/polygon_workbench.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"
#include "model/records/vec3.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <gp_Trsf.hxx>

#include <cstdint>
#include <future>
#include <memory>
#include <vector>

namespace ruvo {

// A brush stroke from press to release: it edits its own copies of the
// target entity and mesh, and commits once at the end.
struct PolygonWorkbench::StrokeState {
    Entity entity{EntityKind::Mesh};
    PolygonMesh mesh;
    std::unique_ptr<PolygonStroke> stroke;
    int brush = 0; // the brush kind, 6 for bone weights
    BrushStamp stamp;
    std::vector<double> weights; // storage behind stamp.editWeights
    gp_Trsf toLocal;
    std::uint64_t revision = 0;
    QString projectId;
    Vec3 grabAnchorWorld;
    Vec3 lastLocal;
    Vec3 grabAnchorLocal;
    bool changed = false;
    bool previewActive = true;
    bool previewShowsChange = false;
    bool positionsShown = false; // the view shows `mesh` as it stands, moved in place
    // Memory of the committed blob's size, its pages touched while the stroke runs.
    std::future<QByteArray> blobMemory;
    int sampleIntervalMs = 32;
    QElapsedTimer timer;
};

} // namespace ruvo
