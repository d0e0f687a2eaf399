// Entity conversion against drawings ezdxf writes: the curve of every type,
// nested, scaled and rotated block insertions, arrays, and malformed
// entities counted and taken back whole.
#include "cad_test_support.h"

#include "geometry/exact/entity_shape.h"
#include "tests/support/error_text.h"

#include <BRep_Tool.hxx>
#include <Geom_BSplineCurve.hxx>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>

#include <cmath>
#include <numbers>

using namespace cad_test;

namespace {

constexpr double pi = std::numbers::pi;

std::vector<ImportedEdge> onLayer(const ruvo::CadImportResult& result, const QString& layer)
{
    std::vector<ImportedEdge> edges;
    for (const ImportedEdge& e : importedEdges(result))
        if (e.layer == layer)
            edges.push_back(e);
    return edges;
}

gp_Pnt startOf(const TopoDS_Edge& edge)
{
    BRepAdaptor_Curve curve(edge);
    return curve.Value(curve.FirstParameter());
}

} // namespace

TEST(DxfConversion, EveryCurveTypeEzdxfWrites)
{
    CadFiles files;
    const QString path = files.ezdxf("curves.dxf", QStringLiteral(R"(
doc = ezdxf.new('R2010')
doc.header['$INSUNITS'] = 4
msp = doc.modelspace()
msp.add_line((0, 0), (100, 0), dxfattribs={'layer': 'Line'})
# a straight side, then a half circle of diameter 100 (bulge 1)
msp.add_lwpolyline([(0, 0, 0), (100, 0, 1), (100, 100, 0)], format='xyb', dxfattribs={'layer': 'Bulges'})
msp.add_polyline2d([(0, 0, 0), (50, 0, -1), (50, 50, 0)], format='xyb', dxfattribs={'layer': 'Polyline2d'})
msp.add_polyline3d([(0, 0, 0), (30, 40, 0), (30, 40, 120)], dxfattribs={'layer': 'Polyline3d'})
msp.add_arc((0, 0), 50, 350, 10, dxfattribs={'layer': 'Arc20'})
msp.add_arc((0, 0), 10, 30, 30, dxfattribs={'layer': 'ArcFull'})
msp.add_circle((5, 5), 25, dxfattribs={'layer': 'Circle'})
msp.add_ellipse((0, 0), major_axis=(0, 100), ratio=0.5, dxfattribs={'layer': 'Ellipse'})
msp.add_ellipse((0, 0), major_axis=(100, 0), ratio=0.5, start_param=0, end_param=math.pi / 2,
                dxfattribs={'layer': 'QuarterEllipse'})
msp.add_open_spline([(0, 0), (10, 10), (20, 0), (30, 10)], degree=3, dxfattribs={'layer': 'Spline'})
msp.add_solid([(0, 0), (10, 0), (0, 10), (10, 10)], dxfattribs={'layer': 'Solid'})
msp.add_3dface([(0, 0, 0), (10, 0, 0), (10, 10, 5), (10, 10, 5)], dxfattribs={'layer': 'Face'})
mesh = msp.add_polyface(dxfattribs={'layer': 'Mesh'})
mesh.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
msp.add_text('note', dxfattribs={'layer': 'Notes'})
msp.add_point((3, 3), dxfattribs={'layer': 'Notes'})
msp.add_line((0, 0), (5e-10, 0), dxfattribs={'layer': 'Tiny'})
doc.layout('Layout1').add_line((0, 0), (1, 0), dxfattribs={'layer': 'Paper'})
doc.saveas(path)
)"));
    const ruvo::CadImportResult result = importFile(path);
    EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join('\n').toStdString();
    const QMap<QString, double> lengths = lengthByLayer(result);
    const struct {
        const char* layer;
        std::size_t edges;
        double length;
    } expected[] = {
        {"Line", 1, 100},
        {"Bulges", 2, 100 + pi * 50},
        {"Polyline2d", 2, 50 + pi * 25},
        {"Polyline3d", 2, 50 + 120},
        {"Arc20", 1, 50 * 20 * pi / 180},
        {"ArcFull", 1, 2 * pi * 10},
        {"Circle", 1, 2 * pi * 25},
        {"QuarterEllipse", 1, 121.105602756845},
        {"Solid", 4, 40},
        {"Face", 3, 10 + std::hypot(10.0, 5.0) + std::hypot(10.0, 10.0, 5.0)},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.layer);
        EXPECT_EQ(onLayer(result, e.layer).size(), e.edges);
        EXPECT_NEAR(lengths.value(e.layer), e.length, 1e-6);
    }
    // Circles, arcs and ellipses keep their analytic form.
    const ImportedEdge circle = onLayer(result, "Circle").at(0);
    ASSERT_EQ(circle.type, GeomAbs_Circle);
    EXPECT_NEAR(BRepAdaptor_Curve(circle.edge).Circle().Location().Distance(gp_Pnt(5, 5, 0)), 0, 1e-9);
    const ImportedEdge ellipse = onLayer(result, "Ellipse").at(0);
    ASSERT_EQ(ellipse.type, GeomAbs_Ellipse);
    const gp_Elips elips = BRepAdaptor_Curve(ellipse.edge).Ellipse();
    EXPECT_NEAR(elips.MajorRadius(), 100, 1e-9);
    EXPECT_NEAR(elips.MinorRadius(), 50, 1e-9);
    EXPECT_NEAR(elips.XAxis().Direction().Y(), 1, 1e-12);
    // The 20 degree arc runs from 350 degrees.
    const gp_Pnt arcStart = startOf(onLayer(result, "Arc20").at(0).edge);
    EXPECT_NEAR(arcStart.X(), 50 * std::cos(-pi / 18), 1e-9);
    EXPECT_NEAR(arcStart.Y(), 50 * std::sin(-pi / 18), 1e-9);
    const ImportedEdge spline = onLayer(result, "Spline").at(0);
    ASSERT_EQ(spline.type, GeomAbs_BSplineCurve);
    EXPECT_EQ(BRepAdaptor_Curve(spline.edge).BSpline()->NbPoles(), 4);
    EXPECT_EQ(BRepAdaptor_Curve(spline.edge).Degree(), 3);

    EXPECT_EQ(result.skippedTypes.value("POLYFACE_OR_MESH"), 1);
    EXPECT_EQ(result.skippedTypes.value("TEXT"), 1);
    EXPECT_EQ(result.skippedTypes.value("POINT"), 1);
    EXPECT_EQ(result.skippedTypes.value("PAPER_SPACE_OR_INVISIBLE"), 1);
    EXPECT_EQ(result.readTypes.value("LINE"), 3);
    EXPECT_FALSE(result.readTypes.contains("VERTEX"));
    EXPECT_FALSE(result.readTypes.contains("SEQEND"));
    // Read: 17 records; converted: all but the mesh, the text, the point and
    // the paper-space line.
    EXPECT_EQ(result.sourceEntities, 17);
    EXPECT_EQ(result.convertedEntities, 13);
    EXPECT_EQ(result.edges, int(importedEdges(result).size()));
    // A text-only layer still gets its (empty) group, the tiny line's too;
    // a paper-space record makes none.
    QStringList groups;
    for (const ruvo::Entity& e : result.entities)
        if (e.kind == ruvo::EntityKind::Group && e.id != result.groupId)
            groups.append(e.name);
    EXPECT_TRUE(groups.contains("Notes") && groups.contains("Tiny") && groups.contains("Mesh"));
    EXPECT_FALSE(groups.contains("Paper"));
}

