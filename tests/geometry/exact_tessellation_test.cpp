/*
 * Covers turning shapes into display meshes: reuse of per-face results between runs, the choice of
 * edge lines, and the normal picked for a node. A run takes the previous snapshot and fills in a
 * new one, which is the input for the next run. Reuse is proved by pointer identity, not by
 * comparing mesh contents.
 */
#include "geometry/exact/tessellation.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Poly_Triangulation.hxx>
#include <gp_Trsf.hxx>

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ExactTessellation, SnapshotsReuseUnchangedFaces)
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
    std::shared_ptr<const ruvo::TessellationSnapshot> first;
    // No earlier snapshot exists, so null is passed and all six faces must be filled in.
    const ruvo::Mesh mesh = ruvo::tessellateWithSnapshot(box, nullptr, first);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->faces.size(), 6u);
    for (const auto& face : first->faces)
        EXPECT_TRUE(face);
    EXPECT_FALSE(mesh.vertices.empty());
    EXPECT_FALSE(mesh.lineVertices.empty());

    std::shared_ptr<const ruvo::TessellationSnapshot> second;
    ruvo::tessellateWithSnapshot(box, first, second);
    ASSERT_EQ(second->faces.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(second->faces[i], first->faces[i]) << i;

    // A taller box shares only its bottom face with the first one.
    std::shared_ptr<const ruvo::TessellationSnapshot> third;
    ruvo::tessellateWithSnapshot(BRepPrimAPI_MakeBox(10, 10, 25).Shape(), second, third);
    // Holds the addresses of all six old faces, because a reused face need not keep its position
    // in the new snapshot.
    const std::set<const ruvo::FaceMeshSnapshot*> old{second->faces.begin()->get(), second->faces[1].get(),
                                                      second->faces[2].get(), second->faces[3].get(),
                                                      second->faces[4].get(), second->faces[5].get()};
    int reused = 0;
    for (const auto& face : third->faces)
        reused += old.count(face.get()) ? 1 : 0;
    EXPECT_EQ(reused, 1);
}

TEST(ExactTessellation, FlagsChooseEdges)
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
    // With both flags off a solid yields no edge lines, yet a lone edge below still does, as it
    // has no faces to show.
    EXPECT_TRUE(ruvo::tessellateShapeWithFlags(box, false, false).lineVertices.empty());
    EXPECT_FALSE(ruvo::tessellateShapeWithFlags(box, true, true).lineVertices.empty());
    const TopoDS_Shape wire = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0)).Shape();
    EXPECT_FALSE(ruvo::tessellateShapeWithFlags(wire, false, false).lineVertices.empty());
}

TEST(ExactTessellation, NodeNormalsFollowTheTriangle)
{
    // Three nodes and room for one triangle, without UV data. The test sets the normals alone, one
    // case per node.
    Poly_Triangulation triangulation(3, 1, Standard_False);
    triangulation.AddNormals();
    triangulation.SetNormal(1, gp_Vec3f(0.f, 0.f, 0.f));
    triangulation.SetNormal(2, gp_Vec3f(0.f, 0.f, -2.f));
    triangulation.SetNormal(3, gp_Vec3f(1.f, 0.f, 0.f));
    const ruvo::Vec3 up{0, 0, 1};
    gp_Trsf turn;
    turn.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 1, 0)), -M_PI / 2);  // x becomes z
    const TopLoc_Location located(turn);

    const ruvo::Vec3 zero = ruvo::triangulationNodeNormal(triangulation, TopLoc_Location(), up, 1);
    // A zero normal has no direction, so the triangle's own is used.
    EXPECT_EQ(zero.z, 1.0);
    const ruvo::Vec3 opposite = ruvo::triangulationNodeNormal(triangulation, TopLoc_Location(), up, 2);
    // The stored (0, 0, -2) is flipped to the triangle's side and brought to unit length.
    EXPECT_DOUBLE_EQ(opposite.z, 1.0);
    const ruvo::Vec3 turned = ruvo::triangulationNodeNormal(triangulation, located, up, 3);
    // The stored x axis is at right angles to up until the location turns it, so z is 1 only if
    // the placement is applied to the normal.
    EXPECT_NEAR(turned.z, 1.0, 1e-12);
    EXPECT_NEAR(turned.x, 0.0, 1e-12);
}

}  // namespace
