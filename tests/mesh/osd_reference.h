#pragma once

// OpenSubdiv's uniform Catmull-Clark refinement of a cage, for tests and
// benchmarks only: the reference for semi-sharp creases. Boundaries are
// smooth B-spline curves (corners not pinned), as in our rule.

#include "mesh/subd/subd_creases.h"
#include "mesh/subd/subd_layout.h"
#include "model/records/vec3.h"

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include <memory>
#include <vector>

namespace osd_reference {

namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;

struct Point {
    double p[3] = {0, 0, 0};
    void Clear() { p[0] = p[1] = p[2] = 0.0; }
    void AddWithWeight(const Point& o, double w)
    {
        p[0] += w * o.p[0];
        p[1] += w * o.p[1];
        p[2] += w * o.p[2];
    }
};

// Every level's points in one buffer, the cage first: level l holds
// points [start[l], start[l + 1]).
struct Refined {
    std::unique_ptr<Far::TopologyRefiner> refiner;
    std::vector<Point> points;
    std::vector<std::size_t> start;

    const Point* level(int l) const { return points.data() + start[static_cast<std::size_t>(l)]; }
    std::size_t count(int l) const
    {
        return start[static_cast<std::size_t>(l) + 1] - start[static_cast<std::size_t>(l)];
    }
};

inline std::unique_ptr<Far::TopologyRefiner> topology(std::size_t vertexCount, const std::vector<ruvo::SubdFace>& faces,
                                                     const ruvo::SubdCreases& creases)
{
    std::vector<int> counts;
    std::vector<int> indices;
    for (const ruvo::SubdFace& f : faces) {
        counts.push_back(f.count);
        for (int k = 0; k < f.count; ++k)
            indices.push_back(static_cast<int>(f.corner[static_cast<std::size_t>(k)]));
    }
    std::vector<int> pairs;
    std::vector<float> sharpness;
    for (const auto& [key, s] : creases.edges) {
        pairs.push_back(static_cast<int>(key >> 32));
        pairs.push_back(static_cast<int>(key & 0xffffffffu));
        sharpness.push_back(static_cast<float>(s));
    }
    std::vector<int> corners;
    std::vector<float> cornerSharpness;
    for (const auto& [v, s] : creases.vertices) {
        corners.push_back(static_cast<int>(v));
        cornerSharpness.push_back(static_cast<float>(s));
    }
    Far::TopologyDescriptor d;
    d.numVertices = static_cast<int>(vertexCount);
    d.numFaces = static_cast<int>(faces.size());
    d.numVertsPerFace = counts.data();
    d.vertIndicesPerFace = indices.data();
    d.numCreases = static_cast<int>(sharpness.size());
    d.creaseVertexIndexPairs = pairs.data();
    d.creaseWeights = sharpness.data();
    d.numCorners = static_cast<int>(corners.size());
    d.cornerVertexIndices = corners.data();
    d.cornerWeights = cornerSharpness.data();
    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
    options.SetCreasingMethod(Sdc::Options::CREASE_UNIFORM);
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    return std::unique_ptr<Far::TopologyRefiner>(
        Factory::Create(d, Factory::Options(Sdc::SCHEME_CATMARK, options)));
}

// Every level after the cage interpolated from the one before.
inline void interpolate(Refined& refined)
{
    const Far::PrimvarRefinerReal<double> primvar(*refined.refiner);
    for (int l = 1; l < static_cast<int>(refined.start.size()) - 1; ++l) {
        Point* points = refined.points.data();
        const Point* coarse = points + refined.start[static_cast<std::size_t>(l) - 1];
        Point* fine = points + refined.start[static_cast<std::size_t>(l)];
        primvar.Interpolate(l, coarse, fine);
    }
}

// The cage refined uniformly `level` times, every level's points kept. The
// last level's topology is left sparse (child relations of the levels
// above it are complete): nothing here reads it, and building it would
// double the refinement's time.
inline Refined refine(const std::vector<ruvo::Vec3>& cage, const std::vector<ruvo::SubdFace>& faces,
                      const ruvo::SubdCreases& creases, int level)
{
    Refined out;
    out.refiner = topology(cage.size(), faces, creases);
    Far::TopologyRefiner::UniformOptions uniform(level);
    uniform.fullTopologyInLastLevel = false;
    out.refiner->RefineUniform(uniform);
    out.start.push_back(0);
    for (int l = 0; l <= level; ++l)
        out.start.push_back(out.start.back() + static_cast<std::size_t>(out.refiner->GetLevel(l).GetNumVertices()));
    out.points.resize(out.start.back());
    for (std::size_t i = 0; i < cage.size(); ++i)
        out.points[i] = Point{{cage[i].x, cage[i].y, cage[i].z}};
    interpolate(out);
    return out;
}

} // namespace osd_reference
