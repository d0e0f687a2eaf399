#pragma once

#include "model/records/bounds_tree.h"
#include "model/records/vec3.h"

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace ruvo {

struct PolygonMesh;

// Sculpt brushes, by the values agents name them in order.
enum class BrushKind : int { Draw, Inflate, Crease, Smooth, Flatten, Grab, Weight, Clay, Pinch, Scrape };
enum class BrushFalloff : int { Smooth, Linear, Sharp };

// One stamp of a brush in the mesh's own frame.
struct BrushStamp {
    Vec3 centre;
    Vec3 normal;                    // any non-zero length
    Vec3 delta;                     // grab only
    double radius = 40.0;
    double strength = 5.0;          // mm; percent for smooth, flatten and weight
    bool mirrorX = false;           // also acts mirrored across X = 0
    std::int32_t bone = -1;         // weight brush
    std::int32_t face = -1;         // picked triangle, -1 for none
    std::span<const double> editWeights; // one per vertex, or empty
    BrushFalloff falloff = BrushFalloff::Smooth;
};

// One stroke of a brush: what stays the same between stamps (normals,
// neighbours, the mirror lookup tree, the surface piece under a picked
// face) is taken once from the mesh at the start of the stroke.
class PolygonStroke {
public:
    PolygonStroke(BrushKind kind, const PolygonMesh& mesh, bool pickedFace, bool mirror);

    // Moves the vertices inside the brush (or repaints one bone's skin
    // influence) with the falloff; true when anything changed. Every check
    // runs before the mesh is touched.
    bool apply(PolygonMesh& mesh, const BrushStamp& stamp);

    // Every vertex a stamp of this stroke moved (some may be back where they
    // started), in no order; bone weights are not positions.
    std::vector<std::uint32_t> movedVertices() const;

private:
    // Fills in the stroke-start normals of the vertices inside the stamp (and its mirror image).
    void ensureNormals(const PolygonMesh& mesh, const Vec3& centre, double radius, bool mirror);
    Vec3 normalAt(std::uint32_t v) const;
    void noteStart(std::uint32_t v, const Vec3& position) { startPositions_.emplace(v, position); }
    int reflectedFace(const PolygonMesh& mesh, const Vec3& centre, const Vec3& normal, double radius) const;
    // Distances over the surface from the face's corners into `distance`,
    // which is infinite everywhere on entry and stays so past the radius;
    // `reached` gets each vertex given a finite one.
    void surfaceDistances(const PolygonMesh& mesh, int face, const Vec3& centre, const Vec3& normal, double radius,
                          std::vector<double>& distance, std::vector<std::uint32_t>& reached) const;
    // The falloff at vertex v (position p) times its edit weight, 0 where the
    // stamp does not reach it; useMirror tells which side reached it.
    struct StampFrame {
        Vec3 unit;
        Vec3 mirrorCentre;
        Vec3 mirrorNormal;
        double r2 = 0.0;
    };
    double falloffAt(const StampFrame& frame, const BrushStamp& stamp, const std::vector<double>& primary,
                     const std::vector<double>& mirroredDistance, std::size_t v, const Vec3& p, bool& useMirror) const;
    bool paintWeights(PolygonMesh& mesh, const BrushStamp& stamp, const Vec3& normal,
                      const std::vector<double>& primary, const std::vector<double>& mirrored);

    BrushKind kind_;
    // Authored normals, copied whole; otherwise the area-weighted normals of
    // the stroke-start surface, worked out for the vertices stamps reach, from
    // the positions the stroke has not moved and the start positions of
    // those it has.
    std::vector<Vec3> authoredNormals_;
    std::unordered_map<std::uint32_t, Vec3> normals_;
    std::unordered_map<std::uint32_t, Vec3> startPositions_;
    // Neighbours of vertex v: neighbours_[offsets_[v]] to neighbours_[offsets_[v + 1]], ascending.
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint32_t> neighbours_;
    // Triangles at vertex v, ascending: vertexTriangles_[triangleOffsets_[v]] to
    // vertexTriangles_[triangleOffsets_[v + 1]]; built when normals are first wanted.
    std::vector<std::uint32_t> triangleOffsets_;
    std::vector<std::uint32_t> vertexTriangles_;
    // Per-vertex surface distances of a stamp and of its mirror image, kept
    // infinite between stamps so a stamp costs what it reaches.
    std::vector<double> primaryDistance_;
    std::vector<double> mirroredDistance_;
    BoundsTree triangleTree_;
    bool pickedFace_ = false;
    std::vector<bool> connected_;
};

} // namespace ruvo
