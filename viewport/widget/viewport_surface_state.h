#pragma once

#include "geometry/exact/display_mesh.h"
#include "geometry/exact/face_frame.h"
#include "model/document/selection_manager.h"
#include "model/records/vec3.h"
#include "surfaces/operations/direct_surface_job.h"
#include "surfaces/operations/turn_profile.h"
#include "viewport/widget/viewport_pick.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ruvo {

// What the direct surface tools highlight: the face's triangles, the outline's lines and end points.
struct DirectSurfaceMesh {
    std::vector<MeshVertex> triangles;
    std::vector<MeshVertex> lines;
    std::vector<Vec3> endPoints;
};
// Loose curve edges of the edit context joined at end points closer than 0.01 mm.
struct CurveGraph {
    struct Vertex {
        Vec3 point;
        std::vector<int> edges;
    };
    struct Edge {
        SelectionItem item;
        int start = 0;
        int end = 0;
    };
    std::vector<Vertex> vertices;
    std::vector<Edge> edges;
    QHash<QString, int> edgeLookup; // "id/index" to edge number
    std::map<std::array<std::int64_t, 3>, std::vector<int>> cells;
};
// One per viewport: the Surface, Pull and Turn Profile tools' candidate and job.
struct DirectSurfaceState {
    std::int64_t revision = -1;
    QString editContext;
    SelectionItem hoverItem;
    std::optional<CurveGraph> curveGraph;
    QList<SelectionItem> pickedCurves;
    std::vector<Vec3> corners;
    std::vector<Vec3> gapMarkers;
    DirectSurfaceMesh hoverMesh;
    DirectSurfaceMesh previewMesh;
    std::optional<Vec3> pullDirection;
    std::optional<SelectionItem> profile;
    std::vector<MeshVertex> profilePolyline;
    bool openCurve = false;
    bool closedOutline = false;
    bool existingFace = false;
    bool ambiguousEdge = false;
    std::shared_ptr<std::future<DirectSurfaceResult>> pendingJob;
    std::shared_ptr<std::atomic<bool>> cancelFlag;
    std::optional<DirectSurfaceResult> readyResult;
    bool commitPending = false;
};
struct TurnProfileState {
    std::optional<FaceFrame> axis;
    std::vector<TurnStation> stations;
    std::optional<std::array<Vec3, 2>> guideLine;
    bool axisFromWorkPlane = false;
    bool startPlaceholder = false;
};

// The surface tools: Surface, Pull and Turn Profile, and Draw on Surface's target face.
struct ViewportSurfaceState {
    DirectSurfaceState directSurface;
    TurnProfileState turnProfile;
    std::uint64_t directSurfaceGeneration = 0;
    // The target face (object id and face index) and the tangent frame at the first click.
    ViewportPick drawingSurface;
    std::optional<FaceFrame> drawingSurfaceFrame;
    // Surface sketches a line chain gathered for its outline.
    QList<QString> outlineStrokeIds;
};

} // namespace ruvo
