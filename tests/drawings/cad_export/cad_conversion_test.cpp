/*
 * Tests the two steps that turn a drawing into a CAD model. prepareCadDocument returns a copy in
 * which layer and block names that are not valid, or that clash when case is ignored, are
 * replaced, with a warning for each layer or block mapped. buildCadModel then checks the drawing
 * and fills in the counts, bounds and dimension values. The tests build small drawings by hand or
 * start from boxDrawing, run one or both steps and compare the result or the error text. Renaming
 * has to come first, because buildCadModel refuses a bad block name instead of repairing it.
 */
#include "drawings/cad_export/cad_conversion.h"
#include "drawings/cad_export/cad_names.h"

#include "cad_export_support.h"
#include "tests/support/error_text.h"

#include <QCryptographicHash>

#include "qt_print.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ruvo;
using namespace cad_test;
using varno_test::errorOf;

namespace {

// Recomputes the suffix a mapped name must carry: the first 12 hex digits of the SHA-256 of the
// original name in UTF-8. It hashes the untouched name, so " Gap " and "Gap " get different
// suffixes although both are cleaned up to Gap.
QString tag(const QString& name)
{
    return QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
}

// Gives each layer its own line, in list order, so curves[i] belongs to layers[i]. The lines are
// 10 long and start 20 apart (0, 20, 40), so they never touch.
DrawingDocument withLayers(const QStringList& layers)
{
    DrawingDocument d;
    double x = 0;
    for (const QString& layer : layers) {
        d.curves.push_back(lineCurve({x, 0}, {x + 10, 0}, layer));
        x += 20;
    }
    return d;
}

} // namespace

TEST(CadConversion, NamesBecomeValidAndUniqueRegardlessOfCase)
{
    const QString longName(300, u'n');
    // The very name that "Gap " would map to, used here as a real layer so that the mapping runs
    // into a name already in use.
    const QString taken = "Gap_" + tag("Gap ");
    const DrawingDocument drawing =
        withLayers({"Wall", "WALL", "dimensions", "DIMENSIONS", " Gap ", "", longName, "A/B", "Gap ", taken});
    const DrawingDocument prepared = prepareCadDocument(drawing);

    // Of two names that differ only in case, one keeps its spelling (WALL, DIMENSIONS) even though
    // it comes second. The 300-letter name is cut to 220 letters before the underscore and 12
    // digits, 233 characters in all. "Gap " ends in _1 because the last layer already holds its
    // first choice, so a name that needs no change is kept wherever it stands in the drawing.
    const QStringList expected = {"Wall_" + tag("Wall"), "WALL", "dimensions_" + tag("dimensions"), "DIMENSIONS",
                                  "Gap_" + tag(" Gap "), "Unnamed_" + tag(""), QString(220, u'n') + "_" + tag(longName),
                                  "A_B_" + tag("A/B"), taken + "_1", taken};
    // Stops the test on a size mismatch, since the loop below would otherwise index past the end
    // of the curves.
    ASSERT_EQ(prepared.curves.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(prepared.curves[i].layer, expected[int(i)]) << i;
        EXPECT_TRUE(isValidCadName(prepared.curves[i].layer)) << i;
    }
    EXPECT_TRUE(prepared.warnings.contains("CAD layer mapped: Wall -> Wall_" + tag("Wall")));
    EXPECT_TRUE(prepared.warnings.contains("CAD layer mapped: A/B -> A_B_" + tag("A/B")));
    // Ten layers less the three that stay as they are (WALL, DIMENSIONS and the taken Gap name)
    // leave seven mappings, with one warning each.
    EXPECT_EQ(prepared.warnings.size(), 7);
    EXPECT_TRUE(drawing.warnings.isEmpty());
    EXPECT_EQ(drawing.curves[0].layer, "Wall");

    // Preparing again changes nothing.
    EXPECT_EQ(prepareCadDocument(prepared), prepared);
}

