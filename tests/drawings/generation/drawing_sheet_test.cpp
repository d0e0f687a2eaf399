/*
 * Checks how combineDrawings lays several drawings out on one sheet and merges their records. The
 * rectangle helper builds small inputs whose four curves and single source let the expected
 * numbers be worked out by hand, and refusal turns a thrown error into its message so that the
 * bad-input cases can compare text. The layout test reads cells and offsets from the sheet's
 * placements. The merging test looks at the joined drawing, where geometry is moved by its view's
 * placement offset and layers, block names and dimension sources gain a prefix such as V001_.
 */
#include "drawings/generation/drawing_sheet.h"

#include "drawings/generation/electrical_drawing_symbols.h"
#include "generation_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ruvo;
using namespace generation_test;

namespace {

const char* const noGeometry = "DWG 匯出失敗：沒有成功輸出任何可見 CAD 幾何，請檢查模型及投影設定。";

// A drawing of one w x h rectangle with its lower-left corner at the origin.
DrawingDocument rectangle(double w, double h, const char* name = "View", const char* frame = "",
                          const char* projectId = "project-1")
{
    DrawingDocument d;
    d.view.id = newId();
    d.view.name = QString::fromUtf8(name);
    d.view.sourceProjectId = projectId;
    d.view.frameGroupId = frame;
    const QPointF corners[] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int i = 0; i < 4; ++i) {
        DrawingCurve c;
        c.source = "box";
        c.layer = "MODEL";
        c.start = corners[i];
        // The modulo closes the outline: the fourth side runs from {0, h} back to the first
        // corner.
        c.end = corners[(i + 1) % 4];
        d.curves.push_back(c);
    }
    // Four curves give 32 bytes of value 4 whatever w and h are, so rectangles of different sizes
    // share one signature.
    d.sourceSignature = QByteArray(32, char(d.curves.size()));
    d.sourceIds = {"box"};
    d.sourceCount = 1;
    return d;
}

template <class F>
QString refusal(F&& f)
{
    return QString::fromStdString(varno_test::errorOf(f));
}

} // namespace

TEST(DrawingSheets, RefusesBadInput)
{
    const DrawingDocument d = rectangle(100, 100);
    // The column count 9 is invalid here too, so this case also fixes the order of the checks: an
    // empty list is reported before a bad column count.
    EXPECT_EQ(refusal([] { combineDrawings({}, 9); }), QString::fromUtf8(noGeometry));
    EXPECT_EQ(refusal([&] { combineDrawings({d}, 9); }), "Invalid sheet column count");
    EXPECT_EQ(refusal([&] { combineDrawings({d}, 0); }), "Invalid sheet column count");
    EXPECT_EQ(refusal([&] { combineDrawings({d, rectangle(5, 5, "Other", "", "project-2")}, 3); }),
              "Cannot combine drawings from different projects");
    DrawingDocument empty = rectangle(10, 10);
    empty.curves.clear();
    // One view without curves fails the whole sheet, even though the other view has geometry.
    EXPECT_EQ(refusal([&] { combineDrawings({d, empty}, 3); }), QString::fromUtf8(noGeometry));

    // Notes of all views and one caption per view count against the sheet's limit.
    DrawingDocument noted = rectangle(100, 100);
    for (int i = 0; i < 999; ++i)
        noted.view.notes.push_back({QString::number(i), "note", "", 10, 10});
    // 999 notes plus one caption make 1000, which still fits. The extra rectangle below has no
    // notes but brings its own caption, and 1001 is refused.
    EXPECT_NO_THROW(combineDrawings({noted}, 3));
    EXPECT_EQ(refusal([&] { combineDrawings({noted, rectangle(10, 10)}, 3); }), "Too many drawing notes");
}

