/*
 * Checks generating a complete set of furniture views on one sheet and saving those views in a
 * document. The cabinets helper supplies two assemblies with the same parts at different places,
 * so their views can be compared with each other. generateFurnitureDrawingSet reports progress
 * after a view is done, can be cancelled between views, and either returns a full sheet or throws.
 * storeFurnitureViews then writes the sheet's views to the document, provided the model has not
 * changed since they were generated.
 */
#include "drawings/generation/furniture_drawing_set.h"

#include "drawings/generation/source_signature.h"
#include "generation_support.h"
#include "model/document/document.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

using namespace ruvo;
using namespace generation_test;

namespace {

// Two cabinets side by side, each an assembly of a carcass side, a shelf and a door.
ProjectData cabinets()
{
    ProjectData p = project();
    for (const auto& [id, name, x] : {std::tuple{"left", "Left cabinet", 0.0}, std::tuple{"right", "Right cabinet", 800.0}}) {
        Entity cabinet = group(id, name, true);
        cabinet.position = {x, 0, 0};
        p.objects.push_back(cabinet);
        // Part positions are the same for both cabinets because they are relative to the group,
        // whose own x of 0 or 800 sets the cabinets apart. The order side, shelf, door is also the
        // order expected in sourceIds.
        for (const auto& [part, w, d, h, at] :
             {std::tuple{"side", 18.0, 500.0, 700.0, Vec3{0, 0, 0}}, std::tuple{"shelf", 600.0, 500.0, 18.0, Vec3{0, 0, 300}},
              std::tuple{"door", 600.0, 18.0, 700.0, Vec3{0, -20, 0}}}) {
            Entity e = under(box("", w, d, h, at), id);
            // The id joins cabinet and part, as in left-door, so that the tests can name a single
            // part.
            e.id = QString::fromLatin1(id) + "-" + part;
            p.objects.push_back(e);
        }
    }
    return p;
}

} // namespace

TEST(FurnitureDrawingSet, TwoAssembliesOnOneSheet)
{
    const ProjectData p = cabinets();
    std::vector<std::pair<int, int>> reports;
    // The empty braces pass no cancel callback, so the set runs to its end.
    const DrawingSheet sheet = generateFurnitureDrawingSet(p, {"left", "right"}, FurnitureDrawingOptions{}, {},
                                                           [&](int done, int total) { reports.emplace_back(done, total); });
    ASSERT_EQ(sheet.views.size(), 10u);
    ASSERT_EQ(reports.size(), 10u);
    EXPECT_EQ(reports.back(), std::make_pair(10, 10));
    // The first report is already 1 of 10: progress is told after a view is finished, not before
    // it starts.
    EXPECT_EQ(reports.front(), std::make_pair(1, 10));

    // Five views each, the right cabinet on rows of its own; each drawn in
    // its cabinet's own frame, so both fronts are alike.
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(sheet.placements[i].frameGroupId, i < 5 ? "left" : "right");
    EXPECT_EQ(sheet.placements[5].cell.x(), 0.0);
    // A smaller y is further down the sheet, so the right cabinet starts below the left one's
    // views.
    EXPECT_LT(sheet.placements[5].cell.y(), sheet.placements[3].cell.y());
    EXPECT_NEAR(visibleLength(sheet.views[0]), visibleLength(sheet.views[5]), 1e-6);
    // The parts are listed as sources, but the group left itself is not.
    EXPECT_EQ(sheet.views[0].sourceIds, (QList<QString>{"left-side", "left-shelf", "left-door"}));
    EXPECT_EQ(sheet.views[0].view.name, QString::fromUtf8("Left cabinet — Front / 正面"));

    // Overall dimensions of each cabinet, styled by the set's presentations.
    const std::vector<DrawingDimension>& front = sheet.views[0].dimensions;
    ASSERT_EQ(front.size(), 2u);
    EXPECT_EQ(dimensionKey(front[0]), "left:X");
    // The 600 wide shelf and door set the overall width, and the 700 high side and door the
    // overall height.
    EXPECT_NEAR(front[0].measuredValue(), 600, 1e-6);
    EXPECT_NEAR(front[1].measuredValue(), 700, 1e-6);
    EXPECT_EQ(front[0].offset, 80.0);
    EXPECT_EQ(front[0].textHeight, 50.0);
    // Ten views with two overall dimensions each.
    EXPECT_EQ(sheet.drawing.dimensions.size(), 20u);
    EXPECT_EQ(sheet.drawing.dimensions[0].source, "V001_left:X");

    // The sheet holds every view's curves on prefixed layers, with a caption each.
    std::size_t curves = 0;
    for (const DrawingDocument& d : sheet.views)
        curves += d.curves.size();
    EXPECT_EQ(sheet.drawing.curves.size(), curves);
    EXPECT_TRUE(sheet.drawing.curves.front().layer.startsWith("V001_"));
    EXPECT_TRUE(sheet.drawing.curves.back().layer.startsWith("V010_"));
    EXPECT_EQ(sheet.drawing.view.notes.size(), 10u);
    EXPECT_EQ(sheet.drawing.view.notes[9].text, QString::fromUtf8("10  Right cabinet — Top / 頂視"));
    // Two cabinets of three parts each give 6, although a part is drawn in several views.
    EXPECT_EQ(sheet.drawing.sourceCount, 6);
}

