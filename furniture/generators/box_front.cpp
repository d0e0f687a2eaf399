/*
 * Tests whether an entity is a true rectangular solid and describes its upright sides as cabinet
 * frames. findBoxFronts goes from cheap tests to strict ones: sub-shape counts, straight edges,
 * flat faces, right angles, corner positions and finally volume. A failed test ends in refuse(),
 * so a caller gets four fronts or an exception.
 */
#include "furniture/generators/box_front.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/straight_edge.h"
#include "model/records/entity.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Ax3.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {

namespace {

[[noreturn]] void refuse()
{
    throw std::runtime_error("請選一個完整的長方體，然後選直立正面。 / Select a rectangular solid and then pick an upright front.");
}

// The map holds a shared sub-shape once, so a box gives 12 edges although its faces use 24.
TopTools_IndexedMapOfShape subShapes(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, type, map);
    return map;
}

} // namespace

std::vector<BoxFront> findBoxFronts(const Entity& box)
{
    if ((box.kind != EntityKind::Rectangle && box.kind != EntityKind::Brep) || box.curve || box.guide || box.panel)
        refuse();
    const TopoDS_Shape shape = entityShape(box);
    if (shape.IsNull())
        refuse();
    const TopTools_IndexedMapOfShape faces = subShapes(shape, TopAbs_FACE);
    const TopTools_IndexedMapOfShape edges = subShapes(shape, TopAbs_EDGE);
    const TopTools_IndexedMapOfShape vertices = subShapes(shape, TopAbs_VERTEX);
    // These counts also fit a cut-off pyramid; the angle test further down rules that out.
    if (subShapes(shape, TopAbs_SOLID).Extent() != 1 || faces.Extent() != 6 || edges.Extent() != 12
        || vertices.Extent() != 8)
        refuse();
    for (int i = 1; i <= edges.Extent(); ++i)
        if (!isStraightEdge(TopoDS::Edge(edges(i))))
            refuse();

    std::array<gp_XYZ, 8> points;
    gp_XYZ centre(0, 0, 0);
    for (int i = 1; i <= 8; ++i) {
        points[i - 1] = BRep_Tool::Pnt(TopoDS::Vertex(vertices(i))).XYZ();
        centre += points[i - 1];
    }
    centre /= 8.0;

    std::array<gp_Dir, 6> normals;
    for (int k = 1; k <= 6; ++k) {
        const TopoDS_Face face = TopoDS::Face(faces(k));
        const TopTools_IndexedMapOfShape corners = subShapes(face, TopAbs_VERTEX);
        BRepAdaptor_Surface surface(face);
        if (corners.Extent() != 4 || surface.GetType() != GeomAbs_Plane)
            refuse();
        gp_Dir n = surface.Plane().Axis().Direction();
        const gp_XYZ p = BRep_Tool::Pnt(TopoDS::Vertex(corners(1))).XYZ();
        // A plane's axis may point either way, so it is turned away from the centre to face
        // outwards.
        if ((p - centre).Dot(n.XYZ()) < 0.0)
            n.Reverse();
        normals[k - 1] = n;
    }
    // Up is the outward normal with the largest local z, so a tilted box still gets a top; on a
    // tie the earlier face stays.
    int top = 0;
    for (int k = 1; k < 6; ++k)
        if (normals[k].Z() > normals[top].Z())
            top = k;
    const gp_Dir up = normals[top];
    const double volume = solidVolume(shape);

    std::vector<BoxFront> fronts;
    for (int k = 0; k < 6; ++k) {
        // The absolute cosine is near 1 for top and bottom, which are skipped, and near 0 for an
        // upright side. A value between means a slanted face.
        const double a = std::abs(up.Dot(normals[k]));
        if (a > 0.9999999999)
            continue;
        if (a > 1e-10)
            refuse();
        const gp_Dir zAxis = up;
        // With up (0, 0, 1) and a front normal of (0, -1, 0), x becomes (1, 0, 0) and y (0, 1, 0),
        // which points into the box.
        const gp_Dir xAxis = up.Crossed(normals[k]);
        const gp_Dir yAxis = zAxis.Crossed(xAxis);
        gp_XYZ origin = centre;
        std::array<double, 3> extents{};
        const std::array<gp_Dir, 3> axes{xAxis, yAxis, zAxis};
        for (int i = 0; i < 3; ++i) {
            double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
            std::array<double, 8> projected{};
            for (int j = 0; j < 8; ++j) {
                projected[j] = (points[j] - centre).Dot(axes[i].XYZ());
                lo = std::min(lo, projected[j]);
                hi = std::max(hi, projected[j]);
            }
            extents[i] = hi - lo;
            if (extents[i] <= 1e-5)
                refuse();
            // Each corner must lie at one end of the axis, or the solid is skewed.
            for (double v : projected)
                if (std::abs(v - lo) > 1e-5 && std::abs(v - hi) > 1e-5)
                    refuse();
            // Starting at the centre, each axis moves the origin to its low end, -300 for a 600 mm
            // width, until it reaches the corner.
            origin += lo * axes[i].XYZ();
        }
        const double product = extents[0] * extents[1] * extents[2];
        // Corners alone do not prove that material fills the box, so the volume must match to a
        // relative 1e-8.
        if (std::abs(volume - product) > 1e-8 * product)
            refuse();
        BoxFront front;
        front.faceIndex = k + 1;
        front.width = extents[0];
        front.depth = extents[1];
        front.height = extents[2];
        front.placement.SetDisplacement(gp_Ax3(), gp_Ax3(gp_Pnt(origin), zAxis, xAxis));
        fronts.push_back(front);
    }
    if (fronts.size() != 4)
        refuse();
    return fronts;
}

} // namespace ruvo