TEST(DrawingSheets, CellsRowsAndCaptions)
{
    // One drawing: its cell starts at the origin, the caption sits 0.35 b
    // above the cell's bottom and the drawing rests b above it.
    DrawingSheet sheet = combineDrawings({rectangle(1000, 600, "Front")}, 3);
    ASSERT_EQ(sheet.placements.size(), 1u);
    const SheetPlacement& only = sheet.placements[0];
    const double band = 80;
    // The cell adds a margin of 20 on each side and the caption band at the bottom: 1000 + 40 =
    // 1040 wide and 600 + 40 + 80 = 720 high.
    EXPECT_EQ(only.cell, QRectF(0, 0, 1040, 640 + band));
    EXPECT_EQ(only.offset, QPointF(20, band + 20));
    ASSERT_EQ(sheet.drawing.view.notes.size(), 1u);
    const DrawingNote& caption = sheet.drawing.view.notes[0];
    EXPECT_EQ(caption.id, "V001_TITLE");
    EXPECT_EQ(caption.text, "01  Front");
    EXPECT_EQ(caption.x, 0.0);
    EXPECT_NEAR(caption.y, 0.35 * band, 1e-9);
    EXPECT_EQ(sheet.drawing.curves[0].start, QPointF(20, 100));
    EXPECT_EQ(sheet.drawing.view.name, QString::fromUtf8("Furniture Drawing Set / 傢俬整套工程圖"));
    EXPECT_NE(sheet.drawing.view.id, sheet.views[0].view.id);

    // Narrow views get 500; the gap is 8 x scale (160 at 20), at least 150.
    sheet = combineDrawings({rectangle(10, 10), rectangle(10, 10)}, 3);
    EXPECT_EQ(sheet.placements[0].cell.width(), 500.0);
    EXPECT_EQ(sheet.placements[1].cell.x(), 500.0 + 160.0);
    DrawingDocument fine = rectangle(10, 10);
    fine.view.scale = 10;
    DrawingDocument fine2 = fine;
    sheet = combineDrawings({fine, fine2}, 3);
    // 8 x 10 = 80 is below the minimum gap, so 150 is used. The caption band does not shrink with
    // the scale: the height is still 10 + 40 + 80.
    EXPECT_EQ(sheet.placements[1].cell.x(), 500.0 + 150.0);
    EXPECT_EQ(sheet.placements[0].cell.height(), 50.0 + 80.0);
    // A long name widens its cell to the caption estimate.
    const char* longName = "A name that is long enough to need a wider cell than 500";
    sheet = combineDrawings({rectangle(10, 10, longName)}, 3);
    // The name has 56 characters, so the width is (56 + 6) x 0.7 x 20 = 868, above the minimum of
    // 500. strlen counts bytes, which matches the characters because the name is ASCII.
    EXPECT_NEAR(sheet.placements[0].cell.width(), (std::strlen(longName) + 6) * 0.7 * 20, 1e-9);

    // Seven views of one assembly at three columns: rows of 3, 3 and 1; the
    // next assembly starts its own row.
    std::vector<DrawingDocument> views;
    for (int i = 0; i < 7; ++i)
        views.push_back(rectangle(100, 100 + 10 * i, "A", "wardrobe"));
    views.push_back(rectangle(100, 100, "B", "desk"));
    sheet = combineDrawings(views, 3);
    std::vector<double> rows;
    // A change of y from the previous placement counts as a new row, which works because
    // placements follow the order of the input views.
    for (const SheetPlacement& p : sheet.placements)
        if (rows.empty() || p.cell.y() != rows.back())
            rows.push_back(p.cell.y());
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(sheet.placements[3].cell.x(), 0.0);
    EXPECT_EQ(sheet.placements[6].cell.x(), 0.0);
    EXPECT_EQ(sheet.placements[7].cell.x(), 0.0);
    EXPECT_EQ(sheet.placements[7].frameGroupId, "desk");
    EXPECT_EQ(sheet.placements[7].cell.y(), 0.0); // the lowest row ends at y = 0
    EXPECT_GT(sheet.placements[0].cell.y(), sheet.placements[3].cell.y());
    // Rows are as tall as their tallest drawing plus the band.
    EXPECT_EQ(sheet.placements[0].cell.height(), 120 + 40 + band);
}