TEST(CadConversion, BlocksAndReferencesAreRenamedTogether)
{
    DrawingDocument d;
    DrawingBlock star;
    star.name = "*SYM";
    star.curves.push_back(lineCurve({0, 0}, {1, 0}, "sym"));
    d.blocks.push_back(star);
    DrawingInsert insert;
    insert.blockName = "*SYM";
    // Differs only in case from the layer of the curve inside the block, so layers of blocks and
    // of inserts must be compared as one set for the clash to be found.
    insert.layer = "SYM";
    d.inserts.push_back(insert);
    insert.blockName = "NOWHERE";
    d.inserts.push_back(insert);
    const DrawingDocument prepared = prepareCadDocument(d);
    EXPECT_EQ(prepared.blocks[0].name, "_SYM_" + tag("*SYM"));
    EXPECT_EQ(prepared.inserts[0].blockName, prepared.blocks[0].name);
    // A reference to a block that doesn't exist passes through preparation unchanged; it is
    // buildCadModel that reports it.
    EXPECT_EQ(prepared.inserts[1].blockName, "NOWHERE");
    EXPECT_EQ(prepared.inserts[0].layer, "SYM");
    EXPECT_EQ(prepared.blocks[0].curves[0].layer, "sym_" + tag("sym"));
    EXPECT_TRUE(prepared.warnings.contains("CAD block mapped: *SYM -> _SYM_" + tag("*SYM")));
    EXPECT_EQ(errorOf([&] { buildCadModel(prepared); }), "Missing inserted CAD block");
    // The unprepared drawing has the dangling insert too, yet the name error comes out, so block
    // names are checked before inserts are resolved.
    EXPECT_EQ(errorOf([&] { buildCadModel(d); }), "Invalid/duplicate CAD block name");
}

TEST(CadConversion, ModelCountsWhatTheFileMustHold)
{
    DrawingDocument d = boxDrawing();
    d.sourceCount = 3;
    d.warnings = {"Polygon meshes are omitted from exact CAD drawings."};
    DrawingNote note;
    note.text = "oak";
    d.view.notes.push_back(note);
    DrawingHatch fill;
    fill.layer = "FILL";
    fill.boundaries.push_back({{0, 0}, {10, 0}, {10, 10}});
    d.hatches.push_back(fill);
    // A hatch without boundaries still counts, both as a HATCH entity and as visible geometry.
    DrawingHatch empty;
    empty.layer = "FILL";
    d.hatches.push_back(empty);
    DrawingBlock symbol;
    symbol.name = "SYM";
    DrawingCurve ring;
    ring.type = DrawingCircle;
    ring.layer = "0";
    ring.radius = 0.5;
    symbol.curves.push_back(ring);
    DrawingHatch dot;
    dot.layer = "SYM_FILL";
    dot.color = "#e53935";
    dot.boundaries.push_back({{0, 0}, {0.1, 0}, {0, 0.1}});
    symbol.hatches.push_back(dot);
    d.blocks.push_back(symbol);
    // Scale 100 turns the ring's radius of 0.5 into 50, so the outer inserts reach x = 1200 + 50 =
    // 1250 and x = -200 - 50 = -250. These give the left edge and the width of 1500 expected
    // below; in y they cover only 50 to 150 and don't widen the bounds.
    for (double x : {1000.0, 1200.0, -200.0}) {
        DrawingInsert insert;
        insert.blockName = "SYM";
        insert.layer = "ELECTRICAL_NEW";
        insert.position = {x, 100};
        insert.scale = 100;
        d.inserts.push_back(insert);
    }
    DrawingDimension angle;
    angle.kind = DimensionAngle;
    angle.p2 = {10, 0};
    angle.p3 = {0, 10};
    d.dimensions.push_back(angle);

    const CadModel m = buildCadModel(d);
    EXPECT_EQ(m.sourceGeometryCount, 3);
    EXPECT_EQ(m.projectedEdges, 5);
    // Lines, the note, dimensions, inserts and hatches: 14, the same sum as the entity types
    // below. An insert is one entity here, whatever its block contains.
    EXPECT_EQ(m.projectedEntityCount, 5 + 1 + 3 + 3 + 2);
    EXPECT_EQ(m.exportedEntityCount, m.projectedEntityCount);
    // Five lines and two hatches, plus the ring and the dot once for each of the three inserts:
    // 13. The note and the dimensions are left out, and block contents count per placement.
    EXPECT_EQ(m.visibleGeometryCount, 5 + 2 + 3 * 2);
    EXPECT_EQ(m.entityTypes, (QMap<QString, int>{{"DIMENSION", 3}, {"HATCH", 2}, {"INSERT", 3}, {"LINE", 5},
                                                 {"TEXT", 1}}));
    EXPECT_EQ(m.layerVisibility.keys(), (QStringList{"0", "ANNOTATIONS", "DIMENSIONS", "ELECTRICAL_NEW", "FILL",
                                                     "SYM_FILL", "VISIBLE", "VISIBLE_HIDDEN"}));
    EXPECT_EQ(m.drawingBounds, QRectF(-250, 0, 1500, 400));
    // The angle is kept in a list of its own, so its 90 degrees can't be mistaken for a length
    // here.
    EXPECT_EQ(m.dimensionMeasurements, (std::vector<double>{600, 400}));
    ASSERT_EQ(m.dimensionAngles.size(), 1u);
    EXPECT_NEAR(m.dimensionAngles[0], 90, 1e-12);
    EXPECT_EQ(m.warnings, d.warnings);
}

