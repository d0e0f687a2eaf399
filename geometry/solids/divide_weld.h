#pragma once

#include "model/records/vec3.h"

#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>

#include <vector>

namespace ruvo {

// One edge of a division path, walked from startVertex to endVertex unless reversed.
struct DivisionSegment {
    TopoDS_Edge edge;
    int startVertex = 0;  // path vertex at the edge's first parameter
    int endVertex = 0;    // path vertex at the edge's last parameter
    double length = 0.0;
    bool reversed = false;

    // Curve parameter at an arc-length distance from the segment's start in walk direction.
    double parameterAt(double distance) const;
};

struct DivisionPath {
    std::vector<DivisionSegment> segments;  // walk order
    std::vector<TopoDS_Vertex> vertices;
    double totalLength = 0.0;

    // Number of the vertex, appending it when it is new; ends within 1e-7 mm count as one.
    int vertexIndex(const TopoDS_Vertex& vertex);
};

struct DivisionPreview {
    std::vector<Vec3> points;  // count + 1 points from path start to path end
    double totalLength = 0.0;
    double partLength = 0.0;
    int count = 0;
};

// Edge numbers are 1-based positions in the shape's edge map.
DivisionPath buildDivisionPath(const TopoDS_Shape& shape, const std::vector<int>& edgeNumbers);
DivisionPreview divisionPoints(const TopoDS_Shape& shape, const std::vector<int>& edgeNumbers, int count);
TopoDS_Shape divideEdges(const TopoDS_Shape& shape, const std::vector<int>& edgeNumbers, int count);
TopoDS_Shape divideEdge(const TopoDS_Shape& shape, int edgeNumber, int count);
TopoDS_Shape weldEdges(const TopoDS_Shape& shape, const std::vector<int>& edgeNumbers);

}  // namespace ruvo