// Blocks inside blocks, each scaled and turned, the inner one on layer 0:
// every edge lands where the composed placement puts it, on the right layer.
TEST(DxfConversion, NestedScaledAndRotatedBlocks)
{
    CadFiles files;
    const QString path = files.ezdxf("blocks.dxf", QStringLiteral(R"(
doc = ezdxf.new('R2010')
doc.header['$INSUNITS'] = 6
inner = doc.blocks.new('INNER', base_point=(1, 0))
inner.add_circle((1, 0), 0.01)
inner.add_line((1, 0), (1.1, 0), dxfattribs={'layer': 'Doors'})
outer = doc.blocks.new('OUTER')
outer.add_blockref('INNER', (0.1, 0), dxfattribs={'xscale': 2, 'yscale': 2, 'zscale': 2, 'rotation': 90})
msp = doc.modelspace()
msp.add_blockref('OUTER', (10, 5), dxfattribs={'layer': 'Walls', 'rotation': 30,
                                                'xscale': 1.5, 'yscale': 1.5, 'zscale': 1.5})
msp.add_blockref('INNER', (0, 0), dxfattribs={'layer': 'Stretched', 'xscale': 2})
msp.add_blockref('INNER', (0, 0), dxfattribs={'layer': 'Mirrored', 'xscale': -1})
msp.add_arc((10, 0), 5, 0, 90, dxfattribs={'layer': 'Under', 'extrusion': (0, 0, -1)})
msp.add_blockref('NOWHERE', (0, 0))
doc.saveas(path)
)"));
    const ruvo::CadImportResult result = importFile(path);
    EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join('\n').toStdString();
    const double c30 = std::cos(pi / 6);
    const double s30 = std::sin(pi / 6);
    const gp_Pnt innerBase(1000 * (10 + 0.15 * c30), 1000 * (5 + 0.15 * s30), 0);

    // The circle (layer 0 inside INNER) takes the layer of the outermost insertion.
    std::vector<ImportedEdge> walls = onLayer(result, "Walls");
    ASSERT_EQ(walls.size(), 1u);
    ASSERT_EQ(walls[0].type, GeomAbs_Circle);
    const gp_Circ circle = BRepAdaptor_Curve(walls[0].edge).Circle();
    EXPECT_NEAR(circle.Radius(), 30, 1e-9);
    EXPECT_NEAR(circle.Location().Distance(innerBase), 0, 1e-7);
    // The line keeps its own layer, turned by 90 + 30 degrees and scaled by 3.
    std::vector<ImportedEdge> doors = onLayer(result, "Doors");
    ASSERT_EQ(doors.size(), 3u); // nested, stretched, mirrored
    EXPECT_NEAR(doors[0].length, 300, 1e-7);
    const gp_Pnt doorStart = startOf(doors[0].edge);
    BRepAdaptor_Curve doorCurve(doors[0].edge);
    const gp_Pnt doorEnd = doorCurve.Value(doorCurve.LastParameter());
    EXPECT_NEAR(doorStart.Distance(innerBase), 0, 1e-7);
    EXPECT_NEAR(doorEnd.X() - doorStart.X(), 300 * std::cos(2 * pi / 3), 1e-7);
    EXPECT_NEAR(doorEnd.Y() - doorStart.Y(), 300 * std::sin(2 * pi / 3), 1e-7);

    // A non-uniform scale turns the circle into a B-spline but keeps the line a
    // line, twice as long; a mirror keeps the circle a circle.
    const std::vector<ImportedEdge> stretched = onLayer(result, "Stretched");
    ASSERT_EQ(stretched.size(), 1u);
    EXPECT_EQ(stretched[0].type, GeomAbs_BSplineCurve);
    EXPECT_EQ(doors[1].type, GeomAbs_Line);
    EXPECT_NEAR(doors[1].length, 200, 1e-7);
    EXPECT_NEAR(startOf(doors[1].edge).Distance(gp_Pnt(0, 0, 0)), 0, 1e-7);
    const ruvo::Bounds stretchedBox = ruvo::shapeBounds(stretched[0].edge);
    EXPECT_NEAR(stretchedBox.max.x - stretchedBox.min.x, 40, 1e-6);
    EXPECT_NEAR(stretchedBox.max.y - stretchedBox.min.y, 20, 1e-6);
    const std::vector<ImportedEdge> mirrored = onLayer(result, "Mirrored");
    ASSERT_EQ(mirrored.size(), 1u);
    EXPECT_EQ(mirrored[0].type, GeomAbs_Circle);
    EXPECT_NEAR(BRepAdaptor_Curve(mirrored[0].edge).Circle().Location().Distance(gp_Pnt(0, 0, 0)), 0, 1e-7);
    EXPECT_NEAR(doors[2].length, 100, 1e-7);
    EXPECT_NEAR(startOf(doors[2].edge).Distance(gp_Pnt(0, 0, 0)), 0, 1e-7);

    // Extrusion (0, 0, -1): the object X axis is world -X, so the arc turns clockwise seen from above.
    const std::vector<ImportedEdge> under = onLayer(result, "Under");
    ASSERT_EQ(under.size(), 1u);
    const gp_Circ underCircle = BRepAdaptor_Curve(under[0].edge).Circle();
    EXPECT_NEAR(underCircle.Location().X(), -10000, 1e-6);
    EXPECT_NEAR(underCircle.Axis().Direction().Z(), -1, 1e-12);
    EXPECT_NEAR(startOf(under[0].edge).X(), -15000, 1e-6);

    // One placement per expanded insertion, the nested one with its path.
    ASSERT_EQ(result.blockPlacements.size(), 4u);
    const ruvo::CadBlockPlacement& outer = result.blockPlacements[0];
    EXPECT_EQ(outer.block, "OUTER");
    EXPECT_EQ(outer.layer, "Walls");
    EXPECT_TRUE(outer.path.isEmpty());
    EXPECT_NEAR(outer.position.x, 10000, 1e-6);
    const ruvo::CadBlockPlacement& nested = result.blockPlacements[1];
    EXPECT_EQ(nested.block, "INNER");
    EXPECT_EQ(nested.layer, "Walls");
    EXPECT_EQ(nested.path, QStringList{"OUTER"});
    EXPECT_NEAR(nested.position.x, innerBase.X(), 1e-7);
    EXPECT_NEAR(nested.position.y, innerBase.Y(), 1e-7);
    EXPECT_NEAR(nested.xAxis.x, 3000 * std::cos(2 * pi / 3), 1e-7);
    EXPECT_NEAR(nested.xAxis.y, 3000 * std::sin(2 * pi / 3), 1e-7);
    EXPECT_NEAR(nested.yAxis.x, 3000 * std::cos(pi + pi / 6), 1e-7);
    EXPECT_EQ(result.blockPlacements[3].xAxis.x, -1000);

    EXPECT_EQ(result.skippedTypes.value("INSERT_MISSING_BLOCK"), 1);
    EXPECT_EQ(result.readTypes.value("INSERT"), 5); // four in model space, one nested
    EXPECT_EQ(result.readTypes.value("CIRCLE"), 3);
    // The arc, three insertions, the nested one and a circle and a line in each of three expansions.
    EXPECT_EQ(result.convertedEntities, 4 + 1 + 6);
}