// A case changes a fresh boxDrawing and names the error buildCadModel must give; an empty text
// means the drawing is accepted. A hatch outside a block may leave its colour unset, but one
// inside a block may not. In both places a boundary of two points is refused.
TEST(CadConversion, OneBadElementFailsTheWholeModel)
{
    struct Case {
        const char* name;
        std::function<void(DrawingDocument&)> change;
        std::string error;
    } cases[] = {
        {"curve colour", [](DrawingDocument& d) { d.curves[0].color = "#12345"; }, "Invalid curve colour"},
        {"named colour", [](DrawingDocument& d) { d.curves[0].color = "steelblue"; }, ""},
        {"hatch colour",
         [](DrawingDocument& d) {
             d.hatches.push_back({});
             d.hatches.back().color = "nocolour";
         },
         "Invalid hatch colour"},
        {"two-point hatch",
         [](DrawingDocument& d) {
             d.hatches.push_back({});
             d.hatches.back().boundaries.push_back({{0, 0}, {1, 1}});
         },
         "Invalid hatch boundary"},
        {"hatch without colour or paths", [](DrawingDocument& d) { d.hatches.push_back({}); }, ""},
        {"zero radius dimension",
         [](DrawingDocument& d) {
             DrawingDimension r;
             r.kind = DimensionRadius;
             // Two equal points give a measured radius of zero.
             r.p1 = r.p2 = {5, 5};
             d.dimensions.push_back(r);
         },
         "Invalid dimension"},
        {"block hatch without colour",
         [](DrawingDocument& d) {
             d.blocks.push_back({"B", {}, {DrawingHatch{}}});
             d.blocks.back().hatches[0].boundaries.push_back({{0, 0}, {1, 0}, {0, 1}});
             d.inserts.push_back({"B", {}, "0", {}, 1, 0});
         },
         "Invalid block hatch colour"},
        {"block hatch of two points",
         [](DrawingDocument& d) {
             d.blocks.push_back({"B", {}, {DrawingHatch{}}});
             d.blocks.back().hatches[0].color = "red";
             d.blocks.back().hatches[0].boundaries.push_back({{0, 0}, {1, 0}});
             d.inserts.push_back({"B", {}, "0", {}, 1, 0});
         },
         "Invalid block hatch boundary"},
        {"block curve colour",
         [](DrawingDocument& d) {
             d.blocks.push_back({"B", {lineCurve({0, 0}, {1, 0})}, {}});
             d.blocks.back().curves[0].color = "#zzzzzz";
             d.inserts.push_back({"B", {}, "0", {}, 1, 0});
         },
         "Invalid block curve colour"},
        {"flat insert",
         [](DrawingDocument& d) {
             d.blocks.push_back({"B", {lineCurve({0, 0}, {1, 0})}, {}});
             // The fifth value is the scale, here zero.
             d.inserts.push_back({"B", {}, "0", {}, 0, 0});
         },
         "Invalid CAD block transform"},
        {"far block hatch",
         [](DrawingDocument& d) {
             d.blocks.push_back({"B", {}, {DrawingHatch{}}});
             d.blocks.back().hatches[0].color = "red";
             d.blocks.back().hatches[0].boundaries.push_back({{0, 0}, {1, 0}, {0, 1}});
             // At this scale the corner (1, 0) lands 2e9 out, so block geometry is range-checked
             // after it is placed, not in the block's own coordinates.
             d.inserts.push_back({"B", {}, "0", {}, 2e9, 0});
         },
         "Invalid/out-of-range CAD coordinate"},
        {"nan point", [](DrawingDocument& d) { d.curves[1].end.setX(std::nan("")); },
         "Invalid/out-of-range CAD coordinate"},
    };
    for (const Case& c : cases) {
        DrawingDocument d = boxDrawing();
        c.change(d);
        EXPECT_EQ(errorOf([&] { buildCadModel(d); }), c.error) << c.name;
    }
}