TEST(FurnitureDrawingSet, CancelAndFailuresLeaveNothing)
{
    const ProjectData p = cabinets();
    int done = 0;
    // n is captured by value because it is a parameter of the outer lambda and is gone once that
    // returns. done is captured by reference so that the check sees the progress count writes.
    auto cancelAfter = [&](int n) { return [&, n] { return done >= n; }; };
    auto count = [&](int d, int) { done = d; };
    EXPECT_EQ(QString::fromStdString(varno_test::errorOf([&] {
                  generateFurnitureDrawingSet(p, {"left"}, FurnitureDrawingOptions{}, cancelAfter(2), count);
              })),
              QString::fromUtf8("已取消傢俬出圖；沒有儲存部分結果。"));
    // The cancel check stops the set before a third view is drawn.
    EXPECT_EQ(done, 2);
    done = 0;
    // Cancelled after the last view, before combining.
    EXPECT_FALSE(varno_test::errorOf([&] {
                     generateFurnitureDrawingSet(p, {"left"}, FurnitureDrawingOptions{}, cancelAfter(5), count);
                 }).empty());
    EXPECT_EQ(done, 5);

    // A view that draws nothing fails the set with its name.
    ProjectData bare = p;
    // The group has no parts, so its first view, the front, already has nothing to draw. The
    // message puts that view's name before the usual error.
    bare.objects.push_back(group("empty", "Empty", true));
    EXPECT_EQ(QString::fromStdString(varno_test::errorOf([&] {
                  generateFurnitureDrawingSet(bare, {"empty"}, FurnitureDrawingOptions{}, {}, {});
              })),
              QString::fromUtf8("Empty — Front / 正面: DWG 匯出失敗：沒有成功輸出任何可見 CAD 幾何，請檢查模型及投影設定。"));
}

TEST(FurnitureDrawingSet, StoredViewsAreCurrentAndReplacedByTheNextSet)
{
    Document document;
    document.reset(cabinets());
    const DrawingSheet sheet =
        generateFurnitureDrawingSet(document.data(), {"left", "right"}, FurnitureDrawingOptions{}, {}, {});
    // Read before storing, because storing adds a step of its own and the views must record the
    // revision they were generated from.
    const std::size_t revision = document.revision();
    storeFurnitureViews(document, sheet);
    EXPECT_EQ(document.steps().back().label, "Save furniture drawing set");
    ASSERT_EQ(document.data().drawings.size(), 10u);
    for (const DrawingView& v : document.data().drawings) {
        // Saving the views changes the document too, but that must not make them count as
        // outdated.
        EXPECT_FALSE(drawingIsOutdated(document.data(), v)) << v.name.toStdString();
        EXPECT_EQ(v.lastGeneratedRevision, revision);
    }

    // The next set reuses the stored views, so storing replaces them.
    const DrawingSheet again =
        generateFurnitureDrawingSet(document.data(), {"left", "right"}, FurnitureDrawingOptions{}, {}, {});
    // The stored view's id is taken over, which is how the next store finds the view to replace
    // and the count stays at 10.
    EXPECT_EQ(again.views[0].view.id, document.data().drawings[0].id);
    storeFurnitureViews(document, again);
    EXPECT_EQ(document.data().drawings.size(), 10u);

    // The model moved on between generating and storing: nothing is stored.
    FurnitureDrawingOptions iso;
    iso.iso = true;
    const DrawingSheet withIso = generateFurnitureDrawingSet(document.data(), {"left"}, iso, {}, {});
    // The edit has to come after generating withIso: the sheet then describes a door 700 high
    // while the model has one of 600.
    document.edit("left-door", [](Entity& e) { e.height = 600; }, "Edit");
    const std::size_t steps = document.undoIndex();
    EXPECT_EQ(QString::fromStdString(varno_test::errorOf([&] { storeFurnitureViews(document, withIso); })),
              QString::fromUtf8("模型已改動，請重新產生整套圖紙。"));
    // An unchanged undo index shows that the refused store left no step behind, not even an empty
    // one.
    EXPECT_EQ(document.undoIndex(), steps);
    EXPECT_EQ(document.data().drawings.size(), 10u);
}
