#pragma once

#include "geometry/exact/display_mesh.h"
#include "geometry/exact/face_frame.h"
#include "model/records/entity.h"
#include "model/records/vec3.h"
#include "viewport/display/polygon_mesh_picker.h"
#include "viewport/display/snap_index.h"

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QMatrix4x4>
#include <QString>

#include <Bnd_Box.hxx>
#include <IntCurvesFace_Intersector.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Lin.hxx>
#include <gp_Trsf.hxx>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ruvo {

// One exact edge as the snapping and picking code reads it.
struct DisplayEdge {
    TopoDS_Edge edge;             // null for a degenerated edge
    std::int32_t curveType = 8;   // GeomAbs_CurveType
    bool straight = false;        // a line, or a curve of another type that runs straight
    double first = 0.0;
    double last = 0.0;
    Vec3 start;
    Vec3 end;
    Vec3 middle;
    Bounds bounds;
};

struct FaceTreeNode {
    Bnd_Box box;
    std::int32_t left = -1;
    std::int32_t right = -1;
    std::int32_t face = 0; // 1-based face number of a leaf, 0 for an inner node
};

// (entry distance, face number), sorted by distance, then face.
using FaceCandidate = std::pair<double, std::int32_t>;

// Index of one display object's exact faces, edges and vertices (or of its
// polygon mesh), shared by every copy of the object.
struct DisplayTopology {
    Bounds bounds;
    TopTools_IndexedMapOfShape faces;
    TopTools_IndexedMapOfShape edges;
    TopTools_IndexedMapOfShape vertices;
    std::vector<Vec3> vertexPoints;
    std::vector<FaceTreeNode> faceTree;
    // One slot per face, made by the first exact pick of that face.
    std::vector<std::unique_ptr<IntCurvesFace_Intersector>> faceIntersectors;
    std::vector<DisplayEdge> displayEdges;
    std::vector<std::pair<std::int32_t, std::int32_t>> edgeRangeLinks; // (edge index, edge range position)
    std::vector<std::int32_t> curvedRanges;
    std::vector<Vec3> lineDirections;
    QMap<int, std::vector<std::int32_t>> faceEdges;
    QMap<int, FaceFrame> faceFrames;
    SnapIndex snapIndex;
    std::shared_ptr<PolygonMeshPicker> meshPicker;
    std::vector<std::pair<float, float>> uvs;
    // Of a polygon mesh: its build took the normals stored with it, not ones
    // worked out from its triangles.
    bool authoredNormals = false;

    void buildFaceTree();

    std::vector<FaceCandidate> faceCandidates(const gp_Lin& ray, double maximum) const;
    // The face's intersector after Perform on the ray over [0, maximum].
    IntCurvesFace_Intersector& faceIntersector(std::int32_t face, const gp_Lin& ray, double maximum);
};

// A tessellation with the placement it was made for, so moved and copied
// objects are shown by transforming it instead of meshing again.
struct RigidDisplaySource {
    Mesh mesh;
    TopoDS_Shape shape;
    gp_Trsf placement;
    QByteArray key; // geometry signature with position and rotation zeroed
};

// Face vertices [first, first + count) moved in place by the edit numbered `edit`.
struct MovedVertexRun {
    std::int64_t edit = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// One entity prepared for the 3D view.
struct DisplayObject {
    QString id;
    Mesh mesh;
    QColor color = QColor();
    bool guide = false;
    TopoDS_Shape shape;
    QByteArray geometryKey;
    std::int64_t meshSerial = 0;
    std::shared_ptr<DisplayTopology> topology;
    bool hidden = false;
    QMap<int, QColor> faceColors;
    bool infiniteGuide = false;
    std::int64_t generation = 0;
    std::shared_ptr<RigidDisplaySource> rigidSource;
    bool electrical = false;
    std::shared_ptr<const TessellationSnapshot> tessellation;
    Entity entity;
    QString renderMaterial;
    QMap<int, QString> renderFaceMaterials;
    // In-place vertex moves since the object was built (`meshSerial`), so a
    // buffer already holding the object takes only the moved runs.
    std::int64_t editSerial = 0;
    std::vector<MovedVertexRun> movedRuns;

    std::uint64_t memoryBytes() const;
    // False when every corner of the object's box lies beyond one clip plane of `mvp`.
    bool intersectsFrustum(const QMatrix4x4& mvp) const;
};

// Payloads above this many bytes are meshed face by face through a snapshot.
inline constexpr qsizetype snapshotPayloadBytes = 131072;

// Builds the display object of an entity given in world placement. `previous`
// is an earlier object of the same entity or of one with the same
// placement-free key, whose tessellation may be reused.
DisplayObject buildDisplayObject(Entity entity, const DisplayObject* previous,
                                 std::shared_ptr<const TessellationSnapshot> snapshot);

// For tools building preview objects ahead of a commit, off the GUI thread.
DisplayObject prepareDisplayObject(Entity entity, std::shared_ptr<const TessellationSnapshot> snapshot);

// The geometry signature of the entity with position and rotation zeroed.
QByteArray placementFreeKey(Entity entity);

} // namespace ruvo
