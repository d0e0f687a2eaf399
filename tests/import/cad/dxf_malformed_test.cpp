// Malformed entities become warnings and leave nothing behind, block
// expansions included; arrays, dimensions and the limits that end an import.
#include "cad_test_support.h"

#include "tests/support/error_text.h"

using namespace cad_test;

namespace {

// A drawing of the given entities (and blocks), then a good line on layer Good.
QByteArray drawing(const QByteArray& entities, const QByteArray& blocks = {})
{
    // Without blocks the builder is still empty here, so no BLOCKS section is written at all.
    // Otherwise the raw records go between a section head and an end made by separate builders,
    // because they are DXF text already.
    DxfText dxf;
    if (!blocks.isEmpty())
        dxf.section("BLOCKS");
    QByteArray bytes = dxf.bytes() + blocks;
    if (!blocks.isEmpty())
        bytes += DxfText().endSection().bytes();
    // The good line comes after the tested entities, so finding it in the result shows that
    // reading went on past them. It counts towards the edges, the LINE records and the converted
    // entities that the tests expect.
    return bytes + DxfText().section("ENTITIES").bytes() + entities
        + DxfText().line("Good", 0, 0, 10, 0).endSection().eof();
}

// Values are text, so a case can put letters where a number belongs, as in {70, "closed"}. Nothing
// is checked or added on the way.
QByteArray groups(std::initializer_list<std::pair<int, const char*>> list)
{
    DxfText dxf;
    for (const auto& [code, value] : list)
        dxf.group(code, QString::fromUtf8(value));
    return dxf.bytes();
}

// The base point is the origin, so the contents land unshifted from the insertion point. The
// records go in as they are, which lets a block hold malformed entities or an insertion of itself.
QByteArray block(const char* name, const QByteArray& records)
{
    return groups({{0, "BLOCK"}, {2, name}, {10, "0"}, {20, "0"}}) + records + groups({{0, "ENDBLK"}});
}

// The extra groups follow the fixed ones and carry what a case varies, such as 70 and 71 for the
// column and row counts of an array or 43 for the Z scale.
QByteArray insert(const char* name, const char* layer, std::initializer_list<std::pair<int, const char*>> more = {})
{
    return groups({{0, "INSERT"}, {2, name}, {8, layer}, {10, "0"}, {20, "0"}}) + groups(more);
}

// The length is 5, to tell it from the good line's 10. In a block, a line on layer 0 takes the
// layer of the insertion that draws it.
QByteArray lineOn(const char* layer)
{
    return DxfText().line(QString::fromLatin1(layer), 0, 0, 5, 0).bytes();
}

} // namespace

