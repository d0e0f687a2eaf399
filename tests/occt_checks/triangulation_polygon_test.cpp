// Meshes written by other programs may carry polygons on triangulation without
// parameters: the edge check can then only test that the curve stays inside
// the box of the polygon's nodes. Both verdicts must match Open CASCADE's.
#include "status_lists.h"

#include "occt_checks/ruvo_indexed_analyzer.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ruvo::occt_checks_test {
namespace {

// A meshed disc of radius 10 whose circle edge keeps, of its polygon on the
// face's triangulation, only the first `share` of the nodes and no parameters.
TopoDS_Shape discWithBarePolygon(double share)
{
    const gp_Circ circle(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 10.0);
    const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(circle).Edge();
    const TopoDS_Face disc = BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakeWire(edge).Wire(), Standard_True).Face();
    BRepMesh_IncrementalMesh mesher(disc, 0.1, Standard_False, 0.2);

    TopExp_Explorer edges(disc, TopAbs_EDGE);
    const TopoDS_Edge bounded = TopoDS::Edge(edges.Current());
    Handle(Poly_PolygonOnTriangulation) meshed;
    Handle(Poly_Triangulation) triangulation;
    TopLoc_Location location;
    BRep_Tool::PolygonOnTriangulation(bounded, meshed, triangulation, location);
    if (meshed.IsNull())
        return TopoDS_Shape();
    const TColStd_Array1OfInteger& all = meshed->Nodes();
    const int kept = std::max(2, static_cast<int>(all.Length() * share));
    TColStd_Array1OfInteger nodes(1, kept);
    for (int i = 1; i <= kept; ++i)
        nodes(i) = all(all.Lower() + i - 1);
    Handle(Poly_PolygonOnTriangulation) bare = new Poly_PolygonOnTriangulation(nodes);
    bare->Deflection(meshed->Deflection());
    BRep_Builder().UpdateEdge(bounded, bare, triangulation, location);
    return disc;
}

TEST(TriangulationPolygon, WithoutParametersTheNodeBoxDecides)
{
    const struct {
        const char* name;
        double share;
        bool valid;
    } cases[] = {
        {"every node", 1.0, true},
        {"the first half of the nodes", 0.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TopoDS_Shape disc = discWithBarePolygon(c.share);
        ASSERT_FALSE(disc.IsNull());
        TopExp_Explorer edges(disc, TopAbs_EDGE);
        Handle(Poly_PolygonOnTriangulation) polygon;
        Handle(Poly_Triangulation) triangulation;
        TopLoc_Location location;
        BRep_Tool::PolygonOnTriangulation(TopoDS::Edge(edges.Current()), polygon, triangulation, location);
        ASSERT_FALSE(polygon.IsNull());
        ASSERT_FALSE(polygon->HasParameters());

        const RuvoIndexedAnalyzer indexed(disc, true);
        const BRepCheck_Analyzer reference(disc, Standard_True);
        EXPECT_EQ(reference.IsValid(), c.valid);
        EXPECT_EQ(indexed.IsValid(), c.valid);
        EXPECT_EQ(indexed.IsValid(edges.Current()), reference.IsValid(edges.Current()));
        EXPECT_EQ(firstStatusDifference(indexed, reference, disc), std::string());
    }
}

} // namespace
} // namespace ruvo::occt_checks_test
