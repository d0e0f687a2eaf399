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

struct Refined {
    std::unique_ptr<Far::TopologyRefiner> refiner;
    std::vector<std::vector<Point>> levels; // level 0 is the cage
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

// The cage refined uniformly `level` times, every level's points kept.
inline Refined refine(const std::vector<ruvo::Vec3>& cage, const std::vector<ruvo::SubdFace>& faces,
                      const ruvo::SubdCreases& creases, int level)
{
    Refined out;
    out.refiner = topology(cage.size(), faces, creases);
    Far::TopologyRefiner::UniformOptions uniform(level);
    uniform.fullTopologyInLastLevel = true;
    out.refiner->RefineUniform(uniform);
    out.levels.resize(static_cast<std::size_t>(level) + 1);
    for (const ruvo::Vec3& v : cage)
        out.levels[0].push_back(Point{{v.x, v.y, v.z}});
    Far::PrimvarRefinerReal<double> primvar(*out.refiner);
    for (int l = 1; l <= level; ++l) {
        out.levels[static_cast<std::size_t>(l)].resize(
            static_cast<std::size_t>(out.refiner->GetLevel(l).GetNumVertices()));
        primvar.Interpolate(l, out.levels[static_cast<std::size_t>(l) - 1], out.levels[static_cast<std::size_t>(l)]);
    }
    return out;
}

} // namespace osd_reference