// Every case is a drawing of its own, so the warning, the skipped type and the converted count
// come from that one fault alone.
TEST(DxfMalformed, ABadEntityIsAWarningAndTheImportGoesOn)
{
    QByteArray deep = block("B0", lineOn("0"));
    // B0 draws a line and each later block inserts the one before it. Inserting B33 opens B33 down
    // to B2 as levels 1 to 32; the insertion of B1 inside B2 is then refused, and the line in B0
    // is not reached.
    for (int level = 1; level <= 33; ++level)
        deep += block(QStringLiteral("B%1").arg(level).toLatin1().constData(),
                      insert(QStringLiteral("B%1").arg(level - 1).toLatin1().constData(), "0"));
    // Some faults need counting. The degree 3 spline has 4 poles and needs 4 + 3 + 1 = 8 knots but
    // gets 7; the last spline has 2 poles but one weight. The mismatched polyline declares 4
    // vertices in group 90 and lists 3. The two close vertices are 1e-8 apart, below the kernel's
    // usual tolerance of 1e-7. The refused array has 100 x 101 = 10,100 cells, while 100 x 100 is
    // accepted further down.
    const struct {
        const char* name;
        QByteArray entities;
        QByteArray blocks;
        // The full text: the type of the entity that failed, then the reason. The reason can be
        // the geometry kernel's own exception message, as in the cases that name gp_Dir.
        const char* warning;
        const char* skipped;
        // Insertions count as converted too, so the nested case gives 32 insertions plus the good
        // line, 33 in all.
        int converted = 1; // the good line
    } cases[] = {
        {"arc of radius 0", groups({{0, "ARC"}, {8, "Bad"}, {10, "0"}, {20, "0"}, {40, "0"}}), {},
         "ARC: Invalid circle radius", "ARC"},
        {"circle of negative radius", groups({{0, "CIRCLE"}, {8, "Bad"}, {40, "-1"}}), {},
         "CIRCLE: Invalid circle radius", "CIRCLE"},
        {"arc without a normal", groups({{0, "ARC"}, {8, "Bad"}, {40, "5"}, {230, "0"}}), {},
         "ARC: gp_Dir() - input vector has zero norm", "ARC"},
        {"ellipse ratio above 1", groups({{0, "ELLIPSE"}, {8, "Bad"}, {11, "10"}, {40, "1.5"}}), {},
         "ELLIPSE: Invalid ellipse", "ELLIPSE"},
        {"ellipse along its normal", groups({{0, "ELLIPSE"}, {8, "Bad"}, {31, "10"}, {40, "0.5"}}), {},
         "ELLIPSE: gp_Dir::CrossCross() - result vector has zero norm", "ELLIPSE"},
        {"polyline count mismatch",
         groups({{0, "LWPOLYLINE"}, {8, "Bad"}, {90, "4"}, {70, "1"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "10"},
                 {20, "0"}, {10, "10"}, {20, "10"}}),
         {}, "LWPOLYLINE: Polyline vertex count mismatch", "LWPOLYLINE"},
        {"polyline flags in letters",
         groups({{0, "LWPOLYLINE"}, {8, "Bad"}, {90, "2"}, {70, "closed"}, {10, "0"}, {20, "0"}, {10, "10"}, {20, "0"}}),
         {}, "LWPOLYLINE: Invalid CAD numeric field", "LWPOLYLINE"},
        {"bulge between equal points",
         groups({{0, "LWPOLYLINE"}, {8, "Bad"}, {90, "2"}, {10, "0"}, {20, "0"}, {42, "0.5"}, {10, "0"}, {20, "0"}}),
         {}, "LWPOLYLINE: Invalid polyline arc", "LWPOLYLINE"},
        {"bulge between points closer than the kernel tells apart",
         groups({{0, "POLYLINE"}, {8, "Bad"}, {0, "VERTEX"}, {10, "5"}, {20, "5"}, {42, "-2"}, {0, "VERTEX"},
                 {10, "5.00000001"}, {20, "5"}, {0, "SEQEND"}}),
         {}, "POLYLINE: Invalid polyline arc", "POLYLINE"},
        {"bulge on a sloping 3D polyline",
         groups({{0, "POLYLINE"}, {8, "Bad"}, {70, "8"}, {0, "VERTEX"}, {10, "0"}, {20, "0"}, {30, "0"}, {42, "1"},
                 {0, "VERTEX"}, {10, "10"}, {20, "0"}, {30, "1"}, {0, "SEQEND"}}),
         {}, "POLYLINE: Non-planar bulge", "POLYLINE"},
        {"spline with 7 knots",
         groups({{0, "SPLINE"}, {8, "Bad"}, {71, "3"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"},
                 {40, "1"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}, {10, "2"}, {20, "0"}, {10, "3"}, {20, "1"}}),
         {}, "SPLINE: Unsupported spline definition", "SPLINE"},
        {"spline with falling knots",
         groups({{0, "SPLINE"}, {8, "Bad"}, {71, "1"}, {40, "0"}, {40, "0"}, {40, "2"}, {40, "1"}, {10, "0"}, {20, "0"},
                 {10, "1"}, {20, "1"}}),
         {}, "SPLINE: Unsorted spline knots", "SPLINE"},
        {"spline with too few weights",
         groups({{0, "SPLINE"}, {8, "Bad"}, {71, "1"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {41, "1"}, {10, "0"},
                 {20, "0"}, {10, "1"}, {20, "1"}}),
         {}, "SPLINE: Unsupported spline definition", "SPLINE"},
        {"array of 100 by 101", insert("B", "Bad", {{70, "100"}, {71, "101"}}), block("B", lineOn("0")),
         "INSERT: Invalid CAD array", "INSERT"},
        {"flat block scale", insert("B", "Bad", {{43, "0"}}), block("B", lineOn("0")), "INSERT: Singular block scale",
         "INSERT"},
        {"block inserting itself", insert("SELF", "Bad"), block("SELF", lineOn("Self") + insert("SELF", "0")),
         "INSERT: Cyclic/deep CAD block", "INSERT", 3},
        // The 32nd level refuses to nest one more; the 32 above it stand.
        {"33 nested blocks", insert("B33", "Bad"), deep, "INSERT: Cyclic/deep CAD block", "INSERT", 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ruvo::CadImportResult result = importBytes(drawing(c.entities, c.blocks));
        // Comparing the whole list also shows that nothing else warned: in the nested cases the
        // refused insertion reports once and the insertions around it stay silent.
        EXPECT_EQ(result.warnings, QStringList{c.warning});
        EXPECT_EQ(result.skippedTypes.value(c.skipped), 1);
        // The bad entity's layer has its group but no edge of it; the good line is there.
        const QMap<QString, double> lengths = lengthByLayer(result);
        EXPECT_NEAR(lengths.value("Good"), 10, 1e-9);
        // Block B draws on layer 0, which would turn into Bad here, so even one cell placed by the
        // refused array or the flat scale would show up as length.
        EXPECT_EQ(lengths.value("Bad"), 0);
        // The group has to be looked for separately, because value() gives 0 for an unknown layer
        // as well as for an empty one.
        bool badGroup = false;
        for (const ruvo::Entity& e : result.entities)
            badGroup = badGroup || (e.kind == ruvo::EntityKind::Group && e.name == "Bad");
        EXPECT_TRUE(badGroup);
        EXPECT_EQ(result.convertedEntities, c.converted);
    }
    // A self-insertion keeps the edges of its first level, under the insertion's layer.
    const ruvo::CadImportResult self = importBytes(drawing(insert("SELF", "Walls"),
                                                           block("SELF", lineOn("Self") + insert("SELF", "0"))));
    EXPECT_EQ(self.warnings, QStringList{"INSERT: Cyclic/deep CAD block"});
    // The line names a layer of its own, so it stays on Self instead of taking Walls as a layer 0
    // line would.
    EXPECT_NEAR(lengthByLayer(self).value("Self"), 5, 1e-9);
    EXPECT_EQ(self.convertedEntities, 3); // the good line, the insertion and the line inside it
}

// An insertion that fails part-way through its block takes back everything
// the block had done: edges on every layer, placements, counts and warnings.
TEST(DxfMalformed, AFailedInsertionIsTakenBackWhole)
{
    // Inserted alone, INNER would succeed with one warning for its zero-radius arc. That gives the
    // outer insertion a nested placement and a warning to take back.
    const QByteArray inner = block("INNER", lineOn("Windows") + groups({{0, "ARC"}, {8, "Windows"}, {40, "0"}}));
    // The failing record comes last, when lines for Doors, Walls and Windows have already been
    // drawn. A paper-space flag (67) that is not a number fails the insertion around it rather
    // than the line alone, which is why the warning names INSERT and not LINE.
    const QByteArray outer = block("OUTER", lineOn("Doors") + lineOn("0") + insert("INNER", "0")
                                                + groups({{0, "LINE"}, {8, "Doors"}, {67, "x"}}));
    const ruvo::CadImportResult result =
        importBytes(drawing(insert("OUTER", "Walls") + lineOn("Walls"), inner + outer));
    // The arc's warning from INNER has gone with the rest; the one left belongs to the outer
    // insertion.
    EXPECT_EQ(result.warnings, QStringList{"INSERT: Invalid CAD numeric field"});
    const QMap<QString, double> lengths = lengthByLayer(result);
    // Walls keeps the line drawn directly in model space, and its length of 5 shows that the
    // block's layer 0 line did not stay there too.
    EXPECT_EQ(lengths.keys(), (QStringList{"Good", "Walls"}));
    EXPECT_NEAR(lengths.value("Walls"), 5, 1e-9);
    EXPECT_EQ(result.edges, 2);
    EXPECT_TRUE(result.blockPlacements.empty());
    // Only the three model-space records are counted. Those read inside the two blocks, the nested
    // INSERT and the ARC among them, leave no count behind.
    EXPECT_EQ(result.readTypes, (QMap<QString, int>{{"INSERT", 1}, {"LINE", 2}}));
    EXPECT_EQ(result.skippedTypes, (QMap<QString, int>{{"INSERT", 1}}));
    // The failed insertion still counts as a source entity, but not as a converted one: 3 read, 2
    // converted.
    EXPECT_EQ(result.sourceEntities, 3);
    EXPECT_EQ(result.convertedEntities, 2);
    QStringList groupNames;
    // Leaving out the import's root group by its id keeps just the layer groups. Good stands
    // before Walls although the Walls line is read first, so the order here follows the names.
    for (const ruvo::Entity& e : result.entities)
        if (e.kind == ruvo::EntityKind::Group && e.id != result.groupId)
            groupNames.append(e.name);
    EXPECT_EQ(groupNames, (QStringList{"Good", "Walls"}));
}

TEST(DxfMalformed, ArraysPlaceEveryCellAndDimensionsDrawTheirBlock)
{
    CadFiles files;
    // The block's line runs from 0 to 10 with the base point at 5, so each copy is centred on its
    // cell. The script uses ezdxf and path without defining them; the helper has to provide both.
    const QString path = files.ezdxf("arrays.dxf", QStringLiteral(R"(
doc = ezdxf.new('R2010')
doc.header['$INSUNITS'] = 4
socket = doc.blocks.new('SOCKET', base_point=(5, 0))
socket.add_line((0, 0), (10, 0))
msp = doc.modelspace()
grid = msp.add_blockref('SOCKET', (1000, 0), dxfattribs={'layer': 'Power', 'rotation': 90})
grid.dxf.column_count = 3
grid.dxf.row_count = 2
grid.dxf.column_spacing = 100
grid.dxf.row_spacing = 50
big = msp.add_blockref('SOCKET', (0, 0), dxfattribs={'layer': 'Grid'})
big.dxf.column_count = 100
big.dxf.row_count = 100
dim = msp.add_linear_dim(base=(0, 200), p1=(0, 0), p2=(300, 0), dxfattribs={'layer': 'Dims'})
dim.render()
doc.saveas(path)
)"));
    const ruvo::CadImportResult result = importFile(path);
    EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join('\n').toStdString();
    // A dimension records no placement of its own, only of the arrows inside it.
    ASSERT_EQ(result.blockPlacements.size(), 6u + 10'000u + 2u);
    // The dimension is read last, so its arrows end the list. Their path has one element, the
    // dimension's own block, whose name starts with *D.
    EXPECT_EQ(result.blockPlacements.back().path.size(), 1);
    EXPECT_TRUE(result.blockPlacements.back().path.front().startsWith("*D"));
    // Cell (i, j) lies at P + R(90)(i 100, j 50); spacings are turned, not scaled.
    for (int j = 0; j < 2; ++j) {
        // Rows are the outer loop, so cell (2, 1) has index 1 * 3 + 2 = 5. Its offset (200, 50)
        // turned by 90 degrees is (-50, 200), which puts it at (950, 200).
        for (int i = 0; i < 3; ++i) {
            const ruvo::CadBlockPlacement& cell = result.blockPlacements[std::size_t(j * 3 + i)];
            // The position is the cell's insertion point itself; the block's base point of 5 does
            // not shift it.
            EXPECT_NEAR(cell.position.x, 1000 - 50 * j, 1e-9);
            EXPECT_NEAR(cell.position.y, 100 * i, 1e-9);
            EXPECT_NEAR(cell.xAxis.y, 1, 1e-12);
            EXPECT_EQ(cell.layer, "Power");
        }
    }
    const std::vector<ImportedEdge> edges = importedEdges(result);
    const auto count = [&](const char* layer, GeomAbs_CurveType type) {
        return std::count_if(edges.begin(), edges.end(),
                             [&](const ImportedEdge& e) { return e.layer == layer && e.type == type; });
    };
    // One line per cell, 3 x 2 = 6, on the insertion's layer because the block draws on layer 0.
    EXPECT_EQ(count("Power", GeomAbs_Line), 6);
    EXPECT_EQ(count("Grid", GeomAbs_Line), 10'000);
    // The dimension's lines come in on its layer: dimension line and extension lines.
    EXPECT_GE(count("Dims", GeomAbs_Line), 4);
    EXPECT_EQ(result.readTypes.value("DIMENSION"), 1);
    // The dimension's text is an MTEXT inside its block. It is counted as skipped but raises no
    // warning, as the empty list above requires.
    EXPECT_EQ(result.skippedTypes.value("MTEXT"), 1);
}

TEST(DxfMalformed, LimitsAndCancellingEndTheImport)
{
    const QByteArray bad = groups({{0, "ARC"}, {8, "Bad"}, {40, "0"}});
    // The good line that drawing() adds matters here: with bad arcs alone the import would have no
    // edges and fail for that reason instead.
    const auto arcs = [&](int n) {
        QByteArray entities;
        for (int i = 0; i < n; ++i)
            entities += bad;
        return drawing(entities);
    };
    // The hundredth warning is still allowed. The next malformed entity throws, so the caller gets
    // no partial result.
    EXPECT_EQ(importBytes(arcs(100)).warnings.size(), 100);
    EXPECT_EQ(varno_test::errorOf([&] { importBytes(arcs(101)); }),
              "More than 100 malformed CAD entities; import stopped");
    // Malformed entities deep inside a block stop the import the same way.
    EXPECT_EQ(varno_test::errorOf([&] { importBytes(drawing(insert("B", "0"), block("B", arcs(101)))); }),
              "More than 100 malformed CAD entities; import stopped");

    // Exactly 50,000 edges pass and one more throws; the import does not cut a drawing short at
    // the limit.
    EXPECT_EQ(importBytes(linesDxf("A", 50'000)).edges, 50'000);
    EXPECT_EQ(varno_test::errorOf([&] { importBytes(linesDxf("A", 50'001)); }),
              "CAD import exceeds 50,000 edges; split the source drawing");
    // An array of 100 by 100 of a block of 30 records visits 300,000 records.
    QByteArray thirty;
    // A POINT draws no edge, so the edge limit cannot be what stops this import, and an array of
    // 100 by 100 is accepted in itself. That leaves the number of visited records.
    for (int i = 0; i < 30; ++i)
        thirty += groups({{0, "POINT"}, {8, "0"}});
    EXPECT_EQ(varno_test::errorOf([&] {
        importBytes(drawing(insert("P", "0", {{70, "100"}, {71, "100"}}), block("P", thirty)));
    }), "CAD block expansion limit exceeded");

    int polls = 0;
    EXPECT_EQ(varno_test::errorOf([&] {
        // The condition is first true on the 11th call, when 11 > 10. Twenty lines give the import
        // enough steps to poll that often.
        ruvo::importDxfBytes(linesDxf("A", 20), "plan", 1.0, [&] { return ++polls > 10; });
    }), "Import cancelled");
    // Once told to cancel, the import must not ask again; another call would make this 12.
    EXPECT_EQ(polls, 11);
}
