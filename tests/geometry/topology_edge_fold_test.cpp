/*
 * Checks that moving a vertex rebuilds just the edges that meet it, and that a bent polygon folds
 * into planar triangles. The edge test fills the tables by hand, swaps one vertex and marks it as
 * moved before calling rebuildEdges, then reads the results back by edge index. The fold test
 * appends triangles to a face list and checks their area, their orientation and the refusal of a
 * degenerate triangle.
 */
#include "geometry/topology/edge_rebuild.h"
#include "geometry/topology/face_folding.h"

#include "topology_shapes.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace topology_test;

namespace {

// The plane's axis ignores the face's orientation flag, so a reversed face needs the direction
// flipped. The shape must be a planar face.
gp_Dir planeNormal(const TopoDS_Shape& shape)
{
    const TopoDS_Face face = TopoDS::Face(shape);
    gp_Dir normal = BRepAdaptor_Surface(face).Plane().Axis().Direction();
    return face.Orientation() == TopAbs_REVERSED ? normal.Reversed() : normal;
}

} // namespace

TEST(TopologyEdgeRebuild, MovedBoxCornerRebuildsOnlyItsThreeEdges)
{
    const TopoDS_Shape shape = box();
    ruvo::VertexRebuildTables tables;
    TopExp::MapShapes(shape, TopAbs_VERTEX, tables.vertexMap);
    TopExp::MapShapes(shape, TopAbs_EDGE, tables.edgeMap);
    // Shape maps count from 1, so slot 0 stays a null vertex and a map index can be used directly.
    tables.rebuiltVertices.assign(static_cast<size_t>(tables.vertexMap.Extent()) + 1, TopoDS_Vertex());
    for (int k = 1; k <= tables.vertexMap.Extent(); ++k)
        tables.rebuiltVertices[static_cast<size_t>(k)] = TopoDS::Vertex(tables.vertexMap(k));
    const int corner = vertexAt(shape, gp_Pnt(100, 100, 100));
    const gp_Pnt target(110, 120, 130);
    tables.rebuiltVertices[static_cast<size_t>(corner)] = BRepBuilderAPI_MakeVertex(target).Vertex();
    tables.moved.insert(corner);

    ruvo::rebuildEdges(tables, {});
    EXPECT_EQ(tables.changedEdges.size(), 3u);
    for (int l = 1; l <= tables.edgeMap.Extent(); ++l) {
        const TopoDS_Edge& rebuilt = tables.rebuiltEdges[static_cast<size_t>(l)];
        ASSERT_FALSE(rebuilt.IsNull());
        EXPECT_EQ(rebuilt.Orientation(), TopAbs_FORWARD);
        if (tables.changedEdges.count(l) == 0) {
            EXPECT_TRUE(rebuilt.IsSame(tables.edgeMap(l)));
            continue;
        }
        EXPECT_EQ(BRepAdaptor_Curve(rebuilt).GetType(), GeomAbs_Line);
        TopoDS_Vertex first;
        TopoDS_Vertex last;
        TopExp::Vertices(rebuilt, first, last);
        EXPECT_TRUE(first.IsSame(tables.rebuiltVertices[static_cast<size_t>(corner)]) ||
                    last.IsSame(tables.rebuiltVertices[static_cast<size_t>(corner)]));
    }
    // The rebuild writes to the tables, and the source box must keep its volume of 100 * 100 *
    // 100.
    EXPECT_NEAR(volumeOf(shape), 1e6, 1e-6);
}

TEST(TopologyFaceFolding, TrianglesThroughTheMovedCorners)
{
    // The null first entry makes the boundary value 1 mean (0, 0, 0). The triangle calls below
    // take positions in boundary, which count from 0.
    std::vector<TopoDS_Vertex> vertices{TopoDS_Vertex()};
    for (const gp_Pnt& p : {gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(10, 10, 5), gp_Pnt(0, 10, 0), gp_Pnt(5, 0, 0)})
        vertices.push_back(BRepBuilderAPI_MakeVertex(p).Vertex());
    const std::vector<int> boundary{1, 2, 3, 4, 5};

    std::vector<TopoDS_Shape> faces;
    ruvo::FaceFold fold{vertices, boundary, 1.0, faces};
    ruvo::makeFoldTriangle(fold, 0, 1, 2);
    ruvo::makeFoldTriangle(fold, 2, 3, 0);
    ASSERT_EQ(faces.size(), 2u);
    for (const TopoDS_Shape& face : faces) {
        EXPECT_TRUE(isValid(face));
        EXPECT_EQ(BRepAdaptor_Surface(TopoDS::Face(face)).GetType(), GeomAbs_Plane);
        EXPECT_EQ(count(face, TopAbs_VERTEX), 3);
    }
    // Each triangle has a base of 10 and a height of sqrt(10 * 10 + 5 * 5), so about 55.9 each.
    EXPECT_NEAR(areaOf(faces[0]) + areaOf(faces[1]), 2.0 * 0.5 * 10.0 * std::sqrt(125.0), 1e-9);

    std::vector<TopoDS_Shape> reversed;
    ruvo::FaceFold flipped{vertices, boundary, -1.0, reversed};
    ruvo::makeFoldTriangle(flipped, 0, 1, 2);
    ASSERT_EQ(reversed.size(), 1u);
    EXPECT_NEAR(planeNormal(reversed[0]).Dot(planeNormal(faces[0])), -1.0, 1e-12);

    // Positions 0, 4 and 1 pick (0, 0, 0), (5, 0, 0) and (10, 0, 0), which lie on one line.
    EXPECT_EQ(refusal([&] { ruvo::makeFoldTriangle(fold, 0, 4, 1); }), "折面退化，請調整目標點。");
}
