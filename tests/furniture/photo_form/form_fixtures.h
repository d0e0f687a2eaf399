#pragma once

// Small tracings on a 400 × 300 photo seen straight on from the front
// (image x along +X, up along +Z, the eye towards −Y), 1 mm per pixel.
#include "furniture/photo_form/form_frame.h"
#include "model/records/polygon_mesh.h"

#include <map>
#include <utility>
#include <vector>

namespace form_test {

inline ruvo::FormFrame frontFrame(double eye = 0.0)
{
    ruvo::FormFrame frame;
    frame.origin = {0, 0, 0};
    frame.rightAxis = {1, 0, 0};
    frame.upAxis = {0, 0, 1};
    frame.fullImageWidth = 400;
    frame.eyeDistance = eye;
    frame.imageSize = {400, 300};
    frame.originPixel = {200, 150};
    return frame;
}

inline ruvo::FormSection width(double x0, double y0, double x1, double y1, double depth = 0.0)
{
    ruvo::FormSection s;
    s.start = {x0, y0};
    s.end = {x1, y1};
    s.depth = depth;
    return s;
}

// Three horizontal widths down the middle of the photo.
inline std::vector<ruvo::FormSection> strip(int count = 3)
{
    std::vector<ruvo::FormSection> sections;
    for (int i = 0; i < count; ++i)
        sections.push_back(width(150, 100 + 40 * i, 250, 100 + 40 * i));
    return sections;
}

// Whether every edge is used once in each direction: closed and consistently wound.
inline bool closedAndConsistent(const ruvo::PolygonMesh& mesh)
{
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (const auto& t : mesh.triangles)
        for (int k = 0; k < 3; ++k)
            ++edges[{t[k], t[(k + 1) % 3]}];
    for (const auto& [edge, count] : edges)
        if (count != 1 || edges.count({edge.second, edge.first}) != 1)
            return false;
    return true;
}

// Six times the enclosed volume: positive when the faces point outward.
inline double signedVolume(const ruvo::PolygonMesh& mesh)
{
    double sum = 0.0;
    for (const auto& t : mesh.triangles)
        sum += ruvo::dot(mesh.vertices[t[0]], ruvo::cross(mesh.vertices[t[1]], mesh.vertices[t[2]]));
    return sum;
}

} // namespace form_test