TEST(DrawingSheets, PrefixesKeepViewsApart)
{
    DrawingDocument a = rectangle(100, 100, "Plan");
    DrawingDocument b = rectangle(200, 100, "Front");
    for (DrawingDocument* d : {&a, &b}) {
        d->view.symbols = {DrawingSymbol{"s", 1, false, 50, 50, 20, 0}};
        // Has to come after view.symbols is set, since the blocks and inserts checked below are
        // made from it.
        addElectricalSymbols(*d);
        d->warnings = {"Shared warning", "Own " + d->view.name};
        DrawingDimension dim;
        dim.id = "box";
        dim.p1 = {0, 0};
        dim.p2 = {100, 0};
        dim.offset = 10;
        d->dimensions = {dim};
        d->view.notes = {DrawingNote{"n", "note", "", 5, 5}};
        d->view.sources = {"box", d->view.name};
        d->hatches = {DrawingHatch{"box", "SECTION_HATCH", {{{0, 0}, {10, 0}, {0, 10}}}, ""}};
    }
    const DrawingSheet sheet = combineDrawings({a, b}, 3);
    const DrawingDocument& out = sheet.drawing;
    ASSERT_EQ(out.curves.size(), 8u);
    EXPECT_EQ(out.curves[0].layer, "V001_MODEL");
    EXPECT_EQ(out.curves[4].layer, "V002_MODEL");
    ASSERT_EQ(out.blocks.size(), 2u);
    EXPECT_EQ(out.blocks[0].name, "V001_RUVO_ELEC_DOUBLE_SOCKET_NEW");
    EXPECT_EQ(out.blocks[1].name, "V002_RUVO_ELEC_DOUBLE_SOCKET_NEW");
    ASSERT_EQ(out.inserts.size(), 2u);
    EXPECT_EQ(out.inserts[1].blockName, "V002_RUVO_ELEC_DOUBLE_SOCKET_NEW");
    EXPECT_EQ(out.inserts[1].layer, "V002_ELECTRICAL_NEW");
    EXPECT_EQ(out.inserts[1].position, QPointF(50, 50) + sheet.placements[1].offset);
    EXPECT_EQ(out.hatches[1].layer, "V002_SECTION_HATCH");
    EXPECT_EQ(out.hatches[1].boundaries[0][1], QPointF(10, 0) + sheet.placements[1].offset);
    EXPECT_EQ(out.dimensions[0].source, "V001_box:X");
    EXPECT_EQ(out.dimensions[1].source, "V002_box:X");
    EXPECT_EQ(out.dimensions[1].id, "box");
    EXPECT_EQ(out.dimensions[1].p2, QPointF(100, 0) + sheet.placements[1].offset);
    // Each view gives its own note and then its caption, so index 2 is the second view's note and
    // index 3 its caption.
    EXPECT_EQ(out.view.notes.size(), 4u);
    EXPECT_EQ(out.view.notes[0].id, "V001_n");
    EXPECT_EQ(out.view.notes[2].id, "V002_n");
    EXPECT_EQ(out.view.notes[3].text, "02  Front");
    EXPECT_TRUE(out.view.symbols.empty());
    EXPECT_TRUE(out.modelSymbols.empty());
    EXPECT_EQ(out.warnings, (QList<QString>{"Shared warning", "Own Plan", "Own Front"}));
    EXPECT_EQ(out.view.sources, (QList<QString>{"box", "Plan", "Front"}));
    EXPECT_EQ(out.sourceIds, QList<QString>{"box"});
    // Both views draw the same source, so it counts once and not once per view.
    EXPECT_EQ(out.sourceCount, 1);
    EXPECT_EQ(out.sourceSignature.size(), 32);
    EXPECT_EQ(sheet.views.size(), 2u);
    // The sheet also keeps the input views without prefixes or offsets, so b still compares equal.
    EXPECT_EQ(sheet.views[1], b);
}
