#pragma once

#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QString>

#include <gp_Trsf.hxx>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ruvo {

struct DisplayObject;
struct MeshVertex;
struct PolygonMesh;

// Keeps a polygon mesh's display object in step with a held brush stroke
// without building it again: the corners of the moved vertices take their
// new positions, the normals around them are worked out again exactly as a
// build works them out, the edge lines follow, and the pick tree's boxes
// are refitted.
class MeshPositionPreview {
public:
    MeshPositionPreview();
    ~MeshPositionPreview();

    // Moves `object` to the vertex positions (and authored normals) of `mesh`,
    // given in the entity's own frame with the triangles the object was built
    // from. False, with nothing changed, when the object cannot follow in
    // place: not a polygon mesh, a rig, other triangles.
    bool update(DisplayObject& object, const PolygonMesh& mesh);

    // Once `committed`, holding `mesh`, is in the document: brings the object
    // to what a build of `committed` shows and makes it that build. False when
    // the object was not moved here; the caller then builds it. `shown` says
    // the last update was given `mesh` as it stands, so it is not looked
    // through again.
    bool settle(DisplayObject& object, const Entity& committed, const PolygonMesh& mesh, bool shown = false);

    // Brings `object`, a build of an earlier state of the same entity, to what
    // a build of `placed` (the entity in world placement, as builds take it)
    // shows, moving only the vertices that differ. False, with nothing
    // changed, when the object cannot follow in place: another placement,
    // other triangles or UV count, a rig, a stroke under way.
    bool follow(DisplayObject& object, const Entity& placed);

    // The id of the object moved since the last settle or drop, else empty.
    const QString& movedObject() const { return moved_; }
    // Forgets the moves; the caller builds the object again.
    void drop() { moved_.clear(); }

private:
    struct TriangleIndex;
    struct TreeIndex;

    bool prepare(DisplayObject& object, const PolygonMesh& mesh);
    // Makes the moved object the build of `placed`, which holds `mesh`.
    void finish(DisplayObject& object, Entity placed, const PolygonMesh& mesh);
    void refitPickTree(DisplayObject& object, const std::vector<std::uint32_t>& triangles);
    void noteMovedRuns(DisplayObject& object, std::vector<std::uint32_t>& corners);
    Vec3 triangleNormal(const PolygonMesh& mesh, std::uint32_t t);
    // Scratch of cornerNormals(), one per thread running it.
    struct FanEdge {
        std::uint32_t other = 0;
        std::int64_t forward = -1;
        std::int64_t backward = -1;
        bool nonManifold = false;
    };
    struct FanScratch {
        std::vector<FanEdge> edges;
        std::vector<std::size_t> groups;
        std::vector<Vec3> sums;
    };
    void cornerNormals(const PolygonMesh& mesh, std::uint32_t w, const gp_Trsf& placement,
                       std::vector<MeshVertex>& shown, FanScratch& scratch) const;

    std::shared_ptr<const TriangleIndex> triangles_;
    std::unique_ptr<TreeIndex> tree_;
    QString moved_;
    // Per-frame marks: an element is marked when its entry equals frame_.
    std::uint32_t frame_ = 0;
    std::vector<std::uint32_t> vertexMark_;
    std::vector<std::uint32_t> triangleMark_;
    std::vector<std::uint32_t> nodeMark_;
    std::vector<std::uint32_t> normalMark_;
    std::vector<Vec3> triangleNormals_;
};

} // namespace ruvo
