#pragma once

// CGAL's polygon-mesh processing on the same triangles as ours, for tests
// and benchmarks only: self-intersection, border cycles and volume.
// Include it before any Open CASCADE header: that one's Handle macro breaks
// CGAL's own templates.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include "model/records/polygon_mesh.h"

#include <stdexcept>
#include <vector>

namespace cgal_reference {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

inline SurfaceMesh surfaceMesh(const ruvo::PolygonMesh& mesh)
{
    SurfaceMesh out;
    out.reserve(mesh.vertices.size(), 3 * mesh.triangles.size() / 2, mesh.triangles.size());
    std::vector<SurfaceMesh::Vertex_index> vertices;
    vertices.reserve(mesh.vertices.size());
    for (const ruvo::Vec3& p : mesh.vertices)
        vertices.push_back(out.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    for (const auto& t : mesh.triangles)
        if (out.add_face(vertices[t[0]], vertices[t[1]], vertices[t[2]]) == SurfaceMesh::null_face())
            throw std::logic_error("CGAL refused a face of the test mesh");
    return out;
}

inline bool selfIntersects(const SurfaceMesh& mesh)
{
    return CGAL::Polygon_mesh_processing::does_self_intersect(mesh);
}

inline std::size_t borderCycles(const SurfaceMesh& mesh)
{
    std::vector<SurfaceMesh::Halfedge_index> cycles;
    CGAL::Polygon_mesh_processing::extract_boundary_cycles(mesh, std::back_inserter(cycles));
    return cycles.size();
}

inline double volume(const SurfaceMesh& mesh)
{
    return CGAL::to_double(CGAL::Polygon_mesh_processing::volume(mesh));
}

} // namespace cgal_reference
