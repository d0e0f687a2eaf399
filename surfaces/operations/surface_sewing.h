#pragma once

#include <TopoDS_Shape.hxx>

#include <cstdint>
#include <vector>

namespace ruvo {

// Topology and measures of a shape; distinct sub-shapes counted once.
struct ShapeStatistics {
    std::int32_t vertices = 0;
    std::int32_t edges = 0;
    std::int32_t faces = 0;
    std::int32_t shells = 0;
    std::int32_t solids = 0;
    std::int32_t freeEdges = 0;
    std::int32_t nonManifoldEdges = 0;
    double edgeLength = 0.0;
    double surfaceArea = 0.0;
    double volume = 0.0;
    bool valid = false;

    friend bool operator==(const ShapeStatistics&, const ShapeStatistics&) = default;
};

// Faces and shells sewn at 1e-7 mm into shells (a compound when they fall apart).
TopoDS_Shape sewFaces(const std::vector<TopoDS_Shape>& inputs);

// The inputs sewn into one connected piece (which may stay open).
TopoDS_Shape sewSurfaces(const std::vector<TopoDS_Shape>& inputs);

// The inputs sewn, their planar openings capped, and closed into solids.
TopoDS_Shape capSurfaces(const std::vector<TopoDS_Shape>& inputs);

// Counts and measures of a shape; raises the validity check's error for an
// invalid one.
ShapeStatistics shapeStatistics(const TopoDS_Shape& shape);

// The dispatcher's test: at least one solid, no free or non-manifold edge,
// positive volume.
bool isClosedSolid(const ShapeStatistics& statistics);

// The same test measured on a shape (already known to be valid).
bool isClosedSolid(const TopoDS_Shape& shape);

} // namespace ruvo
